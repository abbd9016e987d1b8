#pragma once

#include "catalog/Track.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqml.h>

#include <QCoro/QCoroTask>

#include <memory>

class CancelToken;
class CatalogSearch;
class MusicPlayer;
class TrackListModel;

// The songs of an artist or album page: `CatalogDetailController { catalog: App.catalogSearch; player: App.player }`.
// One catalog search for the page's text, kept whole for an artist and narrowed to the songs whose album
// contains the filter for an album. A page that goes while its search runs aborts it and writes nothing.
class CatalogDetailController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_MOC_INCLUDE("catalog/CatalogSearch.h")
    Q_MOC_INCLUDE("catalog/TrackListModel.h")
    Q_MOC_INCLUDE("playback/MusicPlayer.h")
    Q_PROPERTY(CatalogSearch *catalog READ catalog WRITE setCatalog NOTIFY catalogChanged)
    Q_PROPERTY(MusicPlayer *player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // Empty for an artist page.
    Q_PROPERTY(QString albumFilter READ albumFilter WRITE setAlbumFilter NOTIFY albumFilterChanged)
    Q_PROPERTY(TrackListModel *tracks READ tracks CONSTANT)
    // True until the first load ends; a later load does not set it again.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

public:
    // For QML: loads through `catalog` once the component is complete.
    explicit CatalogDetailController(QObject *parent = nullptr);
    // Loads nothing until load() is called.
    explicit CatalogDetailController(CatalogSearch *catalog, QObject *parent = nullptr);
    ~CatalogDetailController() override;

    // The songs whose album contains the filter, letter case ignored, accents significant; all of them
    // for an empty filter.
    static QList<Track> albumSongs(const QList<Track> &tracks, const QString &albumFilter);

    CatalogSearch *catalog() const;
    void setCatalog(CatalogSearch *catalog);
    MusicPlayer *player() const;
    void setPlayer(MusicPlayer *player);
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    QString albumFilter() const { return m_albumFilter; }
    void setAlbumFilter(const QString &albumFilter);
    TrackListModel *tracks() const { return m_tracks; }
    bool loading() const { return m_loading; }

    // Searches again and replaces the songs; a load still under way is called off.
    Q_INVOKABLE void load();
    // "Reproducir": the page's songs from the first.
    Q_INVOKABLE void playAll();

    void classBegin() override;
    void componentComplete() override;

signals:
    void catalogChanged();
    void playerChanged();
    void queryChanged();
    void albumFilterChanged();
    void loadingChanged();

private:
    QCoro::Task<> run(quint64 generation, QString query, QString albumFilter, std::shared_ptr<CancelToken> cancel);

    QPointer<CatalogSearch> m_catalog;
    QPointer<MusicPlayer> m_player;
    QString m_query;
    QString m_albumFilter;
    bool m_loading = true;
    quint64 m_generation = 0;
    std::shared_ptr<CancelToken> m_cancel;
    TrackListModel *m_tracks;
};
