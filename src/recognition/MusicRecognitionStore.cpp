/*
 * Drives one listen. toggle asks for access, restarts the session and starts the capture, and only
 * then publishes listening and clears the last result. Captured blocks flow straight into the
 * session, and the session's reports and the capture's end stop listening and set the message.
 * m_starting blocks a second start while one is awaited, and a QPointer is checked after each
 * await in case the store was destroyed meanwhile. The set* helpers emit only on a real change.
 */
#include "recognition/MusicRecognitionStore.h"

#include <QPointer>

#include <utility>

const QString MusicRecognitionStore::initialMessage = QStringLiteral("Toca el botón y acerca el equipo a la música.");
const QString MusicRecognitionStore::accessRefusedMessage = QStringLiteral("Activa el micrófono en la configuración del sistema.");
const QString MusicRecognitionStore::startFailedMessage = QStringLiteral("No se pudo iniciar el micrófono.");
const QString MusicRecognitionStore::listeningMessage = QStringLiteral("Escuchando\u2026");
const QString MusicRecognitionStore::stillListeningMessage = QStringLiteral("Sigo escuchando\u2026");
const QString MusicRecognitionStore::identifiedMessage = QStringLiteral("Canción identificada");
const QString MusicRecognitionStore::noMatchMessage = QStringLiteral("No se encontró coincidencia.");

MusicRecognitionStore::MusicRecognitionStore(std::unique_ptr<MicrophoneAccess> access,
                                             std::unique_ptr<AudioCapture> capture,
                                             std::unique_ptr<SongMatcher> matcher, QObject *parent)
    : QObject(parent)
    , m_access(std::move(access))
    , m_session(std::make_unique<RecognitionSession>(std::move(matcher)))
    , m_capture(std::move(capture))
    , m_message(initialMessage)
{
    // Blocks go from the capture to the session directly; the store only hears the session's
    // reports and the capture's end.
    connect(m_capture.get(), &AudioCapture::captured, m_session.get(), &RecognitionSession::matchStreamingAudio);
    connect(m_capture.get(), &AudioCapture::ended, this, &MusicRecognitionStore::captureEnded);
    // Connected only once the store is complete, so that no report meets a half-built store.
    connect(m_session.get(), &RecognitionSession::matchFound, this, &MusicRecognitionStore::sessionFoundMatch);
    connect(m_session.get(), &RecognitionSession::noMatchFound, this, &MusicRecognitionStore::sessionFoundNoMatch);
}

MusicRecognitionStore::~MusicRecognitionStore()
{
    // Also ends a start still under way; the capture's destructor then waits for its worker.
    m_capture->stop();
}

QCoro::Task<void> MusicRecognitionStore::toggle()
{
    if (m_listening) {
        stop();
        co_return;
    }
    if (m_starting)
        co_return;
    m_starting = true;
    // After each co_await the store may already be gone, so nothing touches members until self is
    // checked.
    QPointer<MusicRecognitionStore> self(this);

    auto asking = requestPermission();
    const bool allowed = co_await std::move(asking);
    if (!self)
        co_return;
    if (!allowed) {
        // m_starting is cleared on every outcome that reaches here; left set, it would make every
        // later toggle be ignored.
        m_starting = false;
        setMessage(accessRefusedMessage);
        co_return;
    }

    // Restarting before the capture starts keeps old audio out of the new count, and the session
    // drops reports of lookups begun in the previous listen.
    m_session->restart();
    auto starting = m_capture->start();
    const bool started = co_await std::move(starting);
    if (!self)
        co_return;
    m_starting = false;
    if (!started) {
        setMessage(startFailedMessage);
        co_return;
    }
    // The previous result is cleared only once the start succeeded, so a refused or failed start
    // leaves the last song on screen.
    setListening(true);
    setTitle(std::nullopt);
    setArtist(std::nullopt);
    setArtworkURL(std::nullopt);
    setMessage(listeningMessage);
}

void MusicRecognitionStore::toggleListening()
{
    // The task is not awaited: it runs until its first suspension and then finishes on its own.
    toggle();
}

void MusicRecognitionStore::stop()
{
    if (!m_listening)
        return;
    m_capture->stop();
    setListening(false);
}

QCoro::Task<bool> MusicRecognitionStore::requestPermission()
{
    // Only notDetermined asks the user; restricted and denied give false at once without asking
    // again.
    switch (m_access->authorizationStatus()) {
    case MicrophoneAccess::Status::authorized:
        co_return true;
    case MicrophoneAccess::Status::notDetermined: {
        auto asking = m_access->requestAccess();
        co_return co_await std::move(asking);
    }
    case MicrophoneAccess::Status::restricted:
    case MicrophoneAccess::Status::denied:
        break;
    }
    co_return false;
}

void MusicRecognitionStore::sessionFoundMatch(const SongMatch &match)
{
    // A match without a media item still ends listening, but it clears the song and reports
    // noMatchMessage instead of a title.
    stop();
    const std::optional<MatchedSong> &item = match.mediaItem;
    setTitle(item ? item->title : std::nullopt);
    setArtist(item ? item->artist : std::nullopt);
    setArtworkURL(item ? item->artworkURL : std::nullopt);
    setMessage(item ? identifiedMessage : noMatchMessage);
}

void MusicRecognitionStore::captureEnded()
{
    // An end that arrives while not listening, such as one after stop or during a start, is
    // ignored here.
    if (!m_listening)
        return;
    // Nothing more will be heard: listening on would promise a match that cannot come.
    stop();
    setMessage(startFailedMessage);
}

void MusicRecognitionStore::sessionFoundNoMatch()
{
    // A lookup that found nothing does not stop listening; the session tries again after more
    // audio.
    if (m_listening)
        setMessage(stillListeningMessage);
}

void MusicRecognitionStore::setListening(bool listening)
{
    // std::exchange returns the old value, so the signal fires only when the value actually
    // changes; repeated equal sets stay silent.
    if (std::exchange(m_listening, listening) != listening)
        emit listeningChanged();
}

void MusicRecognitionStore::setTitle(const std::optional<QString> &title)
{
    if (std::exchange(m_title, title) != title)
        emit titleChanged();
}

void MusicRecognitionStore::setArtist(const std::optional<QString> &artist)
{
    if (std::exchange(m_artist, artist) != artist)
        emit artistChanged();
}

void MusicRecognitionStore::setArtworkURL(const std::optional<QUrl> &artworkURL)
{
    if (std::exchange(m_artworkURL, artworkURL) != artworkURL)
        emit artworkURLChanged();
}

void MusicRecognitionStore::setMessage(const QString &message)
{
    if (std::exchange(m_message, message) != message)
        emit messageChanged();
}
