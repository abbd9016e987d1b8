#pragma once

#include "platform/WebPage.h"

#include <QtPlugin>

// Makes the pages of a browser engine that lives in a module of its own, loaded only when a page is first
// needed: the engine's libraries then stay out of a start that never uses them.
class WebPageFactory
{
public:
    virtual ~WebPageFactory() = default;

    // A new page, owned by the caller.
    virtual WebPage *createPage() = 0;
};

#define WebPageFactory_iid "ziv.idudavore.dovad.WebPageFactory/1.0"
Q_DECLARE_INTERFACE(WebPageFactory, WebPageFactory_iid)
