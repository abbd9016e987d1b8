#pragma once

#include "ui/viewmodels/SettingsRoute.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqml.h>

// The settings list: its fixed groups, the search bar's state and the filter. `search` empty shows the
// header; anything else (one space right after opening) shows the search bar.
class SettingsListController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(bool searchOpen READ searchOpen NOTIFY searchChanged)
    Q_PROPERTY(bool showsClearButton READ showsClearButton NOTIFY searchChanged)
    // The groups with a matching row: [{ title, rows: [{ route, icon, title, detail, divider }] }], where
    // `divider` says a divider follows the row.
    Q_PROPERTY(QVariantList groups READ groupList NOTIFY searchChanged)
    // "v" and the running version, for the header's caption.
    Q_PROPERTY(QString versionCaption READ versionCaption CONSTANT)

public:
    struct Row
    {
        SettingsRoute::Value route;
        QString icon;
        QString title;
        QString detail;
    };
    struct Group
    {
        QString title;
        QList<Row> rows;
    };

    explicit SettingsListController(QObject *parent = nullptr);

    // Every group and row in display order.
    static const QList<Group> &allGroups();
    // The groups `search` shows, each with its passing rows only; groups left without rows are dropped.
    static QList<Group> filteredGroups(const QString &search);
    // Whether a row's title and detail, joined by one space, contain the query: ignoring case, not
    // accents, both sides in composed form. An empty (trimmed) query matches everything.
    static bool matches(const Row &row, const QString &search);
    static QString versionCaption();

    QString search() const { return m_search; }
    void setSearch(const QString &search);
    bool searchOpen() const { return !m_search.isEmpty(); }
    bool showsClearButton() const { return !m_search.trimmed().isEmpty(); }
    QVariantList groupList() const;

    // The magnifying glass and the clear button: one space keeps the bar open with an empty query.
    Q_INVOKABLE void openSearch() { setSearch(QStringLiteral(" ")); }
    Q_INVOKABLE void clearQuery() { setSearch(QStringLiteral(" ")); }
    // The back arrow: the header returns.
    Q_INVOKABLE void closeSearch() { setSearch(QString()); }

signals:
    void searchChanged();

private:
    QString m_search;
};
