/*
 * Tests the three OutsideName cleaners on text from outside the program. cleaned strips control
 * characters, bidirectional embeddings, overrides and isolates, and whole terminal escape
 * sequences, while keeping printable text in any script. cleanedOr gives the fallback only when
 * cleaning empties a non-empty name. cleanedLines cleans the same way but keeps line breaks,
 * turning CR LF and lone CR into LF.
 */
#include "platform/OutsideName.h"

#include "TestMain.h"

class tst_OutsideName : public QObject
{
    Q_OBJECT

private slots:
    void cleaned_data();
    void cleaned();
    void cleanedOr_data();
    void cleanedOr();
    void cleanedLines_data();
    void cleanedLines();
};

void tst_OutsideName::cleaned_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");

    // Kept: what people write, right-to-left scripts and characters beyond the BMP included.
    QTest::newRow("plain") << QStringLiteral("Para correr") << QStringLiteral("Para correr");
    QTest::newRow("accents and signs") << QStringLiteral("¡Canción Ñandú! ~ 100 %") << QStringLiteral("¡Canción Ñandú! ~ 100 %");
    QTest::newRow("right-to-left letters") << QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u0633\u0644\u0627\u0645")
                                           << QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u0633\u0644\u0627\u0645");
    QTest::newRow("emoji") << QStringLiteral("Fiesta 🎵🇲🇽") << QStringLiteral("Fiesta 🎵🇲🇽");
    // No-break spaces are ordinary text and stay.
    QTest::newRow("no-break spaces") << QStringLiteral("a\u00A0b\u202Fc") << QStringLiteral("a\u00A0b\u202Fc");
    QTest::newRow("direction marks") << QStringLiteral("a\u200Eb\u200Fc") << QStringLiteral("a\u200Eb\u200Fc");
    // U+2065 and U+206A lie just outside the isolates U+2066 to U+2069 and must survive, so
    // removal stops exactly at that range.
    QTest::newRow("next to the isolates") << QStringLiteral("a\u2065b\u206Ac") << QStringLiteral("a\u2065b\u206Ac");
    QTest::newRow("empty") << QString() << QString();

    // Removed.
    QTest::newRow("override reversing the rest") << QStringLiteral("Ctrl \u202Eedirrevo-LTR")
                                                 << QStringLiteral("Ctrl edirrevo-LTR");
    QTest::newRow("embeddings and overrides") << QStringLiteral("\u202Aa\u202Bb\u202Cc\u202Dd\u202Ee")
                                              << QStringLiteral("abcde");
    QTest::newRow("isolates") << QStringLiteral("\u2066a\u2067b\u2068c\u2069") << QStringLiteral("abc");
    // Tab, line feed and carriage return go too; only cleanedLines keeps line feeds.
    QTest::newRow("C0 controls") << QStringLiteral("\u0000a\u0007b\tc\nd\re\u001Ff") << QStringLiteral("abcdef");
    QTest::newRow("delete") << QStringLiteral("a\u007Fb") << QStringLiteral("ab");
    QTest::newRow("C1 controls") << QStringLiteral("\u0080a\u0085b\u009Cc") << QStringLiteral("abc");
    QTest::newRow("line and paragraph separators") << QStringLiteral("a\u2028b\u2029c") << QStringLiteral("abc");
    QTest::newRow("nothing but controls") << QStringLiteral("\u202E\u0007\u2069") << QString();
    // Removal works on whole characters, so a surrogate pair between removed controls comes
    // through intact.
    QTest::newRow("around a character beyond the BMP") << QStringLiteral("\u202E🎵\u0085") << QStringLiteral("🎵");

    // Terminal sequences go whole: what they would do to a terminal is nothing to show. A control that
    // begins no complete sequence goes alone, and what follows it stays.
    QTest::newRow("colour sequences") << QStringLiteral("\u001B[1;31mRojo\u001B[0m vivo") << QStringLiteral("Rojo vivo");
    QTest::newRow("C1 control sequence") << QStringLiteral("a\u009B2Jb") << QStringLiteral("ab");
    QTest::newRow("hyperlink") << QStringLiteral("\u001B]8;;https://x.example/\u001B\\texto\u001B]8;;\u0007 fin")
                               << QStringLiteral("texto fin");
    QTest::newRow("title string in C1 form") << QStringLiteral("a\u009D0;otro\u009Cb") << QStringLiteral("ab");
    QTest::newRow("character set designation") << QStringLiteral("\u001B(Bx") << QStringLiteral("x");
    // With no final byte, the sequence is incomplete, so only ESC goes and [31 stays as text.
    QTest::newRow("sequence cut short") << QStringLiteral("Tra\u001B[31") << QStringLiteral("Tra[31");
    // ñ cannot end the sequence, so it is incomplete: ESC goes and [31ño stays.
    QTest::newRow("sequence broken by a letter beyond ASCII") << QStringLiteral("\u001B[31ño") << QStringLiteral("[31ño");
    // U+009B, then 1, then an isolate: there is no final byte, so only U+009B goes, 1 stays, and
    // the isolate is removed on its own.
    QTest::newRow("C1 introducer before no sequence") << QStringLiteral("us\u009B1\u2069") << QStringLiteral("us1");
    // A string with no terminator before the end is not removed whole; only its ESC goes.
    QTest::newRow("unterminated string") << QStringLiteral("a\u001B]0;otro") << QStringLiteral("a]0;otro");
    QTest::newRow("escape before a letter") << QStringLiteral("us\u001Ber") << QStringLiteral("user");
    QTest::newRow("escape before a letter beyond ASCII") << QStringLiteral("\u001Bñ") << QStringLiteral("ñ");
    QTest::newRow("escape at the end") << QStringLiteral("a\u001B") << QStringLiteral("a");
}

