#pragma once

#include "recognition/SongMatcher.h"

#include <QJsonValue>
#include <QString>

class Http;
struct ServiceConfig;

// Looks fingerprints up on the AcoustID service (POST <origin>/v2/lookup). The first result scoring at least
// 0.5 that names a recording gives the song: the recording's title, its artists as credited and the cover of
// its first release group on the Cover Art Archive (none unless that group's id is a UUID); a result scoring
// that high without a recording is a match with no song; anything else (no result, lower scores, an error
// answer, no answer) is no match.
class AcoustIdMatcher : public SongMatcher
{
public:
    static constexpr double minimumScore = 0.5;

    // The service at the configuration's `recognitionURL` (an origin) with its client key `recognitionKey`,
    // reached through `http`, which must outlive the lookups.
    AcoustIdMatcher(Http &http, const ServiceConfig &config);

    QCoro::Task<std::optional<SongMatch>> lookup(AudioFingerprint fingerprint) override;

private:
    // The match a lookup answer describes. Throws DecodingError when the answer is not shaped as documented.
    static std::optional<SongMatch> matchIn(const QJsonValue &answer);

    Http *m_http;
    QString m_origin;
    QString m_key;
};
