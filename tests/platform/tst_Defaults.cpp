/*
 * Tests a store of typed values kept in a JSON file. Values written through the typed setters must
 * read back unchanged from a new instance opened on the same path. A stored value of another JSON
 * shape reads as an empty optional rather than being converted. Each set and remove emits changed
 * with the key. A file that does not parse as a JSON object is moved aside under a timestamped
 * name, and an empty store takes its place. Each test uses its own files under a temporary
 * directory, so instances share only what they have written to disk.
 */
#include "platform/Defaults.h"

#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

class tst_Defaults : public QObject
{
    Q_OBJECT

private slots:
    void everyTypeSurvivesARestart();
    void wrongTypeReadsAsAbsent_data();
    void wrongTypeReadsAsAbsent();
    void changedNamesTheKey();
    void unreadableFileIsKeptAside_data();
    void unreadableFileIsKeptAside();
    void applicationFileLivesUnderTheConfigHome();

private:
    QTemporaryDir m_dir;
    // Files are made inside m_dir, which lives as long as the test object, so a name reused by
    // several rows or tests finds what the last one left there.
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
};

void tst_Defaults::everyTypeSurvivesARestart()
{
    // The explicit length keeps all three bytes, which a plain C string would cut short; the first
    // element has non-ASCII text, spaces and a '#'.
    const QList<QByteArray> bookmarks{QByteArray("/home/a/Mi canción #1.mp3"), QByteArray("\x00\xff\x10", 3)};
    {
        // The inner scope destroys this instance before the reread, with no sync call, so every
        // value must already be in the file by the time the destructor has run.
        Defaults defaults(path("restart.json"));
        defaults.setBool(QStringLiteral("equalizerEnabled"), true);
        defaults.setBool(QStringLiteral("falseFlag"), false);
        defaults.setDouble(QStringLiteral("ytDlpLastBackgroundUpdateAttempt"), 1765540000.25);
        // A whole number and a digit-only string check that each keeps its own type on reread: 3
        // must still read as a double and "12" as a string.
        defaults.setDouble(QStringLiteral("whole"), 3);
        defaults.setString(QStringLiteral("audioQuality"), QStringLiteral("alta"));
        defaults.setString(QStringLiteral("numberLikeText"), QStringLiteral("12"));
        defaults.setDoubleList(QStringLiteral("equalizerGains"), {-12, 0, 3.5, 12});
        defaults.setDoubleList(QStringLiteral("oneGain"), {4});
        // An empty list must come back as an empty list, not as absent.
        defaults.setDoubleList(QStringLiteral("noGains"), {});
        defaults.setBytes(QStringLiteral("blob"), QByteArray("\x01\x02 text", 7));
        defaults.setBytesList(QStringLiteral("zeduzizuz.local-bookmarks"), bookmarks);
    }
    Defaults reread(path("restart.json"));
    QCOMPARE(reread.boolValue(QStringLiteral("equalizerEnabled")), std::optional<bool>(true));
    QCOMPARE(reread.boolValue(QStringLiteral("falseFlag")), std::optional<bool>(false));
    QCOMPARE(reread.doubleValue(QStringLiteral("ytDlpLastBackgroundUpdateAttempt")), std::optional<double>(1765540000.25));
    QCOMPARE(reread.doubleValue(QStringLiteral("whole")), std::optional<double>(3));
    QCOMPARE(reread.stringValue(QStringLiteral("audioQuality")), std::optional<QString>(QStringLiteral("alta")));
    QCOMPARE(reread.stringValue(QStringLiteral("numberLikeText")), std::optional<QString>(QStringLiteral("12")));
    QCOMPARE(reread.doubleListValue(QStringLiteral("equalizerGains")), std::optional<QList<double>>(QList<double>{-12, 0, 3.5, 12}));
    QCOMPARE(reread.doubleListValue(QStringLiteral("oneGain")), std::optional<QList<double>>(QList<double>{4}));
    QCOMPARE(reread.doubleListValue(QStringLiteral("noGains")), std::optional<QList<double>>(QList<double>{}));
    QCOMPARE(reread.bytesValue(QStringLiteral("blob")), std::optional<QByteArray>(QByteArray("\x01\x02 text", 7)));
    QCOMPARE(reread.bytesListValue(QStringLiteral("zeduzizuz.local-bookmarks")), std::optional<QList<QByteArray>>(bookmarks));
    QVERIFY(!reread.contains(QStringLiteral("neverWritten")));
    // For a key that was never set, the two-argument boolValue returns the fallback it is given,
    // here true.
    QCOMPARE(reread.boolValue(QStringLiteral("neverWritten"), true), true);
}

