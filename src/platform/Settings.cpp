#include "platform/Settings.h"

#include "platform/Defaults.h"

#include <QMetaProperty>
#include <QSysInfo>

const QString Settings::searchHistoryKey = QStringLiteral("searchHistory");

Settings::Settings(Defaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    connect(&m_defaults, &Defaults::changed, this, &Settings::keyChanged);
}

void Settings::keyChanged(const QString &key)
{
    // Each property is named after its key.
    const QMetaObject *meta = metaObject();
    const int index = meta->indexOfProperty(key.toUtf8().constData());
    if (index < staticMetaObject.propertyOffset())
        return;
    meta->property(index).notifySignal().invoke(this);
}

QString Settings::theme() const
{
    return m_defaults.stringValue(QStringLiteral("theme"), QStringLiteral("Oscuro"));
}

void Settings::setTheme(const QString &value)
{
    m_defaults.setString(QStringLiteral("theme"), value);
}

bool Settings::disableScreenshots() const
{
    return m_defaults.boolValue(QStringLiteral("disableScreenshots"), false);
}

void Settings::setDisableScreenshots(bool value)
{
    m_defaults.setBool(QStringLiteral("disableScreenshots"), value);
}

QString Settings::searchSource() const
{
    return m_defaults.stringValue(QStringLiteral("searchSource"), QStringLiteral("online"));
}

void Settings::setSearchSource(const QString &value)
{
    m_defaults.setString(QStringLiteral("searchSource"), value);
}

bool Settings::equalizerEnabled() const
{
    return m_defaults.boolValue(QStringLiteral("equalizerEnabled"), false);
}

void Settings::setEqualizerEnabled(bool value)
{
    m_defaults.setBool(QStringLiteral("equalizerEnabled"), value);
}

QString Settings::equalizerPreset() const
{
    return m_defaults.stringValue(QStringLiteral("equalizerPreset"), QStringLiteral("Plano"));
}

void Settings::setEqualizerPreset(const QString &value)
{
    m_defaults.setString(QStringLiteral("equalizerPreset"), value);
}

QList<double> Settings::equalizerGains() const
{
    return m_defaults.doubleListValue(QStringLiteral("equalizerGains")).value_or(QList<double>());
}

void Settings::setEqualizerGains(const QList<double> &value)
{
    m_defaults.setDoubleList(QStringLiteral("equalizerGains"), value);
}

QString Settings::audioQuality() const
{
    return m_defaults.stringValue(QStringLiteral("audioQuality"), QStringLiteral("Automática"));
}

void Settings::setAudioQuality(const QString &value)
{
    m_defaults.setString(QStringLiteral("audioQuality"), value);
}

bool Settings::maximumQualityWiFiOnly() const
{
    return m_defaults.boolValue(QStringLiteral("maximumQualityWiFiOnly"), true);
}

void Settings::setMaximumQualityWiFiOnly(bool value)
{
    m_defaults.setBool(QStringLiteral("maximumQualityWiFiOnly"), value);
}

bool Settings::audioNormalization() const
{
    return m_defaults.boolValue(QStringLiteral("audioNormalization"), true);
}

void Settings::setAudioNormalization(bool value)
{
    m_defaults.setBool(QStringLiteral("audioNormalization"), value);
}

double Settings::audioCrossfadeSeconds() const
{
    return m_defaults.doubleValue(QStringLiteral("audioCrossfadeSeconds"), 0);
}

void Settings::setAudioCrossfadeSeconds(double value)
{
    m_defaults.setDouble(QStringLiteral("audioCrossfadeSeconds"), value);
}

bool Settings::downloadOnlyWiFi() const
{
    return m_defaults.boolValue(QStringLiteral("downloadOnlyWiFi"), false);
}

void Settings::setDownloadOnlyWiFi(bool value)
{
    m_defaults.setBool(QStringLiteral("downloadOnlyWiFi"), value);
}

bool Settings::updateNotifications() const
{
    return m_defaults.boolValue(QStringLiteral("updateNotifications"), true);
}

void Settings::setUpdateNotifications(bool value)
{
    m_defaults.setBool(QStringLiteral("updateNotifications"), value);
}

bool Settings::playbackNotifications() const
{
    return m_defaults.boolValue(QStringLiteral("playbackNotifications"), true);
}

void Settings::setPlaybackNotifications(bool value)
{
    m_defaults.setBool(QStringLiteral("playbackNotifications"), value);
}

bool Settings::pauseListenHistory() const
{
    return m_defaults.boolValue(QStringLiteral("pauseListenHistory"), false);
}

void Settings::setPauseListenHistory(bool value)
{
    m_defaults.setBool(QStringLiteral("pauseListenHistory"), value);
}

bool Settings::pauseSearchHistory() const
{
    return m_defaults.boolValue(QStringLiteral("pauseSearchHistory"), false);
}

void Settings::setPauseSearchHistory(bool value)
{
    m_defaults.setBool(QStringLiteral("pauseSearchHistory"), value);
}

QString Settings::togetherDisplayName() const
{
    if (const auto stored = m_defaults.stringValue(QStringLiteral("togetherDisplayName")))
        return *stored;
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? QStringLiteral("Equipo") : name;
}

void Settings::setTogetherDisplayName(const QString &value)
{
    m_defaults.setString(QStringLiteral("togetherDisplayName"), value);
}

QString Settings::togetherLastLink() const
{
    return m_defaults.stringValue(QStringLiteral("togetherLastLink"), QString());
}

void Settings::setTogetherLastLink(const QString &value)
{
    m_defaults.setString(QStringLiteral("togetherLastLink"), value);
}

QString Settings::lastBackupFolder() const
{
    return m_defaults.stringValue(QStringLiteral("lastBackupFolder"), QString());
}

void Settings::setLastBackupFolder(const QString &value)
{
    m_defaults.setString(QStringLiteral("lastBackupFolder"), value);
}

void Settings::clearSearchHistory()
{
    m_defaults.remove(searchHistoryKey);
}
