#pragma once

#include "platform/WebPage.h"

class QWebEnginePage;

// The web page on QtWebEngine. QtWebEngineQuick::initialize() must have run before the application
// object was created.
class WebEnginePage : public WebPage
{
    Q_OBJECT
public:
    explicit WebEnginePage(QObject *parent = nullptr);
    ~WebEnginePage() override;

    void setHtml(const QString &html, const QUrl &baseUrl) override;
    void runJavaScript(const QString &script, ResultCallback callback = {}) override;

    // Chromium will not start its sandbox as root: adds --no-sandbox to QTWEBENGINE_CHROMIUM_FLAGS then.
    // Takes effect when called before the first page of the process is created; the constructor calls it.
    static void disableSandboxWhenRoot();

private:
    QWebEnginePage *m_page = nullptr;
};
