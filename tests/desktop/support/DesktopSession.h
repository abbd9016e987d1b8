#pragma once

#include "FakeCatalogYtDlp.h"
#include "FakeHttpServer.h"
#include "PrivateSessionBus.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

// The real program on the test's X server: a throw-away home, a private session bus, every service on a
// closed local port but the fake catalog, and a fake resolver whose songs stream a quiet tone from a fake
// media server. Driven from outside with xdotool and watched through playerctl, as the desktop sees it.
class DesktopSession
{
public:
    DesktopSession();
    DesktopSession(const DesktopSession &) = delete;
    DesktopSession &operator=(const DesktopSession &) = delete;
    ~DesktopSession();

    static bool hasDisplay();
    // Starts openbox in `windowManager` and waits until it manages the screen, as a desktop's would; the
    // reason when it could not, else empty.
    static QString startWindowManager(QProcess &windowManager);

    FakeHttpServer &catalog() { return m_catalog; }
    FakeCatalogYtDlp &ytdlp() { return m_ytdlp; }
    // The program's HOME (its XDG folders are config/, data/ and cache/ in it; fill it before start()) and
    // the session bus it is on, for fakes of the desktop's own services.
    QString home() const { return m_home.path(); }
    QString busAddress() const { return m_bus.address(); }
    // Thirty seconds of the tone: long enough to still be playing when asked.
    QUrl toneUrl() const;

    // The program's own start as a guest: its environment and where its profile and runtime files live.
    QProcessEnvironment environment() const;
    QString runtimeDir() const { return m_home.filePath(QStringLiteral("runtime")); }
    // One more variable in its environment (or another value for one); before `start()`.
    void setVariable(const QString &name, const QString &value) { m_variables.insert(name, value); }
    // Its standard error goes to a file for `errorOutput()` instead of the test's own; before `start()`.
    void captureErrors() { m_captureErrors = true; }
    QByteArray errorOutput() const;

    // Starts the program as a guest; false (with the reason logged) when it could not.
    bool start();
    void stop();
    QProcess &program() { return m_player; }
    // Ends the program at once (SIGKILL), as a crash or a power cut would.
    void kill();

    // The program's standard output, trimmed, once it finished (or was killed after `timeoutMs`).
    static QString run(const QString &program, const QStringList &arguments,
                       const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                       int timeoutMs = 30000);
    QString playerctl(const QStringList &arguments) const;
    // The id of the program's visible window, waiting for it; empty when none came. With `pid`, the window
    // of that process among others.
    static QString findWindow(qint64 pid = 0);
    // A left click at the point of the window.
    static void click(const QString &window, int x, int y);
    // The window's pixels as the X server holds them (empty when it cannot be read): cheap enough to poll.
    static QByteArray picture(const QString &window);
    // The window's first frame is on the screen: its picture is not one colour all over, as it is before.
    static bool isDrawn(const QString &window);
    // Waits until the window's picture differs from `before` and then holds still over a few frames: what
    // a click opened has been drawn and its transitions ended. False when that did not happen in time.
    // `share`: the part of the window's pixels that must differ, for a change that something always moving
    // (a song's progress ring) could not make alone; 0 for any change.
    static bool waitForRedraw(const QString &window, const QByteArray &before, int timeoutMs = 10000, double share = 0);
    // A click whose effect shows in the window: returns once it is drawn (false when nothing changed).
    static bool clickAndWaitForRedraw(const QString &window, int x, int y, double share = 0);
    // Waits until the window's picture holds still over a few frames; false when it did not in time.
    static bool waitForStill(const QString &window, int timeoutMs = 10000);
    // Settled: the process used no processor time over a quarter of a second, so what it was busy with (its
    // start, a song or an answer it was given) has run its course. False when it was still busy (or gone)
    // when `timeoutMs` ran out.
    static bool settles(qint64 pid, int timeoutMs = 30000);
    // The window as an image (null when it cannot be read).
    static QImage image(const QString &window);
    // Pictures the window into <screenshots>/<name>.png for review; the file's path.
    static QString capture(const QString &window, const QString &name);

private:
    QTemporaryDir m_home;
    QTemporaryDir m_resources;
    PrivateSessionBus m_bus;
    FakeHttpServer m_catalog;
    FakeHttpServer m_media;
    FakeCatalogYtDlp m_ytdlp;
    QProcess m_player;
    bool m_captureErrors = false;
    QProcessEnvironment m_variables;
};
