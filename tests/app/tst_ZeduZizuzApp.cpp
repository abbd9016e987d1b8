#include "app/ZeduZizuzApp.h"

#include "platform/SettingKeys.h"
#include "AudioFixtures.h"
#include "EnvironmentOverride.h"
#include "FakeBackend.h"
#include "FakeHttpServer.h"
#include "MprisClient.h"
#include "PrivateSessionBus.h"
#include "PromptTry.h"
#include "ScriptedSecretStore.h"
#include "ScriptedWebPage.h"
#include "TestMain.h"
#include "account/AccountStore.h"
#include "account/CloudSyncStore.h"
#include "library/DownloadStore.h"
#include "account/FennSession.h"
#include "library/HistoryStore.h"
#include "library/PlaylistStore.h"
#include "catalog/MusicLibrary.h"
#include "platform/Defaults.h"
#include "platform/Mpris.h"
#include "platform/RecordFolder.h"
#include "playback/MusicPlayer.h"
#include "recognition/MusicRecognitionStore.h"
#include "recognition/RecognitionSession.h"
#include "together/VedozAzozuverStore.h"
#include "updater/UpdateStore.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

namespace {

const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QUuid user(QStringLiteral("{0b7e5a3c-91d2-4f6e-8a1b-2c3d4e5f6a7b}"));
const QByteArray recognitionKey = "clave-de-prueba";

} // namespace

// The application object as main builds it, in an environment of its own: a private bus for the media
// controls, a scripted keychain and web page, the fake backend as the configured one, and stored
// defaults as a previous run left them.
class tst_ZeduZizuzApp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void storesOnceInTheirOrder_data();
    void storesOnceInTheirOrder();
    void libraryRestoredItsBookmarks();
    void earlierRecordsMovedOutOfTheSettings();
    void perUserStoresStartAsTheEmptyGuest();
    void accountRestoresAgainstTheConfiguredBackend();
    void mediaControlsShowThePlayer();
    void togetherHasNoHoldOnThePlayer();
    void colorSchemeFollowsTheTheme();
    void darknessFollowsTheThemeAndTheDesktop();
    void recognitionStoreIsNewForEachPresentation();

private:
    QVariant mprisProperty(const QString &name);

    QTemporaryDir m_files;
    FakeBackend m_backend;
    FakeHttpServer m_recognition;
    PrivateSessionBus m_daemon;
    std::unique_ptr<QDBusConnection> m_clientBus;
    std::shared_ptr<ScriptedSecretStore> m_secrets = std::make_shared<ScriptedSecretStore>();
    std::unique_ptr<ZeduZizuzApp> m_app;
    QByteArray m_earlierHistory;
};

void tst_ZeduZizuzApp::initTestCase()
{
    QVERIFY(m_files.isValid());
    qputenv("ZEDUZIZUZ_AUDIO_SINK", "fakesink sync=true");
    // Every service the application knows leads to the fake backend or nowhere.
    for (const char *name : {"ZEDUZIZUZ_CATALOG_ORIGIN", "ZEDUZIZUZ_PREVIEWS_ORIGIN", "ZEDUZIZUZ_LYRICS_ORIGIN",
                             "ZEDUZIZUZ_WEB_PLAYER_ORIGIN", "ZEDUZIZUZ_EMBED_ORIGIN", "ZEDUZIZUZ_RELEASES_URL",
                             "ZEDUZIZUZ_CONTRIBUTORS_ORIGIN"})
        qputenv(name, "http://127.0.0.1:9");
    qputenv("ZEDUZIZUZ_RECOGNITION_URL", m_recognition.origin().toUtf8());
    qputenv("ZEDUZIZUZ_RECOGNITION_KEY", recognitionKey);
    qputenv("ZEDUZIZUZ_BACKEND_URL", m_backend.origin().toUtf8());
    qputenv("ZEDUZIZUZ_BACKEND_KEY", FakeBackend::key.toUtf8());

    // What an earlier run left: two local files, one of them gone since; a guest history; a session.
    QVERIFY(AudioFixtures::write(m_files.filePath(QStringLiteral("Guardada.wav")), AudioFixtures::Format::Wav, 30));
    {
        Defaults earlier(Defaults::applicationFilePath());
        earlier.setBytesList(SettingKeys::localBookmarks.name,
                             {m_files.filePath(QStringLiteral("Borrada.wav")).toUtf8(),
                              m_files.filePath(QStringLiteral("Guardada.wav")).toUtf8()});
        Track played;
        played.id = QUuid::createUuid();
        played.url = QUrl::fromLocalFile(m_files.filePath(QStringLiteral("Guardada.wav")));
        played.title = QStringLiteral("Escuchada");
        played.artist = QStringLiteral("Archivo local");
        m_earlierHistory = QJsonDocument(Track::listToJson({played})).toJson(QJsonDocument::Compact);
        // Where earlier versions kept the records: among the settings.
        earlier.setBytes(HistoryStore::recordPrefix + QStringLiteral("guest"), m_earlierHistory);
        earlier.setString(SettingKeys::theme.name, QStringLiteral("Oscuro"));
    }
    const FennSession stored{QStringLiteral("acc-1"), QStringLiteral("ref-1"), user, QStringLiteral("ana@example.mx")};
    m_secrets->stored = QString::fromUtf8(stored.toJsonText());
    m_secrets->readDelayMs = 50;
    m_backend.reply(FakeBackend::refreshGrant, FakeBackend::session("acc-2", "ref-2", user, "ana@example.mx"));

    QVERIFY2(!m_daemon.address().isEmpty(), "dbus-daemon did not start");
    m_clientBus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(m_daemon.address(), QStringLiteral("zz-controls")));
    QVERIFY(m_clientBus->isConnected());

    ZeduZizuzApp::Platform platform;
    platform.mediaControlsBus = QDBusConnection::connectToBus(m_daemon.address(), QStringLiteral("zz-app"));
    platform.webPage = [] { return new ScriptedWebPage; };
    platform.sessionSecrets = m_secrets;
    // A bus without a desktop portal: "Sistema" reads as light.
    platform.desktopBus = QDBusConnection::connectToBus(m_daemon.address(), QStringLiteral("zz-desktop"));
    m_app = std::make_unique<ZeduZizuzApp>(std::move(platform));
}

