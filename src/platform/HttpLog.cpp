/*
 * Defines the session's log category; by default it shows warnings and above.
 */
#include "platform/HttpLog.h"

Q_LOGGING_CATEGORY(httpLog, "zeduzizuz.http", QtWarningMsg)
