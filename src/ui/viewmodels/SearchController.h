#pragma once

#include "catalog/ArtistSuggestion.h"
#include "catalog/Track.h"
#include "ui/models/AlbumEntry.h"
#include "ui/viewmodels/SearchDebounce.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QUrl>
#include <QtQml/qqml.h>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class AlbumListModel;
class ArtistListModel;
class CancelToken;
class CatalogSearch;
class Clock;
class Settings;
class TrackListModel;

// The search screen's logic: `SearchController { catalog: App.catalogSearch; settings: App.settings;
// library: App.library.tracks }`. The typed text, the source it searches (the "searchSource" setting), a
// quiet time before the catalog is asked, the songs and artists asked for together, and which of the
// screen's five contents shows. A newer text, a cleared field or a source switch supersedes the search
// under way: its requests are aborted and it writes nothing.
class SearchController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_MOC_INCLUDE("catalog/CatalogSearch.h")
    Q_MOC_INCLUDE("catalog/TrackListModel.h")
    Q_MOC_INCLUDE("platform/Settings.h")
    Q_MOC_INCLUDE("ui/models/AlbumListModel.h")
    Q_MOC_INCLUDE("ui/models/ArtistListModel.h")
    // Read once the component is complete.
    Q_PROPERTY(CatalogSearch *catalog READ catalog WRITE setCatalog NOTIFY catalogChanged)
    Q_PROPERTY(Settings *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    // The library's songs, searched when the source is local.
    Q_PROPERTY(TrackListModel *library READ library WRITE setLibrary NOTIFY libraryChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool online READ online NOTIFY onlineChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(ContentState contentState READ contentState NOTIFY contentStateChanged)
    // The online songs of the last completed search, all of them.
    Q_PROPERTY(TrackListModel *results READ results CONSTANT)
    // The library's songs that match the text as typed; follows the library.
    Q_PROPERTY(TrackListModel *localResults READ localResults CONSTANT)
    // The first artists and albums of the last completed search.
    Q_PROPERTY(ArtistListModel *artists READ artists CONSTANT)
    Q_PROPERTY(AlbumListModel *albums READ albums CONSTANT)

public:
    // What the screen shows under the search box, first match wins in this order.
    enum class ContentState {
        Searching,
        Failure,
        Explore,
        NoResults,
        Results,
    };
    Q_ENUM(ContentState)

    static constexpr std::chrono::milliseconds quietTime = SearchDebounce::quietTime;
    static constexpr int shownArtists = 10;
    static constexpr int shownAlbums = 10;
    static const QString connectionMessage;

    // For QML: works with what it was given once the component is complete.
    explicit SearchController(QObject *parent = nullptr);
    // Starts at once with these, the quiet time measured by `clock`; `settings` and `library` must outlive
    // the controller.
    SearchController(CatalogSearch *catalog, std::shared_ptr<Clock> clock, Settings *settings,
                     TrackListModel *library, QObject *parent = nullptr);
    ~SearchController() override;

    // One entry per distinct (album, artist) pair, letter case ignored, in the songs' order; songs
    // without an album give none.
    static QList<AlbumEntry> deriveAlbums(const QList<Track> &tracks);
    // The songs whose "title artist album" contains the query as typed, letter case ignored, accents
    // significant, both sides in composed form. None for an empty query.
    static QList<Track> localMatches(const QList<Track> &tracks, const QString &query);

    CatalogSearch *catalog() const;
    void setCatalog(CatalogSearch *catalog);
    Settings *settings() const;
    void setSettings(Settings *settings);
    TrackListModel *library() const;
    void setLibrary(TrackListModel *library);
    // The quiet time is measured by `clock` from the next query on; none: the computer's.
    void setClock(std::shared_ptr<Clock> clock);
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    bool online() const { return m_online; }
    bool loading() const { return m_loading; }
    bool hasError() const { return m_error.has_value(); }
    QString errorText() const { return m_error.value_or(QString()); }
    ContentState contentState() const { return m_state; }
    TrackListModel *results() const { return m_results; }
    TrackListModel *localResults() const { return m_localResults; }
    ArtistListModel *artists() const { return m_artists; }
    AlbumListModel *albums() const { return m_albums; }

    // Empties the field.
    Q_INVOKABLE void clear();
    // Online becomes local and anything else online, through the setting.
    Q_INVOKABLE void toggleSource();
    // The picture of the first album card of the current songs with exactly this name and artist; empty
    // when there is none or it is not a web address.
    Q_INVOKABLE QUrl albumArtwork(const QString &album, const QString &artist) const;

    void classBegin() override;
    void componentComplete() override;

signals:
    void catalogChanged();
    void settingsChanged();
    void libraryChanged();
    void queryChanged();
    void onlineChanged();
    void loadingChanged();
    void errorChanged();
    void contentStateChanged();

private:
    void start();
    void sourceChanged();
    void restart();
    void supersede();
    QCoro::Task<> run(quint64 generation, QString query, std::shared_ptr<CancelToken> cancel);
    void showFound(const QList<Track> &tracks, const QList<ArtistSuggestion> &artists);
    void updateLocalResults();
    void setLoading(bool loading);
    void setError(const std::optional<QString> &error);
    void updateState();

    QPointer<CatalogSearch> m_catalog;
    SearchDebounce m_debounce;
    QPointer<Settings> m_settings;
    QPointer<TrackListModel> m_library;
    bool m_started = false;

    QString m_query;
    bool m_online = true;
    bool m_loading = false;
    std::optional<QString> m_error;
    ContentState m_state = ContentState::Explore;
    QList<Track> m_found;
    quint64 m_generation = 0;
    std::shared_ptr<CancelToken> m_cancel;

    TrackListModel *m_results;
    TrackListModel *m_localResults;
    ArtistListModel *m_artists;
    AlbumListModel *m_albums;
};
