#include "ui/TextElision.h"

#include "TestMain.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>

namespace {

const QString name = QStringLiteral("Los Cardenales del Norte de Nuevo León");
const QChar ellipsis(0x2026);

int linesOf(const QString &text, const QFont &font, qreal width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

} // namespace

class tst_TextElision : public QObject
{
    Q_OBJECT

private slots:
    void aCutJustAfterASpaceDropsTheSpace();
    void theEllipsisFollowsALetter_data();
    void theEllipsisFollowsALetter();
};

void tst_TextElision::aCutJustAfterASpaceDropsTheSpace()
{
    QFont font;
    font.setPixelSize(12);
    const QFontMetricsF metrics(font);
    // Room for "…Norte …" but not for "…Norte d…": Text's own cut ends in the space.
    const qreal width = metrics.horizontalAdvance(QStringLiteral("Los Cardenales del Norte ") + ellipsis) + 0.5;
    QVERIFY(metrics.horizontalAdvance(QStringLiteral("Los Cardenales del Norte d") + ellipsis) > width);
    QCOMPARE(TextElision::elided(name, font, width, 1), QStringLiteral("Los Cardenales del Norte") + ellipsis);
    // A text that fits stays as it is, spaces and all.
    QCOMPARE(TextElision::elided(QStringLiteral("Norte "), font, width, 1), QStringLiteral("Norte "));
}

// Across widths and line counts: the ellipsis never stands after a space, the text keeps its lines, and
// what shows is the text's beginning.
void tst_TextElision::theEllipsisFollowsALetter_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<qreal>("width");
    for (int lines : {1, 2})
        for (int width = 40; width <= 200; width += 7)
            QTest::addRow("%d lines, %d wide", lines, width) << lines << qreal(width);
}

void tst_TextElision::theEllipsisFollowsALetter()
{
    QFETCH(int, lines);
    QFETCH(qreal, width);
    QFont font;
    font.setPixelSize(12);
    const QString shown = TextElision::elided(name, font, width, lines);
    if (linesOf(name, font, width) <= lines) {
        QCOMPARE(shown, name);
        return;
    }
    QVERIFY(shown.endsWith(ellipsis));
    const QString kept = shown.chopped(1);
    QVERIFY2(!kept.isEmpty() && !kept.back().isSpace(), qPrintable(shown));
    QVERIFY2(name.startsWith(kept), qPrintable(shown));
    QVERIFY2(linesOf(shown, font, width) <= lines, qPrintable(shown));
}

ZZ_GUI_TEST_MAIN(tst_TextElision)
#include "tst_TextElision.moc"
