#pragma once

#include <QString>

// "<count> <noun>": the singular noun for exactly one, the plural for every other count (zero included),
// digits without grouping.
QString CountLabel(qint64 count, const QString &singular, const QString &plural);
