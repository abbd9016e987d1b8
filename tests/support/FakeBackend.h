#pragma once

#include "FakeHttpServer.h"

#include "platform/ServiceConfig.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <utility>

// One kind of backend call as the fake tells them apart and checks them.
struct FakeBackendCall
{
    QByteArray method;
    QString path;
    QString grant; // the "grant_type" of "/auth/v1/token"; empty elsewhere
    // The whole query in order: names exactly, values as regular expressions matched whole.
    QList<std::pair<QString, QString>> query;
    QByteArray prefer; // the exact "Prefer" header; empty: none may be sent

    QString name() const
    {
        return QString::fromLatin1(method) + u' ' + path + (grant.isEmpty() ? QString() : u'#' + grant);
    }
};

// The hosted backend on 127.0.0.1: its authentication endpoints and REST tables with scripted replies.
// Every request is checked against the conventions the clients must follow ("apikey" once with the
// key, a bearer token on REST tables only, "Content-Type: application/json" exactly when there is a
// body that is JSON, the call's query in order and its "Prefer" header); each breach is one line of
// violations(). A call not taught to the fake gets 404 and a violation.
//
// Replies not scripted: GET gets 200 "[]", other REST calls 204, authentication calls 400 with an
// error body.
class FakeBackend
{
public:
    // A key of the publishable form ("sb_publishable_" + 31 characters).
    static inline const QString key = QStringLiteral("sb_publishable_Zz0Test_Key_For_The_Fake_Back01");
    // "eq." + an upper-case hyphenated UUID.
    static inline const QString userFilter
        = QStringLiteral("eq\\.[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");

    static const FakeBackendCall passwordGrant; // POST /auth/v1/token?grant_type=password
    static const FakeBackendCall refreshGrant; // POST /auth/v1/token?grant_type=refresh_token
    static const FakeBackendCall signUp; // POST /auth/v1/signup
    static const FakeBackendCall profilesRead; // GET /rest/v1/profiles?select=avatar_url,onboarded&id=eq.USER
    static const FakeBackendCall profilesUpdate; // PATCH /rest/v1/profiles?id=eq.USER
    static const FakeBackendCall presenceUpsert; // POST /rest/v1/app_presence?on_conflict=user_id
    static const FakeBackendCall
        preferredArtistsUpsert; // POST /rest/v1/preferred_artists?on_conflict=user_id,artist_id
    // GET /rest/v1/favorites?select=song_id,title,artists,thumbnail_url&user_id=eq.USER
    static const FakeBackendCall favoritesRead;
    // GET /rest/v1/preferred_artists?select=artist_id,name,thumbnail_url&user_id=eq.USER
    //     &order=weight.desc,added_at.desc
    static const FakeBackendCall preferredArtistsRead;
    static const FakeBackendCall favoritesUpsert; // POST /rest/v1/favorites?on_conflict=user_id,song_id
    static const FakeBackendCall favoritesDelete; // DELETE /rest/v1/favorites?user_id=eq.USER&song_id=eq.ID

    FakeBackend();
    FakeBackend(const FakeBackend &) = delete;
    FakeBackend &operator=(const FakeBackend &) = delete;

    FakeHttpServer &server() { return m_server; }
    QString origin() const { return m_server.origin(); }
    // The default service configuration with the backend pointed at this fake.
    ServiceConfig config() const;

    // Teaches the fake one more kind of call (the calls above are known from the start).
    void addCall(const FakeBackendCall &call);

    void reply(const FakeBackendCall &call, FakeReply reply) { replySequence(call, {std::move(reply)}); }
    // In turn; the last one repeats.
    void replySequence(const FakeBackendCall &call, QList<FakeReply> replies);

    const QList<RecordedRequest> &requests() const { return m_server.requests(); }
    QList<RecordedRequest> requests(const FakeBackendCall &call) const;
    int count(const FakeBackendCall &call) const { return static_cast<int>(requests(call).size()); }
    const QStringList &violations() const { return m_violations; }

    // Forgets requests, violations and scripted replies.
    void reset();

    // The body of a successful authentication reply; a missing part is left out.
    static QByteArray authBody(const std::optional<QString> &accessToken, const std::optional<QString> &refreshToken,
                               const std::optional<QUuid> &userID, const std::optional<QString> &email);
    static FakeReply session(const QString &accessToken, const QString &refreshToken, const QUuid &userID,
                             const QString &email);
    // A failing reply whose body carries the text under `member` ("message" or "error_description").
    static FakeReply error(int status, const QString &member, const QString &text);
    // A "profiles" read answered with one row.
    static FakeReply profileRow(const std::optional<QString> &avatarURL, const std::optional<bool> &onboarded);

private:
    FakeReply answer(const RecordedRequest &request);
    const FakeBackendCall *match(const RecordedRequest &request) const;
    void check(const FakeBackendCall &call, const RecordedRequest &request);

    FakeHttpServer m_server;
    QList<FakeBackendCall> m_calls;
    QHash<QString, QList<FakeReply>> m_replies; // by call name
    QStringList m_violations;
};