void tst_ZeduZizuzApp::cleanupTestCase()
{
    m_app.reset();
    QCOMPARE(m_backend.violations(), QStringList());
}

QVariant tst_ZeduZizuzApp::mprisProperty(const QString &name)
{
    return ::mprisProperty(*m_clientBus, playerInterface, name);
}

void tst_ZeduZizuzApp::storesOnceInTheirOrder_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QByteArray>("type");

    QTest::newRow("player") << QByteArray("player") << QByteArray("MusicPlayer");
    QTest::newRow("library") << QByteArray("library") << QByteArray("MusicLibrary");
    QTest::newRow("account") << QByteArray("account") << QByteArray("AccountStore");
    QTest::newRow("cloudSync") << QByteArray("cloudSync") << QByteArray("CloudSyncStore");
    QTest::newRow("history") << QByteArray("history") << QByteArray("HistoryStore");
    QTest::newRow("playlists") << QByteArray("playlists") << QByteArray("PlaylistStore");
    QTest::newRow("downloads") << QByteArray("downloads") << QByteArray("DownloadStore");
    QTest::newRow("together") << QByteArray("together") << QByteArray("VedozAzozuverStore");
    QTest::newRow("updates") << QByteArray("updates") << QByteArray("UpdateStore");
}

void tst_ZeduZizuzApp::storesOnceInTheirOrder()
{
    QFETCH(QByteArray, property);
    QFETCH(QByteArray, type);

    QCOMPARE(m_app->creationOrder(), (QStringList{"player", "library", "account", "cloudSync", "history", "playlists",
                                                   "downloads", "together", "updates"}));

    // The property the views read gives the application's one store of its type.
    auto *store = m_app->property(property.constData()).value<QObject *>();
    QVERIFY(store);
    QCOMPARE(QByteArray(store->metaObject()->className()), type);
    QCOMPARE(store->objectName(), QString::fromLatin1(property));
    QCOMPARE(store->parent(), m_app.get());
    const QMetaObject *meta = m_app->metaObject();
    QVERIFY(meta->property(meta->indexOfProperty(property.constData())).isConstant());
    int sameType = 0;
    for (QObject *child : m_app->children())
        sameType += child->metaObject()->className() == type ? 1 : 0;
    QCOMPARE(sameType, 1);
}

void tst_ZeduZizuzApp::libraryRestoredItsBookmarks()
{
    MusicLibrary *library = m_app->library();
    QCOMPARE(library->bookmarksKey(), QStringLiteral("zeduzizuz.local-bookmarks"));
    const QList<Track> tracks = library->tracks();
    QCOMPARE(tracks.size(), 1);
    const Track &track = tracks.first();
    QCOMPARE(track.title, QStringLiteral("Guardada"));
    QCOMPARE(track.url, QUrl::fromLocalFile(m_files.filePath(QStringLiteral("Guardada.wav"))));
}

