#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// One running copy per user: the first start holds a lock in the user's runtime folder and listens on a
// local socket beside it; a later start finds the lock held and asks the first, through the socket, to
// raise its window. A lock left by a copy that crashed is taken over.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Role { First, Other, Unreachable };

    // `folder`: the user's runtime folder, private to them.
    explicit SingleInstance(QString folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // First: this process holds the profile and hears later starts. Other: one holds it and has been asked
    // to raise its window. Unreachable: one holds it but did not answer within `waitMs`.
    Role claim(int waitMs = 5000);

signals:
    // A later start asked for the window.
    void raiseRequested();

private:
    bool listen();

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
