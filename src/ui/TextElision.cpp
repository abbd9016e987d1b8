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

    // The last line takes what fits of the rest, letter by letter as Text does, then loses its spaces.
    const QChar ellipsis(0x2026);
    const QFontMetricsF metrics(font);
    QString tail = text.mid(lastStart);
    const auto trimEnd = [&tail] {
        while (!tail.isEmpty() && tail.back().isSpace())
            tail.chop(1);
    };
    trimEnd();
    while (!tail.isEmpty() && metrics.horizontalAdvance(tail + ellipsis) > width) {
        tail.chop(1);
        if (!tail.isEmpty() && tail.back().isHighSurrogate())
            tail.chop(1);
        trimEnd();
    }
    return text.left(lastStart) + tail + ellipsis;
}
