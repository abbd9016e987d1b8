/*
 * Answers the root MPRIS2 interface with constants only; nothing here reads or changes player
 * state.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QStringList>

class Mpris;

// org.mpris.MediaPlayer2: who the player is. It cannot be raised or quit from outside.
class MprisRootAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)

public:
    explicit MprisRootAdaptor(Mpris *parent);

    bool canQuit() const { return false; }
    bool canRaise() const { return false; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("ZeduZizuz"); }
    // Empty lists tell clients that nothing can be opened through the player.
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }

public slots:
    // Present because the interface defines these methods; calls are accepted and do nothing, in
    // line with CanRaise and CanQuit being false.
    void Raise() {}
    void Quit() {}
};
