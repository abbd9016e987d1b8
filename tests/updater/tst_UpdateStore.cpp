/*
 * Tests UpdateStore from start to end. The store checks a releases list served over HTTPS by a
 * local server and decides whether to offer and prompt for a newer version. It remembers a
 * dismissed prompt in Defaults, and it downloads, verifies, installs and relaunches the offered
 * archive. makeStore wires the store to the fake server, a test certificate, the hand-moved clock
 * m_now for the check guard and a ManualClock for the wait before relaunch. It also replaces
 * process start and quit with hooks that write into a Recorder. initTestCase builds real signed
 * bundles once. Each update row then serves the genuine, stale or spoiled archive, or makes one
 * server answer or system call fail, and init resets the environment, routes and stored setting
 * before each test.
 */
#include "updater/UpdateStore.h"

#include "FakeHttpServer.h"
#include "ManualClock.h"
#include "TestCertificate.h"
#include "TestMain.h"
#include "UpdaterFixture.h"
#include "Settle.h"
#include "StreamingServer.h"
#include "platform/AppVersion.h"
#include "platform/Defaults.h"
#include "platform/Http.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>

#include <QCoro/QCoroTask>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>

using namespace std::chrono_literals;
using UpdaterFixture::Entry;
using UpdaterFixture::releaseJson;

