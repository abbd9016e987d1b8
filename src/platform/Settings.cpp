/*
 * Exposes each stored setting as a typed getter and setter over Defaults, with one notify signal
 * per setting. Reads and writes go through the SettingKey constants, so a getter returns the key's
 * fallback while the key is unset. Every change that Defaults reports, whoever made it, comes back
 * through keyChanged as the matching signal.
 */
#include "platform/Settings.h"

#include "platform/Defaults.h"
#include "platform/SettingKeys.h"

#include <QHash>
#include <QSysInfo>

Settings::Settings(Defaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    // The signals follow the store rather than the setters, so a change written to Defaults
    // directly still reaches bindings.
    connect(&m_defaults, &Defaults::changed, this, &Settings::keyChanged);
}

void Settings::keyChanged(const QString &key)
{
    using Signal = void (Settings::*)();
    // Built on the first call and kept for the process. Keys without an entry, such as
    // togetherClientID, localBookmarks, ytDlpLastBackgroundUpdateAttempt, dismissedUpdate and
    // searchHistory, emit nothing here.
    static const QHash<QString, Signal> signalOfKey{
        {SettingKeys::theme.name, &Settings::themeChanged},
        {SettingKeys::disableScreenshots.name, &Settings::disableScreenshotsChanged},
        {SettingKeys::searchSource.name, &Settings::searchSourceChanged},
        {SettingKeys::equalizerEnabled.name, &Settings::equalizerEnabledChanged},
        {SettingKeys::equalizerPreset.name, &Settings::equalizerPresetChanged},
        {SettingKeys::equalizerGains.name, &Settings::equalizerGainsChanged},
        {SettingKeys::audioQuality.name, &Settings::audioQualityChanged},
        {SettingKeys::maximumQualityWiFiOnly.name, &Settings::maximumQualityWiFiOnlyChanged},
        {SettingKeys::audioNormalization.name, &Settings::audioNormalizationChanged},
        {SettingKeys::audioCrossfadeSeconds.name, &Settings::audioCrossfadeSecondsChanged},
        {SettingKeys::downloadOnlyWiFi.name, &Settings::downloadOnlyWiFiChanged},
        {SettingKeys::updateNotifications.name, &Settings::updateNotificationsChanged},
        {SettingKeys::playbackNotifications.name, &Settings::playbackNotificationsChanged},
        {SettingKeys::pauseListenHistory.name, &Settings::pauseListenHistoryChanged},
        {SettingKeys::pauseSearchHistory.name, &Settings::pauseSearchHistoryChanged},
        {SettingKeys::togetherDisplayName.name, &Settings::togetherDisplayNameChanged},
        {SettingKeys::togetherLastLink.name, &Settings::togetherLastLinkChanged},
        {SettingKeys::lastBackupFolder.name, &Settings::lastBackupFolderChanged},
    };
    // QHash::value returns a null member pointer for an unknown key, which this test skips.
    if (const Signal signal = signalOfKey.value(key))
        emit(this->*signal)();
}

QString Settings::theme() const
{
    return m_defaults.value(SettingKeys::theme);
}

void Settings::setTheme(const QString &value)
{
    m_defaults.set(SettingKeys::theme, value);
}

bool Settings::disableScreenshots() const
{
    return m_defaults.value(SettingKeys::disableScreenshots);
}

void Settings::setDisableScreenshots(bool value)
{
    m_defaults.set(SettingKeys::disableScreenshots, value);
}

QString Settings::searchSource() const
{
    // Unset, it reads as "online".
    return m_defaults.value(SettingKeys::searchSource);
}

void Settings::setSearchSource(const QString &value)
{
    m_defaults.set(SettingKeys::searchSource, value);
}

bool Settings::equalizerEnabled() const
{
    return m_defaults.value(SettingKeys::equalizerEnabled);
}

void Settings::setEqualizerEnabled(bool value)
{
    m_defaults.set(SettingKeys::equalizerEnabled, value);
}

QString Settings::equalizerPreset() const
{
    // Unset, it reads as "Plano".
    return m_defaults.value(SettingKeys::equalizerPreset);
}

void Settings::setEqualizerPreset(const QString &value)
{
    m_defaults.set(SettingKeys::equalizerPreset, value);
}

