/*
 * Runs yt-dlp through the engine to turn a video into either a stream address or a downloaded
 * audio file. resolve() checks the cache, then tries up to three argument sets in order, each
 * through run(); it parses the three printed lines with StreamPayload::printed and checks the
 * address before caching it. download() makes a single run and checks that the printed file lies
 * inside the chosen folder. run() prepares the engine, starts yt-dlp in its own process group,
 * kills it after a silence or when the engine is destroyed, and awaits its exit without blocking.
 */
#include "playback/YTDLPService.h"

#include "platform/Defaults.h"
#include "platform/SettingKeys.h"
#include "playback/AudioStreamCache.h"
#include "catalog/VideoID.h"
#include "playback/YTDLPEngine.h"
#include "playback/PlaybackLog.h"
#include "playback/YTDLPError.h"
#include "platform/FailureReason.h"
#include "platform/OutsideName.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>

#include <QTimer>

#include <memory>
#include <stdexcept>

#include <csignal>
#include <unistd.h>

namespace {

// One variant of a resolution run: the -f format selector and the --extractor-args value.
struct Attempt
{
    QString format;
    QString extractorArguments; // empty: the option is left out
};

// A stream address must be an absolute http(s) address; yt-dlp prints anything it is told to.
std::optional<QUrl> streamAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return url;
}

bool isLineBreak(char16_t c)
{
    // Besides \n and \r, the vertical tab, form feed, NEL and the Unicode line and paragraph
    // separators also end a line, so none of them can stay inside a printed value.
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == u'\u0085' || c == u'\u2028'
        || c == u'\u2029';
}

} // namespace

YTDLPService::YTDLPService(YTDLPEngine &engine, AudioStreamCache &cache, const Defaults &defaults,
                           QString catalogOrigin)
    : m_engine(&engine)
    , m_cache(&cache)
    , m_defaults(&defaults)
    , m_catalogOrigin(std::move(catalogOrigin))
{
}

// Each selector first tries m4a under the bitrate cap, then any format under the cap, then a
// fallback. Data saver falls back to the worst audio, normal and high fall back to the best audio,
// and any other setting value asks for the best m4a and then the best audio.
QString YTDLPService::preferredFormat(const Defaults &defaults)
{
    const QString quality = defaults.value(SettingKeys::audioQuality);
    if (quality == AudioQuality::dataSaver)
        return QStringLiteral("ba[abr<=96][ext=m4a]/ba[abr<=96]/wa");
    if (quality == AudioQuality::normal)
        return QStringLiteral("ba[abr<=160][ext=m4a]/ba[abr<=160]/ba");
    if (quality == AudioQuality::high)
        return QStringLiteral("ba[abr<=320][ext=m4a]/ba[abr<=320]/ba");
    return QStringLiteral("ba[ext=m4a]/ba");
}

QString YTDLPService::watchPage(const QString &catalogOrigin, const QString &videoID)
{
    return VideoID::watchPageText(catalogOrigin, videoID);
}

QStringList YTDLPService::outputLines(const QByteArray &output)
{
    // Invalid UTF-8 becomes replacement characters instead of failing the conversion.
    const QString text = QString::fromUtf8(output);
    QStringList lines;
    qsizetype start = 0;
    // i runs one position past the end, so a final line without a trailing break is still taken.
    // Empty lines are dropped: "a\r\n\r\nb" gives ["a", "b"], because a CRLF pair counts as two
    // breaks with nothing between them.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isLineBreak(text.at(i).unicode())) {
            if (i > start)
                lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

YTDLPService::StreamPayload YTDLPService::StreamPayload::printed(const QByteArray &output)
{
    const QStringList lines = outputLines(output);
    // The --print order in resolve() fixes the lines as address, duration and headers JSON. Fewer
    // than three lines is invalid output, and any lines after the third are ignored.
    if (lines.size() < 3)
        throw YTDLPError::invalidOutput();
    StreamPayload payload;
    payload.url = lines.at(0);
    payload.duration = parseStreamNumber(lines.at(1));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(lines.at(2).toUtf8(), &parseError);
    // A parse error, or a value that is not an object such as a JSON array, throws
    // std::runtime_error rather than YTDLPError.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw std::runtime_error("yt-dlp printed a header line that is not a JSON object");
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            throw std::runtime_error("yt-dlp printed a header field whose value is not text");
        // What yt-dlp relays comes from the site: a line break or a NUL in a field would end it early or
        // add fields of the site's choosing to every request of the stream. A field left empty goes.
        const QString name = OutsideName::cleaned(it.key());
        const QString value = OutsideName::cleaned(it.value().toString());
        // If two names clean to the same text, the later value replaces the earlier one, because
        // QMap::insert overwrites.
        if (!name.isEmpty() && !value.isEmpty())
            payload.headers.insert(name, value);
    }
    return payload;
}

