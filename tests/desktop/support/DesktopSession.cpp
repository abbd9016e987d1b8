#include "DesktopSession.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <utility>

#include <xcb/xcb.h>

namespace {

// 8 kHz mono 16-bit PCM.
QByteArray toneWav()
{
    const int rate = 8000;
    const int seconds = 30;
    // 200 samples hold eleven whole waves of 440 Hz: the rest repeats them.
    const int period = 200;
    QByteArray wave(period * 2, Qt::Uninitialized);
    for (int i = 0; i < period; ++i)
        qToLittleEndian(qint16(2000 * std::sin(2 * M_PI * 440 * i / rate)), wave.data() + 2 * i);
    const QByteArray samples = wave.repeated(rate * seconds / period);
    const auto u32 = [](quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        return QByteArray(bytes, 4);
    };
    const auto u16 = [](quint16 value) {
        char bytes[2];
        qToLittleEndian(value, bytes);
        return QByteArray(bytes, 2);
    };
    return "RIFF" + u32(quint32(36 + samples.size())) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(rate)
        + u32(rate * 2) + u16(2) + u16(16) + "data" + u32(quint32(samples.size())) + samples;
}

} // namespace

DesktopSession::DesktopSession()
{
    // Made once for all the sessions of a test.
    static const QByteArray tone = toneWav();
    m_media.route(QStringLiteral("/tone.wav"), {200, {{"Content-Type", "audio/wav"}}, tone, 0, false});
}

DesktopSession::~DesktopSession()
{
    stop();
}

QString DesktopSession::startWindowManager(QProcess &windowManager)
{
    // The root window watched from before openbox starts: managed once openbox names its check window there.
    QProcess rootWatch;
    rootWatch.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-spy")});
    if (!rootWatch.waitForStarted())
        return QStringLiteral("xprop is missing (scripts/setup installs it)");
    windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!windowManager.waitForStarted())
        return QStringLiteral("openbox is missing (scripts/setup installs it)");
    QByteArray root;
    QString failure;
    const QDeadlineTimer deadline(30000);
    while (!(root += rootWatch.readAllStandardOutput()).contains("_NET_SUPPORTING_WM_CHECK(WINDOW): window id")) {
        if (windowManager.waitForFinished(0)) {
            failure = QStringLiteral("openbox ended with %1 (%2)")
                          .arg(windowManager.exitCode())
                          .arg(windowManager.exitStatus() == QProcess::NormalExit ? QStringLiteral("exit")
                                                                                  : QStringLiteral("crash"));
            break;
        }
        if (deadline.hasExpired()) {
            failure = QStringLiteral("openbox runs but manages nothing");
            break;
        }
        rootWatch.waitForReadyRead(50);
    }
    rootWatch.kill();
    rootWatch.waitForFinished();
    return failure;
}

bool DesktopSession::hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

QUrl DesktopSession::toneUrl() const
{
    return QUrl(m_media.origin() + QStringLiteral("/tone.wav"));
}

