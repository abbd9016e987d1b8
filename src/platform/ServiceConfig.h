#pragma once

#include <QString>

// The addresses and keys of every external service. Read from $XDG_CONFIG_HOME/ZeduZizuz/services.json
// (keys as the member names), each overridden by its ZEDUZIZUZ_* environment variable. Origins carry a
// scheme and host and no trailing slash.
struct ServiceConfig
{
    QString catalogOrigin = QStringLiteral("https://music.youtube.com");      // ZEDUZIZUZ_CATALOG_ORIGIN
    QString previewsOrigin = QStringLiteral("https://itunes.apple.com");      // ZEDUZIZUZ_PREVIEWS_ORIGIN
    QString lyricsOrigin = QStringLiteral("https://lrclib.net");              // ZEDUZIZUZ_LYRICS_ORIGIN
    QString webPlayerOrigin = QStringLiteral("https://www.youtube.com");      // ZEDUZIZUZ_WEB_PLAYER_ORIGIN
    QString embedOrigin = QStringLiteral("https://www.youtube.com");          // ZEDUZIZUZ_EMBED_ORIGIN
    // No default address: without one the account features stay off.
    QString backendURL;                                                        // ZEDUZIZUZ_BACKEND_URL
    // The backend's publishable key.
    QString backendKey = QStringLiteral("ox_lpkjbrauvmn_Zs9CeWu1OmTf6OvQmMs7Cx_s0WoS7xE"); // ZEDUZIZUZ_BACKEND_KEY
    QString releasesURL;                                                       // ZEDUZIZUZ_RELEASES_URL
    QString contributorsOrigin = QStringLiteral("https://api.github.com");    // ZEDUZIZUZ_CONTRIBUTORS_ORIGIN
    // "owner/name" of the project's repository; empty: the about page asks for no contributors.
    QString contributorsRepository;                                            // ZEDUZIZUZ_CONTRIBUTORS_REPOSITORY
    QString recognitionURL = QStringLiteral("https://api.acoustid.org");      // ZEDUZIZUZ_RECOGNITION_URL
    QString recognitionKey;                                                    // ZEDUZIZUZ_RECOGNITION_KEY

    // Defaults, then the file, then the environment.
    static ServiceConfig load();
};
