#pragma once

#include <QLoggingCategory>

// The HTTP session's log, debug messages only: why an exchange ended without an answer. The caller decides
// whether that is a failure worth a warning, under its own category.
Q_DECLARE_LOGGING_CATEGORY(httpLog)
