#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QtQml/qqml.h>

#include <functional>

class MusicPlayer;
class Settings;

// The equalizer sheet: `EqualizerController { settings: App.settings; player: App.player }`, made fresh for each
// opening. The switch and the preset live in Settings; the gains live here and are written whole to Settings
// whenever they change. Settings are written only from the user's own actions (and from restore()'s
// correction of what is stored). The playing song is handed the settings after each of the user's changes,
// so that the sound follows the controls while the sheet is open, and once more when the sheet closes.
class EqualizerController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_MOC_INCLUDE("platform/Settings.h")
    Q_MOC_INCLUDE("playback/MusicPlayer.h")
    Q_PROPERTY(Settings *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    // Takes the stored settings after each change and when the sheet goes.
    Q_PROPERTY(MusicPlayer *player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    Q_PROPERTY(QString preset READ preset NOTIFY presetChanged)
    // The stored preset's place in `presets`; -1 for a name that is not there (no segment selected).
    Q_PROPERTY(int presetIndex READ presetIndex NOTIFY presetChanged)
    Q_PROPERTY(QList<double> gains READ gains NOTIFY gainsChanged)
    // Each gain as its label shows it.
    Q_PROPERTY(QStringList gainLabels READ gainLabels NOTIFY gainsChanged)
    Q_PROPERTY(QStringList presets READ presets CONSTANT)
    Q_PROPERTY(QStringList frequencies READ frequencies CONSTANT)

public:
    static constexpr qsizetype bandCount = 10;
    static constexpr double minimumGain = -12;
    static constexpr double maximumGain = 12;

    explicit EqualizerController(QObject *parent = nullptr);
    // Reads and writes `settings`, which must outlive the model; `reloadEqualizer` hands the stored
    // settings to the playing song.
    EqualizerController(Settings &settings, std::function<void()> reloadEqualizer, QObject *parent = nullptr);
    // A sheet that goes without being closed (the full player closing under it) still reloads once.
    ~EqualizerController() override;

    // The preset table's row for `name`; ten zeros for "Plano" and any name not in the table.
    static QList<double> presetGains(const QString &name);
    // C's "%+.0f": the sign always shown, rounded to a whole number the way printf rounds.
    Q_INVOKABLE static QString gainLabel(double gain);

    Settings *settings() const;
    void setSettings(Settings *settings);
    MusicPlayer *player() const;
    void setPlayer(MusicPlayer *player);

    bool enabled() const;
    QString preset() const;
    int presetIndex() const;
    const QList<double> &gains() const { return m_gains; }
    QStringList gainLabels() const;
    static QStringList presets();
    static QStringList frequencies();

    // Loads the stored gains when they are exactly ten numbers, else the stored preset's row.
    Q_INVOKABLE void restore();
    // The switch's onToggled. Each of these three hands the stored settings to the playing song.
    Q_INVOKABLE void setEnabledByUser(bool enabled);
    // A segment's tap: a preset other than the stored one is stored and its row replaces the gains.
    Q_INVOKABLE void choosePreset(const QString &name);
    // A slider's onMoved: stores all ten gains. The stored preset stays.
    Q_INVOKABLE void moveGain(int band, double gain);
    // The sheet closes (Cerrar, Escape, or any other way): the playing song is given the settings. Only the
    // first call of a sheet does anything.
    Q_INVOKABLE void close();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void settingsChanged();
    void playerChanged();
    void enabledChanged();
    void presetChanged();
    void gainsChanged();
    // The playing song was handed the stored settings on the sheet's close or destruction (once per sheet).
    void equalizerReloaded();

private:
    void setGains(const QList<double> &gains);
    void reload();

    QPointer<MusicPlayer> m_player;
    QPointer<Settings> m_settings;
    QList<QMetaObject::Connection> m_settingsConnections;
    std::function<void()> m_reloadEqualizer;
    QList<double> m_gains = QList<double>(bandCount, 0.0);
    bool m_shown = false;
    bool m_closed = false;
};
