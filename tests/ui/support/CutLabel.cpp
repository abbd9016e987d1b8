/*
 * Checks a Quick Text item's shown text against its Accessible.name, which is evaluated as a QML
 * expression in the label's own context. It returns the first rule the label breaks as a readable
 * message, or an empty string when it breaks none.
 */
#include "CutLabel.h"

#include <QFont>
#include <QFontMetricsF>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>

QString CutLabel::problem(QQuickItem *label, bool cut)
{
    if (!label)
        return QStringLiteral("no label");
    const QString shown = label->property("text").toString();
    const QString whole = QQmlExpression(qmlContext(label), label, QStringLiteral("Accessible.name")).evaluate().toString();
    const QChar ellipsis(0x2026);
    if (!cut && shown != whole)
        return QStringLiteral("shows \"%1\" for \"%2\"").arg(shown, whole);
    if (cut) {
        if (!shown.endsWith(ellipsis))
            return QStringLiteral("\"%1\" does not end with the ellipsis").arg(shown);
        const QString start = shown.chopped(1);
        // For the whole text "Luna de Xelajú", the shown text "Luna de…" passes, while "Luna …"
        // fails here because its kept start ends in a space.
        if (start.isEmpty() || start.back().isSpace())
            return QStringLiteral("\"%1\" has no letter just before the ellipsis").arg(shown);
        if (start.size() >= whole.size() || !whole.startsWith(start))
            return QStringLiteral("\"%1\" is not a start of \"%2\"").arg(shown, whole);
    }
    // Even correctly elided text fails when Text reports that it truncated the string itself.
    if (label->property("truncated").toBool())
        return QStringLiteral("\"%1\" is cut again by Text").arg(shown);
    const int lines = label->property("lineCount").toInt();
    const int maximum = label->property("maximumLineCount").toInt();
    if (lines > maximum)
        return QStringLiteral("\"%1\" takes %2 lines of %3").arg(shown).arg(lines).arg(maximum);
    // One line: the text's own advance within the label's width.
    const qreal advance = QFontMetricsF(label->property("font").value<QFont>()).horizontalAdvance(shown);
    // Only single-line text is measured, and half a pixel of slack absorbs rounding between the
    // font metrics and the item's width.
    if (lines == 1 && advance > label->width() + 0.5)
        return QStringLiteral("\"%1\" is %2 wide in %3").arg(shown).arg(advance).arg(label->width());
    return {};
}
