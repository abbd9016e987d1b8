#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// A raw HTTP/1.1 server on 127.0.0.1 (ephemeral port) whose every answer is a 200 that announces the
// whole body's length, sends only its first half and then closes the connection: a transfer cut off
// mid-way, which QtHttpServer cannot make. It reads each request whole before it answers.
class CutOffServer : public QObject
{
    Q_OBJECT
public:
    explicit CutOffServer(QByteArray body, QByteArray contentType = "application/json");

    QString origin() const; // http://127.0.0.1:PORT
    int requestCount() const { return m_requestCount; }

private:
    void readRequest(QTcpSocket *socket);

    QTcpServer m_server;
    QByteArray m_body;
    QByteArray m_contentType;
    QHash<QTcpSocket *, QByteArray> m_received; // what each connection sent so far
    int m_requestCount = 0;
};
