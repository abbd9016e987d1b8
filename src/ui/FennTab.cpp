#include "ui/FennTab.h"

FennTab::FennTab(QObject *parent)
    : QObject(parent)
{
}

QString FennTab::rawValue(FennTab::Tab tab)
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

std::optional<FennTab::Tab> FennTab::fromRawValue(const QString &text)
{
    for (const int tab : allCases()) {
        if (rawValue(Tab(tab)) == text)
            return Tab(tab);
    }
    return std::nullopt;
}

int FennTab::tabFromRawValue(const QString &text)
{
    const std::optional<Tab> tab = fromRawValue(text);
    return tab ? int(*tab) : -1;
}

QList<int> FennTab::allCases()
{
    return {Home, Search, Library, Settings};
}
