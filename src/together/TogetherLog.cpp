/*
 * Defines the logging category for the session code; messages of warning level and above show
 * unless logging rules change that.
 */
#include "together/TogetherLog.h"

Q_LOGGING_CATEGORY(togetherLog, "zeduzizuz.together", QtWarningMsg)
