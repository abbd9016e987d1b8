#include "platform/DeferredWebPage.h"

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
    m_html.emplace(html, baseUrl);
}

void DeferredWebPage::runJavaScript(const QString &script, ResultCallback callback)
{
    if (m_page) {
        m_page->runJavaScript(script, std::move(callback));
        return;
    }
    if (callback)
        callback(QVariant());
}

void DeferredWebPage::open()
{
    if (m_page)
        return;
    m_page = m_factory();
    // No engine to be had (its module missing or broken): the page stays closed, so its scripts keep failing
    // at once, and the next open tries again.
    if (!m_page)
        return;
    m_page->setParent(this);
    connect(m_page, &WebPage::loadFinished, this, &WebPage::loadFinished);
    if (auto html = std::exchange(m_html, std::nullopt))
        m_page->setHtml(html->first, html->second);
}

#include "moc_DeferredWebPage.cpp"
