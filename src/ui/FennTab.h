#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The window's four tabs, in the order the bottom navigation lays them out; each is known by its text.
class FennTab : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum Tab { Home, Search, Library, Settings };
    Q_ENUM(Tab)

    explicit FennTab(QObject *parent = nullptr);

    // "Inicio", "Buscar", "Biblioteca", "Ajustes".
    Q_INVOKABLE static QString rawValue(FennTab::Tab tab);
    // The tab with exactly that text (case counts); none for any other.
    static std::optional<Tab> fromRawValue(const QString &text);
    // For QML: the tab, or -1 for a text that names none.
    Q_INVOKABLE static int tabFromRawValue(const QString &text);
    Q_INVOKABLE static QList<int> allCases();
};
