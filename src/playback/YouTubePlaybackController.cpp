#include "playback/YouTubePlaybackController.h"

#include "platform/ServiceConfig.h"
#include "platform/WebPage.h"

#include <QFile>
#include <QPointer>
#include <QUrl>

#include <charconv>
#include <cmath>
#include <utility>

namespace {

// The page's text, with the place of the iframe API's address marked. Its own script sits before the API
// loader so that it is in place however soon the API announces itself.
QString pageHtml(const QString &embedOrigin)
{
    static const QString page = [] {
        QFile file(QStringLiteral(":/webplayer/YouTubePlaybackPage.html"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("the web player's page is missing from the resources");
        return QString::fromUtf8(file.readAll());
    }();
    QString html = page;
    return html.replace(QStringLiteral("{{iframeApi}}"), (embedOrigin + QStringLiteral("/iframe_api")).toHtmlEscaped());
}

// Inside a single-quoted script string.
QString escapedVideoID(QString videoID)
{
    videoID.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    videoID.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return videoID;
}

// The shortest decimal text that reads back as the same number, never in exponent form and always with a
// fraction, whatever the locale: 42 -> "42.0", 12.5 -> "12.5".
QString secondsText(double seconds)
{
    char buffer[400];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    if (error != std::errc())
        return {};
    QString text = QString::fromLatin1(buffer, end - buffer);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

std::optional<double> numberIn(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double: {
        const double number = value.toDouble();
        if (std::isfinite(number))
            return number;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

bool fitsInInt(double number)
{
    return number > -2147483649.0 && number < 2147483648.0;
}

} // namespace

YouTubePlaybackController::YouTubePlaybackController(WebPage *page, const ServiceConfig &config,
                                                     std::chrono::milliseconds pollInterval, QObject *parent)
    : PlaybackBackend(parent)
    , m_webView(page)
    , m_webPlayerOrigin(config.webPlayerOrigin)
    , m_embedOrigin(config.embedOrigin)
{
    m_webView->setParent(this);
    connect(m_webView, &WebPage::loadFinished, this, &YouTubePlaybackController::pageLoaded);
    loadHost();
    // Runs for the controller's life from when the page's engine runs: a page made only when a song needs it
    // leaves an idle window nothing to wake for until then.
    m_timer.setInterval(pollInterval);
    connect(&m_timer, &QTimer::timeout, this, &YouTubePlaybackController::poll);
    if (m_webView->isOpen())
        m_timer.start();
}

YouTubePlaybackController::~YouTubePlaybackController() = default;

void YouTubePlaybackController::loadHost()
{
    m_webView->setHtml(pageHtml(m_embedOrigin), QUrl(m_webPlayerOrigin + QLatin1Char('/')));
}

void YouTubePlaybackController::play(const QString &videoID)
{
    m_pendingVideoID = videoID;
    ++m_generation;
    m_reportedPosition = 0;
    m_reportedDuration = 0;
    m_awaitingNewVideo = true;
    m_endReported = false;
    m_failureReported = false;
    m_webView->open();
    if (!m_timer.isActive())
        m_timer.start();
    if (m_ready)
        loadPendingVideo();
}

void YouTubePlaybackController::loadPendingVideo()
{
    m_webView->runJavaScript(QStringLiteral("loadFennVideo('") + escapedVideoID(*m_pendingVideoID) + QStringLiteral("')"));
}

quint64 YouTubePlaybackController::start(const PlaybackItem &item)
{
    play(item.videoID);
    return m_generation;
}

std::optional<double> YouTubePlaybackController::currentDuration() const
{
    if (m_reportedDuration > 0)
        return m_reportedDuration;
    return std::nullopt;
}

// Before the page has loaded there is no player to address: a script would only fail in the empty page.
void YouTubePlaybackController::seek(double seconds)
{
    if (!m_ready || !std::isfinite(seconds))
        return;
    m_webView->runJavaScript(QStringLiteral("player.seekTo(") + secondsText(seconds) + QStringLiteral(", true)"));
}

void YouTubePlaybackController::pause()
{
    if (!m_ready)
        return;
    m_webView->runJavaScript(QStringLiteral("player.pauseVideo()"));
}

void YouTubePlaybackController::resume()
{
    if (!m_ready)
        return;
    m_webView->runJavaScript(QStringLiteral("player.playVideo()"));
}

void YouTubePlaybackController::pageLoaded(bool ok)
{
    if (!ok)
        return;
    m_ready = true;
    // The video play() remembered, as the same item: its reports must reach whoever started it.
    if (m_pendingVideoID)
        loadPendingVideo();
}

void YouTubePlaybackController::poll()
{
    if (!m_ready)
        return;
    QPointer<YouTubePlaybackController> self(this);
    const quint64 generation = m_generation;
    // The engine does not await promises, so the snapshot is read with a plain call.
    m_webView->runJavaScript(QStringLiteral("fennSnapshot()"), [self, generation](const QVariant &result) {
        if (!self || self->m_generation != generation)
            return;
        if (result.typeId() != QMetaType::QVariantMap)
            return;
        self->report(result.toMap());
    });
}

void YouTubePlaybackController::report(const QVariantMap &snapshot)
{
    const double position = numberIn(snapshot.value(QStringLiteral("position"))).value_or(0);
    const double duration = numberIn(snapshot.value(QStringLiteral("duration"))).value_or(0);
    int state = -1;
    if (const auto number = numberIn(snapshot.value(QStringLiteral("state")));
        number && std::trunc(*number) == *number && fitsInInt(*number))
        state = static_cast<int>(*number);
    int error = 0;
    if (const auto number = numberIn(snapshot.value(QStringLiteral("error"))); number && fitsInInt(*number))
        error = static_cast<int>(*number);

    // The page hands each error over once, so it is never held back; the item fails at its first.
    if (error != 0) {
        QPointer<YouTubePlaybackController> self(this);
        const quint64 generation = m_generation;
        emit errorOccurred(error);
        if (self && self->m_generation == generation && !std::exchange(m_failureReported, true))
            emit itemFailed(generation, QStringLiteral("web player error %1").arg(error));
        return;
    }

    const bool atEnd = state == 0;
    if (m_awaitingNewVideo) {
        if (atEnd)
            return;
        m_awaitingNewVideo = false;
    }
    const bool reportEnd = atEnd && !m_endReported;
    m_endReported = atEnd;

    // A receiver may start another video or delete this controller.
    QPointer<YouTubePlaybackController> self(this);
    const quint64 generation = m_generation;
    m_reportedPosition = position;
    m_reportedDuration = duration;
    emit progress(position, duration, state == 1);
    if (!self || m_generation != generation)
        return;
    emit itemProgress(generation, position, duration, state == 1);
    if (!self || m_generation != generation || !reportEnd)
        return;
    emit ended();
    if (!self || m_generation != generation)
        return;
    emit itemEnded(generation);
}
