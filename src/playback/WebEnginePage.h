#pragma once

#include "platform/WebPage.h"

class QWebEnginePage;

// The web page on QtWebEngine. Before the application object was created, QtWebEngineQuick::initialize()
// must have run, or a shared OpenGL context been set (RendererChoice); one not made yet is made as the first
// page comes. The program has it from the web engine's module (WebEnginePageFactory).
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
    // The engine reads the shared context's GLX or EGL display as its first page starts, and complains when
    // there is none; a window drawn in software holds that context off until then (RendererChoice).
    static void makeHeldOffShareContext();

    QWebEnginePage *m_page = nullptr;
};
