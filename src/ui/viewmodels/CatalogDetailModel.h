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
class TrackListModel;
class ZeduZizuzApp;

// The songs of an artist or album page: one catalog search for the page's text, kept whole for an artist
// and narrowed to the songs whose album contains the filter for an album. A page that goes while its
// search runs aborts it and writes nothing.
class CatalogDetailModel : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(ZeduZizuzApp *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // Empty for an artist page.
    Q_PROPERTY(QString albumFilter READ albumFilter WRITE setAlbumFilter NOTIFY albumFilterChanged)
    Q_PROPERTY(TrackListModel *tracks READ tracks CONSTANT)
    // True until the first load ends; a later load does not set it again.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

public:
    // For QML: loads through what `app` gives once the component is complete.
    explicit CatalogDetailModel(QObject *parent = nullptr);
    // Loads nothing until load() is called.
    explicit CatalogDetailModel(std::shared_ptr<CatalogSearch> catalog, QObject *parent = nullptr);
    ~CatalogDetailModel() override;

    // The songs whose album contains the filter, letter case ignored, accents significant; all of them
    // for an empty filter.
    static QList<Track> albumSongs(const QList<Track> &tracks, const QString &albumFilter);

    ZeduZizuzApp *app() const { return m_app; }
    void setApp(ZeduZizuzApp *app);
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    QString albumFilter() const { return m_albumFilter; }
    void setAlbumFilter(const QString &albumFilter);
    TrackListModel *tracks() const { return m_tracks; }
    bool loading() const { return m_loading; }

    // Searches again and replaces the songs; a load still under way is called off.
    Q_INVOKABLE void load();

    void classBegin() override;
    void componentComplete() override;

signals:
    void appChanged();
    void queryChanged();
    void albumFilterChanged();
    void loadingChanged();

private:
    QCoro::Task<> run(quint64 generation, QString query, QString albumFilter, std::shared_ptr<CancelToken> cancel);

    ZeduZizuzApp *m_app = nullptr;
    std::shared_ptr<CatalogSearch> m_catalog;
    QString m_query;
    QString m_albumFilter;
    bool m_loading = true;
    quint64 m_generation = 0;
    std::shared_ptr<CancelToken> m_cancel;
    TrackListModel *m_tracks;
};
