#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

class CaptureGuard;
class Defaults;

// Keeps the application's window out of screen capture while the user asks for it ("disableScreenshots").
// Every update (at creation and at each change of the setting) applies the setting as it stands when the
// application gets to it, on the next turn of the event loop; without a window nothing happens and the next
// update applies it.
class WindowPrivacyShield : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("One for the window, among the views' services")
public:
    WindowPrivacyShield(Defaults &defaults, CaptureGuard &guard, QObject *parent = nullptr);

    QWindow *window() const { return m_window; }
    void setWindow(QWindow *window) { m_window = window; }

    // Whether this desktop can keep the window out of capture at all.
    bool supported() const;

    // Schedules one application of the setting.
    void update();

private:
    void apply();

    Defaults &m_defaults;
    CaptureGuard &m_guard;
    QPointer<QWindow> m_window;
};
