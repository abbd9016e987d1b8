/*
 * Declares the account logging category, which shows warnings and above unless configured
 * otherwise.
 */
#include "account/AccountLog.h"

Q_LOGGING_CATEGORY(accountLog, "zeduzizuz.account", QtWarningMsg)
