#pragma once

#include "platform/WebPage.h"

class QWebEnginePage;

// The web page on QtWebEngine. Before the application object was created, QtWebEngineQuick::initialize()
// must have run, or a shared OpenGL context been set (RendererChoice), created or not. The program has it
// from the web engine's module (WebEnginePageFactory).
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
    // Whether the window draws in software, holding off the shared context the engine reads (RendererChoice).
    // The engine then turns OpenGL off whatever it is given: the context is left uncreated, and on X11
    // RendererChoice has kept Qt's OpenGL integration off.
    static bool shareContextHeldOff();

    QWebEnginePage *m_page = nullptr;
};
