#pragma once

#include "together/VedozAzozuverStore.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqml.h>

class MusicPlayer;
class Settings;

// The listening-together page: `VedozAzozuverPageController { together: App.together; player: App.player;
// settings: App.settings }`. Joins with the stored link and name, leaves, and dismisses the store's notice;
// names the session's status for the status card.
class VedozAzozuverPageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("platform/Settings.h")
    Q_MOC_INCLUDE("playback/MusicPlayer.h")
    Q_PROPERTY(VedozAzozuverStore *together READ together WRITE setTogether NOTIFY togetherChanged)
    Q_PROPERTY(MusicPlayer *player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(Settings *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    // The stored link opens a session and none is being opened.
    Q_PROPERTY(bool canJoin READ canJoin NOTIFY canJoinChanged)
    // The status card: its symbol, title and detail, and the tone they are drawn in.
    Q_PROPERTY(QString statusSymbol READ statusSymbol NOTIFY statusChanged)
    Q_PROPERTY(QString statusTitle READ statusTitle NOTIFY statusChanged)
    Q_PROPERTY(QString statusDetail READ statusDetail NOTIFY statusChanged)
    Q_PROPERTY(Tone statusTone READ statusTone NOTIFY statusChanged)

public:
    // Muted: no session; Waiting: one is being opened or approved; Connected; Failed: the detail is the error.
    enum class Tone { Muted, Waiting, Connected, Failed };
    Q_ENUM(Tone)

    struct StatusCard
    {
        QString symbol;
        QString title;
        QString detail;
        Tone tone = Tone::Muted;
    };

    explicit VedozAzozuverPageController(QObject *parent = nullptr);

    // The card for a status; `message` is the store's, shown only for an error.
    static StatusCard statusCard(VedozAzozuverStore::StatusKind kind, const QString &message);

    VedozAzozuverStore *together() const;
    void setTogether(VedozAzozuverStore *together);
    MusicPlayer *player() const;
    void setPlayer(MusicPlayer *player);
    Settings *settings() const;
    void setSettings(Settings *settings);
    bool canJoin() const;
    QString statusSymbol() const { return card().symbol; }
    QString statusTitle() const { return card().title; }
    QString statusDetail() const { return card().detail; }
    Tone statusTone() const { return card().tone; }

    // Joins the session of the stored link under the stored name, handing it the player.
    Q_INVOKABLE void join();
    Q_INVOKABLE void leave();
    Q_INVOKABLE void dismissNotice();

signals:
    void togetherChanged();
    void playerChanged();
    void settingsChanged();
    void canJoinChanged();
    void statusChanged();

private:
    StatusCard card() const;

    QPointer<VedozAzozuverStore> m_together;
    QPointer<MusicPlayer> m_player;
    QPointer<Settings> m_settings;
    QMetaObject::Connection m_statusConnection;
    QMetaObject::Connection m_linkConnection;
};
