/*
 * Queues setHtml and runJavaScript calls as closures until open() makes the real page, then
 * replays them in order and forwards the page's loadFinished.
 */
#include "app/DeferredWebPage.h"

DeferredWebPage::DeferredWebPage(Factory factory, QObject *parent)
    : WebPage(parent)
    , m_factory(std::move(factory))
{
}

void DeferredWebPage::setHtml(const QString &html, const QUrl &baseUrl)
{
    if (m_page) {
        m_page->setHtml(html, baseUrl);
        return;
    }
    m_waiting.push_back([html, baseUrl](WebPage &page) { page.setHtml(html, baseUrl); });
}

void DeferredWebPage::runJavaScript(const QString &script, ResultCallback callback)
{
    if (m_page) {
        m_page->runJavaScript(script, std::move(callback));
        return;
    }
    m_waiting.push_back([script, callback = std::move(callback)](WebPage &page) mutable {
        page.runJavaScript(script, std::move(callback));
    });
}

void DeferredWebPage::open()
{
    if (m_page)
        return;
    m_page = m_factory();
    m_page->setParent(this);
    // Connected before the replay, so a load started by a queued setHtml still reaches this page's
    // listeners.
    connect(m_page, &WebPage::loadFinished, this, &WebPage::loadFinished);
    // Taking the queue with exchange leaves it empty once the replay starts.
    for (auto &call : std::exchange(m_waiting, {}))
        call(*m_page);
}

#include "moc_DeferredWebPage.cpp"
