#include "platform/OutsideName.h"

#include "TestMain.h"

class tst_OutsideName : public QObject
{
    Q_OBJECT

private slots:
    void cleaned_data();
    void cleaned();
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
    QTest::newRow("no-break spaces") << QStringLiteral("a\u00A0b\u202Fc") << QStringLiteral("a\u00A0b\u202Fc");
    QTest::newRow("direction marks") << QStringLiteral("a\u200Eb\u200Fc") << QStringLiteral("a\u200Eb\u200Fc");
    QTest::newRow("next to the isolates") << QStringLiteral("a\u2065b\u206Ac") << QStringLiteral("a\u2065b\u206Ac");
    QTest::newRow("empty") << QString() << QString();

    // Removed.
    QTest::newRow("override reversing the rest") << QStringLiteral("Ctrl \u202Eedirrevo-LTR")
                                                 << QStringLiteral("Ctrl edirrevo-LTR");
    QTest::newRow("embeddings and overrides") << QStringLiteral("\u202Aa\u202Bb\u202Cc\u202Dd\u202Ee")
                                              << QStringLiteral("abcde");
    QTest::newRow("isolates") << QStringLiteral("\u2066a\u2067b\u2068c\u2069") << QStringLiteral("abc");
    QTest::newRow("C0 controls") << QStringLiteral("\u0000a\u0007b\tc\nd\re\u001B[31mf\u001F")
                                 << QStringLiteral("abcde[31mf");
    QTest::newRow("delete") << QStringLiteral("a\u007Fb") << QStringLiteral("ab");
    QTest::newRow("C1 controls") << QStringLiteral("\u0080a\u0085b\u009B2Jc\u009F") << QStringLiteral("ab2Jc");
    QTest::newRow("nothing but controls") << QStringLiteral("\u202E\u0007\u2069") << QString();
    QTest::newRow("around a character beyond the BMP") << QStringLiteral("\u202E🎵\u0085") << QStringLiteral("🎵");
}

void tst_OutsideName::cleaned()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(OutsideName::cleaned(name), shown);
}

ZZ_TEST_MAIN(tst_OutsideName)
#include "tst_OutsideName.moc"
