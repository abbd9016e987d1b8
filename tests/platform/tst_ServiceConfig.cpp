/*
 * Checks how ServiceConfig::load picks each service origin and the backend key. With nothing
 * configured, it uses built-in public defaults. Otherwise services.json in the isolated config
 * home applies, and environment variables override the file. A file that fails to parse, or is not
 * a JSON object, brings a warning naming its path and the reason, while load falls back to the
 * defaults and leaves the file unchanged. Slots run in declaration order and share one config
 * folder, so publicDefaultsWithoutConfiguration must come first: fileThenEnvironment leaves its
 * services.json behind, and the malformed case later truncates it and finally deletes it.
 */
#include "platform/ServiceConfig.h"

#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

class tst_ServiceConfig : public QObject
{
    Q_OBJECT

private slots:
    void publicDefaultsWithoutConfiguration();
    void fileThenEnvironment();
    void malformedFileIsNamedAndKept_data();
    void malformedFileIsNamedAndKept();
};

void tst_ServiceConfig::publicDefaultsWithoutConfiguration()
{
    const ServiceConfig config = ServiceConfig::load();
    QCOMPARE(config.catalogOrigin, QStringLiteral("https://music.youtube.com"));
    QCOMPARE(config.previewsOrigin, QStringLiteral("https://itunes.apple.com"));
    QCOMPARE(config.lyricsOrigin, QStringLiteral("https://lrclib.net"));
    // No backend URL is built in; only the key has a default.
    QVERIFY(config.backendURL.isEmpty());
    QCOMPARE(config.backendKey, QStringLiteral("ox_lpkjbrauvmn_Zs9CeWu1OmTf6OvQmMs7Cx_s0WoS7xE"));
    // The length is pinned apart from the text, so a key that is cut or padded also fails here.
    QCOMPARE(config.backendKey.size(), 46);
}

void tst_ServiceConfig::fileThenEnvironment()
{
    const QString folder = IsolatedEnvironment::current().configHome() + QStringLiteral("/ZeduZizuz");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/services.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // previewsOrigin is a number, not a string; only that field falls back to its default, while
    // the file's other fields still apply.
    file.write(R"({"catalogOrigin": "http://127.0.0.1:4000/", "lyricsOrigin": "http://127.0.0.1:4001",
                   "backendKey": "key-from-file", "previewsOrigin": 7})");
    file.close();
    qputenv("ZEDUZIZUZ_LYRICS_ORIGIN", "http://127.0.0.1:5001");

    const ServiceConfig config = ServiceConfig::load();
    QCOMPARE(config.catalogOrigin, QStringLiteral("http://127.0.0.1:4000"));
    // The environment wins over the file: port 5001, not the file's 4001.
    QCOMPARE(config.lyricsOrigin, QStringLiteral("http://127.0.0.1:5001"));
    QCOMPARE(config.backendKey, QStringLiteral("key-from-file"));
    QCOMPARE(config.previewsOrigin, QStringLiteral("https://itunes.apple.com"));

    qputenv("ZEDUZIZUZ_BACKEND_KEY", "key-from-environment");
    // The variable is set after the first load and is seen by the next one, so load reads the
    // environment on each call.
    QCOMPARE(ServiceConfig::load().backendKey, QStringLiteral("key-from-environment"));

    // Unset so that later tests, which share this process's environment, see no overrides.
    qunsetenv("ZEDUZIZUZ_LYRICS_ORIGIN");
    qunsetenv("ZEDUZIZUZ_BACKEND_KEY");
}

void tst_ServiceConfig::malformedFileIsNamedAndKept_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("reason");

    // Each row pairs file content with a word that the warning must contain after the file's path.
    QTest::newRow("cut short") << QByteArray(R"({"catalogOrigin": "http://127.0.0.1:4000", "lyri)")
                               << QStringLiteral("unterminated");
    QTest::newRow("an array, not an object") << QByteArray(R"(["http://127.0.0.1:4000"])")
                                             << QStringLiteral("not an object");
}

void tst_ServiceConfig::malformedFileIsNamedAndKept()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, reason);

    const QString folder = IsolatedEnvironment::current().configHome() + QStringLiteral("/ZeduZizuz");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/services.json");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(stored);
    }
    // The path is escaped because it may hold regular-expression characters; if no matching
    // warning comes, the test fails.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(path) + QStringLiteral(".*") + reason));
    const ServiceConfig config = ServiceConfig::load();
    // The whole file is rejected: even catalogOrigin, present and valid in the cut-short row,
    // stays at its default.
    QCOMPARE(config.catalogOrigin, QStringLiteral("https://music.youtube.com"));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // load neither rewrites nor empties a file it cannot read.
    QCOMPARE(file.readAll(), stored);
    file.close();
    // Removed so that the next data row starts without a services.json.
    QVERIFY(QFile::remove(path));
}

ZZ_TEST_MAIN(tst_ServiceConfig)
#include "tst_ServiceConfig.moc"
