/*
 * Backs the equalizer sheet: ten band gains, a preset table, and the switch and preset stored in
 * Settings. User actions write Settings, update the gains, and then call reload(), which forwards
 * to the player's reloadEqualizer or to the callback given to the constructor. restore() loads the
 * gains when the sheet appears, and close() or the destructor hands the player the settings one
 * final time.
 */
#include "ui/viewmodels/EqualizerController.h"

#include "platform/Settings.h"
#include "playback/MusicPlayer.h"

#include <array>
#include <cstdio>
#include <utility>

namespace {

// One named row of the preset table, a gain in decibels for each band from lowest to highest
// frequency.
struct Preset
{
    const char *name;
    std::array<double, EqualizerController::bandCount> gains;
};

// The order of these rows is the order of presets(), and so of the segments and presetIndex.
const std::array<Preset, 6> presetTable = {{
    {"Plano", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"Graves", {7, 6, 5, 3, 1, 0, -1, -2, -2, -2}},
    {"Agudos", {-2, -2, -1, 0, 1, 2, 4, 5, 6, 7}},
    {"Voz", {-3, -2, 0, 3, 5, 5, 3, 1, -1, -2}},
    {"Rock", {5, 4, 2, 0, -1, 1, 3, 4, 5, 4}},
    {"Pop", {-1, 2, 4, 5, 3, 0, -1, -1, 1, 2}},
}};

} // namespace

EqualizerController::EqualizerController(QObject *parent)
    : QObject(parent)
{
}

EqualizerController::EqualizerController(Settings &settings, std::function<void()> reloadEqualizer, QObject *parent)
    : QObject(parent)
    , m_reloadEqualizer(std::move(reloadEqualizer))
{
    setSettings(&settings);
}

EqualizerController::~EqualizerController()
{
    if (m_shown)
        close();
}

QList<double> EqualizerController::presetGains(const QString &name)
{
    for (const Preset &preset : presetTable) {
        if (name == QLatin1String(preset.name))
            return QList<double>(preset.gains.cbegin(), preset.gains.cend());
    }
    // Unknown names fall back to a flat row of bandCount zeros.
    return QList<double>(bandCount, 0.0);
}

QString EqualizerController::gainLabel(double gain)
{
    // QString::asprintf rounds halves and negative zero differently from C's printf.
    char text[32];
    // For example 2.5 becomes "+2", 3.5 becomes "+4" under the default rounding mode, and -0.0
    // becomes "-0".
    std::snprintf(text, sizeof text, "%+.0f", gain);
    return QString::fromLatin1(text);
}

Settings *EqualizerController::settings() const
{
    return m_settings;
}

MusicPlayer *EqualizerController::player() const
{
    return m_player;
}

void EqualizerController::setPlayer(MusicPlayer *player)
{
    if (player == m_player)
        return;
    m_player = player;
    // Replaces any callback from the constructor; a null player leaves no reload at all.
    m_reloadEqualizer = {};
    if (player) {
        // The guarded pointer makes the callback do nothing once the player is destroyed.
        QPointer<MusicPlayer> playing = player;
        m_reloadEqualizer = [playing] {
            if (playing)
                playing->reloadEqualizer();
        };
    }
    emit playerChanged();
}

void EqualizerController::setSettings(Settings *settings)
{
    if (settings == m_settings)
        return;
    for (const auto &connection : std::as_const(m_settingsConnections))
        disconnect(connection);
    m_settingsConnections.clear();
    m_settings = settings;
    if (settings) {
        m_settingsConnections = {
            connect(settings, &Settings::equalizerEnabledChanged, this, &EqualizerController::enabledChanged),
            connect(settings, &Settings::equalizerPresetChanged, this, &EqualizerController::presetChanged),
        };
    }
    // All three are emitted so bindings re-read enabled and preset from the new settings.
    emit settingsChanged();
    emit enabledChanged();
    emit presetChanged();
}

bool EqualizerController::enabled() const
{
    return m_settings && m_settings->equalizerEnabled();
}

QString EqualizerController::preset() const
{
    // Without settings the sheet shows the flat preset.
    return m_settings ? m_settings->equalizerPreset() : QStringLiteral("Plano");
}

int EqualizerController::presetIndex() const
{
    // indexOf gives -1 for a stored name that is not in the table.
    return int(presets().indexOf(preset()));
}

QStringList EqualizerController::gainLabels() const
{
    QStringList labels;
    for (const double gain : m_gains)
        labels.append(gainLabel(gain));
    return labels;
}

QStringList EqualizerController::presets()
{
    QStringList names;
    for (const Preset &preset : presetTable)
        names.append(QLatin1String(preset.name));
    return names;
}

QStringList EqualizerController::frequencies()
{
    return {QStringLiteral("31"), QStringLiteral("62"), QStringLiteral("125"), QStringLiteral("250"),
            QStringLiteral("500"), QStringLiteral("1K"), QStringLiteral("2K"), QStringLiteral("4K"),
            QStringLiteral("8K"), QStringLiteral("16K")};
}

void EqualizerController::componentComplete()
{
    restore();
}

void EqualizerController::restore()
{
    if (!m_settings)
        return;
    // Marks the sheet as shown so the destructor knows to close it; nothing is marked when there
    // are no settings.
    m_shown = true;
    const QList<double> stored = m_settings->equalizerGains();
    // Stored gains of the wrong length fall back to the preset's row, and setGains() then writes
    // that row back to Settings.
    setGains(stored.size() == bandCount ? stored : presetGains(m_settings->equalizerPreset()));
}

void EqualizerController::setEnabledByUser(bool enabled)
{
    if (!m_settings)
        return;
    m_settings->setEqualizerEnabled(enabled);
    reload();
}

void EqualizerController::choosePreset(const QString &name)
{
    // Tapping the preset already stored does nothing, so gains the user moved away from it are
    // kept.
    if (!m_settings || name == m_settings->equalizerPreset())
        return;
    m_settings->setEqualizerPreset(name);
    setGains(presetGains(name));
    reload();
}

void EqualizerController::moveGain(int band, double gain)
{
    // Checked against the current list, which always holds bandCount gains.
    if (band < 0 || band >= m_gains.size())
        return;
    QList<double> gains = m_gains;
    gains[band] = gain;
    setGains(gains);
    reload();
}

void EqualizerController::close()
{
    if (m_closed)
        return;
    // Set before reloading, so the destructor's own close() after an explicit close does nothing.
    m_closed = true;
    reload();
    emit equalizerReloaded();
}

// The equalizer swaps its filters in at the next buffer with a crossfade, so a change is heard at once and
// without a click; a handover it has not taken yet is replaced, so a slider's many moves cost nothing.
void EqualizerController::reload()
{
    if (m_reloadEqualizer)
        m_reloadEqualizer();
}

void EqualizerController::setGains(const QList<double> &gains)
{
    // An unchanged list emits nothing and is not written again.
    if (gains == m_gains)
        return;
    m_gains = gains;
    emit gainsChanged();
    // The whole list is stored each time, not only the band that moved.
    if (m_settings)
        m_settings->setEqualizerGains(m_gains);
}
