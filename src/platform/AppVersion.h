#pragma once

#include <QString>

// The running program's own version, compiled in from the build's project version. After an update in
// place the bundle on disk may already hold a newer one while this program keeps running: only this
// value says what runs.
QString AppVersion();
