#include "playback/YTDLPService.h"

#include "platform/SettingKeys.h"
#include "AwaitTask.h"
#include "FakeYtDlp.h"
#include "TestMain.h"
#include "Settle.h"
#include "platform/Defaults.h"
#include "platform/ServiceConfig.h"
#include "playback/AudioStreamCache.h"
#include "playback/YTDLPEngine.h"
#include "playback/YTDLPError.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <stdexcept>
#include <utility>

#include <unistd.h>

using Response = FakeYtDlp::Response;

namespace {

// Fixed clock value in seconds. The engine, the cache and the expire parameter of every stream
// address are all measured against it.
constexpr double now = 1'700'000'000;
const QString videoID = QStringLiteral("dQw4w9WgXcQ");
const QString origin = QStringLiteral("https://catalog.invalid");
const QString page = origin + QStringLiteral("/watch?v=") + videoID;
// The format used when the quality setting is absent or matches no known name. The third attempt
// always uses it too.
const QString automatic = QStringLiteral("ba[ext=m4a]/ba");

// The expire parameter is one hour past the test clock (now + 3600). cacheIsConsultedAndFilled
// works out its freshness window from that hour.
QByteArray streamAddress()
{
    return "https://media.invalid/videoplayback?id=1&expire=" + QByteArray::number(qint64(now) + 3600) + "&sig=A%2BB";
}

// Three lines, in the order of the three --print options in resolveArguments: address, duration,
// then the headers as a JSON object.
QByteArray goodOutput()
{
    return streamAddress() + "\n213.5\n{\"User-Agent\": \"Mozilla/5.0\", \"Accept-Language\": \"en-us,en;q=0.5\"}\n";
}

// What the service must return for goodOutput: the same address as a QUrl, the duration 213.5 and
// the two headers as plain strings.
ResolvedAudioStream goodStream()
{
    return {QUrl(QString::fromLatin1(streamAddress())), 213.5,
            {{QStringLiteral("User-Agent"), QStringLiteral("Mozilla/5.0")},
             {QStringLiteral("Accept-Language"), QStringLiteral("en-us,en;q=0.5")}}};
}

// The exact command line expected for one resolve attempt. Extractor arguments are appended only
// when given, and the watch page built from origin always comes last.
QStringList resolveArguments(const QString &format, const QString &extractorArguments)
{
    QStringList arguments = {QStringLiteral("--no-playlist"), QStringLiteral("--no-warnings"),
                             QStringLiteral("--print"),       QStringLiteral("%(url)s"),
                             QStringLiteral("--print"),       QStringLiteral("%(duration)s"),
                             QStringLiteral("--print"),       QStringLiteral("%(http_headers)j"),
                             QStringLiteral("-f"),            format};
    // The first attempt passes an empty string here, so its command has no --extractor-args at
    // all.
    if (!extractorArguments.isEmpty())
        arguments << QStringLiteral("--extractor-args") << extractorArguments;
    return arguments << page;
}

// "process:<output>", "invalid", "missing", "other" or "none".
QString describe(const std::exception_ptr &error)
{
    // A null exception_ptr is what resolveError returns on success.
    if (!error)
        return QStringLiteral("none");
    try {
        std::rethrow_exception(error);
    } catch (const YTDLPError &failure) {
        switch (failure.kind()) {
        case YTDLPError::Kind::Process:
            return QStringLiteral("process:") + failure.output();
        case YTDLPError::Kind::InvalidOutput:
            return QStringLiteral("invalid");
        case YTDLPError::Kind::MissingExecutable:
            return QStringLiteral("missing");
        }
    } catch (const std::exception &) {
        return QStringLiteral("other");
    }
    // Reached only when a YTDLPError has a kind outside the three handled cases.
    return QStringLiteral("unknown");
}

} // namespace

// Each private slot is one Qt Test case; a slot ending in _data supplies the rows for the slot of
// the same name.
class tst_YTDLPService : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void argumentsFollowQuality_data();
    void argumentsFollowQuality();
    void attempts_data();
    void attempts();
    void parsing_data();
    void parsing();
    void headerTexts_data();
    void headerTexts();
    void cacheIsConsultedAndFilled();
    void shortLivedStreamIsNotCached();
    void invalidVideoIDRunsNothing_data();
    void invalidVideoIDRunsNothing();
    void environment_data();
    void environment();
    void processErrors_data();
    void processErrors();
    void launchFailure();
    void missingExecutable();
    void downloadResult_data();
    void downloadResult();
    void downloadNeedsFileTemplate();
    void waitingDoesNotBlock();
    void resolutionOutlivesItsCaller();
    void silentAttemptIsKilled();
    void quietForLessThanTheLimitIsNotKilled();
    void runEndsWithTheEngine();

private:
    // The tests rely on the fake repeating its last response for any further runs. For example,
    // one failing response yields three failing attempts.
    void useResponses(const QList<Response> &responses) { m_fake.setResponses(responses); }
    // Awaits resolve and turns the outcome into an exception_ptr, null on success. When stream is
    // given, the resolved value is copied into it.
    std::exception_ptr resolveError(ResolvedAudioStream *stream = nullptr);

    FakeYtDlp m_fake;
    // Settings store shared by the engine and the service; init resets the keys these tests depend
    // on.
    Defaults m_defaults{Defaults::applicationFilePath()};
    // Clock read by the engine and the cache through lambdas that capture this. Advancing it ages
    // cached streams without any real waiting.
    double m_now = now;
    // Holds the engine folder and the download folders; replaced in every init, so each test
    // starts with empty folders.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<YTDLPEngine> m_engine;
    std::unique_ptr<AudioStreamCache> m_cache;
    // The service holds the engine and the cache by reference. Members are destroyed in reverse
    // order, so the service always goes before the objects it refers to.
    std::unique_ptr<YTDLPService> m_service;
};

