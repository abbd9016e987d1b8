#pragma once

#include "platform/NowPlaying.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>

class Clock;
class QDBusObjectPath;
class MprisRootAdaptor;
class MprisPlayerAdaptor;

// The player as the desktop's media controls and media keys see it: the MPRIS2 interfaces
// org.mpris.MediaPlayer2 and org.mpris.MediaPlayer2.Player on the session bus. Commands come out as
// signals; without a bus it stays silently off.
class Mpris : public QObject
{
    Q_OBJECT
public:
    static inline const QString busName = QStringLiteral("org.mpris.MediaPlayer2.zeduzizuz");
    static inline const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");

    explicit Mpris(QObject *parent = nullptr); // on the session bus
    explicit Mpris(const QDBusConnection &bus, QObject *parent = nullptr);
    ~Mpris() override;

    bool isActive() const { return !m_serviceName.isEmpty(); }
    // The name taken on the bus: busName, or busName + ".instance<pid>" when another process holds it.
    QString serviceName() const { return m_serviceName; }

    // Publishes the current song. Clients are told only of what really changed; a position that does not
    // follow from the last one (a seek) is announced as such. Cheap when nothing changed.
    void update(const NowPlaying &info);
    // No current song.
    void clear();
    // Read whenever a client asks for the position, in seconds; without it the last published position
    // is carried forward while playing.
    void setPositionProvider(std::function<double()> provider) { m_positionProvider = std::move(provider); }
    // Takes the time since the last report from this clock (tests move one of their own) instead of the
    // monotonic one, which stands still while the computer sleeps, as playback does.
    void setClock(const Clock *clock);

signals:
    void playRequested();
    void pauseRequested();
    void nextRequested();
    void previousRequested();
    // To a position in the current song, in seconds, never below 0.
    void seekRequested(double seconds);
    // Pause and go back to the start of the song, so that a play resumes it from there.
    void stopRequested();

private:
    friend class MprisRootAdaptor;
    friend class MprisPlayerAdaptor;

    void publish(const std::optional<NowPlaying> &info);
    QString playbackStatus() const;
    QVariantMap metadata() const;
    qlonglong positionMicroseconds() const;
    std::chrono::nanoseconds now() const;
    double secondsSinceUpdate() const;
    QString trackPath() const;

    void playPause();
    void setPosition(const QDBusObjectPath &track, qlonglong position);
    void seekBy(qlonglong offset);

    QDBusConnection m_bus;
    QString m_serviceName;
    MprisPlayerAdaptor *m_player = nullptr;
    std::optional<NowPlaying> m_info;
    QElapsedTimer m_monotonic;
    const Clock *m_clock = nullptr;
    std::chrono::nanoseconds m_updatedAt{};
    std::function<double()> m_positionProvider;
};
