#pragma once

#include "recognition/AudioCapture.h"
#include "recognition/MicrophoneAccess.h"
#include "recognition/RecognitionSession.h"
#include "recognition/SongMatch.h"
#include "recognition/SongMatcher.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// Identifies the song playing near the computer: asks for the microphone, streams what it hears into a
// recognition session and publishes whether it listens, the matched song and one status message. One store
// per presentation of the recognition screen. Lives on the GUI thread.
class MusicRecognitionStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool listening READ listening NOTIFY listeningChanged)
    Q_PROPERTY(QString title READ titleText NOTIFY titleChanged)
    Q_PROPERTY(bool hasTitle READ hasTitle NOTIFY titleChanged)
    Q_PROPERTY(QString artist READ artistText NOTIFY artistChanged)
    Q_PROPERTY(QUrl artworkURL READ artworkAddress NOTIFY artworkURLChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)

public:
    static const QString initialMessage;
    static const QString accessRefusedMessage;
    static const QString startFailedMessage;
    static const QString listeningMessage;
    static const QString stillListeningMessage;
    static const QString identifiedMessage;
    static const QString noMatchMessage;

    // Takes ownership of the three layers.
    MusicRecognitionStore(std::unique_ptr<MicrophoneAccess> access, std::unique_ptr<AudioCapture> capture,
                          std::unique_ptr<SongMatcher> matcher, QObject *parent = nullptr);
    // Stops the capture and waits for its worker: a store released while listening leaves no microphone open.
    ~MusicRecognitionStore() override;

    bool listening() const { return m_listening; }
    const std::optional<QString> &title() const { return m_title; }
    const std::optional<QString> &artist() const { return m_artist; }
    const std::optional<QUrl> &artworkURL() const { return m_artworkURL; }
    QString message() const { return m_message; }

    QString titleText() const { return m_title.value_or(QString()); }
    bool hasTitle() const { return m_title.has_value(); }
    QString artistText() const { return m_artist.value_or(QString()); }
    QUrl artworkAddress() const { return m_artworkURL.value_or(QUrl()); }

    // Starts listening when not listening, stops when listening. A call that arrives while a start is still
    // under way (waiting for the access answer or for the input) is ignored.
    QCoro::Task<void> toggle();
    // The listen button's action: runs toggle() and returns at once.
    Q_INVOKABLE void toggleListening();
    // Ends listening; does nothing when not listening. The result and the message stay.
    Q_INVOKABLE void stop();

signals:
    void listeningChanged();
    void titleChanged();
    void artistChanged();
    void artworkURLChanged();
    void messageChanged();

private:
    QCoro::Task<bool> requestPermission();
    void sessionFoundMatch(const SongMatch &match);
    void sessionFoundNoMatch();
    // The input ran out or failed while listening: listening stops as a failed start does.
    void captureEnded();

    void setListening(bool listening);
    void setTitle(const std::optional<QString> &title);
    void setArtist(const std::optional<QString> &artist);
    void setArtworkURL(const std::optional<QUrl> &artworkURL);
    void setMessage(const QString &message);

    std::unique_ptr<MicrophoneAccess> m_access;
    std::unique_ptr<RecognitionSession> m_session;
    std::unique_ptr<AudioCapture> m_capture; // last, so that it goes first
    bool m_listening = false;
    bool m_starting = false;
    std::optional<QString> m_title;
    std::optional<QString> m_artist;
    std::optional<QUrl> m_artworkURL;
    QString m_message;
};
