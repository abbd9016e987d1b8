#pragma once

#include "platform/Clock.h"
#include "platform/SettingKeys.h"
#include "updater/Release.h"
#include "updater/Updater.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Defaults;

// The self-updater's state for the views and its two actions: look for a newer release, and download,
// install and relaunch it. Every failure ends in `message`; nothing throws.
class UpdateStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasLatest READ hasLatest NOTIFY latestChanged)
    // The release version of `latest`; empty when there is none.
    Q_PROPERTY(QString latestVersion READ latestVersion NOTIFY latestChanged)
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)
    Q_PROPERTY(bool downloading READ downloading NOTIFY downloadingChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool shouldPrompt READ shouldPrompt NOTIFY shouldPromptChanged)

public:
    // A monotonic clock: a change of the wall clock neither blocks checks nor lets them through early.
    using SteadyTimeReader = std::function<std::chrono::steady_clock::time_point()>;
    using UrlOpener = std::function<bool(const QUrl &)>;

    static constexpr std::chrono::seconds checkInterval{10};
    static constexpr std::chrono::milliseconds relaunchDelay{900};

    // installedVersion: the running program's version (AppVersion()). clock defaults to the steady clock,
    // openUrl to the desktop's handler for the archive of a manual installation, alarms (what the relaunch
    // waits on) to the system clock.
    UpdateStore(Updater updater, Defaults &defaults, QString installedVersion, SteadyTimeReader clock = {},
                   UrlOpener openUrl = {}, QObject *parent = nullptr, std::shared_ptr<Clock> alarms = {});

    const std::optional<Release> &latest() const { return m_latest; }
    bool hasLatest() const { return m_latest.has_value(); }
    QString latestVersion() const { return m_latest ? m_latest->version() : QString(); }
    bool checking() const { return m_checking; }
    bool downloading() const { return m_downloading; }
    const QString &message() const { return m_message; }
    // A newer release was found and its version is not the one the user postponed.
    bool shouldPrompt() const;

    // Looks for a newer release. Returns at once while a check or an update runs, or within 10 seconds of
    // the start of the last check; `force` changes nothing.
    QCoro::Task<> check(bool force);
    // Remembers the current release's version as postponed; the status line stays.
    Q_INVOKABLE void dismissPrompt();
    // Downloads, installs and relaunches `latest`; returns at once without one or while an update runs. An
    // archive whose bundle fails a check is deleted and its failure shown; only a verified bundle that could
    // not be put in place is opened with the desktop's handler for a manual installation.
    QCoro::Task<> downloadLatest();

    // Negative, zero or positive as left orders before, with or after right; runs of digits compare by
    // their numeric value (1.0.9 before 1.0.10), other characters one by one.
    static int compareVersions(const QString &left, const QString &right);

signals:
    void latestChanged();
    void checkingChanged();
    void downloadingChanged();
    void messageChanged();
    void shouldPromptChanged();

private:
    void setLatest(std::optional<Release> latest);
    void setChecking(bool checking);
    void setDownloading(bool downloading);
    void setMessage(const QString &message);
    void updateShouldPrompt();

    Updater m_updater;
    Defaults &m_defaults;
    QString m_installedVersion;
    SteadyTimeReader m_clock;
    UrlOpener m_openUrl;
    std::shared_ptr<Clock> m_alarms;

    std::optional<Release> m_latest;
    bool m_checking = false;
    bool m_downloading = false;
    QString m_message;
    std::optional<std::chrono::steady_clock::time_point> m_lastCheck;
    bool m_shouldPrompt = false;
};