void tst_YTDLPService::init()
{
    // Records an update attempt at the current test time. cleanup then checks that no self-update
    // ran in any test.
    m_defaults.setDouble(SettingKeys::ytDlpLastBackgroundUpdateAttempt.name, now);
    // With no quality setting, resolve uses the automatic format unless a test sets one.
    m_defaults.remove(QStringLiteral("audioQuality"));
    m_now = now;
    m_dir = std::make_unique<QTemporaryDir>();
    // The engine's list of packaged programs holds only the fake. launchFailure and
    // missingExecutable show what happens with other copies.
    const QStringList packaged = {m_fake.program()};
    m_engine = std::make_unique<YTDLPEngine>(
        YTDLPEngine::Configuration{m_dir->filePath(QStringLiteral("Engine")), [packaged] { return packaged; },
                                   [this] { return m_now; }},
        m_defaults);
    m_cache = std::make_unique<AudioStreamCache>([this] { return m_now; });
    m_service = std::make_unique<YTDLPService>(*m_engine, *m_cache, m_defaults, origin);
    // Clears any runs recorded while the objects were built, so every test counts from zero.
    m_fake.clearRuns();
    // Default response: one successful resolve. Tests replace it as needed.
    useResponses({Response{goodOutput()}});
}

void tst_YTDLPService::cleanup()
{
    // Never a self-update from these tests.
    QCOMPARE(m_fake.updateCount(), 0);
}

std::exception_ptr tst_YTDLPService::resolveError(ResolvedAudioStream *stream)
{
    // awaitTask either returns the value or rethrows whatever the task failed with.
    try {
        const ResolvedAudioStream resolved = awaitTask(m_service->resolve(videoID));
        if (stream)
            *stream = resolved;
        return {};
    } catch (...) {
        // Any exception is captured, including ones not derived from std::exception; describe lets
        // those propagate.
        return std::current_exception();
    }
}

void tst_YTDLPService::argumentsFollowQuality_data()
{
    // An empty optional means the audioQuality key is left unset.
    QTest::addColumn<std::optional<QString>>("quality");
    QTest::addColumn<QString>("format");

    QTest::newRow("absent") << std::optional<QString>() << automatic;
    QTest::newRow("Automática") << std::optional(QStringLiteral("Automática")) << automatic;
    QTest::newRow("Ahorro de datos") << std::optional(QStringLiteral("Ahorro de datos"))
                                     << QStringLiteral("ba[abr<=96][ext=m4a]/ba[abr<=96]/wa");
    QTest::newRow("Normal") << std::optional(QStringLiteral("Normal"))
                            << QStringLiteral("ba[abr<=160][ext=m4a]/ba[abr<=160]/ba");
    QTest::newRow("Alta") << std::optional(QStringLiteral("Alta"))
                          << QStringLiteral("ba[abr<=320][ext=m4a]/ba[abr<=320]/ba");
    // Only exact names select a format. A different case, a trailing space or an unknown name all
    // fall back to automatic.
    QTest::newRow("alta in lower case") << std::optional(QStringLiteral("alta")) << automatic;
    QTest::newRow("Alta with a space") << std::optional(QStringLiteral("Alta ")) << automatic;
    QTest::newRow("unknown") << std::optional(QStringLiteral("Máxima")) << automatic;
}

void tst_YTDLPService::argumentsFollowQuality()
{
    QFETCH(std::optional<QString>, quality);
    QFETCH(QString, format);

    if (quality)
        m_defaults.setString(QStringLiteral("audioQuality"), *quality);
    // Exit code 1 makes every attempt fail, so all three resolve attempts run and their arguments
    // can be checked.
    useResponses({Response{"refused\n", 1}});

    // The error reported is the failing run's combined output, with its line break kept.
    QCOMPARE(describe(resolveError()), QStringLiteral("process:refused\n"));

    // Three attempts: first with no extractor arguments, then with the default,web_embedded player
    // clients, then with the visionos,web_embedded player clients.
    QCOMPARE(m_fake.runCount(), 3);
    QCOMPARE(m_fake.arguments(0), resolveArguments(format, {}));
    QCOMPARE(m_fake.arguments(1), resolveArguments(format, QStringLiteral("youtube:player_client=default,web_embedded")));
    // The last attempt asks for the best audio whatever the setting says.
    QCOMPARE(m_fake.arguments(2), resolveArguments(automatic, QStringLiteral("youtube:player_client=visionos,web_embedded")));

    const QString folder = m_dir->filePath(QStringLiteral("Downloads"));
    const QString destination = folder + QStringLiteral("/") + videoID + QStringLiteral(".%(ext)s");
    // A download gets only one run even though the response fails. It uses the quality format, not
    // the automatic one.
    QVERIFY_THROWS_EXCEPTION(YTDLPError, awaitTask(m_service->download(videoID, QUrl::fromLocalFile(destination))));
    QCOMPARE(m_fake.runCount(), 4);
    // A download restricts file names, writes to the given template with -o, and prints the final
    // path after the file is moved.
    QCOMPARE(m_fake.arguments(3),
             (QStringList{QStringLiteral("--no-playlist"), QStringLiteral("--no-warnings"),
                          QStringLiteral("--restrict-filenames"), QStringLiteral("-f"), format, QStringLiteral("-o"),
                          destination, QStringLiteral("--print"), QStringLiteral("after_move:filepath"), page}));
}

