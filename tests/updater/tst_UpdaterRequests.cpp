/*
 * Exercises the updater's two requests, finding the latest release and downloading its archive,
 * against local TLS servers, and checks the results, error codes, request shapes and what is left
 * in the Downloads folder. The fixture holds one HTTP session, a test certificate, a routed fake
 * server, and a seeded random archive with its SHA-256. Each test routes replies, builds an
 * Updater through the updater() helper with tight limits, and waits on its task with
 * waitForOutcome. init() deletes Downloads, whether folder or file, before every test. Bounded
 * cases use a separate streaming server to send endless, oversized, slow or compressed bodies.
 */
#include "updater/Updater.h"
#include "updater/UpdaterError.h"

#include "platform/Http.h"

#include "FakeHttpServer.h"
#include "TaskOutcome.h"
#include "TestCertificate.h"
#include "TestMain.h"
#include "UpdaterFixture.h"
#include "Settle.h"
#include "StreamingServer.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QElapsedTimer>
#include <QStandardPaths>

#include <cerrno>

using UpdaterFixture::releaseJson;

namespace {

// The updater appends this to its configured releases URL; latestRequest shows a base of
// "/prefix/" yielding "/prefix/api/ota/linux/releases" with no doubled slash.
const QString listPath = QStringLiteral("/api/ota/linux/releases");
// Routed by init() to the test archive, and the default URL that release() builds.
const QString archivePath = QStringLiteral("/files/release.tar.gz");

QString downloads()
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

QStringList downloadsListing()
{
    // Hidden and system entries are included, so a leftover temporary or partial file makes the
    // exact-listing comparisons fail.
    return QDir(downloads()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unopenable file reads as an empty array, so comparing it with the archive fails instead
    // of aborting the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

template<typename T>
std::optional<UpdaterError::Code> updaterError(const TaskOutcome<T> &outcome)
{
    // Yields a code only when the failure is an UpdaterError; success and other error types both
    // give nullopt, so comparing against an expected code fails in either case.
    const auto error = outcome.template errorAs<UpdaterError>();
    return error ? std::optional(error->code()) : std::nullopt;
}

} // namespace

// Small enough for a test to reach each of them at once.
UpdaterLimits testLimits()
{
    // With a list silence of 5000 ms against a deadline of 2500 ms, the deadline ends a slow list
    // first: a list of about 100 bytes at 60 ms per byte needs about 6 s. For archives, silence
    // (700 ms) is shorter than the deadline (1500 ms). A 20 ms drip never falls silent but hits
    // the deadline, giving downloadTimedOut. A 3000 ms drip goes silent first, giving
    // downloadInterrupted.
    UpdaterLimits limits;
    limits.listSilence = std::chrono::milliseconds(5000);
    // A sound check under the sanitizers on a loaded machine has taken over 1 s.
    limits.listDeadline = std::chrono::milliseconds(2500);
    // 4 << 20 is 4194304 bytes, above the 1048593-byte test archive and below the 5 MiB announced
    // in downloadWithinBounds.
    limits.archiveBytes = 4 << 20;
    limits.archiveSilence = std::chrono::milliseconds(700);
    limits.archiveDeadline = std::chrono::milliseconds(1500);
    return limits;
}

// Registered so both types can serve as QTest data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(FakeReply)
Q_DECLARE_METATYPE(StreamingServer::Answer)

class tst_UpdaterRequests : public QObject
{
    Q_OBJECT

    Http m_http;
    TestCertificate m_certificate;
    // Created once in initTestCase and shared by all tests; init() clears its routes and recorded
    // requests between them.
    std::unique_ptr<FakeHttpServer> m_server;
    QByteArray m_archive;
    QString m_digest; // of m_archive, lower-case hexadecimal

    // When trusted, the client TLS configuration accepts the test certificate; with trusted false
    // the connection is refused, as latestTransportErrors checks. Every instance uses the pinned
    // key and testLimits().
    Updater updater(const QString &releasesURL, bool trusted = true, UpdaterSystem system = UpdaterSystem::real())
    {
        if (trusted)
            system.tls = m_certificate.clientConfiguration();
        return Updater(m_http, releasesURL, Updater::pinnedPublicKey(), system, testLimits());
    }

    Updater updater() { return updater(m_server->origin()); }

    // An empty url points at the fake server's archive route; the last field is left empty.
    Release release(const QString &tag, const QString &sha256, const QString &url = {}) const
    {
        return {tag, QUrl(url.isEmpty() ? m_server->origin() + archivePath : url), sha256, std::nullopt};
    }

    QString digest() const { return m_digest; }

private slots:
    // The generator is seeded with 7, so the archive and its digest are the same on every run.
    void initTestCase()
    {
        QVERIFY(m_certificate.isValid());
        m_server = std::make_unique<FakeHttpServer>(m_certificate.serverConfiguration());
        // Large enough to arrive in several pieces.
        m_archive.resize(1024 * 1024 + 17);
        QRandomGenerator generator(7);
        for (char &byte : m_archive)
            byte = static_cast<char>(generator.bounded(256));
        // toHex produces lower-case digits, which the upper-case-digest row relies on to differ.
        m_digest = QString::fromLatin1(QCryptographicHash::hash(m_archive, QCryptographicHash::Sha256).toHex());
    }

    // Encrypted connections closed after the application object is gone make Qt warn.
    void cleanupTestCase() { m_http.manager().clearConnectionCache(); }

    // Runs before every test, so each starts with only the archive route and no Downloads entry.
    void init()
    {
        m_server->clearRoutes();
        m_server->clearRequests();
        m_server->route(archivePath, {200, {{"Content-Type", "application/gzip"}}, m_archive, 0, false});
        QDir(downloads()).removeRecursively();
        // Also removes Downloads when it is a plain file, as downloadSystemErrors leaves it.
        QFile::remove(downloads());
    }

    void latestOutcome_data()
    {
        QTest::addColumn<FakeReply>("reply");
        // Rows expecting success carry -1 as errorCode.
        QTest::addColumn<QString>("tag");   // the release returned; empty when an error is expected
        QTest::addColumn<int>("errorCode"); // UpdaterError code when tag is empty

        const QByteArray one = releaseJson(QStringLiteral("v1.0.9"), QStringLiteral("https://x.example/a"), "ab");
        const QByteArray two = releaseJson(QStringLiteral("v9.9.9"), QStringLiteral("https://x.example/b"), "cd");
        const QByteArray noDigest = "{\"tag_name\": \"v1.0.9\", \"download_url\": \"https://x.example/a\"}";
        QTest::newRow("one release") << FakeReply::json(one) << "v1.0.9" << -1;
        // v1.0.9 comes before v9.9.9 and is the one returned: the first element wins, not the
        // highest version.
        QTest::newRow("list: the first, unsorted") << FakeReply::json("[" + one + "," + two + "]") << "v1.0.9" << -1;
        QTest::newRow("empty list") << FakeReply::json("[]") << "" << int(UpdaterError::invalidResponse);
        QTest::newRow("no sha256") << FakeReply::json(noDigest) << "" << int(UpdaterError::invalidResponse);
        // One invalid element makes the whole list fail instead of being skipped.
        QTest::newRow("list with a bad element") << FakeReply::json("[" + one + "," + noDigest + "]") << ""
                                                 << int(UpdaterError::invalidResponse);
        // A 404 maps to unavailable, while 500, 204 and malformed bodies all map to
        // invalidResponse.
        QTest::newRow("404") << FakeReply::json(one, 404) << "" << int(UpdaterError::unavailable);
        QTest::newRow("500") << FakeReply::json(one, 500) << "" << int(UpdaterError::invalidResponse);
        QTest::newRow("204 empty") << FakeReply{204, {}, {}, 0, false} << "" << int(UpdaterError::invalidResponse);
        QTest::newRow("not JSON") << FakeReply::json("<html></html>") << "" << int(UpdaterError::invalidResponse);
        QTest::newRow("a number") << FakeReply::json("3") << "" << int(UpdaterError::invalidResponse);
        QTest::newRow("version leaving Downloads")
            << FakeReply::json(releaseJson(QStringLiteral("v1/../../../.bashrc"), QStringLiteral("https://x.example/a"), "ab"))
            << "" << int(UpdaterError::invalidResponse);
        QTest::newRow("version \"..\"")
            << FakeReply::json(releaseJson(QStringLiteral("v..v"), QStringLiteral("https://x.example/a"), "ab")) << ""
            << int(UpdaterError::invalidResponse);
        QTest::newRow("empty version")
            << FakeReply::json(releaseJson(QStringLiteral("vV"), QStringLiteral("https://x.example/a"), "ab")) << ""
            << int(UpdaterError::invalidResponse);
        // A tag is a version: it is refused before anything could show it.
        const QString longest = QStringLiteral("v1.0.9-") + QString(25, QLatin1Char('1'));
        QTest::newRow("tag of 32 characters")
            << FakeReply::json(releaseJson(longest, QStringLiteral("https://x.example/a"), "ab")) << longest << -1;
        QTest::newRow("tag of 33 characters")
            << FakeReply::json(releaseJson(longest + QLatin1Char('1'), QStringLiteral("https://x.example/a"), "ab")) << ""
            << int(UpdaterError::invalidResponse);
        // The tag here is 6 + 60000 characters, far beyond the 32-character limit.
        QTest::newRow("tag of a million digits")
            << FakeReply::json(releaseJson(QStringLiteral("v1.0.9") + QString(60000, QLatin1Char('9')),
                                           QStringLiteral("https://x.example/a"), "ab"))
            << "" << int(UpdaterError::invalidResponse);
    }

    // Exactly one request to the list path per row, whether it succeeds or fails, so no retry
    // takes place.
    void latestOutcome()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, tag);
        QFETCH(int, errorCode);
        m_server->route(listPath, reply);
        const auto outcome = waitForOutcome(updater().latest());
        if (tag.isEmpty()) {
            QCOMPARE(updaterError(outcome), std::optional(UpdaterError::Code(errorCode)));
        } else {
            QVERIFY(outcome.value);
            QCOMPARE(outcome.value->tagName, tag);
        }
        QCOMPARE(m_server->requestsTo(listPath).size(), 1);
    }

