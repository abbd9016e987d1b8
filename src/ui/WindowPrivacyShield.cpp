#include "ui/WindowPrivacyShield.h"

#include "platform/CaptureGuard.h"
#include "platform/Defaults.h"
#include "platform/SettingKeys.h"

#include <QTimer>

WindowPrivacyShield::WindowPrivacyShield(Defaults &defaults, CaptureGuard &guard, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_guard(guard)
{
    connect(&m_defaults, &Defaults::changed, this, [this](const QString &key) {
        if (key == SettingKeys::disableScreenshots.name)
            update();
    });
    update();
}

bool WindowPrivacyShield::supported() const
{
    return m_guard.supported();
}

void WindowPrivacyShield::update()
{
    QTimer::singleShot(0, this, &WindowPrivacyShield::apply);
}

void WindowPrivacyShield::apply()
{
    if (!m_window)
        return;
    // Read now, not when the update was asked for: a later change must never be undone by an earlier one.
    m_guard.apply(m_window, m_defaults.value(SettingKeys::disableScreenshots));
}
