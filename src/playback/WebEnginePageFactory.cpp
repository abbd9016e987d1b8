/*
 * Supplies the module's factory method, which hands out a new QtWebEngine page on each call.
 */
#include "playback/WebEnginePageFactory.h"

#include "playback/WebEnginePage.h"

WebPage *WebEnginePageFactory::createPage()
{
    return new WebEnginePage;
}
