#include "ui/viewmodels/PrivacySettingsController.h"

#include "ui/WindowPrivacyShield.h"
#include "app/ZeduZizuzApp.h"
#include "ui/App.h"
#include "ui/ViewServices.h"
#include "platform/Settings.h"

PrivacySettingsController::PrivacySettingsController(QObject *parent)
    : QObject(parent)
{
}

PrivacySettingsController::PrivacySettingsController(Settings &settings, const WindowPrivacyShield &shield,
                                                     QObject *parent)
    : QObject(parent)
{
    use(&settings, &shield);
}

void PrivacySettingsController::setApp(ZeduZizuzApp *app)
{
    if (app == m_app)
        return;
    m_app = app;
    use(app ? app->settings() : nullptr, app && App::views() ? &App::views()->privacyShield() : nullptr);
    emit appChanged();
}

void PrivacySettingsController::use(Settings *settings, const WindowPrivacyShield *shield)
{
    disconnect(m_settingsConnection);
    m_settings = settings;
    m_shield = shield;
    if (settings)
        m_settingsConnection = connect(settings, &Settings::disableScreenshotsChanged, this,
                                       &PrivacySettingsController::captureBlockedChanged);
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
    if (!captureAvailable() || !m_settings)
        return;
    m_settings->setDisableScreenshots(blocked);
}
