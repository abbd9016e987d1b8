#include "ui/viewmodels/CountLabel.h"

// CountLabel(2, "song", "songs") gives "2 songs"; -1 also takes the plural.
QString CountLabel(qint64 count, const QString &singular, const QString &plural)
{
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? singular : plural);
}
