#pragma once

#include "platform/SettingKey.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The values "audioQuality" holds, as the audio page writes them and the stream resolver reads them.
namespace AudioQuality {
inline const QString dataSaver = QStringLiteral("Ahorro de datos");
inline const QString normal = QStringLiteral("Normal");
inline const QString high = QStringLiteral("Alta");
inline const QString automatic = QStringLiteral("Automática");
} // namespace AudioQuality

// Every key kept in defaults.json, with its type and default. Every reader and writer goes through these;
// users' files hold these names and types, so neither may change.
namespace SettingKeys {

// Shell
inline const SettingKey<QString> theme{.name = QStringLiteral("theme"), .fallback = QStringLiteral("Oscuro")};
// Linux cannot keep a window out of capture, so the shield only ever reports it unavailable.
inline const SettingKey<bool> disableScreenshots{.name = QStringLiteral("disableScreenshots"), .fallback = false};

// Search
inline const SettingKey<QString> searchSource{.name = QStringLiteral("searchSource"),
                                              .fallback = QStringLiteral("online")};
// Nothing writes it; "Borrar historial de búsqueda" removes it, whatever an earlier version kept there.
inline const QString searchHistory = QStringLiteral("searchHistory");

// Equalizer
inline const SettingKey<bool> equalizerEnabled{.name = QStringLiteral("equalizerEnabled"), .fallback = false};
inline const SettingKey<QString> equalizerPreset{.name = QStringLiteral("equalizerPreset"),
                                                 .fallback = QStringLiteral("Plano")};
// Absent until a band is moved: the page then shows the preset's gains, the filter plays flat.
inline const SettingKey<std::optional<QList<double>>> equalizerGains{.name = QStringLiteral("equalizerGains")};

// Audio
inline const SettingKey<QString> audioQuality{.name = QStringLiteral("audioQuality"),
                                              .fallback = AudioQuality::automatic};
inline const SettingKey<bool> maximumQualityWiFiOnly{.name = QStringLiteral("maximumQualityWiFiOnly"),
                                                     .fallback = true,
                                                     .storedOnly = true};
inline const SettingKey<bool> audioNormalization{.name = QStringLiteral("audioNormalization"),
                                                 .fallback = true,
                                                 .storedOnly = true};
inline const SettingKey<double> audioCrossfadeSeconds{.name = QStringLiteral("audioCrossfadeSeconds"),
                                                      .fallback = 0,
                                                      .storedOnly = true};
inline const SettingKey<bool> downloadOnlyWiFi{.name = QStringLiteral("downloadOnlyWiFi"), .fallback = false};

// Notifications and privacy
inline const SettingKey<bool> updateNotifications{.name = QStringLiteral("updateNotifications"),
                                                  .fallback = true,
                                                  .storedOnly = true};
inline const SettingKey<bool> playbackNotifications{.name = QStringLiteral("playbackNotifications"),
                                                    .fallback = true,
                                                    .storedOnly = true};
inline const SettingKey<bool> pauseListenHistory{.name = QStringLiteral("pauseListenHistory"), .fallback = false};
inline const SettingKey<bool> pauseSearchHistory{.name = QStringLiteral("pauseSearchHistory"),
                                                 .fallback = false,
                                                 .storedOnly = true};

// Listening together
// Absent: the computer's name, or "Equipo" when it has none.
inline const SettingKey<std::optional<QString>> togetherDisplayName{.name = QStringLiteral("togetherDisplayName")};
inline const SettingKey<QString> togetherLastLink{.name = QStringLiteral("togetherLastLink")};
// Made and stored at its first reading.
inline const SettingKey<std::optional<QString>> togetherClientID{.name = QStringLiteral("togetherClientID")};

// Backup: the folder the last backup was written to.
inline const SettingKey<QString> lastBackupFolder{.name = QStringLiteral("lastBackupFolder")};

// Local library: the files' bookmarks (absolute paths).
inline const SettingKey<QList<QByteArray>> localBookmarks{.name = QStringLiteral("zeduzizuz.local-bookmarks")};

// Stream resolver: when its last background update started, in seconds since 1970 (0: never).
inline const SettingKey<double> ytDlpLastBackgroundUpdateAttempt{
    .name = QStringLiteral("ytDlpLastBackgroundUpdateAttempt"), .fallback = 0};

// Updates: the version whose prompt the user dismissed.
inline const SettingKey<std::optional<QString>> dismissedUpdate{.name = QStringLiteral("dismissedMacUpdate")};

} // namespace SettingKeys
