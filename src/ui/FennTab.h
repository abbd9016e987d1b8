#pragma once

#include <QVariantList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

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
    Q_INVOKABLE static QString name(FennTab::Tab tab);
    // Every tab, in the bar's order; a list of variants, which a view takes as its model.
    Q_INVOKABLE static QVariantList all();
};
