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

// Settings as an earlier version wrote them, the guest's playlists and history among them.
QByteArray earlierSettings()
{
    return QJsonDocument(QJsonObject{{QStringLiteral("theme"), QStringLiteral("Oscuro")},
                                     {QStringLiteral("zeduzizuz.playlists.guest"), bytes(playlists)},
                                     {QStringLiteral("zeduzizuz.history.guest"), bytes(history)}})
        .toJson();
}

// Cut to 60 % of their size.
QByteArray cut(const QByteArray &settings)
{
    return settings.left(settings.size() * 6 / 10);
}

QString configOf(const DesktopSession &desktop)
{
    return desktop.home() + QStringLiteral("/config/ZeduZizuz/defaults.json");
}

QString dataOf(const DesktopSession &desktop)
{
    return desktop.home() + QStringLiteral("/data/ZeduZizuz/");
}

} // namespace

// The real program over a home an earlier run left behind, started and closed as a user would: what it
// finds damaged is kept, and nothing it can read is lost. Each case has a program of its own, all started
// together at first: each waits for its own window and bus, and ends, when its case comes.
class tst_StoredDataEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void recordsMoveOutOfTheSettings();
    void cutSettingsAreKeptAside();
    void cutSettingsCostNoRecord();

private:
    enum class Ending { Close, Kill };
    // Waits for the program's window and for it to answer on its bus, then closes it the way the desktop
    // does or kills it.
    static bool upThenEnd(DesktopSession &desktop, Ending ending = Ending::Close);

    DesktopSession m_recordsInSettings;
    DesktopSession m_cutSettings;
    DesktopSession m_cutSettingsWithRecords;
};

void tst_StoredDataEndToEnd::initTestCase()
{
    if (!DesktopSession::hasDisplay())
        QSKIP("needs an X server (run under xvfb-run)");

    // An earlier version's settings holding the guest's playlists and history.
    QVERIFY(writeAll(configOf(m_recordsInSettings), earlierSettings()));
    // The same, records and all, cut.
    QVERIFY(writeAll(configOf(m_cutSettings), cut(earlierSettings())));
    // Records in their files beside cut settings.
    QVERIFY(writeAll(dataOf(m_cutSettingsWithRecords) + QStringLiteral("zeduzizuz.playlists.guest.json"), playlists));
    QVERIFY(writeAll(dataOf(m_cutSettingsWithRecords) + QStringLiteral("zeduzizuz.history.guest.json"), history));
    QVERIFY(writeAll(configOf(m_cutSettingsWithRecords),
                     cut(QJsonDocument(QJsonObject{{QStringLiteral("theme"), QStringLiteral("Oscuro")},
                                                   {QStringLiteral("audioQuality"), QStringLiteral("alta")}})
                             .toJson())));

    for (DesktopSession *desktop : {&m_recordsInSettings, &m_cutSettings, &m_cutSettingsWithRecords})
        QVERIFY(desktop->start());
}

bool tst_StoredDataEndToEnd::upThenEnd(DesktopSession &desktop, Ending ending)
{
    if (DesktopSession::findWindow(desktop.program().processId()).isEmpty()) {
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

// First, so that its program is killed as soon as it is up.
void tst_StoredDataEndToEnd::recordsMoveOutOfTheSettings()
{
    // Each record becomes a file of its own, and the settings keep only settings. Killed right after: the
    // move is on disk already, nothing waits for a clean exit.
    QVERIFY(upThenEnd(m_recordsInSettings, Ending::Kill));

    const QString data = dataOf(m_recordsInSettings);
    QCOMPARE(readAll(data + QStringLiteral("zeduzizuz.playlists.guest.json")), playlists);
    QCOMPARE(readAll(data + QStringLiteral("zeduzizuz.history.guest.json")), history);
    const QJsonObject settings = QJsonDocument::fromJson(readAll(configOf(m_recordsInSettings))).object();
    QCOMPARE(settings.value(QStringLiteral("theme")).toString(), QStringLiteral("Oscuro"));
    QVERIFY(!settings.contains(QStringLiteral("zeduzizuz.playlists.guest")));
    QVERIFY(!settings.contains(QStringLiteral("zeduzizuz.history.guest")));
}

void tst_StoredDataEndToEnd::cutSettingsAreKeptAside()
{
    QVERIFY(upThenEnd(m_cutSettings));

    // Nothing was written over the damaged file: it lies beside the new one, byte for byte.
    const QString folder = QFileInfo(configOf(m_cutSettings)).absolutePath();
    const QStringList aside = QDir(folder).entryList({QStringLiteral("defaults.json.unreadable-*")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readAll(folder + QLatin1Char('/') + aside.first()), cut(earlierSettings()));
}

void tst_StoredDataEndToEnd::cutSettingsCostNoRecord()
{
    QVERIFY(upThenEnd(m_cutSettingsWithRecords));

    const QString data = dataOf(m_cutSettingsWithRecords);
    QCOMPARE(readAll(data + QStringLiteral("zeduzizuz.playlists.guest.json")), playlists);
    QCOMPARE(readAll(data + QStringLiteral("zeduzizuz.history.guest.json")), history);
    QCOMPARE(QDir(QFileInfo(configOf(m_cutSettingsWithRecords)).absolutePath())
                 .entryList({QStringLiteral("defaults.json.unreadable-*")}, QDir::Files)
                 .size(),
             1);
}

ZZ_TEST_MAIN(tst_StoredDataEndToEnd)
#include "tst_StoredDataEndToEnd.moc"
