/*
 * Gives QML a capture-blocking switch and two history clears. captureBlocked is true only with a
 * supported shield and a settings flag that is set, and setCaptureBlocked writes nothing without
 * both a supported shield and settings. captureBlockedChanged fires on a flag change, on a new
 * settings object and on a new shield, since each can change the result.
 */
#include "ui/viewmodels/PrivacySettingsController.h"

#include "library/HistoryStore.h"
#include "platform/Settings.h"
#include "ui/WindowPrivacyShield.h"

PrivacySettingsController::PrivacySettingsController(QObject *parent)
    : QObject(parent)
{
}

// Goes through the setters, so the settings connection is made just as when QML assigns the
// properties.
PrivacySettingsController::PrivacySettingsController(Settings &settings, WindowPrivacyShield &shield, QObject *parent)
    : QObject(parent)
{
    setSettings(&settings);
    setShield(&shield);
}

Settings *PrivacySettingsController::settings() const
{
    return m_settings;
}

HistoryStore *PrivacySettingsController::history() const
{
    return m_history;
}

WindowPrivacyShield *PrivacySettingsController::shield() const
{
    return m_shield;
}

void PrivacySettingsController::setSettings(Settings *settings)
{
    if (settings == m_settings)
        return;
    // The previous settings' forwarding is cut first, so the old object's flag changes no longer
    // notify this page.
    disconnect(m_settingsConnection);
    m_settings = settings;
    if (settings)
        m_settingsConnection = connect(settings, &Settings::disableScreenshotsChanged, this,
                                       &PrivacySettingsController::captureBlockedChanged);
    emit settingsChanged();
    emit captureBlockedChanged();
}

void PrivacySettingsController::setHistory(HistoryStore *history)
{
    if (history == m_history)
        return;
    m_history = history;
    emit historyChanged();
}

void PrivacySettingsController::setShield(WindowPrivacyShield *shield)
{
    if (shield == m_shield)
        return;
    m_shield = shield;
    // A new shield can change availability as well as the switch's value, so both signals fire.
    emit shieldChanged();
    emit captureBlockedChanged();
}

bool PrivacySettingsController::captureAvailable() const
{
    return m_shield && m_shield->supported();
}

bool PrivacySettingsController::captureBlocked() const
{
    return captureAvailable() && m_settings && m_settings->disableScreenshots();
}

QString PrivacySettingsController::captureDetail() const
{
    return captureAvailable() ? QString() : QStringLiteral("No disponible en este escritorio");
}

void PrivacySettingsController::setCaptureBlocked(bool blocked)
{
    // With no supported shield the call returns early, leaving the stored flag as it was.
    if (!captureAvailable() || !m_settings)
        return;
    m_settings->setDisableScreenshots(blocked);
}

void PrivacySettingsController::clearListenHistory()
{
    if (m_history)
        m_history->clear();
}

void PrivacySettingsController::clearSearchHistory()
{
    if (m_settings)
        m_settings->clearSearchHistory();
}
