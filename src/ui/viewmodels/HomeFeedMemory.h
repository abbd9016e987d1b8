#pragma once

#include "catalog/Track.h"
#include "ui/models/ArtistHomeSection.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// What the home feed found in this session, under its load key, so that the screen made again (a return
// to its tab) shows it without asking while the key is the same. The views keep one for the window's life.
class HomeFeedMemory : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Kept by the views")

public:
    struct Found
    {
        QString key;
        QList<Track> quickPicks;
        QList<Track> newReleases;
        QList<Track> popularPlaylists;
        QList<ArtistHomeSection> sections;
    };

    using QObject::QObject;

    // Empty until a load finds something.
    const std::optional<Found> &found() const { return m_found; }
    void keep(Found found) { m_found = std::move(found); }

private:
    std::optional<Found> m_found;
};
