#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

// A web page that runs our scripts: the seam between the web player and the browser engine, so that
// the player's logic can be exercised without a browser.
class WebPage : public QObject
{
    Q_OBJECT
public:
    // Receives a script's value. A failed script, null and undefined all arrive as an invalid QVariant;
    // a script object arrives as a QVariantMap.
    using ResultCallback = std::function<void(const QVariant &)>;

    using QObject::QObject;
    ~WebPage() override = default;

    // Loads an HTML text; the page's origin and its relative addresses come from baseUrl.
    virtual void setHtml(const QString &html, const QUrl &baseUrl) = 0;

    // Evaluates a script in the page's own world, where the page's globals and functions live. Results
    // arrive on this thread, in the order the scripts were given; a promise is not awaited.
    virtual void runJavaScript(const QString &script, ResultCallback callback = {}) = 0;

    // The page is about to be needed: one whose engine starts late starts it now.
    virtual void open() {}
    // Whether the page's engine runs yet; a page that starts with its engine always is.
    virtual bool isOpen() const { return true; }

signals:
    // Each finished load of the main document.
    void loadFinished(bool ok);
};
