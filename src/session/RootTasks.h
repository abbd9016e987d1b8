#pragma once

#include "platform/Clock.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class AccountStore;
class CancelToken;
class CloudSyncStore;
class DownloadStore;
class HistoryStore;
class UpdateStore;
class MusicPlayer;
class PlaylistStore;
class Settings;
class VedozAzozuverStore;

// The application-wide background work the root view drives while it is shown: the backend sync, the
// presence report and the session upkeep loops, the per-user stores' owner, the listening history, the
// reaction to the window becoming active or not, and the update checks (whose prompt is UpdatePrompt).
//
// Loops are restarted when their identity (the access token or the user) changes: the running one is
// called off and a new one starts with the current values. A store call in progress finishes inside the
// called-off loop, which then ends at its next check.
class RootTasks : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)

public:
    static constexpr std::chrono::seconds syncInterval{30};
    static constexpr std::chrono::seconds presenceInterval{20};
    static constexpr std::chrono::seconds maintenanceInterval{60};
    static constexpr std::chrono::seconds updateInterval{10800};

    struct Stores
    {
        AccountStore &account;
        CloudSyncStore &cloud;
        HistoryStore &history;
        PlaylistStore &playlists;
        DownloadStore &downloads;
        MusicPlayer &player;
        VedozAzozuverStore &together;
        UpdateStore &updates;
    };

    // The stores and the settings must outlive this object. The window counts as active when `active` says so
    // at first; later changes come through setApplicationActive(). While "pauseListenHistory" is on, a new
    // track is not recorded.
    RootTasks(Stores stores, const Settings &settings, std::shared_ptr<Clock> clock, bool active,
              QObject *parent = nullptr);
    ~RootTasks() override;

    // The root view appeared: the loops start, the owner is set, and from now on track and activation
    // changes are handled. A second call does nothing.
    Q_INVOKABLE void start();
    // The root view went away: every loop is called off and the listening session is left.
    Q_INVOKABLE void stop();
    bool started() const { return m_started; }

    bool applicationActive() const { return m_active; }
    // The window's activation; only a change runs the activation work.
    void setApplicationActive(bool active);
    // The same from the application state: active is the window active, anything else is not.
    void setApplicationState(Qt::ApplicationState state);

signals:
    void startedChanged();

private:
    using Token = std::shared_ptr<CancelToken>;

    void sessionChanged();
    void trackChanged();
    void switchOwner();
    static void callOff(Token &token);

    QCoro::Task<> syncLoop(Token task);
    QCoro::Task<> presenceLoop(Token task);
    QCoro::Task<> maintenanceLoop(Token task);
    QCoro::Task<> updateLoop(Token task);
    QCoro::Task<> activation(bool active);
    // Ends at the current instant plus `interval`, or as soon as `task` is called off.
    QCoro::Task<> sleep(std::chrono::seconds interval, Token task);

    Stores m_stores;
    const Settings &m_settings;
    std::shared_ptr<Clock> m_clock;
    bool m_active;
    bool m_started = false;

    std::optional<QString> m_accessToken;
    std::optional<QUuid> m_userID;
    std::optional<QUuid> m_trackID;
    Token m_tokenTasks; // loops 1 and 4
    Token m_userTasks; // the maintenance loop
    Token m_updateTask;
};
