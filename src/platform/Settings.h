#pragma once

#include <QList>
#include <QObject>
#include <QString>

class Defaults;

// The persisted settings the views bind to, one property per key of SettingKeys that a view reads (named
// after the key). Reading gives the stored value, or the key's default when it is unset or of another type;
// writing stores the key at once. Every change of a key, made here or anywhere else through the same
// Defaults, is announced by the property's signal, so every view bound to it follows at once.
class Settings : public QObject
{
    Q_OBJECT
    // Shell
    Q_PROPERTY(QString theme READ theme WRITE setTheme NOTIFY themeChanged)
    Q_PROPERTY(bool disableScreenshots READ disableScreenshots WRITE setDisableScreenshots NOTIFY disableScreenshotsChanged)
    // Search
    Q_PROPERTY(QString searchSource READ searchSource WRITE setSearchSource NOTIFY searchSourceChanged)
    // Equalizer
    Q_PROPERTY(bool equalizerEnabled READ equalizerEnabled WRITE setEqualizerEnabled NOTIFY equalizerEnabledChanged)
    Q_PROPERTY(QString equalizerPreset READ equalizerPreset WRITE setEqualizerPreset NOTIFY equalizerPresetChanged)
    // Empty when unset or not a list of numbers.
    Q_PROPERTY(QList<double> equalizerGains READ equalizerGains WRITE setEqualizerGains NOTIFY equalizerGainsChanged)
    // Audio
    Q_PROPERTY(QString audioQuality READ audioQuality WRITE setAudioQuality NOTIFY audioQualityChanged)
    Q_PROPERTY(bool maximumQualityWiFiOnly READ maximumQualityWiFiOnly WRITE setMaximumQualityWiFiOnly NOTIFY maximumQualityWiFiOnlyChanged)
    Q_PROPERTY(bool audioNormalization READ audioNormalization WRITE setAudioNormalization NOTIFY audioNormalizationChanged)
    Q_PROPERTY(double audioCrossfadeSeconds READ audioCrossfadeSeconds WRITE setAudioCrossfadeSeconds NOTIFY audioCrossfadeSecondsChanged)
    Q_PROPERTY(bool downloadOnlyWiFi READ downloadOnlyWiFi WRITE setDownloadOnlyWiFi NOTIFY downloadOnlyWiFiChanged)
    // Notifications and privacy
    Q_PROPERTY(bool updateNotifications READ updateNotifications WRITE setUpdateNotifications NOTIFY updateNotificationsChanged)
    Q_PROPERTY(bool playbackNotifications READ playbackNotifications WRITE setPlaybackNotifications NOTIFY playbackNotificationsChanged)
    Q_PROPERTY(bool pauseListenHistory READ pauseListenHistory WRITE setPauseListenHistory NOTIFY pauseListenHistoryChanged)
    Q_PROPERTY(bool pauseSearchHistory READ pauseSearchHistory WRITE setPauseSearchHistory NOTIFY pauseSearchHistoryChanged)
    // Listening together
    // While unset: the computer's name, or "Equipo" when it has none.
    Q_PROPERTY(QString togetherDisplayName READ togetherDisplayName WRITE setTogetherDisplayName NOTIFY togetherDisplayNameChanged)
    Q_PROPERTY(QString togetherLastLink READ togetherLastLink WRITE setTogetherLastLink NOTIFY togetherLastLinkChanged)
    // Backup: the folder the last backup was written to; empty while there was none.
    Q_PROPERTY(QString lastBackupFolder READ lastBackupFolder WRITE setLastBackupFolder NOTIFY lastBackupFolderChanged)

public:
    // Reads and writes `defaults`, which must outlive the settings.
    explicit Settings(Defaults &defaults, QObject *parent = nullptr);

    QString theme() const;
    void setTheme(const QString &value);
    bool disableScreenshots() const;
    void setDisableScreenshots(bool value);
    QString searchSource() const;
    void setSearchSource(const QString &value);
    bool equalizerEnabled() const;
    void setEqualizerEnabled(bool value);
    QString equalizerPreset() const;
    void setEqualizerPreset(const QString &value);
    QList<double> equalizerGains() const;
    void setEqualizerGains(const QList<double> &value);
    QString audioQuality() const;
    void setAudioQuality(const QString &value);
    bool maximumQualityWiFiOnly() const;
    void setMaximumQualityWiFiOnly(bool value);
    bool audioNormalization() const;
    void setAudioNormalization(bool value);
    double audioCrossfadeSeconds() const;
    void setAudioCrossfadeSeconds(double value);
    bool downloadOnlyWiFi() const;
    void setDownloadOnlyWiFi(bool value);
    bool updateNotifications() const;
    void setUpdateNotifications(bool value);
    bool playbackNotifications() const;
    void setPlaybackNotifications(bool value);
    bool pauseListenHistory() const;
    void setPauseListenHistory(bool value);
    bool pauseSearchHistory() const;
    void setPauseSearchHistory(bool value);
    QString togetherDisplayName() const;
    void setTogetherDisplayName(const QString &value);
    QString togetherLastLink() const;
    void setTogetherLastLink(const QString &value);
    QString lastBackupFolder() const;
    void setLastBackupFolder(const QString &value);

    // Removes SettingKeys::searchHistory.
    Q_INVOKABLE void clearSearchHistory();

signals:
    void themeChanged();
    void disableScreenshotsChanged();
    void searchSourceChanged();
    void equalizerEnabledChanged();
    void equalizerPresetChanged();
    void equalizerGainsChanged();
    void audioQualityChanged();
    void maximumQualityWiFiOnlyChanged();
    void audioNormalizationChanged();
    void audioCrossfadeSecondsChanged();
    void downloadOnlyWiFiChanged();
    void updateNotificationsChanged();
    void playbackNotificationsChanged();
    void pauseListenHistoryChanged();
    void pauseSearchHistoryChanged();
    void togetherDisplayNameChanged();
    void togetherLastLinkChanged();
    void lastBackupFolderChanged();

private:
    void keyChanged(const QString &key);

    Defaults &m_defaults;
};
