#include "platform/Mpris.h"

#include "platform/Clock.h"
#include "platform/MprisPlayerAdaptor.h"
#include "platform/MprisRootAdaptor.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QLoggingCategory>

#include <cmath>

Q_LOGGING_CATEGORY(lcMpris, "zeduzizuz.mpris")

namespace {

const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// A position further than this from where the last one leads counts as a seek. Position reports come
// every quarter second; only a jump announces itself, a steady clock does not.
constexpr double seekTolerance = 1.0;

qlonglong microseconds(double seconds)
{
    return std::isfinite(seconds) && seconds > 0 ? std::llround(seconds * 1e6) : 0;
}

// An object path element keeps letters and digits; every other byte becomes "_" and two hex digits, so that
// distinct keys give distinct paths.
QString pathElement(const QString &key)
{
    QString element;
    for (const char c : key.toUtf8()) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            element += QLatin1Char(c);
        else
            element += QStringLiteral("_%1").arg(uchar(c), 2, 16, QLatin1Char('0')).toUpper();
    }
    return element.isEmpty() ? QStringLiteral("_") : element;
}

} // namespace

Mpris::Mpris(QObject *parent)
    : Mpris(QDBusConnection::sessionBus(), parent)
{
}

Mpris::Mpris(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
    new MprisRootAdaptor(this);
    m_player = new MprisPlayerAdaptor(this);
    m_monotonic.start();
    if (!m_bus.isConnected())
        return;
    if (!m_bus.registerObject(objectPath, this, QDBusConnection::ExportAdaptors)) {
        qCInfo(lcMpris) << "media controls off: object path taken";
        return;
    }
    // Another copy of the program may hold the name; the media controls then show both.
    for (const QString &name :
         {busName, busName + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid())}) {
        if (m_bus.registerService(name)) {
            m_serviceName = name;
            return;
        }
    }
    qCInfo(lcMpris) << "media controls off: no bus name";
    m_bus.unregisterObject(objectPath);
}

Mpris::~Mpris()
{
    if (!isActive())
        return;
    m_bus.unregisterService(m_serviceName);
    m_bus.unregisterObject(objectPath);
}

void Mpris::setClock(const Clock *clock)
{
    m_clock = clock;
    m_updatedAt = now();
}

std::chrono::nanoseconds Mpris::now() const
{
    return m_clock ? m_clock->now() : std::chrono::nanoseconds(m_monotonic.nsecsElapsed());
}

double Mpris::secondsSinceUpdate() const
{
    // Whole milliseconds, never ahead of the time that really passed.
    return std::chrono::duration_cast<std::chrono::milliseconds>(now() - m_updatedAt).count() / 1000.0;
}

void Mpris::update(const NowPlaying &info)
{
    publish(info);
}

void Mpris::clear()
{
    publish(std::nullopt);
}

void Mpris::publish(const std::optional<NowPlaying> &info)
{
    if (info == m_info)
        return;
    const std::optional<NowPlaying> previous = std::exchange(m_info, info);
    const double elapsed = secondsSinceUpdate();
    m_updatedAt = now();
    if (!isActive())
        return;

    const QString previousStatus = previous ? (previous->playing ? "Playing" : "Paused") : "Stopped";
    const bool metadataChanged = previous.has_value() != info.has_value()
        || (info
            && (previous->trackId != info->trackId || previous->title != info->title
                || previous->artist != info->artist || previous->album != info->album
                || microseconds(previous->duration) != microseconds(info->duration)));
    QVariantMap changed;
    if (playbackStatus() != previousStatus)
        changed.insert(QStringLiteral("PlaybackStatus"), playbackStatus());
    if (metadataChanged)
        changed.insert(QStringLiteral("Metadata"), metadata());
    if (!changed.isEmpty()) {
        QDBusMessage signal = QDBusMessage::createSignal(objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("PropertiesChanged"));
        signal << playerInterface << changed << QStringList();
        m_bus.send(signal);
    }

    if (previous && info && previous->trackId == info->trackId) {
        const double expected = previous->position + (previous->playing ? elapsed : 0);
        if (std::abs(info->position - expected) > seekTolerance)
            emit m_player->Seeked(microseconds(info->position));
    }
}

QString Mpris::playbackStatus() const
{
    if (!m_info)
        return QStringLiteral("Stopped");
    return m_info->playing ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

QString Mpris::trackPath() const
{
    return QStringLiteral("/org/zeduzizuz/Track/") + pathElement(m_info ? m_info->trackId : QString());
}

QVariantMap Mpris::metadata() const
{
    if (!m_info)
        return {};
    QVariantMap map{
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackPath()))},
        {QStringLiteral("xesam:title"), m_info->title},
        {QStringLiteral("xesam:artist"), QStringList{m_info->artist}},
        {QStringLiteral("xesam:album"), m_info->album},
    };
    if (const qlonglong length = microseconds(m_info->duration); length > 0)
        map.insert(QStringLiteral("mpris:length"), length);
    return map;
}

qlonglong Mpris::positionMicroseconds() const
{
    if (!m_info)
        return 0;
    if (m_positionProvider)
        return microseconds(m_positionProvider());
    return microseconds(m_info->position + (m_info->playing ? secondsSinceUpdate() : 0));
}

void Mpris::playPause()
{
    // Media keys send this one command; it means pause only to a player that plays.
    if (m_info && m_info->playing)
        emit pauseRequested();
    else
        emit playRequested();
}

void Mpris::setPosition(const QDBusObjectPath &track, qlonglong position)
{
    // A request made for another song, or outside this one, is ignored, as MPRIS2 asks.
    if (!m_info || track.path() != trackPath() || position < 0)
        return;
    const qlonglong length = microseconds(m_info->duration);
    if (length > 0 && position > length)
        return;
    emit seekRequested(double(position) / 1e6);
}

void Mpris::seekBy(qlonglong offset)
{
    if (!m_info)
        return;
    const qlonglong target = positionMicroseconds() + offset;
    // Past the end is the next song, as MPRIS2 asks; the length must be known to tell.
    if (const qlonglong length = microseconds(m_info->duration); length > 0 && target > length) {
        emit nextRequested();
        return;
    }
    emit seekRequested(target < 0 ? 0.0 : double(target) / 1e6);
}
