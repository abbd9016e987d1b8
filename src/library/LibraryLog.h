#pragma once

#include <QLoggingCategory>

// The library layer's log. Warnings show by default; debug messages (failures that are expected and handled,
// such as a search called off) only when QT_LOGGING_RULES asks for them.
Q_DECLARE_LOGGING_CATEGORY(libraryLog)
