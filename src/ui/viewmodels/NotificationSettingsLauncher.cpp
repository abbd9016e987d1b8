/*
 * Looks the settings program up on the PATH once, at construction, and starts it detached at its
 * notifications panel.
 */
#include "ui/viewmodels/NotificationSettingsLauncher.h"

#include <QProcess>
#include <QStandardPaths>

NotificationSettingsLauncher::NotificationSettingsLauncher(QObject *parent)
    : QObject(parent)
    , m_path(QStandardPaths::findExecutable(program))
{
}

bool NotificationSettingsLauncher::open() const
{
    // An empty path means the program was not found.
    if (m_path.isEmpty())
        return false;
    return QProcess::startDetached(m_path, {panel});
}
