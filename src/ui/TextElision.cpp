#include "ui/TextElision.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>

TextElision::TextElision(QObject *parent)
    : QObject(parent)
{
}

QString TextElision::elided(const QString &text, const QFont &font, qreal width, int maximumLineCount)
{
    if (maximumLineCount < 1 || width <= 0)
        return text;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lastStart = 0;
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (++lines > maximumLineCount)
            break;
        lastStart = line.textStart();
    }
    layout.endLayout();
    if (lines <= maximumLineCount)
        return text;

    // The last line takes the longest start of the rest that fits with the ellipsis, then loses its spaces.
    // Found by halving: a letter-by-letter search measured the whole rest once per letter, on the GUI thread,
    // for every row a list draws.
    const QChar ellipsis(0x2026);
    const QFontMetricsF metrics(font);
    const QString rest = text.mid(lastStart);
    qsizetype fits = 0;
    for (qsizetype low = 1, high = rest.size(); low <= high;) {
        const qsizetype middle = low + (high - low) / 2;
        if (metrics.horizontalAdvance(rest.left(middle) + ellipsis) <= width) {
            fits = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    QString tail = rest.left(fits);
    if (!tail.isEmpty() && tail.back().isHighSurrogate())
        tail.chop(1);
    while (!tail.isEmpty() && tail.back().isSpace())
        tail.chop(1);
    return text.left(lastStart) + tail + ellipsis;
}