QProcessEnvironment DesktopSession::environment() const
{
    QProcessEnvironment environment = m_bus.clientEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
    const QString home = m_home.path();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    for (const char *service : {"PREVIEWS_ORIGIN", "LYRICS_ORIGIN", "WEB_PLAYER_ORIGIN", "EMBED_ORIGIN",
                                "CONTRIBUTORS_ORIGIN", "RECOGNITION_URL"})
        environment.insert(QStringLiteral("ZEDUZIZUZ_") + QLatin1String(service), QStringLiteral("http://127.0.0.1:9"));
    // The updater refuses an address that is not https before asking; this one it asks, and finds offline.
    environment.insert(QStringLiteral("ZEDUZIZUZ_RELEASES_URL"), QStringLiteral("https://127.0.0.1:9"));
    // A guest: no account overlay covers the tabs.
    environment.remove(QStringLiteral("ZEDUZIZUZ_BACKEND_URL"));
    environment.insert(QStringLiteral("ZEDUZIZUZ_CATALOG_ORIGIN"), m_catalog.origin());
    environment.insert(QStringLiteral("ZEDUZIZUZ_RESOURCE_DIR"), m_resources.path());
    environment.insert(QStringLiteral("ZEDUZIZUZ_AUDIO_SINK"), QStringLiteral("fakesink sync=true"));
    environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--no-sandbox"));
    environment.insert(QStringLiteral("FENN_DISABLE_KEYCHAIN"), QStringLiteral("1"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("QT_QUICK_BACKEND"));
    environment.insert(m_variables);
    return environment;
}

QByteArray DesktopSession::errorOutput() const
{
    QFile file(m_home.filePath(QStringLiteral("stderr.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool DesktopSession::start()
{
    if (m_bus.address().isEmpty()) {
        qWarning("no private session bus");
        return false;
    }
    if (!QFile::copy(m_ytdlp.program(), m_resources.filePath(QStringLiteral("yt-dlp")))) {
        qWarning("the resolver could not be installed");
        return false;
    }
    QFile::setPermissions(m_resources.filePath(QStringLiteral("yt-dlp")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QDir().mkpath(runtimeDir());
    QFile::setPermissions(runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_player.setProcessEnvironment(environment());
    m_player.setProcessChannelMode(m_captureErrors ? QProcess::ForwardedOutputChannel : QProcess::ForwardedChannels);
    if (m_captureErrors)
        m_player.setStandardErrorFile(m_home.filePath(QStringLiteral("stderr.log")));
    m_player.start(QStringLiteral(ZZ_PROGRAM), {});
    if (!m_player.waitForStarted()) {
        qWarning() << "the program did not start:" << m_player.errorString();
        return false;
    }
    return true;
}

void DesktopSession::stop()
{
    if (m_player.state() != QProcess::NotRunning) {
        m_player.terminate();
        if (!m_player.waitForFinished(10000))
            m_player.kill();
    }
}

void DesktopSession::kill()
{
    if (m_player.state() != QProcess::NotRunning) {
        m_player.kill();
        m_player.waitForFinished(10000);
    }
}

QString DesktopSession::run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                           int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs))
        process.kill();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString DesktopSession::playerctl(const QStringList &arguments) const
{
    return run(QStringLiteral("playerctl"), QStringList{QStringLiteral("--player=zeduzizuz")} + arguments,
               m_bus.clientEnvironment());
}

namespace {

using Connection = std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t *)>;

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, void (*)(void *)> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr),
        std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QByteArray property(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name)
{
    const std::unique_ptr<xcb_get_property_reply_t, void (*)(void *)> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr),
        std::free);
    if (!reply)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

struct WindowQuery
{
    QByteArray name;
    xcb_atom_t netName = XCB_ATOM_NONE;
    // The process the window must belong to (_NET_WM_PID); 0 for any.
    quint32 pid = 0;
    xcb_atom_t netPid = XCB_ATOM_NONE;
};

bool matches(xcb_connection_t *connection, xcb_window_t window, const WindowQuery &query)
{
    if (property(connection, window, query.netName) != query.name && property(connection, window, XCB_ATOM_WM_NAME) != query.name)
        return false;
    if (query.pid == 0)
        return true;
    const QByteArray pid = property(connection, window, query.netPid);
    return pid.size() == 4 && qFromUnaligned<quint32>(pid.constData()) == query.pid;
}

// As `xdotool search --onlyvisible --name`: a viewable window with that exact title, each level of the tree
// looked through before the one below it; 0 when there is none. A window that goes while it is looked at
// is passed over.
xcb_window_t visibleWindow(xcb_connection_t *connection, xcb_window_t parent, const WindowQuery &query)
{
    const std::unique_ptr<xcb_query_tree_reply_t, void (*)(void *)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, parent), nullptr), std::free);
    if (!tree)
        return 0;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    for (int i = 0; i < count; ++i) {
        const std::unique_ptr<xcb_get_window_attributes_reply_t, void (*)(void *)> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, children[i]), nullptr),
            std::free);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        if (matches(connection, children[i], query))
            return children[i];
    }
    for (int i = 0; i < count; ++i)
        if (const xcb_window_t found = visibleWindow(connection, children[i], query))
            return found;
    return 0;
}

} // namespace

