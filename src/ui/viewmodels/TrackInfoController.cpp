/*
 * Turns the bound track into four labelled rows. rows() treats a track with a null id as no track,
 * and rowsFor builds the labels and values, placing the missing-value dash where a value is
 * absent.
 */
#include "ui/viewmodels/TrackInfoController.h"

#include <QVariantMap>

const QString TrackInfoController::missingValue = QStringLiteral("—");

TrackInfoController::TrackInfoController(QObject *parent)
    : QObject(parent)
{
}

QList<TrackInfoController::Row> TrackInfoController::rowsFor(const std::optional<Track> &track)
{
    // Labels are upper-cased here, so they are written in normal case below.
    const auto row = [](const QString &label, const QString &value) { return Row{label.toUpper(), value}; };
    const QString online = QStringLiteral("En línea");
    // With no track, the source row still shows the online label rather than the dash; with a
    // track, only a local-file URL gives the on-this-computer label, and any other URL, empty
    // included, counts as online.
    if (!track) {
        return {row(QStringLiteral("Canción"), missingValue), row(QStringLiteral("Artista"), missingValue),
                row(QStringLiteral("Álbum"), missingValue), row(QStringLiteral("Origen"), online)};
    }
    // Only the album stands in "—" for an empty value; an empty title or artist stays an empty line.
    return {row(QStringLiteral("Canción"), track->title), row(QStringLiteral("Artista"), track->artist),
            row(QStringLiteral("Álbum"), track->album.isEmpty() ? missingValue : track->album),
            row(QStringLiteral("Origen"), track->url.isLocalFile() ? QStringLiteral("En este equipo") : online)};
}

void TrackInfoController::setTrack(const Track &track)
{
    // An equal track emits nothing, so rows are not rebuilt.
    if (track == m_track)
        return;
    m_track = track;
    emit trackChanged();
}

QVariantList TrackInfoController::rows() const
{
    QVariantList list;
    // Only the id decides: a track with a title but a null id still gets the placeholder rows.
    const auto track = !hasTrack() ? std::nullopt : std::optional<Track>(m_track);
    for (const Row &row : rowsFor(track))
        list.append(QVariantMap{{QStringLiteral("label"), row.label}, {QStringLiteral("value"), row.value}});
    return list;
}
