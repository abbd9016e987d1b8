/*
 * Stands up the catalog, media and resolver fakes for the Luna tests: one canned search answer,
 * one generated tone, and a resolver entry for each of the three video IDs. install() points the
 * application at them through environment variables, so it has to run before the application is
 * started.
 */
#include "LunaCatalog.h"

#include "AudioFixtures.h"
#include "CatalogReplies.h"
#include "ScreenFixture.h"

#include <QFile>

const QStringList LunaCatalog::videoIDs{QStringLiteral("song0000001"), QStringLiteral("song0000002"),
                                        QStringLiteral("song0000003")};

namespace {

QByteArray catalogAnswer()
{
    using namespace CatalogReplies;
    const QStringList &ids = LunaCatalog::videoIDs;
    const auto row = [](const QString &id, const QString &title, const QString &artist, const QString &artistID) {
        return listItem(songRow(id, title, songSubtitle(artist, artistID), {}));
    };
    // The first and third rows share one artist name and channel ID, so two of the three songs
    // belong to the same artist.
    return answerWithRows({row(ids[0], QStringLiteral("Luna"), QStringLiteral("Zoé"),
                               QStringLiteral("UCzoe0000000000000000001")),
                           row(ids[1], QStringLiteral("Luna de Xelajú"), QStringLiteral("Paco Músico"),
                               QStringLiteral("UCpaco000000000000000002")),
                           row(ids[2], QStringLiteral("Luna (en vivo)"), QStringLiteral("Zoé"),
                               QStringLiteral("UCzoe0000000000000000001"))});
}

} // namespace

bool LunaCatalog::install()
{
    // Every service is closed first, so the catalog origin set on the next line replaces the
    // closed port rather than being overwritten by it.
    ScreenFixture::closeServices();
    qputenv("ZEDUZIZUZ_CATALOG_ORIGIN", m_catalog.origin().toUtf8());
    m_catalog.route(QStringLiteral("/youtubei/v1/search"), FakeReply::json(catalogAnswer()));

    // Long enough to still be playing when a test checks.
    const QString tone = m_resources.filePath(QStringLiteral("tone.wav"));
    QFile file(tone);
    // The file is opened only after the write has succeeded; 30 is the tone's length in seconds,
    // which matches the 30.0 duration given to each stream below.
    if (!AudioFixtures::write(tone, AudioFixtures::Format::Wav, 30) || !file.open(QIODevice::ReadOnly)) {
        qWarning("LunaCatalog: the tone could not be written");
        return false;
    }
    m_media.route(QStringLiteral("/tone.wav"), {200, {{"Content-Type", "audio/wav"}}, file.readAll(), 0, false});
    // Every ID resolves to the same tone URL on the media server, so any of the three songs can be
    // played.
    for (const QString &id : videoIDs)
        m_ytdlp.setStream(id, QUrl(m_media.origin() + QStringLiteral("/tone.wav")), 30.0, {});
    if (!ScreenFixture::installYtDlp(m_ytdlp, m_resources)) {
        qWarning("LunaCatalog: the resolver could not be installed");
        return false;
    }
    return true;
}