void tst_OutsideName::cleaned()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(OutsideName::cleaned(name), shown);
}

void tst_OutsideName::cleanedOr_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain") << QStringLiteral("Bésame 🎵") << QStringLiteral("Bésame 🎵");
    QTest::newRow("cleaned") << QStringLiteral("\u202EBésame\u0000") << QStringLiteral("Bésame");
    // Cleaning leaves nothing of a non-empty name, so the fallback shows.
    QTest::newRow("nothing but overrides") << QStringLiteral("\u202E\u202E\u202E") << QStringLiteral("Sin título");
    QTest::newRow("nothing but a sequence") << QStringLiteral("\u001B[0m") << QStringLiteral("Sin título");
    // An empty name is not replaced.
    QTest::newRow("empty stays empty") << QString() << QString();
    // A space is printable, so it counts as a name and is kept.
    QTest::newRow("blank is a name") << QStringLiteral(" ") << QStringLiteral(" ");
}

void tst_OutsideName::cleanedOr()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(OutsideName::cleanedOr(name, QStringLiteral("Sin título")), shown);
}

void tst_OutsideName::cleanedLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("line feeds kept") << QStringLiteral("uno\ndos\n\ntres") << QStringLiteral("uno\ndos\n\ntres");
    // Each CR LF and each lone CR becomes one LF, so three line ends stay three.
    QTest::newRow("CR LF and CR become LF") << QStringLiteral("uno\r\ndos\rtres\r\n") << QStringLiteral("uno\ndos\ntres\n");
    QTest::newRow("controls between lines")
        << QStringLiteral("\u202Euno\u0000\n\u001B[31mdos\t\u2028tres") << QStringLiteral("uno\ndostres");
    QTest::newRow("emoji and accents") << QStringLiteral("Canción 🎵\nÑandú") << QStringLiteral("Canción 🎵\nÑandú");
}

void tst_OutsideName::cleanedLines()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(OutsideName::cleanedLines(text), shown);
}

ZZ_TEST_MAIN(tst_OutsideName)
#include "tst_OutsideName.moc"
