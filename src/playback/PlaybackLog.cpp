/*
 * Defines the playback logging category, which shows warnings and worse by default.
 */
#include "playback/PlaybackLog.h"

Q_LOGGING_CATEGORY(playbackLog, "zeduzizuz.playback", QtWarningMsg)