void tst_YTDLPService::attempts_data()
{
    // Each row gives one output and one exit code per run, the expected number of runs, and the
    // expected describe() result.
    QTest::addColumn<QByteArrayList>("outputs");
    QTest::addColumn<QList<int>>("exitCodes");
    QTest::addColumn<int>("runs");
    QTest::addColumn<QString>("error");

    const QByteArray twoLines = streamAddress() + "\n213.5\n";
    QTest::newRow("first succeeds") << QByteArrayList{goodOutput()} << QList<int>{0} << 1 << "none";
    QTest::newRow("first exits 1, second succeeds")
        << QByteArrayList{"ERROR: sign in\n", goodOutput()} << QList<int>{1, 0} << 2 << "none";
    QTest::newRow("first unusable, second succeeds")
        << QByteArrayList{twoLines, goodOutput()} << QList<int>{0, 0} << 2 << "none";
    QTest::newRow("third succeeds") << QByteArrayList{"", "", goodOutput()} << QList<int>{1, 1, 0} << 3 << "none";
    // A single response is repeated for all three attempts. Output with only two lines is an
    // invalid-output error.
    QTest::newRow("two lines every time") << QByteArrayList{twoLines} << QList<int>{0} << 3 << "invalid";
    // When every attempt fails, only the last attempt's error is reported: here the exit-2
    // failure, not the earlier invalid output.
    QTest::newRow("different errors, the third's counts")
        << QByteArrayList{twoLines, "one\n", "three\n"} << QList<int>{0, 1, 2} << 3 << "process:three\n";
    // A header line that is JSON but not an object raises an error outside YTDLPError, which
    // describe shows as "other".
    QTest::newRow("third fails on its header line")
        << QByteArrayList{"one\n", "two\n", streamAddress() + "\nNA\n[\"not an object\"]\n"} << QList<int>{1, 1, 0}
        << 3 << "other";
    // An address that does not parse as one gives invalidOutput even though the header line {} is
    // fine.
    QTest::newRow("third prints no address")
        << QByteArrayList{"one\n", "two\n", "not an address\nNA\n{}\n"} << QList<int>{1, 1, 0} << 3 << "invalid";
}

void tst_YTDLPService::attempts()
{
    QFETCH(QByteArrayList, outputs);
    QFETCH(QList<int>, exitCodes);
    QFETCH(int, runs);
    QFETCH(QString, error);

    QList<Response> responses;
    // outputs and exitCodes must be the same length, since each index pairs one output with one
    // exit code.
    for (int i = 0; i < outputs.size(); ++i)
        responses.append(Response{outputs.at(i), exitCodes.at(i)});
    useResponses(responses);

    ResolvedAudioStream stream;
    QCOMPARE(describe(resolveError(&stream)), error);
    QCOMPARE(m_fake.runCount(), runs);
    // A successful resolve also stores the stream in the cache under the video ID; a failure
    // stores nothing.
    if (error == QLatin1String("none")) {
        QCOMPARE(stream, goodStream());
        QCOMPARE(m_cache->value(videoID), std::optional(goodStream()));
    } else {
        QCOMPARE(m_cache->value(videoID), std::nullopt);
    }
}

void tst_YTDLPService::parsing_data()
{
    // The fake prints this ahead of the standard output, so its lines come first in what the
    // service reads.
    QTest::addColumn<QByteArray>("standardError");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("url");
    QTest::addColumn<std::optional<double>>("duration");
    QTest::addColumn<QVariantMap>("headers");

    const QString address = QString::fromLatin1(streamAddress());
    const QByteArray a = streamAddress();
    const QVariantMap ua{{QStringLiteral("User-Agent"), QStringLiteral("UA")}};
    // An empty duration stands for a value the service does not turn into a number.
    const std::optional<double> none;

    // "NA" gives no duration, and {} gives no headers.
    QTest::newRow("NA duration, no headers") << QByteArray() << a + "\nNA\n{}\n" << "none" << address << none << QVariantMap();
    // Blank lines are skipped before counting, so the three values are still found.
    QTest::newRow("blank lines between") << QByteArray() << "\n\n" + a + "\n\n\n12\n\n{\"User-Agent\":\"UA\"}\n\n"
                                         << "none" << address << std::optional(12.0) << ua;
    QTest::newRow("CRLF") << QByteArray() << a + "\r\n7.25\r\n{}\r\n" << "none" << address << std::optional(7.25)
                          << QVariantMap();
    // Vertical tab, form feed and the other characters here split lines the way a newline does, so
    // 1e2 becomes the duration 100.
    QTest::newRow("other line breaks") << QByteArray() << a + "\v1e2\f{}\xe2\x80\xa8\xc2\x85" << "none" << address
                                       << std::optional(100.0) << QVariantMap();
    // Only the first three non-blank lines are read; what follows is ignored even if it is not
    // valid.
    QTest::newRow("lines after the third ignored") << QByteArray() << a + "\n3\n{}\nextra\n[1,2]\n" << "none" << address
                                                   << std::optional(3.0) << QVariantMap();
    // A duration with a leading space is not parsed, and neither is "inf". Neither case fails the
    // resolve; the duration is just left empty.
    QTest::newRow("duration with a space") << QByteArray() << a + "\n 213\n{}\n" << "none" << address << none
                                           << QVariantMap();
    QTest::newRow("duration inf") << QByteArray() << a + "\ninf\n{}\n" << "none" << address << none << QVariantMap();
    // A byte that is not valid UTF-8 inside a header value becomes U+FFFD.
    QTest::newRow("invalid UTF-8 in a header") << QByteArray() << a + "\nNA\n{\"X-Name\":\"caf\xe9\"}\n" << "none" << address
                                               << none << QVariantMap{{QStringLiteral("X-Name"), QStringLiteral("caf\uFFFD")}};
    // The warning takes the address's place and the duration line becomes the header line. The
    // header error is what gets reported, even though the first line is no address either.
    QTest::newRow("standard error lines come first") << QByteArray("WARNING: [youtube] falling back\n") << a + "\n213\n{}\n"
                                                     << "other" << QString() << none << QVariantMap();
    QTest::newRow("warning then all three values shifted") << QByteArray("WARNING: x\n") << a + "\n{}\n"
                                                           << "invalid" << QString() << none << QVariantMap();
    // Trailing blank lines do not count, so only two values are left and the output is invalid.
    QTest::newRow("fewer than three lines") << QByteArray() << a + "\n213\n\n\n" << "invalid" << QString() << none
                                            << QVariantMap();
    QTest::newRow("nothing printed") << QByteArray() << QByteArray() << "invalid" << QString() << none << QVariantMap();
    QTest::newRow("header value not text") << QByteArray() << a + "\nNA\n{\"Range\":1}\n" << "other" << QString() << none
                                           << QVariantMap();
    QTest::newRow("header line not JSON") << QByteArray() << a + "\nNA\nNA\n" << "other" << QString() << none
                                          << QVariantMap();
    // Addresses must be absolute, use a web scheme and contain no space; each of these rows is
    // rejected as invalid output.
    QTest::newRow("relative address") << QByteArray() << QByteArray("/videoplayback?id=1\nNA\n{}\n") << "invalid"
                                      << QString() << none << QVariantMap();
    QTest::newRow("local file address") << QByteArray() << QByteArray("file:///etc/passwd\nNA\n{}\n") << "invalid"
                                        << QString() << none << QVariantMap();
    QTest::newRow("address with a space") << QByteArray() << QByteArray("https://media.invalid/a b\nNA\n{}\n")
                                          << "invalid" << QString() << none << QVariantMap();
}

