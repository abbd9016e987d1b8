#pragma once

#include "playback/PlaybackBackend.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <chrono>
#include <optional>

struct ServiceConfig;
class WebPage;

// The hidden web player: a small page of ours around the video site's iframe player. Videos are started
// and sought by evaluating script in the page; position, duration, play state, end and errors are learnt
// by polling the page's snapshot function. As a playback backend, each play() is an item, and its reports
// come tagged with it as well.
class YouTubePlaybackController : public PlaybackBackend
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultPollInterval{500};

    // Takes ownership of page, and loads the host page there for the web player and embed origins of
    // `config`.
    YouTubePlaybackController(WebPage *page, const ServiceConfig &config,
                              std::chrono::milliseconds pollInterval = defaultPollInterval, QObject *parent = nullptr);
    ~YouTubePlaybackController() override;

    // The page that holds the player, for the host item.
    WebPage *webView() const { return m_webView; }

    // Starts the video now, or once the page has loaded when it has not yet.
    void play(const QString &videoID);
    // Moves the playback position. Non-finite values are ignored.
    void seek(double seconds) override;
    void pause() override;
    void resume() override;

    // The backend: an item is a catalog video (its address is not used). Position and duration are those
    // of the last report.
    quint64 start(const PlaybackItem &item) override;
    void release() override { pause(); }
    double currentTime() const override { return m_reportedPosition; }
    std::optional<double> currentDuration() const override;

signals:
    // Emitted from the poll, on this object's thread. Progress comes with every snapshot that carries no
    // error; the end comes once per ended video; each error code of the page comes once. A receiver may
    // start another video or delete the controller.
    void progress(double position, double duration, bool playing);
    void ended();
    void errorOccurred(int code);

private:
    void loadHost();
    void pageLoaded(bool ok);
    void loadPendingVideo();
    void poll();
    void report(const QVariantMap &snapshot);

    WebPage *m_webView = nullptr;
    QString m_webPlayerOrigin;
    QString m_embedOrigin;
    QTimer m_timer;
    bool m_ready = false;
    std::optional<QString> m_pendingVideoID;
    // Snapshots taken before the latest play() describe the previous video.
    quint64 m_generation = 0;
    // The page may still show the previous video's end just after play().
    bool m_awaitingNewVideo = false;
    bool m_endReported = false;
    bool m_failureReported = false;
    double m_reportedPosition = 0;
    double m_reportedDuration = 0;
};
