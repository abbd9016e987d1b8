#pragma once

#include "platform/WebPage.h"

#include <QStringList>

// A web page without a browser that stands in for the hidden web player's page and its iframe player: it
// loads at once, starts, pauses, resumes and seeks videos the way the player's scripts ask, and its
// snapshot reports the state below, which tests set to script a video. Every script other than the
// snapshot read is recorded. Results arrive from the event loop, in order, as a browser delivers them.
class ScriptedWebPage : public WebPage
{
public:
    explicit ScriptedWebPage(QObject *parent = nullptr);

    void setHtml(const QString &html, const QUrl &baseUrl) override;
    void runJavaScript(const QString &script, ResultCallback callback = {}) override;

    // The video loaded last (empty before the first), as the iframe player describes it.
    QString video;
    double position = 0;
    double duration = 0;
    int state = -1; // the iframe API's codes: -1 unstarted, 0 ended, 1 playing, 2 paused
    // The duration a loaded video gets.
    double nextDuration = 200;

    // The next snapshot carries this error code, once; the video stops, as the iframe player's does.
    void fail(int code)
    {
        m_error = code;
        state = -1;
    }
    // The video reaches its end.
    void end();

    QStringList scripts;
    int snapshotReads = 0;
    // Whether setHtml finishes the load; when false the test emits loadFinished itself.
    bool loadsAtOnce = true;

private:
    QVariant answer(const QString &script);

    int m_error = 0;
};