QList<double> Settings::equalizerGains() const
{
    // Absent gains read as an empty list, so this getter cannot tell absence from a stored empty
    // list.
    return m_defaults.value(SettingKeys::equalizerGains).value_or(QList<double>());
}

void Settings::setEqualizerGains(const QList<double> &value)
{
    // Storing any list, even an empty one, makes the key present.
    m_defaults.set(SettingKeys::equalizerGains, value);
}

QString Settings::audioQuality() const
{
    // Unset, it reads as AudioQuality::automatic. Any other stored text is returned as stored, not
    // checked against the four values.
    return m_defaults.value(SettingKeys::audioQuality);
}

void Settings::setAudioQuality(const QString &value)
{
    m_defaults.set(SettingKeys::audioQuality, value);
}

bool Settings::maximumQualityWiFiOnly() const
{
    // The storedOnly keys (this one, normalization, crossfade, both notification keys and
    // pauseSearchHistory) are read and written like the rest.
    return m_defaults.value(SettingKeys::maximumQualityWiFiOnly);
}

void Settings::setMaximumQualityWiFiOnly(bool value)
{
    m_defaults.set(SettingKeys::maximumQualityWiFiOnly, value);
}

bool Settings::audioNormalization() const
{
    return m_defaults.value(SettingKeys::audioNormalization);
}

void Settings::setAudioNormalization(bool value)
{
    m_defaults.set(SettingKeys::audioNormalization, value);
}

double Settings::audioCrossfadeSeconds() const
{
    // Unset, it reads as 0.
    return m_defaults.value(SettingKeys::audioCrossfadeSeconds);
}

void Settings::setAudioCrossfadeSeconds(double value)
{
    m_defaults.set(SettingKeys::audioCrossfadeSeconds, value);
}

bool Settings::downloadOnlyWiFi() const
{
    return m_defaults.value(SettingKeys::downloadOnlyWiFi);
}

void Settings::setDownloadOnlyWiFi(bool value)
{
    m_defaults.set(SettingKeys::downloadOnlyWiFi, value);
}

bool Settings::updateNotifications() const
{
    return m_defaults.value(SettingKeys::updateNotifications);
}

void Settings::setUpdateNotifications(bool value)
{
    m_defaults.set(SettingKeys::updateNotifications, value);
}

bool Settings::playbackNotifications() const
{
    return m_defaults.value(SettingKeys::playbackNotifications);
}

void Settings::setPlaybackNotifications(bool value)
{
    m_defaults.set(SettingKeys::playbackNotifications, value);
}

bool Settings::pauseListenHistory() const
{
    return m_defaults.value(SettingKeys::pauseListenHistory);
}

void Settings::setPauseListenHistory(bool value)
{
    m_defaults.set(SettingKeys::pauseListenHistory, value);
}

bool Settings::pauseSearchHistory() const
{
    return m_defaults.value(SettingKeys::pauseSearchHistory);
}

void Settings::setPauseSearchHistory(bool value)
{
    m_defaults.set(SettingKeys::pauseSearchHistory, value);
}

QString Settings::togetherDisplayName() const
{
    // A stored value wins even when it is empty: only an absent key falls back to the host name.
    if (const auto stored = m_defaults.value(SettingKeys::togetherDisplayName))
        return *stored;
    const QString name = QSysInfo::machineHostName();
    // With host "studio" the name is "studio"; an empty host name gives "Equipo".
    return name.isEmpty() ? QStringLiteral("Equipo") : name;
}

void Settings::setTogetherDisplayName(const QString &value)
{
    // Once this is set, the host name is no longer consulted, even when it later changes.
    m_defaults.set(SettingKeys::togetherDisplayName, value);
}

QString Settings::togetherLastLink() const
{
    // Unset, it reads as an empty string.
    return m_defaults.value(SettingKeys::togetherLastLink);
}

void Settings::setTogetherLastLink(const QString &value)
{
    m_defaults.set(SettingKeys::togetherLastLink, value);
}

QString Settings::lastBackupFolder() const
{
    return m_defaults.value(SettingKeys::lastBackupFolder);
}

void Settings::setLastBackupFolder(const QString &value)
{
    m_defaults.set(SettingKeys::lastBackupFolder, value);
}

void Settings::clearSearchHistory()
{
    // Removes the entry by its bare name, whatever type it held. The change Defaults then reports
    // finds no signal for this key in keyChanged.
    m_defaults.remove(SettingKeys::searchHistory);
}