// Each row writes raw JSON under the key "k" and names the one reader that must find nothing
// there: no number passes for a bool, no text for a number, and bytes are stored as an object with
// a "bytes" member, so neither that object nor plain text passes for the other.
void tst_Defaults::wrongTypeReadsAsAbsent_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("reader");

    QTest::newRow("text read as bool") << QByteArray(R"({"k": "true"})") << "bool";
    QTest::newRow("number read as bool") << QByteArray(R"({"k": 1})") << "bool";
    QTest::newRow("bool read as double") << QByteArray(R"({"k": true})") << "double";
    QTest::newRow("text read as double") << QByteArray(R"({"k": "1.5"})") << "double";
    QTest::newRow("number read as text") << QByteArray(R"({"k": 1.5})") << "string";
    QTest::newRow("bytes read as text") << QByteArray(R"({"k": {"bytes": "AAE="}})") << "string";
    QTest::newRow("text read as bytes") << QByteArray(R"({"k": "AAE="})") << "bytes";
    // A single element of the wrong type makes the whole list absent rather than filtered out.
    QTest::newRow("list with a text element") << QByteArray(R"({"k": [1, "2", 3]})") << "doubleList";
    QTest::newRow("list with a bool element") << QByteArray(R"({"k": [1, true]})") << "doubleList";
    QTest::newRow("scalar read as list") << QByteArray(R"({"k": 1})") << "doubleList";
    QTest::newRow("bytes list with a text element") << QByteArray(R"({"k": [{"bytes": "AAE="}, "x"]})") << "bytesList";
    QTest::newRow("number list read as bytes list") << QByteArray(R"({"k": [1, 2]})") << "bytesList";
}

void tst_Defaults::wrongTypeReadsAsAbsent()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, reader);

    const QString file = path("wrong-type.json");
    // Every row reuses this file name, so the previous row's file is removed first.
    QFile::remove(file);
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(stored);
    }
    Defaults defaults(file);
    // contains is true whatever shape is stored, so the empty optional below comes from the type
    // check and not from a missing key.
    QVERIFY(defaults.contains(QStringLiteral("k")));
    const QString key = QStringLiteral("k");
    if (reader == QLatin1String("bool"))
        QVERIFY(!defaults.boolValue(key).has_value());
    else if (reader == QLatin1String("double"))
        QVERIFY(!defaults.doubleValue(key).has_value());
    else if (reader == QLatin1String("string"))
        QVERIFY(!defaults.stringValue(key).has_value());
    else if (reader == QLatin1String("bytes"))
        QVERIFY(!defaults.bytesValue(key).has_value());
    else if (reader == QLatin1String("doubleList"))
        QVERIFY(!defaults.doubleListValue(key).has_value());
    else if (reader == QLatin1String("bytesList"))
        QVERIFY(!defaults.bytesListValue(key).has_value());
    else
        QFAIL("unknown reader");
}

// One set and one remove give two emissions, and each carries the key as its first argument.
void tst_Defaults::changedNamesTheKey()
{
    Defaults defaults(path("signals.json"));
    QSignalSpy spy(&defaults, &Defaults::changed);
    defaults.setDouble(QStringLiteral("audioCrossfadeSeconds"), 2);
    defaults.remove(QStringLiteral("audioCrossfadeSeconds"));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("audioCrossfadeSeconds"));
    QVERIFY(!defaults.doubleValue(QStringLiteral("audioCrossfadeSeconds")).has_value());
}

void tst_Defaults::unreadableFileIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("reason");

    // whole is a valid object; keeping 60 percent of its length (size * 6 / 10, integer division)
    // leaves an object that never closes.
    const QByteArray whole = R"({"theme": "oscuro", "zeduzizuz.playlists.guest": {"bytes": "W10="}})";
    QTest::newRow("cut short") << whole.left(whole.size() * 6 / 10) << QStringLiteral("unterminated");
    QTest::newRow("an array, not an object") << QByteArray(R"(["theme", "oscuro"])") << QStringLiteral("not an object");
    QTest::newRow("not JSON at all") << QByteArray("\x01\x02 binary") << QStringLiteral("illegal");
}

void tst_Defaults::unreadableFileIsKeptAside()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, reason);

    // A directory of its own for each row, so the count of kept-aside files below sees only this
    // row's file.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("defaults.json"));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(stored);
    }
    // One line naming the file, why it could not be read and where it now is.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QRegularExpression::escape(file) + QStringLiteral(".*") + reason
                                            + QStringLiteral(".*") + QRegularExpression::escape(file)
                                            + QStringLiteral("\\.unreadable-\\d{8}T\\d{6}Z")));
    {
        // Opening the unreadable file moves it aside and leaves the store empty, so "theme" is
        // absent; sync then writes a readable file at the original path.
        Defaults defaults(file);
        QVERIFY(!defaults.contains(QStringLiteral("theme")));
        defaults.setString(QStringLiteral("theme"), QStringLiteral("claro"));
        defaults.sync();
    }
    {
        // A second start with the new, readable file moves nothing more aside.
        Defaults defaults(file);
        QCOMPARE(defaults.stringValue(QStringLiteral("theme")), std::optional(QStringLiteral("claro")));
        // This change is made without sync; it only has to leave the file readable for the check
        // below.
        defaults.setBool(QStringLiteral("equalizerEnabled"), true);
    }

    // Exactly one file matches the suffix named in the warning, after two opens, so the second
    // open moved nothing aside.
    const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("defaults.json.unreadable-*")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QFile kept(dir.filePath(aside.first()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The file kept aside holds exactly the bytes that were written, so nothing of the unreadable
    // data is lost.
    QCOMPARE(kept.readAll(), stored);
}

void tst_Defaults::applicationFileLivesUnderTheConfigHome()
{
    // The path must be the config home of the isolated environment, followed by the application's
    // folder and defaults.json.
    QCOMPARE(Defaults(Defaults::applicationFilePath()).filePath(),
             IsolatedEnvironment::current().configHome() + QStringLiteral("/ZeduZizuz/defaults.json"));
}

ZZ_TEST_MAIN(tst_Defaults)
#include "tst_Defaults.moc"
