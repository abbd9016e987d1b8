#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QSslConfiguration>
#include <QString>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <utility>

struct RecordedRequest
{
    QByteArray method;
    QString path;                                  // decoded path
    QByteArray rawQuery;                           // the query text exactly as sent, without "?"
    QList<std::pair<QString, QString>> queryItems; // decoded as a server does ("+" reads as a space)
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
    int headerCount(const QByteArray &name) const;
};

struct FakeReply
{
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0; // or untilReleased
    bool dropConnection = false; // close the connection without answering

    static FakeReply json(const QByteArray &body, int status = 200)
    {
        return {status, {{"Content-Type", "application/json"}}, body, 0, false};
    }
    static FakeReply dropped() { return {0, {}, {}, 0, true}; }
    // As the delay: the reply waits until the test releases its path, so that a test looks at what shows
    // while an answer is due for as long as it needs instead of outwaiting a fixed delay.
    static constexpr int untilReleased = -1;
};

// A scripted HTTP server on 127.0.0.1 with an ephemeral port that records every request.
class FakeHttpServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    using Handler = std::function<FakeReply(const RecordedRequest &)>;

    FakeHttpServer();
    // Serves https with this configuration (its certificate and private key).
    explicit FakeHttpServer(const QSslConfiguration &tls);

    quint16 port() const { return m_port; }
    QString origin() const; // http://127.0.0.1:PORT, or https://

    // The reply for every request to this path (exact match, any method).
    void route(const QString &path, FakeReply reply);
    // Replies to this path in turn; the last one repeats.
    void routeSequence(const QString &path, QList<FakeReply> replies);
    // Takes requests that no route matches; without one they get 404.
    void setFallback(Handler handler) { m_fallback = std::move(handler); }
    void clearRoutes();
    // Every request to this path waits unanswered until release(), whatever its reply's delay.
    void hold(const QString &path);
    // Answers whatever waits for this path (held, or with a reply delayed untilReleased) and stops holding it.
    void release(const QString &path);
    // How many requests to this path wait for release().
    int waiting(const QString &path) const { return static_cast<int>(m_waiting.value(path).size()); }

    const QList<RecordedRequest> &requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QString &path) const;
    // Requests whose client closed the connection before they were answered.
    const QList<RecordedRequest> &abandoned() const { return m_abandoned; }
    void clearRequests()
    {
        m_requests.clear();
        m_abandoned.clear();
    }

    static QByteArray statusLine(int status);

    // Whether a server received `requests` for one request the program sent: one when answered. When the
    // connection drops unanswered, Qt's network layer sends it again by itself, one to three times
    // depending on timing.
    static bool sentOnce(qsizetype requests, bool dropped)
    {
        return dropped ? requests >= 2 && requests <= 4 : requests == 1;
    }

signals:
    void requestReceived(const RecordedRequest &request);
    void requestAbandoned(const RecordedRequest &request);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    FakeReply replyFor(const RecordedRequest &request);
    void answer(QTcpSocket *socket, const FakeReply &reply, bool head);
    struct Pending
    {
        QPointer<QTcpSocket> socket;
        std::shared_ptr<bool> answered;
        FakeReply reply;
        bool head = false;
    };
    void answerLater(const Pending &pending);

    quint16 m_port = 0;
    bool m_tls = false;
    QHash<QString, QList<FakeReply>> m_routes;
    Handler m_fallback;
    QList<RecordedRequest> m_requests;
    QList<RecordedRequest> m_abandoned;
    QSet<QString> m_held;
    QHash<QString, QList<Pending>> m_waiting;
};
