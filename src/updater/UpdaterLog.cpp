/*
 * Defines updaterLog under the name QT_LOGGING_RULES matches; anything below a warning stays
 * silent by default.
 */
#include "updater/UpdaterLog.h"

Q_LOGGING_CATEGORY(updaterLog, "zeduzizuz.updater", QtWarningMsg)
