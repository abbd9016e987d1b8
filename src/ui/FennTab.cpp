#include "ui/FennTab.h"

FennTab::FennTab(QObject *parent)
    : QObject(parent)
{
}

// A value outside the four tabs falls through the switch to an empty string.
QString FennTab::name(FennTab::Tab tab)
{
    switch (tab) {
    case Home:
        return QStringLiteral("Inicio");
    case Search:
        return QStringLiteral("Buscar");
    case Library:
        return QStringLiteral("Biblioteca");
    case Settings:
        return QStringLiteral("Ajustes");
    }
    return {};
}

QVariantList FennTab::all()
{
    // Bar order; each enum value goes into the list as an int variant.
    return {Home, Search, Library, Settings};
}
