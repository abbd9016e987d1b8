#include "platform/SingleInstance.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

namespace {

const QByteArray raiseRequest = QByteArrayLiteral("raise\n");

} // namespace

SingleInstance::SingleInstance(QString folder, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
{
}

SingleInstance::~SingleInstance()
{
    // The socket goes before the lock, so that a start that takes the lock never finds a dead socket of ours.
    delete m_server;
    m_server = nullptr;
}

SingleInstance::Role SingleInstance::claim(int waitMs)
{
    const QString lockPath = m_folder + QStringLiteral("/zeduzizuz.lock");
    m_lock = std::make_unique<QLockFile>(lockPath);
    // Held for the life of the process: stale only when its holder is gone.
    m_lock->setStaleLockTime(0);
    const QString socketPath = m_folder + QStringLiteral("/zeduzizuz.socket");
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        if (m_lock->tryLock(0)) {
            // QLockFile makes it with the umask's mode; who runs the player is nobody else's business.
            QFile::setPermissions(lockPath, QFile::ReadOwner | QFile::WriteOwner);
            listen();
            return Role::First;
        }
        if (m_lock->error() != QLockFile::LockFailedError) {
            // Nowhere to keep the lock: better a second copy than none.
            qWarning("the lock of the running copy cannot be made in %s", qPrintable(m_folder));
            return Role::First;
        }
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(500)) {
            socket.write(raiseRequest);
            // The first copy closes the connection once it has read the request.
            if (socket.waitForBytesWritten(1000) && socket.waitForDisconnected(2000))
                return Role::Other;
        }
        // The holder is starting (no socket yet) or ending (socket closed, lock still held).
        if (deadline.hasExpired())
            return Role::Unreachable;
        QThread::msleep(100);
    }
}

bool SingleInstance::listen()
{
    const QString socketPath = m_folder + QStringLiteral("/zeduzizuz.socket");
    // A socket file left by a copy that crashed.
    QLocalServer::removeServer(socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *connection = m_server->nextPendingConnection()) {
            connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
            connect(connection, &QLocalSocket::readyRead, this, [this, connection] {
                if (!connection->canReadLine())
                    return;
                const QByteArray line = connection->readLine();
                connection->disconnectFromServer();
                if (line == raiseRequest)
                    emit raiseRequested();
            });
        }
    });
    if (!m_server->listen(socketPath)) {
        qWarning("later starts cannot reach this copy: %s", qPrintable(m_server->errorString()));
        return false;
    }
    return true;
}