QCoro::Task<QByteArray> YTDLPService::run(YTDLPEngine *engine, QStringList arguments,
                                          std::optional<std::chrono::milliseconds> silenceLimit)
{
    // The engine may already be gone, or may be destroyed during prepare(); a missing engine
    // counts as missingExecutable.
    QPointer<YTDLPEngine> guardedEngine(engine);
    if (!guardedEngine)
        throw YTDLPError::missingExecutable();
    const QString executable = co_await guardedEngine->prepare();

    // Shared with the silence watch: whichever lets go last deletes it, from the event loop.
    const std::shared_ptr<QProcess> process(new QProcess, [](QProcess *finished) { finished->deleteLater(); });
    // Merging puts standard error into the output read below, so YTDLPError::process carries both
    // streams.
    process->setProcessChannelMode(QProcess::MergedChannels);
    // Its own process group, so that a kill reaches whatever it started (Python helpers, a shell's children).
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
    // Shared with the timer lambda and read after the exit, so that a silence kill can be told
    // apart from an ordinary failure.
    auto silenced = std::make_shared<bool>(false);
    if (silenceLimit) {
        // The timer is parented to the process, so it is deleted along with the process.
        auto *watch = new QTimer(process.get());
        watch->setSingleShot(true);
        watch->setInterval(*silenceLimit);
        // The lambda holds only a weak_ptr, so the timer does not keep the process alive; a
        // process that has already ended is left alone.
        QObject::connect(watch, &QTimer::timeout, watch, [running = std::weak_ptr<QProcess>(process), silenced] {
            const std::shared_ptr<QProcess> target = running.lock();
            if (!target || target->state() == QProcess::NotRunning)
                return;
            *silenced = true;
            // The negative pid signals the whole group, which exists because the child called
            // setpgid(0, 0) and so took its own pid as the group id; QProcess::kill then ends the
            // process itself.
            if (const qint64 pid = target->processId(); pid > 0)
                ::kill(-pid_t(pid), SIGKILL);
            target->kill();
        });
        // The start and each chunk of output restart the single-shot timer, so the limit counts
        // from the last output: with 60000 ms it fires only after 60 s with no new output.
        QObject::connect(process.get(), &QProcess::readyReadStandardOutput, watch, [watch] { watch->start(); });
        QObject::connect(process.get(), &QProcess::started, watch, [watch] { watch->start(); });
    }
    // The application ends (the engine goes with it) while a run is under way: the run and whatever it
    // started end too, without waking the coroutine that waits for it, whose owners are already gone.
    QObject::connect(guardedEngine.data(), &QObject::destroyed, process.get(), [running = process.get()] {
        // Blocking signals keeps finished from being delivered, so the coroutine waiting in
        // waitForExit is never resumed.
        running->blockSignals(true);
        if (const qint64 pid = running->processId(); pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
    });
    // With the null device as input, yt-dlp cannot wait for a reply at a prompt.
    process->setStandardInputFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Python then writes UTF-8 whatever the locale is, which matches the fromUtf8 reads of the
    // output.
    environment.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    process->setProcessEnvironment(environment);
    // The process is opened read-only because its input already comes from the null device.
    process->start(executable, arguments, QIODevice::ReadOnly);
    const bool started = co_await YTDLPEngine::waitForExit(process.get());
    if (!started)
        throw std::runtime_error("yt-dlp could not be started: " + process->errorString().toStdString());
    // Silence is checked before the exit status, because a killed process also reports a crash;
    // this way the more specific message wins.
    if (*silenced)
        throw std::runtime_error("yt-dlp printed nothing for too long and was stopped");
    // After the exit, readAll returns everything still buffered, which with merged channels
    // includes the error text.
    const QByteArray output = process->readAll();
    if (process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0)
        co_return output;
    // A crash or a non-zero status becomes YTDLPError::process carrying the printed text, which
    // errorDescription() then shows to the user.
    throw YTDLPError::process(QString::fromUtf8(output));
}

QCoro::Task<ResolvedAudioStream> YTDLPService::resolve(QString videoID) const
{
    // Copied before the first suspension: the service value may be gone by the time the runs end.
    YTDLPEngine *engine = m_engine;
    AudioStreamCache *cache = m_cache;
    const std::chrono::milliseconds silenceLimit = m_silenceLimit;
    if (!VideoID::isValid(videoID))
        throw YTDLPError::invalidOutput();
    // A cached entry is returned as it is, even if the quality setting has changed since it was
    // stored.
    if (std::optional<ResolvedAudioStream> cached = cache->value(videoID))
        co_return *cached;

    // The setting is read at each resolve, so a quality change applies to the next one.
    const QString preferred = preferredFormat(*m_defaults);
    // The attempts are tried in order: the preferred format with yt-dlp's default client choice,
    // the same format with named player clients, and finally the best m4a or best audio with other
    // clients. Each one runs only if the previous one failed.
    const QList<Attempt> attempts = {
        {preferred, {}},
        {preferred, QStringLiteral("youtube:player_client=default,web_embedded")},
        {QStringLiteral("ba[ext=m4a]/ba"), QStringLiteral("youtube:player_client=visionos,web_embedded")},
    };
    const QString page = watchPage(m_catalogOrigin, videoID);
    std::exception_ptr lastError;
    for (const Attempt &attempt : attempts) {
        QStringList arguments = {QStringLiteral("--no-playlist"), QStringLiteral("--no-warnings"),
                                 QStringLiteral("--print"),       QStringLiteral("%(url)s"),
                                 QStringLiteral("--print"),       QStringLiteral("%(duration)s"),
                                 QStringLiteral("--print"),       QStringLiteral("%(http_headers)j"),
                                 QStringLiteral("-f"),            attempt.format};
        if (!attempt.extractorArguments.isEmpty())
            arguments << QStringLiteral("--extractor-args") << attempt.extractorArguments;
        // The watch page goes last, after all the options.
        arguments << page;
        try {
            // Any failure in this block, whether from the run, the parsing or an unusable address,
            // moves on to the next attempt.
            const QByteArray output = co_await run(engine, std::move(arguments), silenceLimit);
            const StreamPayload payload = StreamPayload::printed(output);
            const std::optional<QUrl> url = streamAddress(payload.url);
            if (!url)
                throw YTDLPError::invalidOutput();
            const ResolvedAudioStream stream{*url, payload.duration, payload.headers};
            // Only a stream whose address passed the check is cached.
            cache->store(stream, videoID);
            co_return stream;
        } catch (...) {
            // Each failure replaces the previous one, so the caller receives the third attempt's
            // error.
            lastError = std::current_exception();
            // The last attempt's failure goes to the caller, which logs it; the others end here.
            if (&attempt != &attempts.last())
                qCDebug(playbackLog) << "yt-dlp attempt for" << videoID << "failed:" << FailureReason::current();
        }
    }
    // Reached only after all three attempts have failed, so lastError is always set here.
    std::rethrow_exception(lastError);
}

QCoro::Task<QUrl> YTDLPService::download(QString videoID, QUrl destinationTemplate) const
{
    YTDLPEngine *engine = m_engine;
    // An invalid identifier or a template that is not a local file fails before anything runs.
    if (!VideoID::isValid(videoID) || !destinationTemplate.isLocalFile())
        throw YTDLPError::invalidOutput();
    const QString templatePath = destinationTemplate.toLocalFile();
    // --restrict-filenames keeps the generated names simple, and --print after_move:filepath
    // prints the final path once the file is in place.
    QStringList arguments = {QStringLiteral("--no-playlist"),
                             QStringLiteral("--no-warnings"),
                             QStringLiteral("--restrict-filenames"),
                             QStringLiteral("-f"),
                             preferredFormat(*m_defaults),
                             QStringLiteral("-o"),
                             templatePath,
                             QStringLiteral("--print"),
                             QStringLiteral("after_move:filepath"),
                             watchPage(m_catalogOrigin, videoID)};
    // No silence limit is given, because a download prints nothing until it ends.
    const QByteArray output = co_await run(engine, std::move(arguments), std::nullopt);

    const QStringList lines = outputLines(output);
    // Only the last line is used, since the path is printed after the move.
    if (lines.isEmpty())
        throw YTDLPError::invalidOutput();
    // The file must be there, and inside the folder the caller chose: the path is only what was printed.
    const QFileInfo file(lines.last());
    // canonicalFilePath resolves symbolic links and "..", and returns an empty string when the
    // folder does not exist, which fails the check below.
    const QString folder = QFileInfo(QFileInfo(templatePath).absolutePath()).canonicalFilePath();
    // The trailing '/' stops a folder from matching a sibling with a longer name: for the folder
    // /music/a the prefix is /music/a/, so /music/ab/x.m4a is rejected. The root folder already
    // ends in '/'.
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    const QString canonicalFile = file.canonicalFilePath();
    if (folder.isEmpty() || !file.isFile() || canonicalFile.isEmpty() || !canonicalFile.startsWith(prefix))
        throw YTDLPError::invalidOutput();
    // The returned URL uses the printed path made absolute, not the canonical path used for the
    // check.
    co_return QUrl::fromLocalFile(file.absoluteFilePath());
}
