#include "playback/WebEnginePage.h"

#include <QColor>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>

#include <unistd.h>

WebEnginePage::WebEnginePage(QObject *parent)
    : WebPage(parent)
{
    disableSandboxWhenRoot();
    makeHeldOffShareContext();
    m_page = new QWebEnginePage(this);
    // The page plays media on its own, with nobody to click it.
    m_page->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    m_page->setBackgroundColor(Qt::transparent);
    connect(m_page, &QWebEnginePage::loadFinished, this, &WebPage::loadFinished);
}

WebEnginePage::~WebEnginePage() = default;

void WebEnginePage::makeHeldOffShareContext()
{
    QOpenGLContext *shared = QOpenGLContext::globalShareContext();
    if (!shared || shared->isValid())
        return;
    shared->setScreen(QGuiApplication::primaryScreen());
    shared->create();
}

void WebEnginePage::setHtml(const QString &html, const QUrl &baseUrl)
{
    m_page->setHtml(html, baseUrl);
    // A page without a visible view counts as hidden, and Chromium throttles the timers of hidden pages.
    m_page->setVisible(true);
}

void WebEnginePage::runJavaScript(const QString &script, ResultCallback callback)
{
    // The application world cannot see the page's own functions.
    if (callback)
        m_page->runJavaScript(script, QWebEngineScript::MainWorld, callback);
    else
        m_page->runJavaScript(script, QWebEngineScript::MainWorld);
}

void WebEnginePage::disableSandboxWhenRoot()
{
    if (geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        return;
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--no-sandbox"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --no-sandbox").trimmed());
}
