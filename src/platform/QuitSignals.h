#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a signal on the event loop, so that a request to end from outside (the
// session ending, kill, Ctrl+C) takes the same way out as closing the window. A second request, while that
// orderly end is under way, ends the process at once.
class QuitSignals : public QObject
{
    Q_OBJECT

public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

signals:
    void quitRequested();

private:
    void drain();

    QSocketNotifier *m_notifier = nullptr;
};