    // Checks the method and headers sent, and that a tag without a leading "v" is accepted.
    void latestRequest()
    {
        m_server->route(QStringLiteral("/prefix") + listPath,
                        FakeReply::json(releaseJson(QStringLiteral("1.0.9"), QStringLiteral("https://x.example/a"), "ab")));
        const auto outcome = waitForOutcome(updater(m_server->origin() + QStringLiteral("/prefix/")).latest());
        QVERIFY(outcome.value);
        QCOMPARE(m_server->requests().size(), 1);
        const RecordedRequest &request = m_server->requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, QStringLiteral("/prefix") + listPath);
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QCOMPARE(request.header("Cache-Control"), QByteArray("no-cache"));
    }

    void latestConfiguration_data()
    {
        QTest::addColumn<QString>("releasesURL");
        QTest::addColumn<int>("errorCode");
        // An empty URL reports unavailable, while a malformed or non-HTTPS one reports
        // invalidResponse; none reaches the server.
        QTest::newRow("empty") << QString() << int(UpdaterError::unavailable);
        QTest::newRow("http") << QStringLiteral("http://127.0.0.1:1") << int(UpdaterError::invalidResponse);
        QTest::newRow("no scheme") << QStringLiteral("127.0.0.1") << int(UpdaterError::invalidResponse);
        QTest::newRow("not an address") << QStringLiteral("https://exa mple") << int(UpdaterError::invalidResponse);
    }

    void latestConfiguration()
    {
        QFETCH(QString, releasesURL);
        QFETCH(int, errorCode);
        QCOMPARE(updaterError(waitForOutcome(updater(releasesURL).latest())),
                 std::optional(UpdaterError::Code(errorCode)));
        QVERIFY(m_server->requests().isEmpty());
    }

    // The message is 11 + 524288 characters. The result must match Release::shortenedMessage and
    // be one character longer than maximumMessageLength.
    void latestMessageIsShortened()
    {
        // What the prompt and the update page show is cut to fit them, whatever the service sends.
        const QString message = QStringLiteral("Novedades: ") + QString(1 << 19, QLatin1Char('x'));
        m_server->route(listPath, FakeReply::json(releaseJson(QStringLiteral("v1.0.9"), QStringLiteral("https://x.example/a"),
                                                              "ab", message)));
        const auto outcome = waitForOutcome(updater().latest());
        QVERIFY(outcome.value);
        QCOMPARE(outcome.value->message, std::optional(Release::shortenedMessage(message)));
        QCOMPARE(outcome.value->message->size(), Release::maximumMessageLength + 1);
    }

    void latestWithinBounds_data()
    {
        QTest::addColumn<StreamingServer::Answer>("answer");
        QTest::addColumn<int>("errorCode");
        const QByteArray list = "[" + releaseJson(QStringLiteral("v1.0.9"), QStringLiteral("https://x.example/a"), "ab") + "]";
        QTest::newRow("endless") << StreamingServer::endless() << int(UpdaterError::listTooLarge);
        // One MiB of spaces ahead of a valid list pushes it over the updater's own list ceiling,
        // which testLimits does not set.
        QTest::newRow("announced beyond the ceiling") << StreamingServer::whole(QByteArray(1 << 20, ' ') + list, true)
                                                      << int(UpdaterError::listTooLarge);
        QTest::newRow("a byte every 60 ms") << StreamingServer::dripping(list, std::chrono::milliseconds(60))
                                            << int(UpdaterError::listTimedOut);
    }

    // A fresh streaming server per row. The 5 s bound shows each case ends by limit rather than by
    // the server giving up.
    void latestWithinBounds()
    {
        QFETCH(StreamingServer::Answer, answer);
        QFETCH(int, errorCode);
        StreamingServer server(m_certificate.serverConfiguration());
        server.route(listPath, answer);
        QElapsedTimer clock;
        clock.start();
        const auto outcome = waitForOutcome(updater(server.origin()).latest());
        QCOMPARE(updaterError(outcome), std::optional(UpdaterError::Code(errorCode)));
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        // Drops kept connections before this server is destroyed at the end of the function.
        m_http.manager().clearConnectionCache();
    }

    void latestTransportErrors()
    {
        // A dropped connection reports noConnection.
        m_server->route(listPath, FakeReply::dropped());
        auto outcome = waitForOutcome(updater().latest());
        QCOMPARE(updaterError(outcome), std::optional(UpdaterError::noConnection));

        // The local certificate is trusted only through the test's TLS settings. The network layer keeps one
        // connection per host whatever the settings: the attempt gets a connection of its own.
        m_http.manager().clearConnectionCache();
        m_server->route(listPath, FakeReply::json(releaseJson(QStringLiteral("1"), QStringLiteral("https://x.example/a"), "ab")));
        // Untrusted: the test certificate is not accepted, so the TLS handshake fails, which also
        // reports noConnection.
        outcome = waitForOutcome(updater(m_server->origin(), false).latest());
        m_http.manager().clearConnectionCache();
        QCOMPARE(updaterError(outcome), std::optional(UpdaterError::noConnection));
    }

    // Tags with "v", "V" or no prefix all produce the same file name, and both digest case and
    // scheme case are ignored.
    void downloadPlacesVerifiedArchive_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("upperCaseDigest");
        QTest::addColumn<bool>("upperCaseScheme");
        QTest::newRow("v2.0.1") << "v2.0.1" << false << false;
        QTest::newRow("V2.0.1, upper-case digest") << "V2.0.1" << true << false;
        QTest::newRow("2.0.1, HTTPS in capitals") << "2.0.1" << false << true;
    }

    void downloadPlacesVerifiedArchive()
    {
        QFETCH(QString, tag);
        QFETCH(bool, upperCaseDigest);
        QFETCH(bool, upperCaseScheme);
        // init() removed Downloads, so the download itself must create the folder.
        QVERIFY(!QFileInfo::exists(downloads())); // created when missing
        QString url = m_server->origin() + archivePath;
        if (upperCaseScheme)
            url.replace(QStringLiteral("https:"), QStringLiteral("HTTPS:"));
        const auto outcome =
            waitForOutcome(updater().download(release(tag, upperCaseDigest ? digest().toUpper() : digest(), url)));
        QVERIFY(outcome.value);
        QCOMPARE(*outcome.value, downloads() + QStringLiteral("/ZeduZizuz-2.0.1.tar.gz"));
        QCOMPARE(downloadsListing(), QStringList{QStringLiteral("ZeduZizuz-2.0.1.tar.gz")});
        QCOMPARE(readFile(*outcome.value), m_archive);
    }

    // An existing file of the same name is overwritten in place; no second file appears beside it.
    void downloadReplacesEarlierFile()
    {
        QDir().mkpath(downloads());
        QFile earlier(downloads() + QStringLiteral("/ZeduZizuz-2.0.1.tar.gz"));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("older");
        earlier.close();
        const auto outcome = waitForOutcome(updater().download(release(QStringLiteral("v2.0.1"), digest())));
        QVERIFY(outcome.value);
        QCOMPARE(readFile(*outcome.value), m_archive);
        QCOMPARE(downloadsListing(), QStringList{QStringLiteral("ZeduZizuz-2.0.1.tar.gz")});
    }

    void downloadFailures_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("sha256");
        QTest::addColumn<int>("errorCode");
        QTest::addColumn<bool>("sendsRequest");
        // Placeholders: "ORIGIN" and "DIGEST" stand for the server's origin and the archive's digest.
        const QString good = QStringLiteral("ORIGIN") + archivePath;
        QTest::newRow("digest with a trailing space") << good << "DIGEST " << int(UpdaterError::invalidFile) << true;
        QTest::newRow("digest with a prefix") << good << "sha256:DIGEST" << int(UpdaterError::invalidFile) << true;
        // 64 zeros is well-formed hexadecimal but does not match the archive.
        QTest::newRow("another digest") << good << QString(64, QLatin1Char('0')) << int(UpdaterError::invalidFile)
                                        << true;
        QTest::newRow("http") << "http://127.0.0.1:1/a.tar.gz" << "DIGEST" << int(UpdaterError::unsafeURL) << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/a.tar.gz" << "DIGEST" << int(UpdaterError::unsafeURL) << false;
        QTest::newRow("no scheme") << "127.0.0.1/a.tar.gz" << "DIGEST" << int(UpdaterError::unsafeURL) << false;
        QTest::newRow("404") << "ORIGIN/missing.tar.gz" << "DIGEST" << int(UpdaterError::downloadFailed) << true;
        QTest::newRow("500") << "ORIGIN/broken.tar.gz" << "DIGEST" << int(UpdaterError::downloadFailed) << true;
        // The redirect's target is the archive path under plain http, and following it is refused
        // after the first request was sent.
        QTest::newRow("redirect to http refused") << "ORIGIN/moved.tar.gz" << "DIGEST"
                                                  << int(UpdaterError::downloadFailed) << true;
    }

    void downloadFailures()
    {
        QFETCH(QString, url);
        QFETCH(QString, sha256);
        QFETCH(int, errorCode);
        QFETCH(bool, sendsRequest);
        // Routes for the 500 and redirect rows; "/missing.tar.gz" stays unrouted to produce the
        // 404.
        m_server->route(QStringLiteral("/broken.tar.gz"), {500, {}, m_archive, 0, false});
        QString insecure = m_server->origin() + archivePath;
        insecure.replace(QStringLiteral("https:"), QStringLiteral("http:"));
        m_server->route(QStringLiteral("/moved.tar.gz"), {302, {{"Location", insecure.toUtf8()}}, {}, 0, false});
        // An earlier download of the same version stays until a verified one replaces it.
        QDir().mkpath(downloads());
        const QString earlierPath = downloads() + QStringLiteral("/ZeduZizuz-2.0.1.tar.gz");
        QFile earlier(earlierPath);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("older");
        earlier.close();

        // Placeholders are filled here because the data function runs before the values are known
        // to the row.
        url.replace(QStringLiteral("ORIGIN"), m_server->origin());
        sha256.replace(QStringLiteral("DIGEST"), digest());
        const auto outcome = waitForOutcome(updater().download(release(QStringLiteral("v2.0.1"), sha256, url)));
        QCOMPARE(updaterError(outcome), std::optional(UpdaterError::Code(errorCode)));
        // No request at all when the URL is refused by its scheme.
        QCOMPARE(m_server->requests().isEmpty(), !sendsRequest);
        QCOMPARE(downloadsListing(), QStringList{QStringLiteral("ZeduZizuz-2.0.1.tar.gz")});
        // The earlier file survives every failure unchanged.
        QCOMPARE(readFile(earlierPath), QByteArray("older"));
    }

    void downloadSystemErrors()
    {
        // A dropped connection, and nothing left behind.
        m_server->route(archivePath, FakeReply::dropped());
        // A dropped connection during download reports downloadInterrupted instead of
        // noConnection.
        auto outcome = waitForOutcome(updater().download(release(QStringLiteral("v2.0.1"), digest())));
        QCOMPARE(updaterError(outcome), std::optional(UpdaterError::downloadInterrupted));
        QVERIFY(downloadsListing().isEmpty());

        // Downloads cannot be a folder (a file stands there): no request.
        QDir(downloads()).removeRecursively();
        // A plain file at the Downloads path keeps the folder from being created.
        QFile blocker(downloads());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        m_server->clearRequests();
        outcome = waitForOutcome(updater().download(release(QStringLiteral("v2.0.1"), digest())));
        // Fails as downloadFailed before any request is sent.
        QCOMPARE(updaterError(outcome), std::optional(UpdaterError::downloadFailed));
        QVERIFY(m_server->requests().isEmpty());
    }

    void downloadWithinBounds_data()
    {
        QTest::addColumn<StreamingServer::Answer>("answer");
        QTest::addColumn<int>("errorCode"); // -1: the archive is placed
        // The injected write error applies from the second write on.
        QTest::addColumn<int>("writeError"); // what writing to Downloads fails with; 0: nothing

        QTest::newRow("endless") << StreamingServer::endless() << int(UpdaterError::archiveTooLarge) << 0;
        // 5 << 20 bytes announced exceeds the 4 MiB archiveBytes limit.
        QTest::newRow("announced beyond the ceiling") << StreamingServer::whole(QByteArray(5 << 20, 'x'), true)
                                                      << int(UpdaterError::archiveTooLarge) << 0;
        QTest::newRow("a byte every 20 ms") << StreamingServer::dripping(m_archive, std::chrono::milliseconds(20))
                                            << int(UpdaterError::downloadTimedOut) << 0;
        QTest::newRow("stalled") << StreamingServer::dripping(m_archive, std::chrono::milliseconds(3000))
                                 << int(UpdaterError::downloadInterrupted) << 0;
        // A server's compression of the stored archive is not undone: the bytes verified are the archive's.
        QTest::newRow("gzip Content-Encoding")
            << StreamingServer::whole(m_archive, true, {{"Content-Encoding", "gzip"}}) << -1 << 0;
        // 2 GiB of zeros compressed: because the encoding is not undone, the compressed bytes are
        // what is hashed, they fail the digest, and invalidFile results.
        QTest::newRow("gzip bomb as Content-Encoding") << StreamingServer::gzipOfZeros(qint64(2) << 30, true)
                                                       << int(UpdaterError::invalidFile) << 0;
        // ENOSPC and EDQUOT both map to noSpaceToDownload; EIO maps to the generic downloadFailed.
        QTest::newRow("Downloads full") << StreamingServer::whole(m_archive, true) << int(UpdaterError::noSpaceToDownload)
                                        << ENOSPC;
        QTest::newRow("Downloads over quota") << StreamingServer::whole(m_archive, true)
                                              << int(UpdaterError::noSpaceToDownload) << EDQUOT;
        QTest::newRow("Downloads unwritable") << StreamingServer::whole(m_archive, true)
                                              << int(UpdaterError::downloadFailed) << EIO;
    }

    void downloadWithinBounds()
    {
        QFETCH(StreamingServer::Answer, answer);
        QFETCH(int, errorCode);
        QFETCH(int, writeError);
        StreamingServer server(m_certificate.serverConfiguration());
        server.route(archivePath, answer);
        UpdaterSystem system = UpdaterSystem::real();
        if (writeError != 0) {
            // The disk fills after the first piece.
            auto written = std::make_shared<bool>(false);
            // std::exchange returns the old flag, so the first call sees false and writes through,
            // and every later call returns writeError. The flag is shared so copies of the
            // function object see the same state.
            system.write = [write = system.write, written, writeError](int fd, QByteArrayView bytes) {
                if (std::exchange(*written, true))
                    return writeError;
                return write(fd, bytes);
            };
        }
        QElapsedTimer clock;
        clock.start();
        const auto outcome = waitForOutcome(updater(server.origin(), true, system)
                                                .download(release(QStringLiteral("v2.0.1"), digest(),
                                                                  server.origin() + archivePath)));
        // Cleared before the streaming server, a local of this function, is destroyed.
        m_http.manager().clearConnectionCache();
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        if (errorCode < 0) {
            QVERIFY(outcome.value);
            QCOMPARE(readFile(*outcome.value), m_archive);
            return;
        }
        QCOMPARE(updaterError(outcome), std::optional(UpdaterError::Code(errorCode)));
        QVERIFY(downloadsListing().isEmpty());
        // 32 << 20 is 33554432 bytes; staying below it shows the updater stopped reading instead
        // of draining an endless or oversized stream.
        QVERIFY2(server.bytesSent(archivePath) < 32 << 20, qPrintable(QString::number(server.bytesSent(archivePath))));
    }

    // Uses its own session, so destroying it cannot disturb the fixture's m_http.
    void downloadEndsWithTheSession()
    {
        // The updater's requests belong to the session it was given: when that goes, a download under way
        // ends as one without an answer and leaves nothing behind.
        m_server->route(archivePath, {200, {}, m_archive, 2000, false});
        auto session = std::make_unique<Http>();
        UpdaterSystem system = UpdaterSystem::real();
        system.tls = m_certificate.clientConfiguration();
        const Updater ownUpdater(*session, m_server->origin(), Updater::pinnedPublicKey(), system);
        std::optional<TaskOutcome<QString>> outcome;
        // The coroutine writes into outcome by reference; both it and running live until the
        // function ends, so the reference stays valid.
        auto run = [](QCoro::Task<QString> task, std::optional<TaskOutcome<QString>> &outcome) -> QCoro::Task<> {
            auto captured = TaskOutcomeDetail::capture(std::move(task));
            outcome = co_await std::move(captured);
        };
        auto running = run(ownUpdater.download(release(QStringLiteral("v2.0.1"), digest())), outcome);
        // Waits until the request reaches the server, so the reset below happens while the
        // download is under way.
        settle([&] { return m_server->requestsTo(archivePath).size() == 1; });
        QCOMPARE(m_server->requestsTo(archivePath).size(), 1);
        QVERIFY(!outcome);

        session.reset();
        // Allows up to 5000 ms for the task to finish once its session is gone.
        QVERIFY(settle([&] { return outcome.has_value(); }, 5000));
        QCOMPARE(updaterError(*outcome), std::optional(UpdaterError::downloadInterrupted));
        QVERIFY(downloadsListing().isEmpty());
    }
};

ZZ_TEST_MAIN(tst_UpdaterRequests)
#include "tst_UpdaterRequests.moc"
