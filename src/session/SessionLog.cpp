/*
 * Declares the session logging category, showing warnings and above by default.
 */
#include "session/SessionLog.h"

Q_LOGGING_CATEGORY(sessionLog, "zeduzizuz.session", QtWarningMsg)
