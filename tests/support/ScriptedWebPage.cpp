/*
 * Fakes the player page's scripts. runJavaScript counts snapshot reads and records every other
 * script. answer() works out each result from the public playback fields, changing them the way
 * the recognised scripts ask. Each callback is posted through the event loop, so results arrive in
 * call order and never during the call itself.
 */
#include "ScriptedWebPage.h"

#include <QMetaObject>
#include <QVariantMap>

#include <utility>

namespace {

// The identifier inside loadFennVideo('...'), with the script's escapes undone.
QString loadedIdentifier(const QString &script)
{
    const QString prefix = QStringLiteral("loadFennVideo('");
    const QString suffix = QStringLiteral("')");
    QString quoted = script.mid(prefix.size(), script.size() - prefix.size() - suffix.size());
    QString id;
    for (qsizetype i = 0; i < quoted.size(); ++i) {
        // A backslash is dropped and the character after it is kept, so "it\'s" yields "it's"; a
        // lone trailing backslash stays as it is.
        if (quoted.at(i) == QLatin1Char('\\') && i + 1 < quoted.size())
            ++i;
        id += quoted.at(i);
    }
    return id;
}

} // namespace

ScriptedWebPage::ScriptedWebPage(QObject *parent)
    : WebPage(parent)
{
}

void ScriptedWebPage::setHtml(const QString &, const QUrl &)
{
    // Queued, so loadFinished comes after setHtml returns and the caller has had a chance to
    // connect.
    if (loadsAtOnce)
        QMetaObject::invokeMethod(this, [this] { emit loadFinished(true); }, Qt::QueuedConnection);
}

void ScriptedWebPage::end()
{
    state = 0;
    position = duration;
}

void ScriptedWebPage::runJavaScript(const QString &script, ResultCallback callback)
{
    if (script == QLatin1String("fennSnapshot()"))
        ++snapshotReads;
    else
        scripts.append(script);
    // The result is taken now, so a snapshot shows the state when it was asked for, even if the
    // test changes the fields before the callback runs.
    const QVariant result = answer(script);
    if (callback)
        QMetaObject::invokeMethod(this, [callback, result] { callback(result); }, Qt::QueuedConnection);
}

QVariant ScriptedWebPage::answer(const QString &script)
{
    if (script == QLatin1String("fennSnapshot()")) {
        // std::exchange hands back the stored code and resets it to 0, so only the next snapshot
        // carries it.
        const int error = std::exchange(m_error, 0);
        return QVariantMap{{QStringLiteral("position"), position},
                           {QStringLiteral("duration"), duration},
                           {QStringLiteral("state"), state},
                           {QStringLiteral("error"), error}};
    }
    if (script.startsWith(QLatin1String("loadFennVideo('")) && script.endsWith(QLatin1String("')"))) {
        video = loadedIdentifier(script);
        position = 0;
        duration = nextDuration;
        state = 1;
    } else if (script == QLatin1String("player.pauseVideo()")) {
        // Pause and play do nothing until a video has been loaded.
        if (!video.isEmpty())
            state = 2;
    } else if (script == QLatin1String("player.playVideo()")) {
        if (!video.isEmpty())
            state = 1;
    } else if (script.startsWith(QLatin1String("player.seekTo("))) {
        // "player.seekTo(" is 14 characters, so "player.seekTo(42,true)" yields "42".
        const QString number = script.mid(14).section(QLatin1Char(','), 0, 0);
        bool ok = false;
        const double seconds = number.toDouble(&ok);
        if (ok && !video.isEmpty()) {
            position = seconds;
            // Seeking an ended video sets it playing again.
            if (state == 0)
                state = 1;
        }
    }
    return {};
}
