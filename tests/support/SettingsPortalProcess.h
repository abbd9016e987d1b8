#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// The fake settings portal program (tests/support/fake-settings-portal) running on a test's bus, owning the
// desktop portal's name there, and the test's hold on it. Values are the program's words: "1" dark, "2"
// light, "0" no preference, "text:WORD" a string, "absent" no such key.
class SettingsPortalProcess
{
public:
    // Starts it on the bus at `busAddress` and waits until it owns the portal's name; check isRunning().
    // With `holdReplies` its answers to Read wait for release().
    SettingsPortalProcess(const QString &busAddress, const QString &colorScheme, bool holdReplies = false);
    SettingsPortalProcess(const SettingsPortalProcess &) = delete;
    SettingsPortalProcess &operator=(const SettingsPortalProcess &) = delete;
    // Ends it, and with it the portal's name on the bus.
    ~SettingsPortalProcess();

    bool isRunning() const { return m_ready && m_process.state() == QProcess::Running; }

    // Each returns once the program has done it (its signal sent, its replies out); false, with the reason
    // logged, when it did not.
    // The desktop's scheme changes, and SettingChanged says so.
    bool change(const QString &colorScheme);
    // SettingChanged for any setting; the scheme stays.
    bool announce(const QString &settingNamespace, const QString &key, const QString &value);
    bool release();

    // The Read calls it has had so far, as far as its output has been read (the event loop reads it).
    int reads() const { return m_reads; }

private:
    bool command(const QString &line);
    void readOutput();

    QProcess m_process;
    bool m_ready = false;
    int m_reads = 0;
    int m_done = 0;
    QByteArray m_failure;
    QByteArray m_pending;
};
