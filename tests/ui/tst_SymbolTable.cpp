/*
 * Checks that SymbolTable turns each symbol name into a ligature string that the bundled icon font
 * draws as exactly one glyph about one em wide. It also checks that unknown names give an empty
 * string, and that the names the screens rely on are all listed. initTestCase loads the font,
 * confirms its family is SymbolTable::fontFamily, then measures one real ligature and one
 * misspelling with shape(). That way the later glyph counts tell a font glyph from spelled-out
 * letters. The data functions turn every name from symbolNames() into its own row.
 */
#include "ui/SymbolTable.h"

#include "platform/Paths.h"

#include "TestMain.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QRegularExpression>
#include <QTextLayout>

namespace {

// Result of laying text out in the icon font: glyphs summed over every glyph run and the line's
// natural width in pixels.
struct Shaped
{
    qsizetype glyphs = 0;
    qreal width = 0;
};

// The font draws a ligature it has as one glyph one em wide; any other text it spells out letter by letter.
Shaped shape(const QString &text, const QFont &font)
{
    // The text goes on a single line. Glyph indexes are counted across all runs, so text split
    // into several runs still counts in full.
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    Shaped shaped;
    for (const QGlyphRun &run : layout.glyphRuns())
        shaped.glyphs += run.glyphIndexes().size();
    shaped.width = line.naturalTextWidth();
    return shaped;
}

} // namespace

class tst_SymbolTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyLigatureIsOneGlyphOfTheFont_data();
    void everyLigatureIsOneGlyphOfTheFont();
    void unknownNamesGiveNothing_data();
    void unknownNamesGiveNothing();
    void theScreensSymbolsAreAllThere();

private:
    // The icon font at 24 pixels, set once in initTestCase and used by every shape() call. The 20
    // to 28 width bounds below assume this pixel size.
    QFont m_icons;
};

void tst_SymbolTable::initTestCase()
{
    const QString file = Paths::resourceDir() + QStringLiteral("/fonts/MaterialIcons-Regular.ttf");
    const int id = QFontDatabase::addApplicationFont(file);
    // addApplicationFont returns -1 when the file is missing or unreadable. The message names the
    // path that was tried.
    QVERIFY2(id >= 0, qPrintable(file));
    // The family must match exactly. Otherwise QFont would silently fall back to another font, and
    // the glyph counts would measure that font instead.
    QCOMPARE(QFontDatabase::applicationFontFamilies(id), QStringList{SymbolTable::fontFamily});
    m_icons = QFont(SymbolTable::fontFamily);
    m_icons.setPixelSize(24);

    // The check below tells a glyph from spelled-out text.
    const Shaped known = shape(QStringLiteral("favorite"), m_icons);
    // With a fallback font, "favorite" would come out as eight glyphs, so the run stops here
    // rather than in every row.
    QCOMPARE(known.glyphs, 1);
    QVERIFY(shape(QStringLiteral("favourite"), m_icons).glyphs > 1);
}

void tst_SymbolTable::everyLigatureIsOneGlyphOfTheFont_data()
{
    QTest::addColumn<QString>("symbol");
    // Each row is named after its symbol, so a failure names the symbol that broke.
    for (const QString &symbol : SymbolTable::symbolNames())
        QTest::newRow(qPrintable(symbol)) << symbol;
}

void tst_SymbolTable::everyLigatureIsOneGlyphOfTheFont()
{
    QFETCH(QString, symbol);

    const QString ligature = SymbolTable::lookup(symbol);
    // An empty ligature would shape to zero glyphs. Checking it first gives a clearer failure than
    // the glyph count.
    QVERIFY(!ligature.isEmpty());
    const Shaped shaped = shape(ligature, m_icons);
    QCOMPARE(shaped.glyphs, 1);
    // One em at 24 pixels, with a margin of 4 on each side. The failure message prints the
    // measured width.
    QVERIFY2(shaped.width > 20 && shaped.width < 28, qPrintable(QString::number(shaped.width)));
}

void tst_SymbolTable::unknownNamesGiveNothing_data()
{
    QTest::addColumn<QString>("symbol");

    QTest::newRow("unknown") << QStringLiteral("star.bubble.fill");
    // The font knows this string as a ligature, but lookup takes symbol names only, so a raw
    // ligature name must not pass through.
    QTest::newRow("a ligature name, not a symbol name") << QStringLiteral("favorite");
    // Names are matched case-sensitively: "heart.fill" exists, "Heart.Fill" does not.
    QTest::newRow("wrong case") << QStringLiteral("Heart.Fill");
    QTest::newRow("empty") << QString();
}

void tst_SymbolTable::unknownNamesGiveNothing()
{
    QFETCH(QString, symbol);

#ifndef QT_NO_DEBUG
    // Debug builds say so once per name.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No symbol is known by the name")));
#endif
    QCOMPARE(SymbolTable::lookup(symbol), QString());
    // From here on any warning fails the test. The repeated lookup and the instance call must stay
    // silent for a name already reported.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QCOMPARE(SymbolTable::lookup(symbol), QString());
    // A default-built table must agree with the static lookup for unknown names.
    const SymbolTable table;
    QCOMPARE(table.ligature(symbol), QString());
}

void tst_SymbolTable::theScreensSymbolsAreAllThere()
{
    // A sample across the screens: transport, navigation, library, settings, together and recognition.
    const QStringList used{
        QStringLiteral("music.note"),   QStringLiteral("play.fill"),        QStringLiteral("pause.fill"),
        QStringLiteral("heart.fill"),   QStringLiteral("heart"),            QStringLiteral("repeat.1"),
        QStringLiteral("house.fill"),   QStringLiteral("magnifyingglass"),  QStringLiteral("books.vertical.fill"),
        QStringLiteral("gearshape.fill"), QStringLiteral("guitars"),        QStringLiteral("shazam.logo.fill"),
        QStringLiteral("waveform"),     QStringLiteral("crown.fill"),       QStringLiteral("person.2.slash"),
        QStringLiteral("lock.shield.fill"), QStringLiteral("largecircle.fill.circle"), QStringLiteral("wifi.slash"),
    };
    const QStringList known = SymbolTable::symbolNames();
    for (const QString &symbol : used)
        QVERIFY2(known.contains(symbol), qPrintable(symbol));
    // A set as large as the list means no name appears twice.
    QCOMPARE(QSet<QString>(known.cbegin(), known.cend()).size(), known.size());
    // Symbols that differ in look keep different glyphs.
    QVERIFY(SymbolTable::lookup(QStringLiteral("heart")) != SymbolTable::lookup(QStringLiteral("heart.fill")));
    // A distinct ligature per name is checked only for these three pairs, not across the whole
    // table.
    QVERIFY(SymbolTable::lookup(QStringLiteral("waveform"))
            != SymbolTable::lookup(QStringLiteral("shazam.logo.fill")));
    QVERIFY(SymbolTable::lookup(QStringLiteral("repeat")) != SymbolTable::lookup(QStringLiteral("repeat.1")));
}

ZZ_GUI_TEST_MAIN(tst_SymbolTable)
#include "tst_SymbolTable.moc"