namespace {

// Path of the releases list on the fake server. Every check that fetches requests it.
const QString listPath = QStringLiteral("/api/ota/linux/releases");
// The exact texts the store shows. Rows compare message() against them, so any change of wording
// has to be made here too.
const QString initialText = QStringLiteral("Busca versiones publicadas para Linux.");
const QString newVersionText = QStringLiteral("Nueva versión disponible. Incluye mejoras generales.");
const QString upToDateText = QStringLiteral("Tienes la versión más reciente.");
const QString unavailableText = QStringLiteral("Canal de actualizaciones para Linux aún no está publicado.");
const QString invalidResponseText = QStringLiteral("No se pudo comprobar la actualización.");
const QString unsafeText = QStringLiteral("La descarga no usa una conexión segura.");
const QString invalidFileText = QStringLiteral("La descarga no pasó la verificación de seguridad.");
const QString invalidApplicationText = QStringLiteral("La aplicación descargada no corresponde a ZeduZizuz.");
const QString downloadFailedText = QStringLiteral("No se pudo descargar la actualización.");
const QString noConnectionText = QStringLiteral("No se pudo conectar con el servicio de actualizaciones.");
const QString listTooLargeText = QStringLiteral("El servicio de actualizaciones envió una respuesta demasiado grande.");
const QString listTimedOutText = QStringLiteral("El servicio de actualizaciones tardó demasiado en responder.");
const QString archiveTooLargeText = QStringLiteral("La descarga supera el tamaño máximo de una actualización.");
const QString downloadTimedOutText = QStringLiteral("La descarga de la actualización tardó demasiado.");
const QString interruptedText = QStringLiteral("La descarga de la actualización se interrumpió.");
const QString noSpaceText = QStringLiteral("No hay espacio suficiente para descargar la actualización.");
const QString unpackFailedText = QStringLiteral("No se pudo preparar la actualización para instalarla.");
const QString verifiedText = QStringLiteral("Descarga verificada. Instalando…");
const QString installedText = QStringLiteral("Actualización instalada. Reiniciando…");
const QString manualText = QStringLiteral("No se pudo instalar automáticamente. Abriendo el instalador manual…");
const QString restartText = QStringLiteral("Actualización instalada. Reinicia ZeduZizuz para usar la nueva versión.");

QString downloads()
{
    return QDir::homePath() + QStringLiteral("/Downloads");
}

// Reads the version field of the installed bundle's bundle.json. An empty string means nothing is
// installed, which the update rows expect after every failure before installation.
QString installedVersion()
{
    QFile file(QDir::homePath() + QStringLiteral("/Applications/ZeduZizuz.app/bundle.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("version")).toString();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Everything in Downloads, partial files and hidden ones included.
QStringList downloadsListing()
{
    return QDir(downloads()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Everything the store did that a test looks at.
struct Recorder
{
    // One entry per messageChanged signal, holding the message at that moment.
    QStringList messages;
    // One entry per checkingChanged, so a check that fetches appends true and then false.
    QList<bool> checking;
    QList<bool> downloading;
    QList<QUrl> opened;
    // Program, arguments and FENN_APP_PATH value of each startDetached call.
    QList<QStringList> started;
    // Counts calls of the replaced quit. Only a relaunch that started is expected to reach it.
    int quits = 0;
};

// Scenarios of the update test. update() uses each one to pick the served bytes, a route, or the
// system hook that fails.
enum class Update {
    succeeds,
    digestDiffers,
    notHttps,
    serverFails,
    archiveMissing,
    redirectRefused,
    signedByOtherKey,
    manifestDiffers,
    unlistedFile,
    unsafeEntry,
    otherVersion,
    noWorkFolder,
    destinationNotWritable,
    diskFull,
    relaunchFails,
    gzipEncoded,
    endlessArchive,
    drippingArchive,
    stalledArchive,
    gzipBomb,
    downloadsFull,
    longEntryName,
};

// Small enough for a test to reach each of them at once.
UpdaterLimits testLimits()
{
    // Limits the store enforces on the list fetch and the archive download.
    UpdaterLimits limits;
    // A sound check under the sanitizers on a loaded machine has taken over 1 s.
    limits.listDeadline = std::chrono::milliseconds(2500);
    // 4 MiB, which the endless archive reaches quickly.
    limits.archiveBytes = 4 << 20;
    // A drip of 3000 ms between bytes exceeds this 700 ms silence and is reported as an
    // interruption. A drip of 20 ms stays under it and runs into the 1500 ms deadline instead,
    // which only about 75 bytes reach.
    limits.archiveSilence = std::chrono::milliseconds(700);
    limits.archiveDeadline = std::chrono::milliseconds(1500);
    return limits;
}

} // namespace

// Registered so these types can be columns of data rows.
Q_DECLARE_METATYPE(FakeReply)
Q_DECLARE_METATYPE(Update)
Q_DECLARE_METATYPE(StreamingServer::Answer)

class tst_UpdateStore : public QObject
{
    Q_OBJECT

    Http m_http;
    TestCertificate m_certificate;
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<StreamingServer> m_streaming; // answers that trickle, never end, or come encoded
    std::unique_ptr<Defaults> m_defaults;
    // The store reads the time through this pointer, so advance can move it after the store
    // exists. It starts at a fixed reading and moves only when a test moves it.
    std::shared_ptr<std::chrono::steady_clock::time_point> m_now;
    // What the relaunch waits on; a fresh one for each test.
    std::shared_ptr<ManualClock> m_alarms;
    UpdaterFixture::KeyPair m_key;
    UpdaterFixture::Archive m_release; // 1.0.9
    UpdaterFixture::Archive m_stale;   // 1.0.8: fails the version check of release 1.0.9
    // Filled once by initTestCase. update falls back to the genuine archive for scenarios that
    // have no entry here.
    QHash<Update, QByteArray> m_tampered; // release 1.0.9 spoiled in the scenario's way
    // TMPDIR as it was when the run began. init restores it because the noWorkFolder row points it
    // at a file.
    QByteArray m_tmpdir = qgetenv("TMPDIR");
    // The recorder of the store made most recently.
    std::shared_ptr<Recorder> m_recorder;

    // Builds a store for the given installed version. The default releasesURL "SERVER" stands for
    // the fake server's origin, and an empty string means no release service. relaunchStarts is
    // what the fake startDetached returns, and adjust may replace more system hooks before the
    // system goes to the Updater.
    std::unique_ptr<UpdateStore> makeStore(const QString &installed = QStringLiteral("1.0.8"),
                                              bool relaunchStarts = true, QString releasesURL = QStringLiteral("SERVER"),
                                              const std::function<void(UpdaterSystem &)> &adjust = {})
    {
        if (releasesURL == QLatin1String("SERVER"))
            releasesURL = m_server->origin();
        // Each store gets a fresh Recorder. The hooks hold it by shared pointer, so an earlier
        // store keeps writing to its own.
        auto recorder = m_recorder = std::make_shared<Recorder>();
        UpdaterSystem system = UpdaterSystem::real();
        system.tls = m_certificate.clientConfiguration();
        system.startDetached = [recorder, relaunchStarts](const QString &program, const QStringList &arguments,
                                                          const QProcessEnvironment &environment) {
            // The recorded entry ends with the environment's FENN_APP_PATH, which the update rows
            // expect to be the bundle path.
            recorder->started.append(QStringList{program} + arguments
                                     + QStringList{environment.value(QStringLiteral("FENN_APP_PATH"))});
            return relaunchStarts;
        };
        system.quit = [recorder] { ++recorder->quits; };
        if (adjust)
            adjust(system);
        auto now = m_now;
        // The store also gets the test clock through m_now, an opener that records each URL and
        // reports success, and m_alarms for the wait before relaunch.
        auto store = std::make_unique<UpdateStore>(
            Updater(m_http, releasesURL, m_key.publicKey, system, testLimits()), *m_defaults, installed, [now] { return *now; },
            [recorder](const QUrl &url) {
                recorder->opened.append(url);
                return true;
            },
            nullptr, m_alarms);
        UpdateStore *raw = store.get();
        // raw as the context object ends these connections when the store is destroyed.
        connect(raw, &UpdateStore::messageChanged, raw, [recorder, raw] { recorder->messages.append(raw->message()); });
        connect(raw, &UpdateStore::checkingChanged, raw, [recorder, raw] { recorder->checking.append(raw->checking()); });
        connect(raw, &UpdateStore::downloadingChanged, raw,
                [recorder, raw] { recorder->downloading.append(raw->downloading()); });
        return store;
    }

    void serveRelease(const QString &tag, const QByteArray &archive, const std::optional<QString> &message = std::nullopt)
    {
        // Some update scenarios route these paths again after this call to change the answer.
        m_server->route(QStringLiteral("/files/release.tar.gz"), {200, {}, archive, 0, false});
        // The listed digest is the lowercase hex SHA-256 of the served bytes, so an unspoiled
        // archive passes the digest check.
        m_server->route(listPath, FakeReply::json(releaseJson(tag, m_server->origin() + QStringLiteral("/files/release.tar.gz"),
                                                              QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex(),
                                                              message)));
    }

    void advance(std::chrono::steady_clock::duration by) { *m_now += by; }

    // Runs the update to its end. An installed update shows its message for a moment before the relaunch,
    // a wait on the test's clock: it is checked, with nothing started yet, and the clock moved past it.
    // `waited` tells whether the update waited so.
    void finishUpdate(QCoro::Task<> updating, bool &waited)
    {
        // Polls for up to 60 s until the task is done or the store has asked the alarm clock to
        // wait.
        QVERIFY(settle([&] { return updating.isReady() || !m_alarms->waits().isEmpty(); }, 60000));
        waited = !updating.isReady();
        if (waited) {
            // Expects exactly one wait, of relaunchDelay, with no process started before it ends.
            QCOMPARE(m_alarms->waits(), QList<std::chrono::nanoseconds>{UpdateStore::relaunchDelay});
            QCOMPARE(m_recorder->started, QList<QStringList>{});
            m_alarms->advance(UpdateStore::relaunchDelay);
        }
        // A failed QVERIFY above returns only from this helper, so callers check
        // QTest::currentTestFailed.
        QCoro::waitFor(std::move(updating));
    }

private slots:
    void initTestCase()
    {
        const QString scratch = IsolatedEnvironment::current().root() + QStringLiteral("/scratch");
        QVERIFY(m_certificate.isValid());
        m_server = std::make_unique<FakeHttpServer>(m_certificate.serverConfiguration());
        m_streaming = std::make_unique<StreamingServer>(m_certificate.serverConfiguration());
        m_defaults = std::make_unique<Defaults>(IsolatedEnvironment::current().configHome() + QStringLiteral("/defaults.json"));
        // A fixed starting reading. guard moves it forward and, in one row, back by 60 s.
        m_now = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::time_point(1000h));
        m_key = UpdaterFixture::makeKeys(scratch, QStringLiteral("release"));
        const QString tree = UpdaterFixture::makeProgramTree(scratch + QStringLiteral("/tree"), scratch + QStringLiteral("/started"));
        // The two bundles are made side by side.
        const auto release = UpdaterFixture::startRelease(tree, QStringLiteral("1.0.9"), m_key.secretKeyPath, scratch);
        // Both bundles are signed with the release key. The 1.0.8 one is served under tag v1.0.9
        // for the otherVersion row.
        const auto stale = UpdaterFixture::startRelease(tree, QStringLiteral("1.0.8"), m_key.secretKeyPath, scratch);
        // This key signs only the signedByOtherKey archive.
        const UpdaterFixture::KeyPair otherKey = UpdaterFixture::makeKeys(scratch, QStringLiteral("other"));
        m_release = UpdaterFixture::finishRelease(*release);
        m_stale = UpdaterFixture::finishRelease(*stale);

        // Entries of the genuine 1.0.9 archive. Each spoiled archive starts from a copy of them.
        const QList<Entry> genuine = UpdaterFixture::readArchive(m_release.path);
        const auto tampered = [&](Update scenario, const std::function<void(QList<Entry> &)> &change) {
            QList<Entry> entries = genuine;
            change(entries);
            // Every spoiled archive is written to the same path and its bytes read straight back,
            // so later ones overwrite the file but not the stored bytes.
            const QString path = scratch + QStringLiteral("/tampered.tar.gz");
            UpdaterFixture::writeArchive(path, entries);
            m_tampered.insert(scenario, readFile(path));
        };
        const QByteArray sound = "ZeduZizuz.app/share/zeduzizuz/sound.txt";
        // The file is changed and the archive signed again with another key: consistent within
        // itself, but not signed by the pinned key.
        tampered(Update::signedByOtherKey, [&](QList<Entry> &entries) {
            UpdaterFixture::find(entries, sound)->data = "changed\n";
            UpdaterFixture::resign(entries, otherKey.secretKeyPath);
        });
        // The file is changed without signing again, so it no longer matches its manifest.
        tampered(Update::manifestDiffers, [&](QList<Entry> &entries) { UpdaterFixture::find(entries, sound)->data = "changed\n"; });
        tampered(Update::unlistedFile, [](QList<Entry> &entries) {
            // An extra file that the manifest does not list.
            entries.append({Entry::file, "ZeduZizuz.app/share/zeduzizuz/extra.txt", 0644, "extra", {}, 0});
        });
        tampered(Update::unsafeEntry, [](QList<Entry> &entries) {
            // A path that climbs out of the bundle through '..'.
            entries.append({Entry::file, "ZeduZizuz.app/../../planted.txt", 0644, "x", {}, 0});
        });
        tampered(Update::longEntryName, [](QList<Entry> &entries) {
            // A single name component of 300 characters, which the row expects to be refused as an
            // invalid application.
            entries.append({Entry::file, "ZeduZizuz.app/share/" + QByteArray(300, 'n'), 0644, "x", {}, 0});
        });
    }

    // Drops the shared Http's pooled connections before the servers are destroyed.
    void cleanupTestCase() { m_http.manager().clearConnectionCache(); }

    void init()
    {
        // Undoes a TMPDIR that an earlier row pointed at a file. A null value means TMPDIR was
        // unset when the run began.
        if (m_tmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_tmpdir);
        m_server->clearRoutes();
        m_server->clearRequests();
        // A fresh ManualClock, so no wait from an earlier test is still pending.
        m_alarms = std::make_shared<ManualClock>();
        m_defaults->remove(SettingKeys::dismissedUpdate.name);
        // The isolated home's Downloads and Applications are emptied, because update rows compare
        // their whole contents.
        QDir(downloads()).removeRecursively();
        QDir(QDir::homePath() + QStringLiteral("/Applications")).removeRecursively();
    }

    void initialState()
    {
        // Built with the program's own version, which the fixtures need to be 1.0.8. Making the
        // store sends no request.
        const auto store = makeStore(AppVersion());
        QCOMPARE(AppVersion(), QStringLiteral("1.0.8"));
        QCOMPARE(store->message(), initialText);
        QVERIFY(!store->checking());
        QVERIFY(!store->downloading());
        QVERIFY(!store->hasLatest());
        QVERIFY(!store->shouldPrompt());
        QVERIFY(m_server->requests().isEmpty());
    }

    void compareVersions_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<int>("order");
        QTest::newRow("1.0.9 < 1.0.10") << "1.0.9" << "1.0.10" << -1;
        QTest::newRow("1.0.10 > 1.0.9") << "1.0.10" << "1.0.9" << 1;
        QTest::newRow("equal") << "1.0.8" << "1.0.8" << 0;
        // Components compare as numbers, not as text.
        QTest::newRow("1.10 > 1.9") << "1.10" << "1.9" << 1;
        QTest::newRow("2.0 > 1.99.99") << "2.0" << "1.99.99" << 1;
        QTest::newRow("leading zeros") << "1.0.08" << "1.0.8" << 0;
        // A missing component sorts before a zero.
        QTest::newRow("shorter first") << "1.0" << "1.0.0" << -1;
        // A suffixed version sorts after the plain one.
        QTest::newRow("suffix after") << "2.0.0-beta" << "2.0.0" << 1;
        QTest::newRow("letters by code") << "1.0.a" << "1.0.b" << -1;
        // 21 digits exceed the 20 digits of the largest 64-bit unsigned value, so components are
        // not compared as such integers.
        QTest::newRow("long numbers") << "1.0.123456789012345678901" << "1.0.123456789012345678900" << 1;
    }

    void compareVersions()
    {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(int, order);
        QCOMPARE(UpdateStore::compareVersions(left, right), order);
    }

    void checkOutcome_data()
    {
        QTest::addColumn<QString>("installed");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("latest"); // the offered version; empty for none
        QTest::addColumn<QString>("message");

        const auto release = [](const QString &tag, const std::optional<QString> &message = std::nullopt) {
            // Every release here names an address and a digest that are never fetched, because
            // only check runs.
            return FakeReply::json(releaseJson(tag, QStringLiteral("https://files.example/a.tar.gz"), "ab", message));
        };
        QTest::newRow("1.0.9 installed, v1.0.10 offered") << "1.0.9" << release(QStringLiteral("v1.0.10")) << "1.0.10"
                                                          << newVersionText;
        QTest::newRow("same version") << "1.0.8" << release(QStringLiteral("v1.0.8")) << "" << upToDateText;
        QTest::newRow("older version") << "1.0.10" << release(QStringLiteral("1.0.9")) << "" << upToDateText;
        QTest::newRow("release message") << "1.0.8" << release(QStringLiteral("2.0"), QStringLiteral("Ecualizador nuevo."))
                                         << "2.0" << "Ecualizador nuevo.";
        // An empty release message replaces the default text with an empty one.
        QTest::newRow("empty release message") << "1.0.8" << release(QStringLiteral("2.0"), QString()) << "2.0" << "";
        // 404 means the channel is not published. Any other failing status shows the generic text.
        QTest::newRow("404") << "1.0.8" << FakeReply::json("{}", 404) << "" << unavailableText;
        QTest::newRow("500") << "1.0.8" << FakeReply::json("{}", 500) << "" << invalidResponseText;
        QTest::newRow("unusable body") << "1.0.8" << FakeReply::json("[]") << "" << invalidResponseText;
        // Checked before anything shows them.
        QTest::newRow("tag of a million digits") << "1.0.8" << release(QStringLiteral("v1.0.9") + QString(1000000, QLatin1Char('7')))
                                                 << "" << invalidResponseText;
        QTest::newRow("tag of 5,000 digits") << "1.0.8" << release(QStringLiteral("v1.0.9") + QString(5000, QLatin1Char('7')))
                                             << "" << invalidResponseText;
        const QString huge = QString(1000000, QLatin1Char('m'));
        // A huge message still offers the release, shown cut the way shortenedMessage cuts it.
        QTest::newRow("message of a megabyte") << "1.0.8" << release(QStringLiteral("2.0"), huge) << "2.0"
                                               << Release::shortenedMessage(huge);
    }

    void checkOutcome()
    {
        QFETCH(QString, installed);
        QFETCH(FakeReply, reply);
        QFETCH(QString, latest);
        QFETCH(QString, message);
        m_server->route(listPath, reply);
        const auto store = makeStore(installed);
        QCoro::waitFor(store->check(false));
        QCOMPARE(store->latestVersion(), latest);
        QCOMPARE(store->hasLatest(), !latest.isEmpty());
        QCOMPARE(store->shouldPrompt(), !latest.isEmpty());
        QCOMPARE(store->message(), message);
        // One fetching check appends true and then false.
        QCOMPARE(m_recorder->checking, (QList<bool>{true, false}));
        QCOMPARE(m_server->requestsTo(listPath).size(), 1);
    }

    void checkWithinBounds_data()
    {
        QTest::addColumn<StreamingServer::Answer>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("logged"); // the one warning
        const QByteArray list = releaseJson(QStringLiteral("v1.0.9"), QStringLiteral("https://x.example/a"), "ab");
        // An endless body stops at the list size limit, not at the deadline.
        QTest::newRow("endless list") << StreamingServer::endless() << listTooLargeText
                                      << "^update check failed: \"listTooLarge: more than \\d+ bytes\"$";
        // At 60 ms a byte, only about 41 bytes arrive within the 2500 ms list deadline.
        QTest::newRow("a byte every 60 ms") << StreamingServer::dripping(list, std::chrono::milliseconds(60))
                                            << listTimedOutText
                                            << "^update check failed: \"listTimedOut: not done within \\d+ ms\"$";
    }

    void checkWithinBounds()
    {
        QFETCH(StreamingServer::Answer, answer);
        QFETCH(QString, message);
        QFETCH(QString, logged);
        // The expected warning is allowed, and failOnWarning fails the row on any other warning
        // starting with 'update check'.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(logged));
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^update check")));
        m_streaming->route(listPath, answer);
        const auto store = makeStore(QStringLiteral("1.0.8"), true, m_streaming->origin());
        QElapsedTimer clock;
        clock.start();
        QCoro::waitFor(store->check(false));
        // Both limits must end the check well within 5 s.
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!store->hasLatest());
        QCOMPARE(store->message(), message);
        QCOMPARE(m_recorder->checking, (QList<bool>{true, false}));
    }

    void checkFailures()
    {
        // A transport error shows the program's own text, not the network layer's. Checks run by themselves:
        // an offline machine, or a channel not published yet, is no warning.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^update check")));
        // The connection is cut without any answer.
        m_server->route(listPath, FakeReply::dropped());
        auto store = makeStore();
        QCoro::waitFor(store->check(false));
        QVERIFY(!store->hasLatest());
        QCOMPARE(store->message(), noConnectionText);

        // Without a release service nothing is asked.
        m_server->clearRequests();
        // An empty releases URL. The fake server must then see no request at all.
        store = makeStore(QStringLiteral("1.0.8"), true, QString());
        QCoro::waitFor(store->check(false));
        QCOMPARE(store->message(), unavailableText);
        QVERIFY(m_server->requests().isEmpty());
    }

    void guard_data()
    {
        QTest::addColumn<int>("secondsLater");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("fetchesAgain");
        // In every row, whether a second fetch happens follows only the time since the first one.
        // Under 10 s, or a clock that went back, skips the fetch even when forced. 10 s or more
        // fetches even when not forced.
        QTest::newRow("5 s later") << 5 << false << false;
        QTest::newRow("5 s later, forced") << 5 << true << false;
        QTest::newRow("9 s later") << 9 << true << false;
        QTest::newRow("10 s later") << 10 << false << true;
        QTest::newRow("11 s later") << 11 << false << true;
        QTest::newRow("11 s later, forced") << 11 << true << true;
        QTest::newRow("clock reads earlier") << -60 << true << false;
    }

    void guard()
    {
        QFETCH(int, secondsLater);
        QFETCH(bool, force);
        QFETCH(bool, fetchesAgain);
        serveRelease(QStringLiteral("v1.0.9"), "x");
        const auto store = makeStore();
        QCoro::waitFor(store->check(true));
        QCOMPARE(store->latestVersion(), QStringLiteral("1.0.9"));

        serveRelease(QStringLiteral("v1.0.10"), "x");
        advance(std::chrono::seconds(secondsLater));
        QCoro::waitFor(store->check(force));
        QCOMPARE(m_server->requestsTo(listPath).size(), fetchesAgain ? 2 : 1);
        QCOMPARE(store->latestVersion(), fetchesAgain ? QStringLiteral("1.0.10") : QStringLiteral("1.0.9"));
        // A skipped check emits no checkingChanged, so the count stays at the first check's two
        // entries.
        QCOMPARE(m_recorder->checking.size(), fetchesAgain ? 4 : 2);
    }

    void checkWhileChecking()
    {
        // untilReleased holds the answer until release is called, which keeps the first check
        // running.
        m_server->route(listPath, {200, {}, releaseJson(QStringLiteral("2.0"), QStringLiteral("https://x.example/a"), "ab"),
                                    FakeReply::untilReleased, false});
        const auto store = makeStore();
        QCoro::Task<> first = store->check(false);
        QVERIFY(store->checking());
        advance(60s);
        // Even 60 s later and forced, the second check returns at once while the first is still
        // running.
        QCoro::waitFor(store->check(true)); // returns at once
        QVERIFY(store->checking());
        // Waits until the server holds the one request, so the count below is not read too early.
        settle([&] { return m_server->waiting(listPath) == 1; });
        QCOMPARE(m_server->waiting(listPath), 1);
        m_server->release(listPath);
        QCoro::waitFor(std::move(first));
        QCOMPARE(m_server->requestsTo(listPath).size(), 1);
        QCOMPARE(m_recorder->checking, (QList<bool>{true, false}));
    }

    void failedCheckClearsLatest()
    {
        serveRelease(QStringLiteral("v2.0"), "x");
        const auto store = makeStore();
        QCoro::waitFor(store->check(false));
        QVERIFY(store->shouldPrompt());
        QSignalSpy promptChanges(store.get(), &UpdateStore::shouldPromptChanged);
        QSignalSpy latestChanges(store.get(), &UpdateStore::latestChanged);

        // A failing answer 11 s later, past the 10 s guard, so this check fetches.
        m_server->route(listPath, FakeReply::json("{}", 500));
        advance(11s);
        QCoro::waitFor(store->check(false));
        QVERIFY(!store->hasLatest());
        QVERIFY(!store->shouldPrompt());
        QCOMPARE(store->message(), invalidResponseText);
        // Clearing the latest release changes each property exactly once.
        QCOMPARE(promptChanges.size(), 1);
        QCOMPARE(latestChanges.size(), 1);
    }

    void dismissal_data()
    {
        QTest::addColumn<QString>("laterTag");
        QTest::addColumn<bool>("prompts");
        QTest::newRow("2.1.0") << "2.1.0" << false;
        QTest::newRow("v2.1.0") << "v2.1.0" << false;
        QTest::newRow("V2.1.0") << "V2.1.0" << false;
        QTest::newRow("2.1.1") << "2.1.1" << true;
    }

    void dismissal()
    {
        QFETCH(QString, laterTag);
        QFETCH(bool, prompts);
        // Offered with a message, which must outlast the dismissal.
        serveRelease(QStringLiteral("v2.1.0"), "x", QStringLiteral("Mejoras."));
        const auto store = makeStore();
        QCoro::waitFor(store->check(false));
        QVERIFY(store->shouldPrompt()); // no key stored yet
        QSignalSpy promptChanges(store.get(), &UpdateStore::shouldPromptChanged);

        store->dismissPrompt();
        // The stored value is the version with its leading v stripped.
        QCOMPARE(m_defaults->value(SettingKeys::dismissedUpdate), std::optional(QStringLiteral("2.1.0")));
        QVERIFY(!store->shouldPrompt());
        QCOMPARE(promptChanges.size(), 1);
        QCOMPARE(store->latestVersion(), QStringLiteral("2.1.0")); // the page still offers it
        QCOMPARE(store->message(), QStringLiteral("Mejoras."));

        // The dismissal holds for a tag that names the same version in any v form, and ends for a
        // newer version.
        serveRelease(laterTag, "x");
        advance(11s);
        QCoro::waitFor(store->check(false));
        QCOMPARE(store->shouldPrompt(), prompts);
    }

    void dismissWithoutRelease()
    {
        const auto store = makeStore();
        store->dismissPrompt();
        // Without an offered release, nothing is written.
        QVERIFY(!m_defaults->contains(SettingKeys::dismissedUpdate.name));
    }

    void downloadWithoutRelease()
    {
        const auto store = makeStore();
        // With no check first there is no release, so downloading does nothing and emits nothing.
        QCoro::waitFor(store->downloadLatest());
        QVERIFY(!store->downloading());
        QVERIFY(m_recorder->downloading.isEmpty());
        QVERIFY(m_recorder->messages.isEmpty());
        QVERIFY(m_server->requests().isEmpty());
    }

    void update_data()
    {
        QTest::addColumn<Update>("scenario");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("installed");    // the version in ~/Applications afterwards
        QTest::addColumn<bool>("archiveKept");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("relaunched");
        // The one warning that says why, besides the user's message; empty for none.
        QTest::addColumn<QString>("logged");
        // Every verified archive that fails a later check logs this one reason.
        const QString refused = QStringLiteral("^update installation failed: \"invalidApplication\"$");
        const QStringList untrusted{verifiedText, invalidApplicationText};
        const QStringList manual{verifiedText, manualText};
        QTest::newRow("succeeds") << Update::succeeds << QStringList{verifiedText, installedText} << "1.0.9" << false
                                  << false << true
            << "";
        QTest::newRow("digest differs") << Update::digestDiffers << QStringList{invalidFileText} << "" << false << false
                                        << false
            << "^update download failed: \"invalidFile: SHA-256 [0-9a-f]{64}\"$";
        QTest::newRow("not https") << Update::notHttps << QStringList{unsafeText} << "" << false << false << false
            << "^update download failed: \"unsafeURL\"$";
        QTest::newRow("archive answers 500") << Update::serverFails << QStringList{downloadFailedText} << "" << false
                                             << false << false
            << "^update download failed: \"downloadFailed: status 500\"$";
        QTest::newRow("archive answers 404") << Update::archiveMissing << QStringList{downloadFailedText} << "" << false
                                             << false << false
            << "^update download failed: \"downloadFailed: status 404\"$";
        QTest::newRow("archive redirected to http") << Update::redirectRefused << QStringList{downloadFailedText} << ""
                                                    << false << false << false
            << "^update download failed: \"downloadFailed: status 302\"$";
        // An archive that failed a check is deleted and never handed to the desktop.
        QTest::newRow("signed by another key") << Update::signedByOtherKey << untrusted << "" << false << false << false
            << refused;
        QTest::newRow("file differs from its manifest") << Update::manifestDiffers << untrusted << "" << false << false
                                                        << false
            << refused;
        QTest::newRow("file not in the manifest") << Update::unlistedFile << untrusted << "" << false << false << false
            << refused;
        QTest::newRow("entry leaving the bundle") << Update::unsafeEntry << untrusted << "" << false << false << false
            << refused;
        QTest::newRow("bundle of another version") << Update::otherVersion << untrusted << "" << false << false << false
            << refused;
        // Nor is one that could not be checked at all.
        QTest::newRow("no work folder") << Update::noWorkFolder << QStringList{verifiedText, unpackFailedText}
                                        << "" << false << false << false
            << "^update installation failed: \"unpackFailed: Not a directory\"$";
        QTest::newRow("entry name of 300 characters") << Update::longEntryName << untrusted << "" << false << false
                                                      << false
            << refused;
        // A verified archive that could not be put in place is left for a manual installation.
        QTest::newRow("destination not writable") << Update::destinationNotWritable << manual << "" << true << true
                                                  << false
            << "^update installation failed: \"installationFailed\"$";
        // A rename returning ENOSPC is reported with the system's text for it.
        QTest::newRow("disk full") << Update::diskFull << manual << "" << true << true << false
            << "^update installation failed: \"installationFailed: No space left on device\"$";
        // The installation succeeds, but the relaunch start fails. The archive is kept and no quit
        // follows.
        QTest::newRow("relaunch cannot start") << Update::relaunchFails
                                               << QStringList{verifiedText, installedText, restartText} << "1.0.9" << true
                                               << false << false
            << "^the installed update could not be started: \"/bin/sh could not be started\"$";
        // A server's compression of the stored archive is not undone: the bytes verified are the archive's.
        QTest::newRow("served with gzip Content-Encoding") << Update::gzipEncoded << QStringList{verifiedText, installedText}
                                                          << "1.0.9" << false << false << true
            << "";
        // Bounded in size and time, each with its own words.
        QTest::newRow("archive without end") << Update::endlessArchive << QStringList{archiveTooLargeText} << "" << false
                                             << false << false
            << "^update download failed: \"archiveTooLarge: more than \\d+ bytes\"$";
        QTest::newRow("archive at a byte every 20 ms") << Update::drippingArchive << QStringList{downloadTimedOutText}
                                                       << "" << false << false << false
            << "^update download failed: \"downloadTimedOut: not done within \\d+ ms\"$";
        QTest::newRow("archive stalls") << Update::stalledArchive << QStringList{interruptedText} << "" << false << false
                                        << false
            << "^update download failed: \"downloadInterrupted: no answer \\(\\w+\\)\"$";
        // A 2 GiB stream of zeros, gzip-encoded. Its bytes are hashed as sent, so the digest check
        // fails.
        QTest::newRow("gzip bomb as Content-Encoding") << Update::gzipBomb << QStringList{invalidFileText} << "" << false
                                                       << false << false
            << "^update download failed: \"invalidFile: SHA-256 [0-9a-f]{64}\"$";
        QTest::newRow("Downloads full") << Update::downloadsFull << QStringList{noSpaceText} << "" << false << false
                                        << false
            << "^update download failed: \"noSpaceToDownload: No space left on device\"$";
    }

    void update()
    {
        QFETCH(Update, scenario);
        QFETCH(QStringList, messages);
        QFETCH(QString, installed);
        QFETCH(bool, archiveKept);
        QFETCH(bool, opened);
        QFETCH(bool, relaunched);
        QFETCH(QString, logged);
        // A row's one expected warning is allowed, and any other warning from the updater fails
        // the row.
        if (!logged.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(logged));
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^update |^the installed update")));

        // The bytes served are the genuine 1.0.9 archive, the 1.0.8 one for otherVersion, or a
        // spoiled copy when initTestCase made one for the scenario.
        QByteArray served = readFile(m_release.path);
        if (scenario == Update::otherVersion)
            served = readFile(m_stale.path);
        served = m_tampered.value(scenario, served);
        // Always listed as v1.0.9, so the stale archive contradicts its tag.
        serveRelease(QStringLiteral("v1.0.9"), served);
        const QString archiveURL = m_server->origin() + QStringLiteral("/files/release.tar.gz");
        QString insecureURL = archiveURL;
        insecureURL.replace(QStringLiteral("https:"), QStringLiteral("http:"));
        if (scenario == Update::digestDiffers)
            m_server->route(listPath, FakeReply::json(releaseJson(QStringLiteral("v1.0.9"), archiveURL, QByteArray(64, 'a'))));
        if (scenario == Update::notHttps)
            m_server->route(listPath, FakeReply::json(releaseJson(QStringLiteral("v1.0.9"), insecureURL, m_release.sha256)));
        if (scenario == Update::serverFails)
            m_server->route(QStringLiteral("/files/release.tar.gz"), {500, {}, {}, 0, false});
        if (scenario == Update::archiveMissing)
            m_server->route(QStringLiteral("/files/release.tar.gz"), {404, {}, "Not Found", 0, false});
        if (scenario == Update::redirectRefused)
            m_server->route(QStringLiteral("/files/release.tar.gz"), {302, {{"Location", insecureURL.toUtf8()}}, {}, 0, false});
        if (scenario == Update::noWorkFolder) {
            // The temporary folder is a file: the bundle cannot even be unpacked to be checked.
            const QString blocker = IsolatedEnvironment::current().root() + QStringLiteral("/tmp-is-a-file");
            QFile file(blocker);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            qputenv("TMPDIR", QFile::encodeName(blocker));
        }
        const QString streamed = m_streaming->origin() + QStringLiteral("/files/streamed.tar.gz");
        // Streamed rows list an address on the streaming server together with the genuine
        // archive's digest.
        const auto serveStreamed = [&](const StreamingServer::Answer &answer) {
            m_streaming->route(QStringLiteral("/files/streamed.tar.gz"), answer);
            m_server->route(listPath, FakeReply::json(releaseJson(QStringLiteral("v1.0.9"), streamed, m_release.sha256)));
        };
        if (scenario == Update::gzipEncoded)
            serveStreamed(StreamingServer::whole(served, true, {{"Content-Encoding", "gzip"}}));
        if (scenario == Update::endlessArchive)
            serveStreamed(StreamingServer::endless());
        if (scenario == Update::drippingArchive)
            serveStreamed(StreamingServer::dripping(served, std::chrono::milliseconds(20)));
        if (scenario == Update::stalledArchive)
            serveStreamed(StreamingServer::dripping(served, std::chrono::milliseconds(3000)));
        if (scenario == Update::gzipBomb)
            serveStreamed(StreamingServer::gzipOfZeros(qint64(2) << 30, true));

        // Only relaunchFails makes the fake start report failure. The adjust hook replaces one
        // system call per scenario: a destination that is never writable, a rename that fails with
        // ENOSPC, or every write failing with ENOSPC.
        const auto store = makeStore(QStringLiteral("1.0.8"), scenario != Update::relaunchFails, QStringLiteral("SERVER"),
                                     [scenario](UpdaterSystem &system) {
                                         if (scenario == Update::destinationNotWritable)
                                             system.isWritable = [](const QString &) { return false; };
                                         if (scenario == Update::diskFull)
                                             system.rename = [](const QString &, const QString &) { return ENOSPC; };
                                         if (scenario == Update::downloadsFull)
                                             system.write = [](int, QByteArrayView) { return ENOSPC; };
                                     });
        QCoro::waitFor(store->check(false));
        QVERIFY(store->hasLatest());
        // Clears the check's messages so that only the update's messages are compared.
        m_recorder->messages.clear();

        bool waited = false;
        finishUpdate(store->downloadLatest(), waited);
        // finishUpdate's checks return only from that helper, so stop here if one of them failed.
        if (QTest::currentTestFailed())
            return;
        // Only rows that installed a version wait the relaunch delay, the failed relaunch
        // included.
        QCOMPARE(waited, !installed.isEmpty());
        QCOMPARE(m_recorder->messages, messages);
        QCOMPARE(store->message(), messages.last());
        QCOMPARE(m_recorder->downloading, (QList<bool>{true, false}));
        QCOMPARE(installedVersion(), installed);
        const QString archive = downloads() + QStringLiteral("/ZeduZizuz-1.0.9.tar.gz");
        // Downloads must hold nothing, not even partial or hidden files, unless the archive is
        // kept.
        QCOMPARE(downloadsListing(), archiveKept ? QStringList{QFileInfo(archive).fileName()} : QStringList{});
        QCOMPARE(m_recorder->opened, opened ? QList<QUrl>{QUrl::fromLocalFile(archive)} : QList<QUrl>{});
        const QString bundle = QDir::homePath() + QStringLiteral("/Applications/ZeduZizuz.app");
        const QStringList relaunch{QStringLiteral("/bin/sh"), QStringLiteral("-c"), Updater::relaunchScript, bundle};
        // The relaunch is started only after an installation. relaunchFails records the attempt
        // too, but only a relaunch that started leads to quit.
        QCOMPARE(m_recorder->started, relaunched || scenario == Update::relaunchFails ? QList<QStringList>{relaunch}
                                                                                      : QList<QStringList>{});
        QCOMPARE(m_recorder->quits, relaunched ? 1 : 0);
        QVERIFY(store->hasLatest()); // still offered after a failure
    }

    void checkDuringUpdateReturnsAtOnce()
    {
        serveRelease(QStringLiteral("v1.0.9"), readFile(m_release.path));
        const auto store = makeStore();
        QCoro::waitFor(store->check(false));
        // The archive is held back, which keeps the update running. The list now fails, so a
        // second check would show as an extra request and a lost release.
        m_server->route(QStringLiteral("/files/release.tar.gz"), {200, {}, readFile(m_release.path), FakeReply::untilReleased, false});
        m_server->route(listPath, FakeReply::json("{}", 500));

        QCoro::Task<> updating = store->downloadLatest();
        QVERIFY(store->downloading());
        advance(60s);
        // Even forced and 60 s later, no check runs during the update.
        QCoro::waitFor(store->check(true));
        QVERIFY(!store->checking());
        QCoro::Task<> second = store->downloadLatest(); // returns at once as well
        QCoro::waitFor(std::move(second));
        // Waits until the one archive request is held before releasing it.
        settle([&] { return m_server->waiting(QStringLiteral("/files/release.tar.gz")) == 1; });
        QCOMPARE(m_server->waiting(QStringLiteral("/files/release.tar.gz")), 1);
        m_server->release(QStringLiteral("/files/release.tar.gz"));
        bool waited = false;
        finishUpdate(std::move(updating), waited);
        // The held-back update still installs, so it waits the relaunch delay.
        QVERIFY(waited);

        QCOMPARE(m_server->requestsTo(listPath).size(), 1);
        QCOMPARE(m_server->requestsTo(QStringLiteral("/files/release.tar.gz")).size(), 1);
        QCOMPARE(store->latestVersion(), QStringLiteral("1.0.9"));
        QCOMPARE(store->message(), installedText);
        QCOMPARE(m_recorder->downloading, (QList<bool>{true, false}));
    }
};

ZZ_TEST_MAIN(tst_UpdateStore)
#include "tst_UpdateStore.moc"
