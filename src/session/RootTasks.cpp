#include "session/RootTasks.h"

#include "account/AccountStore.h"
#include "account/CloudSyncStore.h"
#include "library/DownloadStore.h"
#include "library/HistoryStore.h"
#include "library/PlaylistStore.h"
#include "platform/CancelToken.h"
#include "platform/Settings.h"
#include "playback/MusicPlayer.h"
#include "together/VedozAzozuverStore.h"
#include "updater/UpdateStore.h"

#include <QPointer>

#include <QCoro/QCoroSignal>

RootTasks::RootTasks(Stores stores, const Settings &settings, std::shared_ptr<Clock> clock, bool active,
                     QObject *parent)
    : QObject(parent)
    , m_stores(stores)
    , m_settings(settings)
    , m_clock(std::move(clock))
    , m_active(active)
{
}

RootTasks::~RootTasks()
{
    stop();
}

void RootTasks::start()
{
    if (m_started)
        return;
    m_started = true;

    const auto &session = m_stores.account.session();
    m_accessToken = session ? std::optional(session->accessToken) : std::nullopt;
    m_userID = session ? std::optional(session->userID) : std::nullopt;
    const auto &track = m_stores.player.track();
    m_trackID = track ? std::optional(track->id) : std::nullopt;
    connect(&m_stores.account, &AccountStore::sessionChanged, this, &RootTasks::sessionChanged);
    connect(&m_stores.player, &MusicPlayer::trackChanged, this, &RootTasks::trackChanged);

    // In the order the root view attaches them: sync, owner, presence, maintenance, updates.
    m_tokenTasks = std::make_shared<CancelToken>();
    syncLoop(m_tokenTasks);
    switchOwner();
    presenceLoop(m_tokenTasks);
    m_userTasks = std::make_shared<CancelToken>();
    maintenanceLoop(m_userTasks);
    m_updateTask = std::make_shared<CancelToken>();
    updateLoop(m_updateTask);
    emit startedChanged();
}

void RootTasks::stop()
{
    if (!m_started)
        return;
    m_started = false;
    disconnect(&m_stores.account, nullptr, this, nullptr);
    disconnect(&m_stores.player, nullptr, this, nullptr);
    callOff(m_tokenTasks);
    callOff(m_userTasks);
    callOff(m_updateTask);
    m_stores.together.leave();
    emit startedChanged();
}

void RootTasks::callOff(Token &token)
{
    // Released first: a loop woken by the call-off may not find it again.
    if (Token running = std::exchange(token, nullptr))
        running->cancel();
}

void RootTasks::sessionChanged()
{
    const auto &session = m_stores.account.session();
    const auto accessToken = session ? std::optional(session->accessToken) : std::nullopt;
    const auto userID = session ? std::optional(session->userID) : std::nullopt;
    const bool newToken = accessToken != m_accessToken;
    const bool newUser = userID != m_userID;
    m_accessToken = accessToken;
    m_userID = userID;

    // Each pair restarts together, in the root view's order: sync, owner, presence, maintenance.
    if (newToken) {
        callOff(m_tokenTasks);
        m_tokenTasks = std::make_shared<CancelToken>();
        syncLoop(m_tokenTasks);
    }
    if (newUser)
        switchOwner();
    if (newToken)
        presenceLoop(m_tokenTasks);
    if (newUser) {
        callOff(m_userTasks);
        m_userTasks = std::make_shared<CancelToken>();
        maintenanceLoop(m_userTasks);
    }
}

void RootTasks::switchOwner()
{
    // Read again before each call: the stores turn no user into the guest.
    const auto userID = [this] {
        const auto &session = m_stores.account.session();
        return session ? std::optional(session->userID) : std::nullopt;
    };
    m_stores.history.activate(userID());
    m_stores.playlists.activate(userID());
    m_stores.downloads.activate(userID());
}

void RootTasks::trackChanged()
{
    const auto &track = m_stores.player.track();
    const auto id = track ? std::optional(track->id) : std::nullopt;
    if (id == m_trackID)
        return;
    m_trackID = id;
    // Paused: the song is not recorded, also not later when the pause ends.
    if (track && !m_settings.pauseListenHistory())
        m_stores.history.record(*track);
}

void RootTasks::setApplicationActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (m_started)
        activation(active);
}

void RootTasks::setApplicationState(Qt::ApplicationState state)
{
    setApplicationActive(state == Qt::ApplicationActive);
}

QCoro::Task<> RootTasks::sleep(std::chrono::seconds interval, Token task)
{
    if (task->isCancelled())
        co_return;
    // Flips when the alarm rings or the task is called off, whichever comes first.
    CancelToken ended;
    m_clock->wakeAt(m_clock->now() + interval, &ended, [&ended] { ended.cancel(); });
    connect(task.get(), &CancelToken::cancelled, &ended, &CancelToken::cancel);
    co_await qCoro(&ended, &CancelToken::cancelled);
}

// Every loop below checks its token first after each wait: once called off (a restart, the view's
// disappearance, this object's end) it touches nothing of this object again.

QCoro::Task<> RootTasks::syncLoop(Token task)
{
    while (!task->isCancelled()) {
        // The session as it is now: none after a sign-out, which empties the cloud lists.
        QCoro::Task<> sync = m_stores.cloud.sync(m_stores.account.session());
        co_await std::move(sync);
        if (task->isCancelled() || !m_stores.account.session())
            co_return;
        co_await sleep(syncInterval, task);
    }
}

QCoro::Task<> RootTasks::presenceLoop(Token task)
{
    while (!task->isCancelled()) {
        // Without a session the report does nothing; the loop goes on until its token changes.
        QCoro::Task<> report = m_stores.account.reportPresence(m_stores.player.track(), m_stores.player.isPlaying(),
                                                               m_active);
        co_await std::move(report);
        if (task->isCancelled())
            co_return;
        co_await sleep(presenceInterval, task);
    }
}

QCoro::Task<> RootTasks::maintenanceLoop(Token task)
{
    while (!task->isCancelled() && m_stores.account.session()) {
        co_await sleep(maintenanceInterval, task);
        if (task->isCancelled())
            co_return;
        QCoro::Task<> maintenance = m_stores.account.maintainSession();
        co_await std::move(maintenance);
    }
}

QCoro::Task<> RootTasks::updateLoop(Token task)
{
    QCoro::Task<> first = m_stores.updates.check(false);
    co_await std::move(first);
    while (!task->isCancelled()) {
        co_await sleep(updateInterval, task);
        if (task->isCancelled())
            co_return;
        QCoro::Task<> check = m_stores.updates.check(false);
        co_await std::move(check);
    }
}

QCoro::Task<> RootTasks::activation(bool active)
{
    // Not called off by later changes; it stops only when this object is gone.
    QPointer<RootTasks> self(this);
    if (active) {
        QCoro::Task<> maintenance = m_stores.account.maintainSession();
        co_await std::move(maintenance);
        if (!self)
            co_return;
        QCoro::Task<> check = m_stores.updates.check(true);
        co_await std::move(check);
        if (!self)
            co_return;
    }
    QCoro::Task<> report = m_stores.account.reportPresence(m_stores.player.track(), m_stores.player.isPlaying(), active);
    co_await std::move(report);
}

#include "moc_RootTasks.cpp"