void tst_YTDLPService::parsing()
{
    QFETCH(QByteArray, standardError);
    QFETCH(QByteArray, output);
    QFETCH(QString, error);
    QFETCH(QString, url);
    QFETCH(std::optional<double>, duration);
    QFETCH(QVariantMap, headers);

    // The exit code is 0 in every row, so any failure comes from parsing the output alone.
    useResponses({Response{output, 0, standardError}});

    ResolvedAudioStream stream;
    QCOMPARE(describe(resolveError(&stream)), error);
    // A parsing failure is retried on every attempt, and the single response repeats, so three
    // runs are expected.
    if (error != QLatin1String("none")) {
        QCOMPARE(m_fake.runCount(), 3);
        return;
    }
    QCOMPARE(m_fake.runCount(), 1);
    QCOMPARE(stream.url, QUrl(url));
    QCOMPARE(stream.duration, duration);
    QMap<QString, QString> expectedHeaders;
    // The expected headers come in as a QVariantMap and are converted to QMap<QString, QString> to
    // match the stream's field.
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        expectedHeaders.insert(it.key(), it.value().toString());
    QCOMPARE(stream.headers, expectedHeaders);
}

void tst_YTDLPService::headerTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    // Nothing sent when the name is empty.
    QTest::addColumn<QString>("sentName");
    QTest::addColumn<QString>("sentValue");

    QTest::newRow("plain") << QStringLiteral("User-Agent") << QStringLiteral("Mozilla/5.0 (X11)") << QStringLiteral("User-Agent")
                           << QStringLiteral("Mozilla/5.0 (X11)");
    // The override character is removed, leaving the rest of the value.
    QTest::newRow("override") << QStringLiteral("X-Name") << QStringLiteral("\u202Eab") << QStringLiteral("X-Name") << QStringLiteral("ab");
    // A whole escape sequence is removed, not just its ESC character, from both the name and the
    // value.
    QTest::newRow("escape sequence") << QStringLiteral("X-Name\u001B[0m") << QStringLiteral("\u001B[31mab") << QStringLiteral("X-Name")
                                     << QStringLiteral("ab");
    QTest::newRow("NUL") << QStringLiteral("X-Name") << QStringLiteral("a\u0000b") << QStringLiteral("X-Name") << QStringLiteral("ab");
    // CR and LF are removed rather than splitting the value, so the smuggled Cookie line stays
    // part of the Accept value.
    QTest::newRow("a field of the site's own") << QStringLiteral("Accept") << QStringLiteral("*/*\r\nCookie: x=1")
                                               << QStringLiteral("Accept") << QStringLiteral("*/*Cookie: x=1");
    // A name or value that is left empty once control characters are removed drops the whole
    // header.
    QTest::newRow("value of controls only") << QStringLiteral("X-Name") << QStringLiteral("\r\n") << QString() << QString();
    QTest::newRow("name of controls only") << QStringLiteral("\u0000") << QStringLiteral("ab") << QString() << QString();
    // Characters outside the Basic Multilingual Plane pass through unchanged.
    QTest::newRow("emoji") << QStringLiteral("X-Name") << QStringLiteral("🎵") << QStringLiteral("X-Name") << QStringLiteral("🎵");
}