QString DesktopSession::findWindow(qint64 pid)
{
    // Looked for in this process every few milliseconds over one connection: xdotool's own --sync waits half
    // a second between its tries. A cold start on a loaded machine has taken over 30 s to show its window.
    const QDeadlineTimer deadline(90000);
    const Connection connection(xcb_connect(nullptr, nullptr), xcb_disconnect);
    if (xcb_connection_has_error(connection.get())) {
        qWarning("no connection to the X server");
        return {};
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data->root;
    const WindowQuery query{QByteArrayLiteral("ZeduZizuz"), atom(connection.get(), "_NET_WM_NAME"), quint32(pid),
                            atom(connection.get(), "_NET_WM_PID")};
    for (;;) {
        if (const xcb_window_t found = visibleWindow(connection.get(), root, query))
            return QString::number(found);
        if (deadline.hasExpired() || xcb_connection_has_error(connection.get()))
            return {};
        QTest::qWait(5);
    }
}

void DesktopSession::click(const QString &window, int x, int y)
{
    // Without --delay 0 xdotool sleeps a tenth of a second after the click before it ends.
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x),
                                    QString::number(y), QStringLiteral("click"), QStringLiteral("--delay"),
                                    QStringLiteral("0"), QStringLiteral("1")});
}

namespace {

// The window's pixels as the X server holds them (null when they cannot be read): the virtual X server's
// 24-bit screen keeps each pixel in 32 bits, blue first.
QImage grab(const QString &window)
{
    bool number = false;
    const xcb_window_t id = xcb_window_t(window.toULong(&number));
    if (!number)
        return {};
    const Connection connection(xcb_connect(nullptr, nullptr), xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        return {};
    // A failed request's error stays on the connection and goes with it.
    const std::unique_ptr<xcb_get_geometry_reply_t, void (*)(void *)> geometry(
        xcb_get_geometry_reply(connection.get(), xcb_get_geometry(connection.get(), id), nullptr), std::free);
    if (!geometry)
        return {};
    const std::unique_ptr<xcb_get_image_reply_t, void (*)(void *)> image(
        xcb_get_image_reply(connection.get(),
                            xcb_get_image(connection.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, id, 0, 0, geometry->width,
                                          geometry->height, ~0u),
                            nullptr),
        std::free);
    if (!image || xcb_get_image_data_length(image.get()) != int(geometry->width) * geometry->height * 4)
        return {};
    return QImage(xcb_get_image_data(image.get()), geometry->width, geometry->height, geometry->width * 4,
                  QImage::Format_RGB32)
        .copy();
}

} // namespace

QString DesktopSession::capture(const QString &window, const QString &name)
{
    QDir().mkpath(QStringLiteral(ZZ_SCREENSHOT_DIR));
    const QString path = QStringLiteral(ZZ_SCREENSHOT_DIR "/") + name + QStringLiteral(".png");
    // Nothing of an earlier run stays behind when the window cannot be read.
    QFile::remove(path);
    image(window).save(path);
    return path;
}

QByteArray DesktopSession::picture(const QString &window)
{
    const QImage pixels = grab(window);
    return QByteArray(reinterpret_cast<const char *>(pixels.constBits()), pixels.sizeInBytes());
}

QImage DesktopSession::image(const QString &window)
{
    return grab(window).convertToFormat(QImage::Format_RGB888);
}

namespace {

// Drawn: read, and not one colour all over as a window is before its first frame.
bool drawn(const QByteArray &picture)
{
    constexpr qsizetype pixel = 4;
    if (picture.size() < pixel)
        return false;
    const QByteArrayView first(picture.constData(), pixel);
    for (qsizetype at = pixel; at + pixel <= picture.size(); at += pixel)
        if (QByteArrayView(picture.constData() + at, pixel) != first)
            return true;
    return false;
}

// Still: the same picture in every look over several frames (a text cursor blinks far slower). Its picture,
// or empty when it kept changing or was never drawn until the deadline. Looked at every few milliseconds:
// the stillness is seen as soon as it has lasted, not at the next multiple of its length.
QByteArray still(const QString &window, QByteArray last, const QDeadlineTimer &deadline)
{
    constexpr qint64 stillMs = 60;
    QElapsedTimer clock;
    clock.start();
    // When the look that showed `last` had ended (the one before the call ended before it).
    qint64 lastSeenMs = 0;
    for (;;) {
        QTest::qWait(10);
        const qint64 lookMs = clock.elapsed();
        QByteArray now = DesktopSession::picture(window);
        if (now != last) {
            last = std::move(now);
            lastSeenMs = clock.elapsed();
        } else if (lookMs - lastSeenMs >= stillMs && drawn(now)) {
            return now;
        }
        if (deadline.hasExpired())
            return {};
    }
}

// How many pixels differ between two pictures of the same window (all of them when their sizes differ).
qsizetype differing(const QByteArray &one, const QByteArray &other)
{
    constexpr qsizetype pixel = 4;
    if (one.size() != other.size())
        return std::max(one.size(), other.size()) / pixel;
    qsizetype count = 0;
    for (qsizetype at = 0; at + pixel <= one.size(); at += pixel)
        count += QByteArrayView(one.constData() + at, pixel) != QByteArrayView(other.constData() + at, pixel);
    return count;
}

} // namespace

bool DesktopSession::isDrawn(const QString &window)
{
    return drawn(picture(window));
}

bool DesktopSession::waitForRedraw(const QString &window, const QByteArray &before, int timeoutMs, double share)
{
    const QDeadlineTimer deadline(timeoutMs);
    const auto redrawn = [&before, share](const QByteArray &now) {
        if (share <= 0)
            return now != before;
        return double(differing(now, before)) >= share * double(now.size() / 4);
    };
    QByteArray last = picture(window);
    while (!redrawn(last) || !drawn(last)) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
        last = picture(window);
    }
    return !still(window, last, deadline).isEmpty();
}

