/*
 * Defines the library category; messages below warning stay hidden unless enabled.
 */
#include "library/LibraryLog.h"

Q_LOGGING_CATEGORY(libraryLog, "zeduzizuz.library", QtWarningMsg)
