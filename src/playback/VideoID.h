#pragma once

#include <QString>

// True when the text has the form of a catalog video identifier: exactly 11 characters from
// A-Z, a-z, 0-9, "_" and "-". Only such a text may go into a command line or a file path.
bool isValidVideoID(const QString &videoID);