void tst_YTDLPService::headerTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, sentName);
    QFETCH(QString, sentValue);
    // Built with QJsonDocument so the control characters arrive as valid JSON escapes. The service
    // only sees them after decoding the JSON.
    const QByteArray header = QJsonDocument(QJsonObject{{name, value}}).toJson(QJsonDocument::Compact);
    useResponses({Response{streamAddress() + "\nNA\n" + header + "\n", 0, {}}});

    ResolvedAudioStream stream;
    QCOMPARE(describe(resolveError(&stream)), QStringLiteral("none"));

    QMap<QString, QString> expected;
    if (!sentName.isEmpty())
        expected.insert(sentName, sentValue);
    QCOMPARE(stream.headers, expected);
}

void tst_YTDLPService::cacheIsConsultedAndFilled()
{
    ResolvedAudioStream first;
    // The first resolve runs yt-dlp once and fills the cache.
    QCOMPARE(describe(resolveError(&first)), QStringLiteral("none"));
    QCOMPARE(m_fake.runCount(), 1);

    // Fresh in the cache: no run, even though yt-dlp would now fail.
    useResponses({Response{"gone\n", 1}});
    ResolvedAudioStream second;
    QCOMPARE(describe(resolveError(&second)), QStringLiteral("none"));
    QCOMPARE(second, first);
    QCOMPARE(m_fake.runCount(), 1);

    // A download does not use the cache.
    const QUrl destination = QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("out/x.%(ext)s")));
    // Fails because of the "gone" response; that it ran at all is shown by the count rising to 2.
    QVERIFY_THROWS_EXCEPTION(YTDLPError, awaitTask(m_service->download(videoID, destination)));
    QCOMPARE(m_fake.runCount(), 2);

    // Past its moment (the address expires in an hour, served until 300 s before), yt-dlp runs again.
    m_now = now + 3300;
    QCOMPARE(describe(resolveError()), QStringLiteral("process:gone\n"));
    // 2 runs so far, plus 3 failing resolve attempts, gives 5.
    QCOMPARE(m_fake.runCount(), 5);
}

void tst_YTDLPService::shortLivedStreamIsNotCached()
{
    // This address expires only 320 s after the test clock.
    const QByteArray soon = "https://media.invalid/a?expire=" + QByteArray::number(qint64(now) + 320);
    useResponses({Response{soon + "\nNA\n{}\n"}});

    ResolvedAudioStream stream;
    QCOMPARE(describe(resolveError(&stream)), QStringLiteral("none"));
    QCOMPARE(stream.url, QUrl(QString::fromLatin1(soon)));
    // This resolve runs yt-dlp again: the short-lived stream was returned but never stored, giving
    // 2 runs in all.
    QCOMPARE(describe(resolveError()), QStringLiteral("none"));
    QCOMPARE(m_fake.runCount(), 2);
}

void tst_YTDLPService::invalidVideoIDRunsNothing_data()
{
    QTest::addColumn<QString>("identifier");

    // Apart from the two length rows, every row keeps eleven characters and differs only by one
    // character that must be rejected.
    QTest::newRow("empty") << QString();
    QTest::newRow("ten characters") << QStringLiteral("dQw4w9WgXc");
    QTest::newRow("twelve characters") << QStringLiteral("dQw4w9WgXcQQ");
    QTest::newRow("space") << QStringLiteral("dQw4w9 gXcQ");
    QTest::newRow("slash") << QStringLiteral("../4w9WgXcQ");
    QTest::newRow("option") << QStringLiteral("--exec=rm x");
    QTest::newRow("ampersand") << QStringLiteral("dQw4w9W&x=1");
    QTest::newRow("line break") << QStringLiteral("dQw4w9WgXc\n");
    QTest::newRow("accented letter") << QStringLiteral("dQw4w9WgXcá");
}

void tst_YTDLPService::invalidVideoIDRunsNothing()
{
    QFETCH(QString, identifier);

    // Even a cached stream is not served for it.
    m_cache->store(goodStream(), identifier);
    try {
        awaitTask(m_service->resolve(identifier));
        QFAIL("resolved an invalid identifier");
    } catch (const YTDLPError &error) {
        // A bad identifier is reported as invalid output, with the fixed Spanish message.
        QCOMPARE(error, YTDLPError::invalidOutput());
        QCOMPARE(error.errorDescription(), QStringLiteral("No se pudo obtener el audio."));
    }
    const QUrl destination = QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("out/") + identifier + QStringLiteral(".%(ext)s")));
    try {
        awaitTask(m_service->download(identifier, destination));
        QFAIL("downloaded an invalid identifier");
    } catch (const YTDLPError &error) {
        QCOMPARE(error, YTDLPError::invalidOutput());
    }
    // Neither resolve nor download started a run for any of these identifiers.
    QCOMPARE(m_fake.runCount(), 0);
}

void tst_YTDLPService::environment_data()
{
    QTest::addColumn<std::optional<QByteArray>>("inherited");

    QTest::newRow("unset") << std::optional<QByteArray>();
    QTest::newRow("another encoding") << std::optional<QByteArray>("latin-1");
    QTest::newRow("empty") << std::optional<QByteArray>("");
    QTest::newRow("utf-8 already") << std::optional<QByteArray>("utf-8");
}

void tst_YTDLPService::environment()
{
    QFETCH(std::optional<QByteArray>, inherited);

    // Covers an unset variable and inherited values, including an empty one.
    if (inherited)
        qputenv("PYTHONIOENCODING", *inherited);
    else
        qunsetenv("PYTHONIOENCODING");
    const bool resolved = describe(resolveError()) == QLatin1String("none");
    // Unset before any check, because a failing QVERIFY returns from the test and would leave the
    // variable set for the tests that follow.
    qunsetenv("PYTHONIOENCODING");

    QVERIFY(resolved);
    // The child always sees utf-8, whatever the test process had.
    QCOMPARE(m_fake.pythonIOEncoding(0), QStringLiteral("utf-8"));
}

