#pragma once

#include "platform/WebPage.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// A web page that makes its real page only when opened, keeping what it is asked until then and handing it
// over in order. Making the browser engine's first page takes tens of milliseconds on the GUI thread, which
// the window's first frame need not wait for.
class DeferredWebPage : public WebPage
{
    Q_OBJECT
public:
    using Factory = std::function<WebPage *()>;

    explicit DeferredWebPage(Factory factory, QObject *parent = nullptr);

    void setHtml(const QString &html, const QUrl &baseUrl) override;
    void runJavaScript(const QString &script, ResultCallback callback = {}) override;

    // Makes the real page and gives it what was asked so far; later calls go straight to it. Once.
    void open();
    bool isOpen() const { return m_page != nullptr; }

private:
    Factory m_factory;
    WebPage *m_page = nullptr; // a child
    std::vector<std::function<void(WebPage &)>> m_waiting;
};
