#pragma once

#include "account/FennSession.h"
#include "account/PreferredArtist.h"
#include "catalog/Track.h"
#include "ui/models/ArtistHomeSection.h"
#include "ui/viewmodels/HomeFeedMemory.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QUuid>
#include <QtQml/qqml.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AccountStore;
class ArtistSectionListModel;
class CatalogSearch;
class CloudSyncStore;
class HistoryStore;
class TrackListModel;

// The home feed: `HomeFeedController { catalog: App.catalogSearch; account: App.account; cloudSync:
// App.cloudSync; history: App.history; memory: Views.homeFeed }`. Loads when the screen is complete and again
// whenever the load key (the user and the preferred artists' ids) changes. What a load found is kept in the
// memory for the session: the screen made again (a return to its tab) shows it without asking while the key
// is the same; a load that found nothing at all is not kept, so a return asks again. A load that a newer one
// has replaced writes nothing.
class HomeFeedController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_MOC_INCLUDE("account/AccountStore.h")
    Q_MOC_INCLUDE("account/CloudSyncStore.h")
    Q_MOC_INCLUDE("catalog/CatalogSearch.h")
    Q_MOC_INCLUDE("catalog/TrackListModel.h")
    Q_MOC_INCLUDE("library/HistoryStore.h")
    Q_MOC_INCLUDE("ui/models/ArtistSectionListModel.h")
    Q_PROPERTY(CatalogSearch *catalog READ catalog WRITE setCatalog NOTIFY catalogChanged)
    // The signed-in user and their e-mail, for the key and the greeting.
    Q_PROPERTY(AccountStore *account READ account WRITE setAccount NOTIFY accountChanged)
    // The preferred artists.
    Q_PROPERTY(CloudSyncStore *cloudSync READ cloudSync WRITE setCloudSync NOTIFY cloudSyncChanged)
    Q_PROPERTY(HistoryStore *history READ history WRITE setHistory NOTIFY historyChanged)
    Q_PROPERTY(HomeFeedMemory *memory READ memory WRITE setMemory NOTIFY memoryChanged)
    Q_PROPERTY(QString greeting READ greeting NOTIFY greetingChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // While loading finds no quick picks yet, the carousel's placeholder stands in.
    Q_PROPERTY(bool showsCarouselPlaceholder READ showsCarouselPlaceholder NOTIFY showsCarouselPlaceholderChanged)
    Q_PROPERTY(TrackListModel *quickPicks READ quickPickModel CONSTANT)
    // The first quick picks, for the carousel.
    Q_PROPERTY(TrackListModel *carousel READ carouselModel CONSTANT)
    Q_PROPERTY(ArtistSectionListModel *personalized READ personalizedModel CONSTANT)
    Q_PROPERTY(TrackListModel *continueListening READ continueListeningModel CONSTANT)
    Q_PROPERTY(TrackListModel *newReleases READ newReleaseModel CONSTANT)
    Q_PROPERTY(TrackListModel *popularPlaylists READ popularPlaylistModel CONSTANT)

public:
    // A whole number drawn uniformly from 0 up to, not including, the bound.
    using RandomIndex = std::function<qsizetype(qsizetype bound)>;
    // Reads the local date and time the greeting depends on; the shared Clock only measures intervals.
    using WallClock = std::function<QDateTime()>;

    // What a finished load found, under its key.
    using Found = HomeFeedMemory::Found;

    // What the feed reads of the stores (those given as properties, or a test's stand-ins), and its chance
    // and time.
    struct Sources
    {
        std::function<std::optional<FennSession>()> session;
        std::function<QList<PreferredArtist>()> preferredArtists;
        std::function<QList<Track>()> history;
        RandomIndex randomIndex;
        WallClock clock;
    };

    static constexpr qsizetype maximumArtistSections = 4;
    static constexpr qsizetype quickPickLimit = 20;
    static constexpr qsizetype sectionTrackLimit = 10;
    static constexpr qsizetype releaseLimit = 10;
    static constexpr qsizetype playlistLimit = 10;
    static constexpr qsizetype carouselLimit = 5;
    static constexpr qsizetype continueListeningLimit = 12;
    static const QString fallbackQuickPickQuery;
    static const QString newReleasesQuery;
    static const QString popularPlaylistsQuery;

    explicit HomeFeedController(QObject *parent = nullptr);
    // Reads `sources` from the start; loads at componentComplete() like the screen's.
    explicit HomeFeedController(Sources sources, QObject *parent = nullptr);
    ~HomeFeedController() override;

    // The user's canonical id (or "guest"), "|", and the preferred artists' ids joined with ",".
    static QString homeLoadKey(const std::optional<QUuid> &userID, const QList<PreferredArtist> &artists);
    // By the local hour of `now`: "¡Buenos días" before 12, "¡Buenas tardes" before 20, "¡Buenas noches" after;
    // then ", " and the e-mail's text before its first "@" when that is not empty; then "!".
    static QString greeting(const QDateTime &now, const std::optional<QString> &email);
    // The history's first songs, or the quick picks' when the history is empty.
    static QList<Track> continueListening(const QList<Track> &history, const QList<Track> &quickPicks);
    // A uniform shuffle (Fisher-Yates, from the back) and its first four entries.
    static QList<PreferredArtist> pickArtists(QList<PreferredArtist> artists, const RandomIndex &randomIndex);

    CatalogSearch *catalog() const;
    void setCatalog(CatalogSearch *catalog);
    AccountStore *account() const;
    void setAccount(AccountStore *account);
    CloudSyncStore *cloudSync() const;
    void setCloudSync(CloudSyncStore *cloudSync);
    HistoryStore *history() const;
    void setHistory(HistoryStore *history);
    HomeFeedMemory *memory() const;
    void setMemory(HomeFeedMemory *memory);
    // Replaces the time the greeting reads.
    void setClock(WallClock clock);

    QString greeting() const;
    bool loading() const { return m_loading; }
    bool showsCarouselPlaceholder() const;
    // The key of the last load started; empty before the first.
    QString loadKey() const { return m_loadKey; }

    TrackListModel *quickPickModel() const { return m_quickPicks; }
    TrackListModel *carouselModel() const { return m_carousel; }
    ArtistSectionListModel *personalizedModel() const { return m_personalized; }
    TrackListModel *continueListeningModel() const { return m_continueListening; }
    TrackListModel *newReleaseModel() const { return m_newReleases; }
    TrackListModel *popularPlaylistModel() const { return m_popularPlaylists; }

    void classBegin() override {}
    void componentComplete() override;

public slots:
    // Something the feed reads has changed: the greeting and "Continuar escuchando" follow, and a new load
    // key starts a load.
    void sourcesChanged();

signals:
    void catalogChanged();
    void accountChanged();
    void cloudSyncChanged();
    void historyChanged();
    void memoryChanged();
    void greetingChanged();
    void loadingChanged();
    void showsCarouselPlaceholderChanged();
    // The last write of a load, also one that found nothing.
    void loaded();

private:
    QCoro::Task<> load(quint64 generation);
    void show(const Found &found);
    bool isCurrent(quint64 generation) const { return generation == m_generation; }
    std::optional<QUuid> userID() const;
    void setLoading(bool loading);
    void setQuickPicks(const QList<Track> &tracks);
    void updateContinueListening();
    void updatePlaceholder();

    Sources m_sources;
    QPointer<CatalogSearch> m_catalog;
    QPointer<AccountStore> m_account;
    QPointer<CloudSyncStore> m_cloudSync;
    QPointer<HistoryStore> m_history;
    QPointer<HomeFeedMemory> m_memory;
    QMetaObject::Connection m_accountWatch;
    QMetaObject::Connection m_cloudSyncWatch;
    QMetaObject::Connection m_historyWatch;
    bool m_complete = false;
    QString m_loadKey;
    quint64 m_generation = 0;
    bool m_loading = true;
    bool m_showsPlaceholder = true;
    TrackListModel *m_quickPicks;
    TrackListModel *m_carousel;
    ArtistSectionListModel *m_personalized;
    TrackListModel *m_continueListening;
    TrackListModel *m_newReleases;
    TrackListModel *m_popularPlaylists;
};
