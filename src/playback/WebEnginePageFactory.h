#pragma once

#include "platform/WebPageFactory.h"

#include <QObject>

// The root of the web engine's module: QtWebEngine pages for the program that loaded it.
class WebEnginePageFactory : public QObject, public WebPageFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID WebPageFactory_iid)
    Q_INTERFACES(WebPageFactory)
public:
    using QObject::QObject;

    WebPage *createPage() override;
};
