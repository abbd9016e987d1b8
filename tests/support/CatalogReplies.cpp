/*
 * Builds JSON shaped like the catalog search service's answers, either small handmade ones or one
 * large realistic one. The helpers nest: run makes text runs, column and thumbnail wrap them,
 * songRow joins a title run, a second column and thumbnails into a row, and listItem wraps a row.
 * answerWithRows puts list items in a single shelf, while multiShelfAnswer assembles several
 * sections under a tabbed layout. Both serialize as compact JSON.
 */
#include "CatalogReplies.h"

#include <QJsonDocument>

namespace CatalogReplies {

QJsonObject run(const QString &text, const QString &browseID)
{
    // Without a browse identifier the run is bare text, as the separators and labels are.
    QJsonObject object{{QStringLiteral("text"), text}};
    if (!browseID.isEmpty()) {
        // The page type comes from the identifier's prefix alone: "UC…" gives an artist page and
        // anything else, such as "MPREb_…", an album page.
        const QJsonObject browse{
            {QStringLiteral("browseId"), browseID},
            {QStringLiteral("browseEndpointContextSupportedConfigs"),
             QJsonObject{{QStringLiteral("browseEndpointContextMusicConfig"),
                          QJsonObject{{QStringLiteral("pageType"), browseID.startsWith(QLatin1String("UC"))
                                                                      ? QStringLiteral("MUSIC_PAGE_TYPE_ARTIST")
                                                                      : QStringLiteral("MUSIC_PAGE_TYPE_ALBUM")}}}}},
        };
        // The browse endpoint is nested under navigationEndpoint, beside a fixed
        // clickTrackingParams string.
        object.insert(QStringLiteral("navigationEndpoint"),
                      QJsonObject{{QStringLiteral("clickTrackingParams"), QStringLiteral("CAB=")},
                                  {QStringLiteral("browseEndpoint"), browse}});
    }
    return object;
}

QJsonObject column(const QJsonArray &runs)
{
    // Every column gets the same high display priority, whatever its runs.
    return {{QStringLiteral("musicResponsiveListItemFlexColumnRenderer"),
             QJsonObject{{QStringLiteral("text"), QJsonObject{{QStringLiteral("runs"), runs}}},
                         {QStringLiteral("displayPriority"), QStringLiteral("MUSIC_RESPONSIVE_LIST_ITEM_COLUMN_DISPLAY_PRIORITY_HIGH")}}}};
}

QJsonObject thumbnail(const QStringList &urls)
{
    QJsonArray thumbnails;
    // Sizes come from position, not from the address: the first is 60 px square and each next
    // doubles, so three addresses get 60, 120 and 240.
    int size = 60;
    for (const QString &url : urls) {
        thumbnails.append(QJsonObject{{QStringLiteral("url"), url}, {QStringLiteral("width"), size}, {QStringLiteral("height"), size}});
        size *= 2;
    }
    // An empty list still gives a renderer, holding an empty thumbnails array.
    return {{QStringLiteral("musicThumbnailRenderer"),
             QJsonObject{{QStringLiteral("thumbnail"), QJsonObject{{QStringLiteral("thumbnails"), thumbnails}}},
                         {QStringLiteral("thumbnailCrop"), QStringLiteral("MUSIC_THUMBNAIL_CROP_UNSPECIFIED")}}}};
}

QJsonObject songRow(const QString &videoID, const QString &title, const QJsonArray &secondColumnRuns,
                    const QStringList &thumbnailURLs)
{
    // The video identifier is written twice, in the title run's watchEndpoint and in the row's
    // playlistItemData.
    const QJsonObject titleRun{
        {QStringLiteral("text"), title},
        {QStringLiteral("navigationEndpoint"),
         QJsonObject{{QStringLiteral("watchEndpoint"), QJsonObject{{QStringLiteral("videoId"), videoID}}}}},
    };
    // A row always has exactly two flex columns, title first; its menu is an empty item list and
    // its trackingParams a fixed string.
    return {
        {QStringLiteral("trackingParams"), QStringLiteral("CJkBEMn0AhgAIhMI")},
        {QStringLiteral("thumbnail"), thumbnail(thumbnailURLs)},
        {QStringLiteral("flexColumns"), QJsonArray{column(QJsonArray{titleRun}), column(secondColumnRuns)}},
        {QStringLiteral("menu"), QJsonObject{{QStringLiteral("menuRenderer"), QJsonObject{{QStringLiteral("items"), QJsonArray{}}}}}},
        {QStringLiteral("playlistItemData"), QJsonObject{{QStringLiteral("videoId"), videoID}}},
        {QStringLiteral("flexColumnDisplayStyle"), QStringLiteral("MUSIC_RESPONSIVE_LIST_ITEM_FLEX_COLUMN_DISPLAY_STYLE_TWO_LINE_STACK")},
    };
}

QJsonArray songSubtitle(const QString &artist, const QString &artistID, const QString &album)
{
    // Seven runs split by " • " separators. The artist links only when artistID is given, and the
    // album always links to the same album identifier. With an empty artistID, as for "Anónima"
    // below, the artist is plain text.
    return {run(QStringLiteral("Canción")), run(QStringLiteral(" • ")), run(artist, artistID), run(QStringLiteral(" • ")),
            run(album, QStringLiteral("MPREb_a1b2c3d4e5")), run(QStringLiteral(" • ")), run(QStringLiteral("3:45"))};
}

QJsonObject listItem(const QJsonObject &row)
{
    return {{QStringLiteral("musicResponsiveListItemRenderer"), row}};
}

QByteArray answerWithRows(const QJsonArray &listItems)
{
    // The shelf, titled "Canciones", sits directly under contents.sectionListRenderer, without the
    // tab layer that multiShelfAnswer puts around its sections.
    const QJsonObject shelf{{QStringLiteral("musicShelfRenderer"),
                             QJsonObject{{QStringLiteral("title"), QJsonObject{{QStringLiteral("runs"), QJsonArray{run(QStringLiteral("Canciones"))}}}},
                                         {QStringLiteral("contents"), listItems}}}};
    const QJsonObject answer{
        {QStringLiteral("contents"),
         QJsonObject{{QStringLiteral("sectionListRenderer"), QJsonObject{{QStringLiteral("contents"), QJsonArray{shelf}}}}}},
    };
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

QByteArray multiShelfAnswer()
{
    // Written out as the service sends it; the song shelf repeats the card's first song with other covers.
    const QByteArray artistRows = R"({"musicResponsiveListItemRenderer":{"thumbnail":{"musicThumbnailRenderer":{"thumbnail":{"thumbnails":[{"url":"https://img.example/artist=w60","width":60,"height":60}]}}},"flexColumns":[{"musicResponsiveListItemFlexColumnRenderer":{"text":{"runs":[{"text":"Luna Roja"}]}}},{"musicResponsiveListItemFlexColumnRenderer":{"text":{"runs":[{"text":"Artista"},{"text":" • "},{"text":"1.1 M de suscriptores"}]}}}],"navigationEndpoint":{"browseEndpoint":{"browseId":"UCartist0000000000000003"}}}})";

    // The card's contents open with a messageRenderer that is not a list item, then hold two song
    // rows; the card's own title and subtitle carry no video identifier.
    const QJsonObject card{{QStringLiteral("musicCardShelfRenderer"), QJsonObject{
        {QStringLiteral("title"), QJsonObject{{QStringLiteral("runs"), QJsonArray{run(QStringLiteral("Luna"))}}}},
        {QStringLiteral("subtitle"), QJsonObject{{QStringLiteral("runs"), QJsonArray{run(QStringLiteral("Canción")), run(QStringLiteral(" • ")), run(QStringLiteral("Zoé"), QStringLiteral("UCartist0000000000000001"))}}}},
        {QStringLiteral("thumbnail"), thumbnail({QStringLiteral("https://img.example/card=w120")})},
        {QStringLiteral("header"), QJsonObject{{QStringLiteral("musicCardShelfHeaderBasicRenderer"), QJsonObject{{QStringLiteral("title"), QJsonObject{{QStringLiteral("runs"), QJsonArray{run(QStringLiteral("Resultado principal"))}}}}}}}},
        {QStringLiteral("contents"), QJsonArray{
            QJsonObject{{QStringLiteral("messageRenderer"), QJsonObject{{QStringLiteral("text"), QJsonObject{{QStringLiteral("runs"), QJsonArray{run(QStringLiteral("Más de Zoé"))}}}}}}},
            listItem(songRow(QStringLiteral("card0000001"), QStringLiteral("Luna"), songSubtitle(QStringLiteral("Zoé"), QStringLiteral("UCartist0000000000000001")),
                             {QStringLiteral("https://img.example/card1=w60"), QStringLiteral("https://img.example/card1=w120")})),
            listItem(songRow(QStringLiteral("card0000002"), QStringLiteral("Soñé"), songSubtitle(QStringLiteral("Zoé"), QStringLiteral("UCartist0000000000000001")),
                             {QStringLiteral("https://img.example/card2=w60"), QStringLiteral("https://img.example/card2=w120")})),
        }},
    }}};

    // The repeated card0000001 also carries a different title. The third row's artist is plain
    // text, and bottomEndpoint holds a follow-up search for "luna".
    const QJsonObject songs{{QStringLiteral("musicShelfRenderer"), QJsonObject{
        {QStringLiteral("title"), QJsonObject{{QStringLiteral("runs"), QJsonArray{run(QStringLiteral("Canciones"))}}}},
        {QStringLiteral("contents"), QJsonArray{
            listItem(songRow(QStringLiteral("song0000001"), QStringLiteral("Luna de Xelajú"), songSubtitle(QStringLiteral("Paco Músico"), QStringLiteral("UCartist0000000000000002")),
                             {QStringLiteral("https://img.example/song1=w60"), QStringLiteral("https://img.example/song1=w120")})),
            listItem(songRow(QStringLiteral("card0000001"), QStringLiteral("Luna (otra)"), songSubtitle(QStringLiteral("Zoé"), QStringLiteral("UCartist0000000000000001")),
                             {QStringLiteral("https://img.example/other=w60")})),
            listItem(songRow(QStringLiteral("song0000002"), QStringLiteral("Lunita"), songSubtitle(QStringLiteral("Anónima"), QString()),
                             {QStringLiteral("https://img.example/song2=w60"), QStringLiteral("https://img.example/song2=w120")})),
        }},
        {QStringLiteral("bottomEndpoint"), QJsonObject{{QStringLiteral("searchEndpoint"), QJsonObject{{QStringLiteral("query"), QStringLiteral("luna")}}}}},
    }}};

    // Video rows are built with songRow, so only this subtitle, which starts with "Video" and ends
    // with a view count, tells them from songs.
    const QJsonArray videoSubtitle{run(QStringLiteral("Video")), run(QStringLiteral(" • ")),
                                   run(QStringLiteral("Zoé"), QStringLiteral("UCartist0000000000000001")),
                                   run(QStringLiteral(" • ")), run(QStringLiteral("12 M de vistas"))};
    const QJsonObject videos{{QStringLiteral("musicShelfRenderer"), QJsonObject{
        {QStringLiteral("title"), QJsonObject{{QStringLiteral("runs"), QJsonArray{run(QStringLiteral("Videos"))}}}},
        {QStringLiteral("contents"), QJsonArray{
            listItem(songRow(QStringLiteral("vid00000001"), QStringLiteral("Luna (en vivo)"), videoSubtitle,
                             {QStringLiteral("https://img.example/vid1=w60"), QStringLiteral("https://img.example/vid1=w400")})),
            listItem(songRow(QStringLiteral("vid00000002"), QStringLiteral("Luna (video oficial)"), videoSubtitle,
                             {QStringLiteral("https://img.example/vid2=w60"), QStringLiteral("https://img.example/vid2=w400")})),
        }},
    }}};

    // The correction is an itemSectionRenderer holding a showingResultsForRenderer, not a shelf.
    const QJsonObject correction{{QStringLiteral("itemSectionRenderer"), QJsonObject{
        {QStringLiteral("contents"), QJsonArray{QJsonObject{{QStringLiteral("showingResultsForRenderer"), QJsonObject{
            {QStringLiteral("correctedQuery"), QJsonObject{{QStringLiteral("runs"), QJsonArray{run(QStringLiteral("luna"))}}}}}}}}},
    }}};

    const QJsonObject artists{{QStringLiteral("musicShelfRenderer"), QJsonObject{
        {QStringLiteral("title"), QJsonObject{{QStringLiteral("runs"), QJsonArray{run(QStringLiteral("Artistas"))}}}},
        {QStringLiteral("contents"), QJsonArray{QJsonDocument::fromJson(artistRows).object()}},
    }}};

    // The tab's sections run in the order correction, card, songs, videos, artists, which fixes
    // the order rows appear in.
    const QJsonObject tab{{QStringLiteral("tabRenderer"), QJsonObject{
        {QStringLiteral("title"), QStringLiteral("YT Music")},
        {QStringLiteral("selected"), true},
        {QStringLiteral("content"), QJsonObject{{QStringLiteral("sectionListRenderer"), QJsonObject{
            {QStringLiteral("contents"), QJsonArray{correction, card, songs, videos, artists}}}}}},
    }}};

    // The tab sits under contents.tabbedSearchResultsRenderer.tabs, beside a responseContext and a
    // top-level trackingParams.
    const QJsonObject answer{
        {QStringLiteral("responseContext"), QJsonObject{{QStringLiteral("visitorData"), QStringLiteral("CgtMb2NhbA%3D%3D")},
                                                         {QStringLiteral("serviceTrackingParams"), QJsonArray{}}}},
        {QStringLiteral("contents"), QJsonObject{{QStringLiteral("tabbedSearchResultsRenderer"), QJsonObject{
            {QStringLiteral("tabs"), QJsonArray{tab}}}}}},
        {QStringLiteral("trackingParams"), QStringLiteral("CAAQhGciEwi")},
    };
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

} // namespace CatalogReplies
