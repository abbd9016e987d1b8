/*
 * Defines the logging category that failed view searches are written to.
 */
#include "ui/viewmodels/SearchOrEmpty.h"

Q_LOGGING_CATEGORY(viewSearchLog, "zeduzizuz.views.search")
