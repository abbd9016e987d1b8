#include "playback/WebEnginePage.h"

#include <QColor>
#include <QOpenGLContext>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>

#include <atomic>
#include <cstdio>
#include <mutex>

#include <unistd.h>

namespace {

// Set once, just after the filter is installed; read by whichever thread logs.
std::atomic<QtMessageHandler> previousHandler = nullptr;

// The engine's complaint that it has no OpenGL to share: with the window drawn in software it turns OpenGL off
// whatever it is given.
void withoutNoBackendNotice(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.trimmed() == QLatin1String("No suitable graphics backend found"))
        return;
    if (const QtMessageHandler previous = previousHandler.load())
        previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

WebEnginePage::WebEnginePage(QObject *parent)
    : WebPage(parent)
{
    disableSandboxWhenRoot();
    if (shareContextHeldOff()) {
        // The engine complains as its first page's surface comes, after this returns: the filter stays.
        static std::once_flag filtered;
        std::call_once(filtered, [] { previousHandler = qInstallMessageHandler(withoutNoBackendNotice); });
    }
    m_page = new QWebEnginePage(this);
    // The page plays media on its own, with nobody to click it.
    m_page->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    m_page->setBackgroundColor(Qt::transparent);
    connect(m_page, &QWebEnginePage::loadFinished, this, &WebPage::loadFinished);
}

WebEnginePage::~WebEnginePage() = default;

bool WebEnginePage::shareContextHeldOff()
{
    const QOpenGLContext *shared = QOpenGLContext::globalShareContext();
    return shared && !shared->isValid();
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
