#pragma once

#include "platform/WebPage.h"

#include <functional>
#include <optional>
#include <utility>

// A web page that makes its real page only when opened, keeping what it is to load until then. The browser
// engine's first page starts its helper processes (tens of MiB and tens of milliseconds on the GUI thread),
// which only a song that needs the web player should pay for. A script asked before then has no document
// to run in: it fails at once.
class DeferredWebPage : public WebPage
{
    Q_OBJECT
public:
    using Factory = std::function<WebPage *()>;

    explicit DeferredWebPage(Factory factory, QObject *parent = nullptr);

    void setHtml(const QString &html, const QUrl &baseUrl) override;
    void runJavaScript(const QString &script, ResultCallback callback = {}) override;

    // Makes the real page and gives it what was asked so far; later calls go straight to it. Once, unless the
    // factory had no page to give (null).
    void open() override;
    bool isOpen() const override { return m_page != nullptr; }

private:
    Factory m_factory;
    WebPage *m_page = nullptr; // a child
    std::optional<std::pair<QString, QUrl>> m_html;
};
