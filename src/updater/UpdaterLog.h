#pragma once

#include <QLoggingCategory>

// The self-updater's log. Warnings show by default; debug messages (failures that are expected, such as a
// release channel not published yet) only when QT_LOGGING_RULES asks for them.
Q_DECLARE_LOGGING_CATEGORY(updaterLog)