void tst_YTDLPService::processErrors_data()
{
    QTest::addColumn<QByteArray>("standardError");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("description");

    // Empty output with a non-zero exit code gives a fixed Spanish description instead of an empty
    // one.
    QTest::newRow("nothing printed") << QByteArray() << QByteArray() << 1
                                     << QStringLiteral("YouTube rechazó la solicitud.");
    QTest::newRow("message kept whole") << QByteArray() << QByteArray("ERROR: [youtube] dQw4w9WgXcQ: Video unavailable\n")
                                        << 1 << QStringLiteral("ERROR: [youtube] dQw4w9WgXcQ: Video unavailable\n");
    // Standard error comes before standard output, and the two are joined as they are, without
    // trimming.
    QTest::newRow("both streams") << QByteArray("ERROR: first\n") << QByteArray("then this\n") << 2
                                  << QStringLiteral("ERROR: first\nthen this\n");
    // Bytes that are not valid UTF-8 become U+FFFD.
    QTest::newRow("invalid UTF-8") << QByteArray() << QByteArray("caf\xe9 \xff!\n") << 1
                                   << QStringLiteral("caf\uFFFD \uFFFD!\n");
    QTest::newRow("only a line break") << QByteArray() << QByteArray("\n") << 1 << QStringLiteral("\n");
}

void tst_YTDLPService::processErrors()
{
    QFETCH(QByteArray, standardError);
    QFETCH(QByteArray, output);
    QFETCH(int, exitCode);
    QFETCH(QString, description);

    useResponses({Response{output, exitCode, standardError}});
    const QUrl destination = QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("out/x.%(ext)s")));
    try {
        // The download path is used because it makes exactly one run, so the error comes from that
        // one response.
        awaitTask(m_service->download(videoID, destination));
        QFAIL("the download succeeded");
    } catch (const YTDLPError &error) {
        QCOMPARE(error.kind(), YTDLPError::Kind::Process);
        QCOMPARE(error.errorDescription(), description);
        // what() carries the same text as errorDescription, read back here as UTF-8.
        QCOMPARE(QString::fromUtf8(error.what()), description);
    }
    QCOMPARE(m_fake.runCount(), 1);
}

void tst_YTDLPService::launchFailure()
{
    // An installed copy that is executable but cannot be run (its interpreter does not exist).
    const QString executable = m_dir->filePath(QStringLiteral("Engine/yt-dlp"));
    QVERIFY(QDir().mkpath(QFileInfo(executable).absolutePath()));
    QFile file(executable);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The interpreter line points to a path that does not exist, so starting the file fails before
    // any script runs.
    file.write("#!/nonexistent/interpreter\n");
    file.close();
    // Owner-only permissions are enough for this test process to try to execute the file.
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    const QUrl destination = QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("out/x.%(ext)s")));
    // A failure to start is raised as a plain std::runtime_error, not as YTDLPError.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(m_service->download(videoID, destination)));
    QCOMPARE(describe(resolveError()), QStringLiteral("other"));
    // The fake never ran, so the installed copy in the Engine folder was tried instead of the
    // packaged fake.
    QCOMPARE(m_fake.runCount(), 0);
}

void tst_YTDLPService::missingExecutable()
{
    // An engine folder with nothing installed, and a packaged program that does not exist.
    YTDLPEngine engine(YTDLPEngine::Configuration{m_dir->filePath(QStringLiteral("Other")),
                                                  [] { return QStringList{QStringLiteral("/nonexistent/yt-dlp")}; },
                                                  [this] { return m_now; }},
                       m_defaults);
    YTDLPService service(engine, *m_cache, m_defaults, origin);
    try {
        awaitTask(service.resolve(videoID));
        QFAIL("resolved without a program");
    } catch (const YTDLPError &error) {
        // With no program to run, resolve fails with missingExecutable and its Spanish message.
        QCOMPARE(error, YTDLPError::missingExecutable());
        QCOMPARE(error.errorDescription(), QStringLiteral("Falta el motor de reproducción."));
    }
}

void tst_YTDLPService::downloadResult_data()
{
    // In outputs, "@F" is the destination folder and "@O" a folder beside it.
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("expected"); // empty: invalidOutput

    // Accepted only when the last non-blank line, with CR removed, names an existing regular file
    // directly inside the destination folder.
    QTest::newRow("the file") << QByteArray("@F/dQw4w9WgXcQ.m4a\n") << QStringLiteral("@F/dQw4w9WgXcQ.m4a");
    QTest::newRow("no final line break") << QByteArray("@F/dQw4w9WgXcQ.m4a") << QStringLiteral("@F/dQw4w9WgXcQ.m4a");
    QTest::newRow("CRLF") << QByteArray("@F/dQw4w9WgXcQ.m4a\r\n") << QStringLiteral("@F/dQw4w9WgXcQ.m4a");
    QTest::newRow("last of several lines") << QByteArray("[download] 100%\n\n@F/dQw4w9WgXcQ.m4a\n\n")
                                           << QStringLiteral("@F/dQw4w9WgXcQ.m4a");
    // The last non-blank line is "[info] done", which is not a path, so the result is invalid.
    QTest::newRow("last line wins") << QByteArray("@F/dQw4w9WgXcQ.m4a\n[info] done\n") << QString();
    QTest::newRow("missing file") << QByteArray("@F/dQw4w9WgXcQ.webm\n") << QString();
    // The trailing space is kept, so the path names a file that does not exist.
    QTest::newRow("not trimmed") << QByteArray("@F/dQw4w9WgXcQ.m4a \n") << QString();
    QTest::newRow("a folder") << QByteArray("@F/folder\n") << QString();
    QTest::newRow("outside the folder") << QByteArray("@O/elsewhere.m4a\n") << QString();
    // The path does reach an existing file next to the folder, yet it is rejected.
    QTest::newRow("up and out") << QByteArray("@F/../outside/elsewhere.m4a\n") << QString();
    // A symbolic link inside the folder whose target lies outside it is rejected.
    QTest::newRow("link to outside") << QByteArray("@F/link.m4a\n") << QString();
    QTest::newRow("nothing printed") << QByteArray() << QString();
    QTest::newRow("only line breaks") << QByteArray("\n\r\n\n") << QString();
}

