#include "DesktopSession.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

const QByteArray playlists =
    R"([{"createdAt":787000000,"id":"8D7A1E52-3C4B-4F6A-9B1D-2E3F4A5B6C7D","name":"Para el camino","tracks":[]}])";
const QByteArray history =
    R"([{"album":"A","artist":"Uno","id":"11111111-2222-4333-8444-555555555555","isPreview":false,)"
    R"("title":"Primera","url":"https:\/\/music.youtube.com\/watch?v=aaaaaaaaaaa","cloudID":"aaaaaaaaaaa"},)"
    R"({"album":"B","artist":"Dos","id":"66666666-7777-4888-8999-AAAAAAAAAAAA","isPreview":false,)"
    R"("title":"Segunda","url":"https:\/\/music.youtube.com\/watch?v=bbbbbbbbbbb","cloudID":"bbbbbbbbbbb"}])";

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

QJsonValue bytes(const QByteArray &data)
{
    return QJsonObject{{QStringLiteral("bytes"), QString::fromLatin1(data.toBase64())}};
}

} // namespace

// The real program over a home an earlier run left behind, started and closed as a user would: what it
// finds damaged is kept, and nothing it can read is lost.
class tst_StoredDataEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cutSettingsAreKeptAside();
    void recordsMoveOutOfTheSettings();
    void cutSettingsCostNoRecord();

private:
    enum class Ending { Close, Kill };
    // Starts the program, waits for its window, and closes it the way the desktop does or kills it.
    bool startAndEnd(DesktopSession &desktop, Ending ending = Ending::Close);
};

void tst_StoredDataEndToEnd::initTestCase()
{
    if (!DesktopSession::hasDisplay())
        QSKIP("needs an X server (run under xvfb-run)");
}

bool tst_StoredDataEndToEnd::startAndEnd(DesktopSession &desktop, Ending ending)
{
    if (!desktop.start())
        return false;
    if (DesktopSession::findWindow().isEmpty()) {
        qWarning("no window");
        return false;
    }
    // The first frames come after the stores have read what they find.
    if (!QTest::qWaitFor([&desktop] { return !desktop.playerctl({QStringLiteral("status")}).isEmpty(); }, 30000)) {
        qWarning("not on the session bus");
        return false;
    }
    if (ending == Ending::Kill)
        desktop.kill();
    else
        desktop.stop();
    return true;
}

void tst_StoredDataEndToEnd::cutSettingsAreKeptAside()
{
    // Settings as an earlier version wrote them, records and all, cut to 60 % of their size.
    DesktopSession desktop;
    const QString config = desktop.home() + QStringLiteral("/config/ZeduZizuz/defaults.json");
    const QJsonObject earlier{{QStringLiteral("theme"), QStringLiteral("Oscuro")},
                              {QStringLiteral("zeduzizuz.playlists.guest"), bytes(playlists)},
                              {QStringLiteral("zeduzizuz.history.guest"), bytes(history)}};
    const QByteArray whole = QJsonDocument(earlier).toJson();
    const QByteArray cut = whole.left(whole.size() * 6 / 10);
    QVERIFY(writeAll(config, cut));

    QVERIFY(startAndEnd(desktop));

    // Nothing was written over the damaged file: it lies beside the new one, byte for byte.
    const QStringList aside = QDir(QFileInfo(config).absolutePath())
                                  .entryList({QStringLiteral("defaults.json.unreadable-*")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readAll(QFileInfo(config).absolutePath() + QLatin1Char('/') + aside.first()), cut);
}

void tst_StoredDataEndToEnd::recordsMoveOutOfTheSettings()
{
    // An earlier version's settings holding the guest's playlists and history: each becomes a file of its
    // own, and the settings keep only settings.
    DesktopSession desktop;
    const QString config = desktop.home() + QStringLiteral("/config/ZeduZizuz/defaults.json");
    const QString data = desktop.home() + QStringLiteral("/data/ZeduZizuz/");
    const QJsonObject earlier{{QStringLiteral("theme"), QStringLiteral("Oscuro")},
                              {QStringLiteral("zeduzizuz.playlists.guest"), bytes(playlists)},
                              {QStringLiteral("zeduzizuz.history.guest"), bytes(history)}};
    QVERIFY(writeAll(config, QJsonDocument(earlier).toJson()));

    // Killed right after: the move is on disk already, nothing waits for a clean exit.
    QVERIFY(startAndEnd(desktop, Ending::Kill));

    QCOMPARE(readAll(data + QStringLiteral("zeduzizuz.playlists.guest.json")), playlists);
    QCOMPARE(readAll(data + QStringLiteral("zeduzizuz.history.guest.json")), history);
    const QJsonObject settings = QJsonDocument::fromJson(readAll(config)).object();
    QCOMPARE(settings.value(QStringLiteral("theme")).toString(), QStringLiteral("Oscuro"));
    QVERIFY(!settings.contains(QStringLiteral("zeduzizuz.playlists.guest")));
    QVERIFY(!settings.contains(QStringLiteral("zeduzizuz.history.guest")));
}

void tst_StoredDataEndToEnd::cutSettingsCostNoRecord()
{
    DesktopSession desktop;
    const QString config = desktop.home() + QStringLiteral("/config/ZeduZizuz/defaults.json");
    const QString data = desktop.home() + QStringLiteral("/data/ZeduZizuz/");
    QVERIFY(writeAll(data + QStringLiteral("zeduzizuz.playlists.guest.json"), playlists));
    QVERIFY(writeAll(data + QStringLiteral("zeduzizuz.history.guest.json"), history));
    const QByteArray settings = QJsonDocument(QJsonObject{{QStringLiteral("theme"), QStringLiteral("Oscuro")},
                                                          {QStringLiteral("audioQuality"), QStringLiteral("alta")}})
                                    .toJson();
    QVERIFY(writeAll(config, settings.left(settings.size() * 6 / 10)));

    QVERIFY(startAndEnd(desktop));

    QCOMPARE(readAll(data + QStringLiteral("zeduzizuz.playlists.guest.json")), playlists);
    QCOMPARE(readAll(data + QStringLiteral("zeduzizuz.history.guest.json")), history);
    QCOMPARE(QDir(QFileInfo(config).absolutePath())
                 .entryList({QStringLiteral("defaults.json.unreadable-*")}, QDir::Files)
                 .size(),
             1);
}

ZZ_TEST_MAIN(tst_StoredDataEndToEnd)
#include "tst_StoredDataEndToEnd.moc"
