#pragma once

#include "catalog/ArtistSuggestion.h"
#include "ui/viewmodels/SearchDebounce.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqml.h>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

class AccountStore;
class CatalogSearch;

// The first-run artist picker: `ArtistOnboardingController { catalog: App.catalogSearch; account: App.account }`.
// Searches the catalog for the typed text after a pause in typing (the start text at once), keeps up to eight
// chosen artists across searches and saves them through the account store. Only the newest search writes the
// grid and `loading`.
class ArtistOnboardingController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_MOC_INCLUDE("account/AccountStore.h")
    Q_MOC_INCLUDE("catalog/CatalogSearch.h")
    Q_PROPERTY(CatalogSearch *catalog READ catalog WRITE setCatalog NOTIFY catalogChanged)
    Q_PROPERTY(AccountStore *account READ account WRITE setAccount NOTIFY accountChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // [{ id, name, artworkURL (empty when none) }] in the catalog's order.
    Q_PROPERTY(QVariantList artists READ artistList NOTIFY artistsChanged)
    // The chosen artists' ids in the order they were chosen; apart from the grid, so choosing keeps its cards.
    Q_PROPERTY(QStringList selectedIDs READ selectedIDs NOTIFY selectionChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool canContinue READ canContinue NOTIFY canContinueChanged)
    Q_PROPERTY(QString continueText READ continueText NOTIFY savingChanged)

public:
    using Suggestions = std::function<QCoro::Task<QList<ArtistSuggestion>>(QString)>;
    using Save = std::function<QCoro::Task<bool>(QList<ArtistSuggestion>)>;

    struct Sources
    {
        Suggestions suggestions;
        Save completeOnboarding;
        // What measures the typing pause; empty: the computer's clock.
        std::shared_ptr<Clock> clock;
    };

    static constexpr int maximumSelection = 8;
    static constexpr std::chrono::milliseconds debounce = SearchDebounce::quietTime;
    static const QString startQuery;
    static const QString saveFailedMessage;

    explicit ArtistOnboardingController(QObject *parent = nullptr);
    // Starts searching at componentComplete(), like the screen's.
    explicit ArtistOnboardingController(Sources sources, QObject *parent = nullptr);

    CatalogSearch *catalog() const;
    void setCatalog(CatalogSearch *catalog);
    AccountStore *account() const;
    void setAccount(AccountStore *account);

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    const QList<ArtistSuggestion> &artists() const { return m_artists; }
    QVariantList artistList() const;
    const QList<ArtistSuggestion> &selected() const { return m_selected; }
    QStringList selectedIDs() const;
    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    QString message() const { return m_message; }
    bool canContinue() const { return !m_selected.isEmpty() && !m_saving; }
    QString continueText() const;

    // Chooses the grid's artist with that id, or un-chooses it; a ninth choice is ignored.
    Q_INVOKABLE void toggle(const QString &id);
    Q_INVOKABLE void save();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void catalogChanged();
    void accountChanged();
    void queryChanged();
    void artistsChanged();
    void selectionChanged();
    void loadingChanged();
    void savingChanged();
    void messageChanged();
    void canContinueChanged();
    // The choice was stored; the account store has marked the profile onboarded.
    void completed();
    // A search wrote its result (tests wait for it).
    void searched();

private:
    QCoro::Task<> search(quint64 generation);
    QCoro::Task<> runSave(QList<ArtistSuggestion> artists);
    void startSearch();
    void setLoading(bool loading);
    void setSaving(bool saving);
    void setMessage(const QString &message);

    Sources m_sources;
    SearchDebounce m_debounce;
    QPointer<CatalogSearch> m_catalog;
    QPointer<AccountStore> m_account;
    bool m_complete = false;
    quint64 m_generation = 0;
    QString m_query;
    QList<ArtistSuggestion> m_artists;
    QList<ArtistSuggestion> m_selected;
    bool m_loading = true;
    bool m_saving = false;
    QString m_message;
};
