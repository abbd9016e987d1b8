/*
 * Tests how one release is decoded from JSON, and the string helpers on Release. Each data
 * function builds rows, and its slot feeds them through one static function: fromJson,
 * releaseVersion, isSafeVersion or shortenedMessage. decoding compares fields only for rows that
 * decode, and a null QVariant in a row means a release without a message.
 */
#include "updater/Release.h"

#include "TestMain.h"

#include <QJsonArray>
#include <QJsonObject>

class tst_Release : public QObject
{
    Q_OBJECT

private slots:
    void decoding_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<QVariant>("message"); // null: none

        // Holds the three required fields as strings. Each row adds, replaces or drops one key of
        // a copy.
        const QJsonObject base{{QStringLiteral("tag_name"), QStringLiteral("v1.2.0")},
                               {QStringLiteral("download_url"), QStringLiteral("https://files.example/a.tar.gz")},
                               {QStringLiteral("sha256"), QStringLiteral("ab")}};
        const auto with = [&](const QString &key, const QJsonValue &value) {
            QJsonObject object = base;
            object.insert(key, value);
            return object;
        };
        const auto without = [&](const QString &key) {
            QJsonObject object = base;
            object.remove(key);
            return object;
        };
        QTest::newRow("with message") << with(QStringLiteral("message"), QStringLiteral("Hola")) << true
                                      << QVariant(QStringLiteral("Hola"));
        QTest::newRow("no message") << base << true << QVariant();
        // A null message counts as absent, while a number in its place refuses the whole release.
        QTest::newRow("null message") << with(QStringLiteral("message"), QJsonValue::Null) << true << QVariant();
        // An empty string is kept as a message, unlike null.
        QTest::newRow("empty message") << with(QStringLiteral("message"), QString()) << true << QVariant(QString());
        QTest::newRow("unknown keys ignored") << with(QStringLiteral("assets"), QJsonArray{1, 2}) << true << QVariant();
        // Decoding checks only the form of the address, not its scheme.
        QTest::newRow("http address decodes (refused at download)")
            << with(QStringLiteral("download_url"), QStringLiteral("http://x.example/a")) << true << QVariant();
        QTest::newRow("no sha256") << without(QStringLiteral("sha256")) << false << QVariant();
        QTest::newRow("no tag") << without(QStringLiteral("tag_name")) << false << QVariant();
        QTest::newRow("no address") << without(QStringLiteral("download_url")) << false << QVariant();
        // Required fields must be strings: a number or null is refused, not converted.
        QTest::newRow("numeric tag") << with(QStringLiteral("tag_name"), 1) << false << QVariant();
        QTest::newRow("null sha256") << with(QStringLiteral("sha256"), QJsonValue::Null) << false << QVariant();
        QTest::newRow("numeric message") << with(QStringLiteral("message"), 3) << false << QVariant();
        QTest::newRow("address with a space")
            << with(QStringLiteral("download_url"), QStringLiteral("https://x.example/a b")) << false << QVariant();
        QTest::newRow("empty address") << with(QStringLiteral("download_url"), QString()) << false << QVariant();
    }

    void decoding()
    {
        QFETCH(QJsonObject, json);
        QFETCH(bool, decodes);
        const auto release = Release::fromJson(json);
        QCOMPARE(release.has_value(), decodes);
        if (!decodes)
            return;
        QFETCH(QVariant, message);
        // Only rows that decoded reach here, so the tag and address must equal what the JSON held.
        QCOMPARE(release->tagName, json.value(QStringLiteral("tag_name")).toString());
        QCOMPARE(release->downloadURL, QUrl(json.value(QStringLiteral("download_url")).toString()));
        QCOMPARE(release->sha256, QStringLiteral("ab"));
        // isValid() is false for the null QVariant rows, and those must decode without a message.
        QCOMPARE(release->message.has_value(), message.isValid());
        if (message.isValid())
            QCOMPARE(*release->message, message.toString());
    }

    void notAnObject()
    {
        // Any JSON value that is not an object is refused, an undefined one included.
        QVERIFY(!Release::fromJson(QJsonValue(QStringLiteral("v1"))));
        QVERIFY(!Release::fromJson(QJsonValue()));
    }

    void releaseVersion_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("version");
        QTest::newRow("leading v") << "v1.4.0" << "1.4.0";
        QTest::newRow("plain") << "1.4.0" << "1.4.0";
        QTest::newRow("capital V") << "V2.0.1" << "2.0.1";
        // Every leading and trailing v or V is stripped, in any mix, while letters inside remain.
        // A tag made only of those letters leaves an empty string.
        QTest::newRow("both ends, both cases") << "vV2.0.1vV" << "2.0.1";
        QTest::newRow("inner v stays") << "v1.0-dev2" << "1.0-dev2";
        QTest::newRow("only v") << "vvV" << "";
    }

    void releaseVersion()
    {
        QFETCH(QString, tag);
        QFETCH(QString, version);
        QCOMPARE(Release::releaseVersion(tag), version);
    }

    void safeVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("safe");
        QTest::newRow("numbers") << "1.0.10" << true;
        QTest::newRow("pre-release and build") << "2.0.0-beta.1+linux" << true;
        // The accepted rows hold only ASCII digits, letters, dots, hyphens and plus signs. An
        // empty string, two dots in a row, either slash, a space and a non-ASCII letter are each
        // refused.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("slash") << "1.0/../../x" << false;
        QTest::newRow("parent") << ".." << false;
        QTest::newRow("two dots inside") << "1..2" << false;
        QTest::newRow("space") << "1.0 beta" << false;
        QTest::newRow("backslash") << "1\\0" << false;
        QTest::newRow("non-ASCII letter") << QString::fromUtf8("1.0-ñ") << false;
    }

    void safeVersion()
    {
        QFETCH(QString, version);
        QFETCH(bool, safe);
        QCOMPARE(Release::isSafeVersion(version), safe);
    }

    void shortenedMessage_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");

        const qsizetype most = Release::maximumMessageLength;
        const QString ellipsis(QChar(0x2026));
        // full is exactly maximumMessageLength characters, the longest text shown unchanged. One
        // character more cuts the text back to that length and appends U+2026.
        const QString full(most, QLatin1Char('a'));
        QTest::newRow("short") << QStringLiteral("Ecualizador nuevo.") << QStringLiteral("Ecualizador nuevo.");
        QTest::newRow("exactly the most") << full << full;
        QTest::newRow("one over") << full + QLatin1Char('b') << full + ellipsis;
        QTest::newRow("a megabyte") << QString(1 << 20, QLatin1Char('7')) << QString(most, QLatin1Char('7')) + ellipsis;
        // The cut never splits what the reader sees as one character.
        const QString start(most - 1, QLatin1Char('a'));
        // The first most-1 characters are ASCII, and the emoji after them takes two UTF-16 units,
        // so a cut at most would split it. The expected result drops the emoji whole.
        QTest::newRow("emoji across the cut") << start + QStringLiteral("\U0001F3B5 y más") << start + ellipsis;
        // Here the base 'e' sits at the last allowed position and its combining accent falls past
        // the cut. Keeping the 'e' alone would change the character, so both are dropped.
        QTest::newRow("accent across the cut") << start + QStringLiteral("e\u0301 y más") << start + ellipsis;
        // Two regional indicators, each a surrogate pair, start at most-2 and form one flag of
        // four units. The cut falls between them, and the whole flag is dropped.
        QTest::newRow("flag across the cut") << QString(most - 2, QLatin1Char('a')) + QStringLiteral("\U0001F1F2\U0001F1FD")
                                             << QString(most - 2, QLatin1Char('a')) + ellipsis;
    }

    void shortenedMessage()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(Release::shortenedMessage(message), shown);
    }
};

ZZ_TEST_MAIN(tst_Release)
#include "tst_Release.moc"
