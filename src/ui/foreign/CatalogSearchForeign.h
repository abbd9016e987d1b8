#pragma once

#include "catalog/CatalogSearch.h"

#include <QtQml/qqml.h>

// CatalogSearch as QML sees it: published by the application, handed to the views' models.
struct CatalogSearchForeign
{
    Q_GADGET
    QML_FOREIGN(CatalogSearch)
    QML_NAMED_ELEMENT(CatalogSearch)
    QML_UNCREATABLE("Published by the application")
};