bool DesktopSession::clickAndWaitForRedraw(const QString &window, int x, int y, double share)
{
    // What is on screen before the click is drawn and settled, so that the change seen after it is the click's.
    const QDeadlineTimer deadline(10000);
    const QByteArray before = still(window, picture(window), deadline);
    if (before.isEmpty())
        return false;
    click(window, x, y);
    return waitForRedraw(window, before, 10000, share);
}

bool DesktopSession::waitForStill(const QString &window, int timeoutMs)
{
    return !still(window, picture(window), QDeadlineTimer(timeoutMs)).isEmpty();
}

namespace {

// The processor time the process has used so far, in clock ticks (its threads' included); -1 once it is gone.
qint64 cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // After the command's closing parenthesis, user and system time are the 12th and 13th fields.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : -1;
}

} // namespace

bool DesktopSession::settles(qint64 pid, int timeoutMs)
{
    // Read often, each reading held against the latest one at least a quarter of a second older: the quiet
    // is seen as soon as a quarter second of it has passed rather than at the next quarter-second mark.
    constexpr qint64 quietMs = 250;
    const QDeadlineTimer deadline(timeoutMs);
    QElapsedTimer clock;
    clock.start();
    // When each reading was taken (ms) and what it read.
    std::deque<std::pair<qint64, qint64>> readings{{0, cpuTicks(pid)}};
    while (!deadline.hasExpired()) {
        QTest::qWait(5);
        const qint64 now = cpuTicks(pid);
        if (now < 0)
            return false;
        const qint64 atMs = clock.elapsed();
        while (readings.size() > 1 && atMs - readings.at(1).first >= quietMs)
            readings.pop_front();
        if (atMs - readings.front().first >= quietMs && readings.front().second == now)
            return true;
        readings.emplace_back(atMs, now);
    }
    return false;
}
