/*
 * Defines the catalog's logging category; by default only warnings and worse are shown.
 */
#include "catalog/CatalogLog.h"

Q_LOGGING_CATEGORY(catalogLog, "zeduzizuz.catalog", QtWarningMsg)