void tst_ZeduZizuzApp::earlierRecordsMovedOutOfTheSettings()
{
    const QString key = HistoryStore::recordPrefix + QStringLiteral("guest");
    QFile file(IsolatedEnvironment::current().dataHome() + QStringLiteral("/ZeduZizuz/") + key + QStringLiteral(".json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), m_earlierHistory);
    // Dropped from the settings file on disk; the settings themselves stay.
    const Defaults reread(Defaults::applicationFilePath());
    QVERIFY(!reread.contains(key));
    QCOMPARE(reread.stringValue(SettingKeys::theme.name), std::optional(QStringLiteral("Oscuro")));
    QCOMPARE(reread.bytesListValue(SettingKeys::localBookmarks.name).value_or(QList<QByteArray>()).size(), 2);
}

void tst_ZeduZizuzApp::perUserStoresStartAsTheEmptyGuest()
{
    // Nothing per user is read until the root view activates the signed-in user, the guest included.
    QVERIFY(m_app->history()->tracks().isEmpty());
    QVERIFY(m_app->playlists()->playlists().isEmpty());
    QVERIFY(m_app->downloads()->tracks().isEmpty());
    QVERIFY(m_app->cloudSync()->favorites().isEmpty());

    // They keep their records in the application's record folder.
    const QString file = IsolatedEnvironment::current().dataHome() + QStringLiteral("/ZeduZizuz/")
        + HistoryStore::recordPrefix + QStringLiteral("guest.json");
    QCOMPARE(m_app->records().filePath(HistoryStore::recordPrefix + QStringLiteral("guest")), file);
    m_app->history()->activate(std::nullopt);
    QCOMPARE(m_app->history()->tracks().size(), 1);
    QCOMPARE(m_app->history()->tracks().first().title, QStringLiteral("Escuchada"));
    m_app->history()->clear();
    QVERIFY(!QFileInfo::exists(file));
}

void tst_ZeduZizuzApp::accountRestoresAgainstTheConfiguredBackend()
{
    AccountStore *account = m_app->account();
    // The keychain answers after a while; the renewal then goes to the configured backend.
    ZZ_TRY_VERIFY_WITH_TIMEOUT(!account->restoring(), 5000);
    QVERIFY(account->session());
    QCOMPARE(account->session()->userID, user);
    ZZ_TRY_COMPARE(m_backend.count(FakeBackend::refreshGrant), 1);
    ZZ_TRY_VERIFY(account->profileLoaded());
    QCOMPARE(account->session()->refreshToken, QStringLiteral("ref-2"));
}

void tst_ZeduZizuzApp::mediaControlsShowThePlayer()
{
    QVERIFY(m_app->mediaControls().isActive());
    QCOMPARE(mprisProperty(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));

    MusicPlayer *player = m_app->player();
    const Track song = m_app->library()->tracks().first();
    player->play(song, {song});
    ZZ_TRY_COMPARE(mprisProperty(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    const QVariantMap metadata
        = qdbus_cast<QVariantMap>(mprisProperty(QStringLiteral("Metadata")).value<QDBusArgument>());
    QCOMPARE(metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Guardada"));
    QCOMPARE(metadata.value(QStringLiteral("xesam:artist")).toStringList(),
             QStringList{QStringLiteral("Archivo local")});

    // And the other way: a command from the desktop drives the player.
    QDBusMessage pause = QDBusMessage::createMethodCall(Mpris::busName, Mpris::objectPath, playerInterface,
                                                        QStringLiteral("Pause"));
    m_clientBus->asyncCall(pause, 5000);
    ZZ_TRY_VERIFY(!player->isPlaying());
    ZZ_TRY_COMPARE(mprisProperty(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"));

    player->stop();
    ZZ_TRY_COMPARE(mprisProperty(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
}

void tst_ZeduZizuzApp::togetherHasNoHoldOnThePlayer()
{
    // The listening session reaches the player only once it is given it in join().
    QVERIFY(!m_app->player()->transportHandler());
    QCOMPARE(m_app->together()->statusKind(), VedozAzozuverStore::StatusKind::Idle);
}

void tst_ZeduZizuzApp::colorSchemeFollowsTheTheme()
{
    QCOMPARE(m_app->colorScheme(), ColorScheme::Dark);
    QSignalSpy changed(m_app.get(), &ZeduZizuzApp::colorSchemeChanged);
    m_app->defaults().setString(SettingKeys::theme.name, QStringLiteral("Claro"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_app->colorScheme(), ColorScheme::Light);
    m_app->defaults().setString(QStringLiteral("otraClave"), QStringLiteral("Sistema"));
    QCOMPARE(changed.count(), 1);
    m_app->defaults().remove(SettingKeys::theme.name);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(m_app->colorScheme(), ColorScheme::Dark);
}

void tst_ZeduZizuzApp::darknessFollowsTheThemeAndTheDesktop()
{
    QVERIFY(m_app->isDark());
    QSignalSpy changed(m_app.get(), &ZeduZizuzApp::darkChanged);
    m_app->defaults().setString(SettingKeys::theme.name, QStringLiteral("Sistema"));
    QCOMPARE(changed.count(), 1);
    QVERIFY(!m_app->isDark());
    // Light to light: nothing to recolour.
    m_app->defaults().setString(SettingKeys::theme.name, QStringLiteral("Claro"));
    QCOMPARE(changed.count(), 1);
    m_app->defaults().remove(SettingKeys::theme.name);
    QCOMPARE(changed.count(), 2);
    QVERIFY(m_app->isDark());
}

void tst_ZeduZizuzApp::recognitionStoreIsNewForEachPresentation()
{
    // With a client key configured, the home actions offer recognition.
    QVERIFY(m_app->property("recognitionConfigured").toBool());
    const QString sweeps = m_files.filePath(QStringLiteral("sweeps.wav"));
    // Some library run before leaves the processor's wide registers dirty, and every sine and exponential of
    // the sweeps then pays for it: 0.7 s against 0.11 s, measured. Cleared first.
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx"))
        asm volatile("vzeroupper");
#endif
    // Long enough for the first lookup, two seconds short of the next.
    const auto length = RecognitionSession::firstLookupAfter + std::chrono::seconds(2);
    QVERIFY(AudioFixtures::writeSweeps(sweeps, int(length.count())));
    m_recognition.route(QStringLiteral("/v2/lookup"),
                        FakeReply::json(R"({"status":"ok","results":[{"id":"r1","score":0.9,"recordings":[)"
                                        R"({"id":"c1","title":"Cielito lindo","artists":[{"name":"Ana"}]}]}]})"));

    auto sheet = std::make_unique<QObject>();
    MusicRecognitionStore *first = m_app->createRecognitionStore(sheet.get());
    MusicRecognitionStore *second = m_app->createRecognitionStore(sheet.get());
    QVERIFY(first && second);
    QVERIFY(first != second);
    QCOMPARE(first->parent(), sheet.get());
    QCOMPARE(second->parent(), sheet.get());

    // The first listens to a live input that stays far from its first lookup; the second to a file read as
    // fast as it goes, so that its lookup reaches the configured service at once.
    {
        EnvironmentOverride source("ZEDUZIZUZ_AUDIO_SOURCE", "audiotestsrc is-live=true");
        first->toggleListening();
        ZZ_TRY_VERIFY(first->listening());
    }
    QVERIFY(!second->listening());
    QCOMPARE(second->message(), MusicRecognitionStore::initialMessage);
    {
        EnvironmentOverride source("ZEDUZIZUZ_AUDIO_SOURCE", "filesrc location=\"" + sweeps.toUtf8() + "\" ! wavparse");
        second->toggleListening();
        ZZ_TRY_COMPARE_WITH_TIMEOUT(second->title(), std::optional<QString>(QStringLiteral("Cielito lindo")), 15000);
    }
    QVERIFY(!second->listening());
    QCOMPARE(second->artist(), std::optional<QString>(QStringLiteral("Ana")));
    QCOMPARE(second->message(), MusicRecognitionStore::identifiedMessage);

    // Through the application's session, with the configured key.
    const QList<RecordedRequest> lookups = m_recognition.requestsTo(QStringLiteral("/v2/lookup"));
    QCOMPARE(lookups.size(), 1);
    QCOMPARE(lookups.first().method, QByteArray("POST"));
    QVERIFY(lookups.first().body.startsWith("client=" + recognitionKey + "&"));

    // The other store saw none of it, and goes on after its sibling is released.
    QVERIFY(first->listening());
    QVERIFY(!first->hasTitle());
    QCOMPARE(first->message(), MusicRecognitionStore::listeningMessage);
    QPointer<MusicRecognitionStore> watched(first);
    delete second;
    QVERIFY(first->listening());
    first->stop();
    QVERIFY(!first->listening());

    // The presenting view owns what is left.
    sheet.reset();
    QVERIFY(!watched);
}

ZZ_TEST_MAIN(tst_ZeduZizuzApp)
#include "tst_ZeduZizuzApp.moc"