void tst_YTDLPService::downloadResult()
{
    QFETCH(QByteArray, output);
    QFETCH(QString, expected);

    // The download folder is Downloads/guest. Its sibling Downloads/outside holds the file that
    // the escape rows point to.
    const QString folder = m_dir->filePath(QStringLiteral("Downloads/guest"));
    const QString outside = m_dir->filePath(QStringLiteral("Downloads/outside"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/folder")));
    QVERIFY(QDir().mkpath(outside));
    for (const QString &path : {folder + QStringLiteral("/dQw4w9WgXcQ.m4a"), outside + QStringLiteral("/elsewhere.m4a")}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("audio");
    }
    // Creates link.m4a inside the folder, pointing at the file outside it.
    QVERIFY(QFile::link(outside + QStringLiteral("/elsewhere.m4a"), folder + QStringLiteral("/link.m4a")));

    // Markers are replaced with the file-system encoding of the real paths, so the bytes match
    // what a real run would print.
    output.replace("@F", QFile::encodeName(folder)).replace("@O", QFile::encodeName(outside));
    useResponses({Response{output}});
    const QUrl destination = QUrl::fromLocalFile(folder + QStringLiteral("/dQw4w9WgXcQ.%(ext)s"));

    std::optional<QUrl> result;
    try {
        // On invalidOutput, result stays empty and is compared with nullopt below. Any other
        // exception fails the test.
        result = awaitTask(m_service->download(videoID, destination));
    } catch (const YTDLPError &error) {
        QCOMPARE(error, YTDLPError::invalidOutput());
    }
    QCOMPARE(m_fake.runCount(), 1);
    if (expected.isEmpty()) {
        QCOMPARE(result, std::nullopt);
    } else {
        expected.replace(QStringLiteral("@F"), folder);
        QCOMPARE(result, std::optional(QUrl::fromLocalFile(expected)));
    }
}

void tst_YTDLPService::downloadNeedsFileTemplate()
{
    // Only a local file URL is accepted as the destination. Both a web URL and an empty URL are
    // rejected before any run.
    QVERIFY_THROWS_EXCEPTION(YTDLPError, awaitTask(m_service->download(videoID, QUrl(QStringLiteral("https://h/x.%(ext)s")))));
    QVERIFY_THROWS_EXCEPTION(YTDLPError, awaitTask(m_service->download(videoID, QUrl())));
    QCOMPARE(m_fake.runCount(), 0);
}

void tst_YTDLPService::waitingDoesNotBlock()
{
    // Installed ahead, so that only the run itself is left.
    awaitTask(m_engine->prepare());
    // The 0.25 here is what makes the run last the 225 ms or more checked below.
    useResponses({Response{goodOutput(), 0, {}, 0.25}});

    QElapsedTimer timer;
    timer.start();
    QCoro::Task<ResolvedAudioStream> task = m_service->resolve(videoID);
    // resolve must hand back its task at once, not after the run ends.
    const qint64 returnedAfter = timer.elapsed();
    const bool readyAtOnce = task.isReady();
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    // Ticks every 10 ms. At least 225 ms of waiting leaves room for about twenty ticks if the
    // thread keeps processing events.
    ticker.start(10);

    const ResolvedAudioStream stream = awaitTask(std::move(task));

    QVERIFY2(returnedAfter < 125, qPrintable(QString::number(returnedAfter)));
    QVERIFY(!readyAtOnce);
    QVERIFY(timer.elapsed() >= 225);
    // The thread kept serving its events while yt-dlp ran. A thread blocked for the whole run sees
    // at most one tick, as missed timeouts are not queued up; a loaded machine may still skip some.
    QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
    QCOMPARE(stream, goodStream());
}

void tst_YTDLPService::resolutionOutlivesItsCaller()
{
    // A run of 0.05 s keeps the task pending past the end of the block below.
    useResponses({Response{goodOutput(), 0, {}, 0.05}});
    {
        // The caller and the service value both go away while yt-dlp runs.
        const YTDLPService service(*m_engine, *m_cache, m_defaults, origin);
        QCoro::Task<ResolvedAudioStream> task = service.resolve(videoID);
        QVERIFY(!task.isReady());
    }
    // The cache that outlives the service must still receive the stream once the run ends. The
    // QCOMPARE that follows reports a timeout as a failure.
    settle([&] { return m_cache->value(videoID) == std::optional(goodStream()); }, 10000);
    QCOMPARE(m_cache->value(videoID), std::optional(goodStream()));
    // The dropped task did not cause a second run.
    QCOMPARE(m_fake.runCount(), 1);
}

// Every process with the fields of its /proc/<pid>/stat that follow the name: state, ppid, pgrp, ...
static QList<std::pair<pid_t, QList<QByteArray>>> processes()
{
    QList<std::pair<pid_t, QList<QByteArray>>> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        // Only numeric entries under /proc are processes.
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        // A process may end between listing /proc and opening its stat file; such entries are
        // skipped.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid pgrp ...: the name may hold spaces, so read after its closing parenthesis.
        const QByteArray text = stat.readAll();
        // The offset 2 skips the closing parenthesis and the space after it, so field 0 is the
        // state, 1 the parent ID and 2 the process group.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // Callers read fields 0 to 2, so shorter lines are left out.
        if (fields.size() > 2)
            found.append({pid, fields});
    }
    return found;
}

// The processes this test process started directly.
static QList<pid_t> childProcesses()
{
    QList<pid_t> children;
    for (const auto &[pid, fields] : processes()) {
        // Field 1 is the parent ID; a match means the process was started directly by this test
        // process.
        if (fields.at(1).toInt() == ::getpid())
            children.append(pid);
    }
    return children;
}

// The processes of the group that have not ended. A killed process whose parent was killed too is handed
// to init, which reaps it when it gets round to it (seconds, in some containers): until then it is an
// ended zombie and still counts as a member of its group for kill(2).
static QList<pid_t> runningMembersOf(pid_t group)
{
    QList<pid_t> members;
    for (const auto &[pid, fields] : processes()) {
        // Field 2 is the process group; states Z and X are left out because those processes have
        // already ended.
        if (fields.at(2).toInt() == group && fields.at(0) != "Z" && fields.at(0) != "X")
            members.append(pid);
    }
    return members;
}

void tst_YTDLPService::silentAttemptIsKilled()
{
    awaitTask(m_engine->prepare());
    // The first attempt hangs without a word (its shell waits on a child of its own); the second answers.
    useResponses({Response{goodOutput(), 0, {}, 40}, Response{goodOutput()}});
    // Any attempt that prints nothing for 200 ms is treated as stuck.
    m_service->setSilenceLimit(std::chrono::milliseconds(200));

    QElapsedTimer timer;
    timer.start();
    QCoro::Task<ResolvedAudioStream> task = m_service->resolve(videoID);
    QList<pid_t> children;
    // The assignment inside the lambda keeps the last list read, so the hanging run's ID is
    // available afterwards.
    QVERIFY(settle([&] { return (children = childProcesses()).size() == 1; }));
    const pid_t hanging = children.first();
    // The group is changed between fork and exec: once the script has counted its run, the change is made.
    QVERIFY(settle([&] { return m_fake.runCount() == 1; }));
    // The run leads a process group of its own, which holds its child too while it hangs.
    QCOMPARE(::getpgid(hanging), hanging);

    const ResolvedAudioStream stream = awaitTask(std::move(task));
    QCOMPARE(stream, goodStream());
    QCOMPARE(m_fake.runCount(), 2);
    // The second attempt's answer arrives long before the 40 s run could have ended by itself.
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(m_cache->value(videoID), std::optional(goodStream()));
    // Nothing of the killed run is left: neither the run nor the child it was waiting on.
    QVERIFY(settle([&] { return runningMembersOf(hanging).isEmpty(); }));
    QVERIFY(settle([&] { return childProcesses().isEmpty(); }));
}

void tst_YTDLPService::quietForLessThanTheLimitIsNotKilled()
{
    awaitTask(m_engine->prepare());
    // Silent for less than the limit: the run ends on its own.
    useResponses({Response{goodOutput(), 0, {}, 0.05}});
    // The 50 ms run stays well inside the 500 ms limit, so one run suffices.
    m_service->setSilenceLimit(std::chrono::milliseconds(500));
    ResolvedAudioStream stream;
    QCOMPARE(describe(resolveError(&stream)), QStringLiteral("none"));
    QCOMPARE(m_fake.runCount(), 1);
}

void tst_YTDLPService::runEndsWithTheEngine()
{
    awaitTask(m_engine->prepare());
    // A run that would go on for a long time, its shell waiting on a child of its own.
    useResponses({Response{goodOutput(), 0, {}, 40}});
    QCoro::Task<ResolvedAudioStream> task = m_service->resolve(videoID);
    QList<pid_t> children;
    QVERIFY(settle([&] { return (children = childProcesses()).size() == 1; }));
    const pid_t running = children.first();
    // The run and the child it waits on, in a group of their own.
    settle([&] { return runningMembersOf(running).size() == 2; });
    QCOMPARE(runningMembersOf(running).size(), 2);
    QVERIFY(settle([&] { return m_fake.runCount() == 1; }));

    // The application ends: the service and then the engine go while the run is under way.
    m_service.reset();
    m_engine.reset();

    // Ending the engine takes the run's whole group with it, not only the process it started.
    QVERIFY(settle([&] { return runningMembersOf(running).isEmpty(); }));
    QVERIFY(settle([&] { return childProcesses().isEmpty(); }));
    // Its caller, gone with the application, is not woken. The run's end has been seen by now (the process
    // is reaped, which its watcher does or wakes up for); whatever it would wake the caller with is delivered
    // next.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    // Even after posted events are delivered, the task was never completed, neither with a value
    // nor with an error.
    QVERIFY(!task.isReady());
}

ZZ_TEST_MAIN(tst_YTDLPService)
#include "tst_YTDLPService.moc"
