/*
 * Gives the fake backend its built-in call kinds and sends every request that its FakeHttpServer
 * has no route for through answer(). There, match() finds the call kind by method, path and, on
 * the token endpoint, the leading grant_type. check() then adds one violation line for each broken
 * convention, and a scripted or default reply goes back. Replies scripted with replySequence are
 * used in order, and the last one repeats. requests(call) sorts the recorded requests again with
 * match(), so it counts exactly what answer() would have matched.
 */
#include "FakeBackend.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

// Query values are regular expressions matched whole. "password" has no special characters, so
// only "grant_type=password" fits.
const FakeBackendCall FakeBackend::passwordGrant{"POST",
                                                 QStringLiteral("/auth/v1/token"),
                                                 QStringLiteral("password"),
                                                 {{QStringLiteral("grant_type"), QStringLiteral("password")}},
                                                 {}};
const FakeBackendCall FakeBackend::refreshGrant{"POST",
                                                QStringLiteral("/auth/v1/token"),
                                                QStringLiteral("refresh_token"),
                                                {{QStringLiteral("grant_type"), QStringLiteral("refresh_token")}},
                                                {}};
// An empty query list means check() flags any query at all on a signup request.
const FakeBackendCall FakeBackend::signUp{"POST", QStringLiteral("/auth/v1/signup"), {}, {}, {}};
// The select value must come first and the id filter second. userFilter accepts only an upper-case
// UUID after "eq.".
const FakeBackendCall FakeBackend::profilesRead{"GET",
                                                QStringLiteral("/rest/v1/profiles"),
                                                {},
                                                {{QStringLiteral("select"), QStringLiteral("avatar_url,onboarded")},
                                                 {QStringLiteral("id"), FakeBackend::userFilter}},
                                                {}};
const FakeBackendCall FakeBackend::profilesUpdate{
    "PATCH", QStringLiteral("/rest/v1/profiles"), {}, {{QStringLiteral("id"), FakeBackend::userFilter}}, {}};
// A non-empty prefer must arrive as exactly one "Prefer" header with this exact text.
const FakeBackendCall FakeBackend::presenceUpsert{"POST",
                                                  QStringLiteral("/rest/v1/app_presence"),
                                                  {},
                                                  {{QStringLiteral("on_conflict"), QStringLiteral("user_id")}},
                                                  "resolution=merge-duplicates,return=minimal"};
const FakeBackendCall FakeBackend::preferredArtistsUpsert{
    "POST",
    QStringLiteral("/rest/v1/preferred_artists"),
    {},
    {{QStringLiteral("on_conflict"), QStringLiteral("user_id,artist_id")}},
    "resolution=merge-duplicates"};

const FakeBackendCall FakeBackend::favoritesRead{
    "GET",
    QStringLiteral("/rest/v1/favorites"),
    {},
    {{QStringLiteral("select"), QStringLiteral("song_id,title,artists,thumbnail_url")},
     {QStringLiteral("user_id"), FakeBackend::userFilter}},
    {}};
// The dots are escaped so each matches only a literal dot; "weight.desc,added_at.desc" fits and
// "weightXdesc" does not.
const FakeBackendCall FakeBackend::preferredArtistsRead{
    "GET",
    QStringLiteral("/rest/v1/preferred_artists"),
    {},
    {{QStringLiteral("select"), QStringLiteral("artist_id,name,thumbnail_url")},
     {QStringLiteral("user_id"), FakeBackend::userFilter},
     {QStringLiteral("order"), QStringLiteral("weight\\.desc,added_at\\.desc")}},
    {}};
const FakeBackendCall FakeBackend::favoritesUpsert{"POST",
                                                   QStringLiteral("/rest/v1/favorites"),
                                                   {},
                                                   {{QStringLiteral("on_conflict"), QStringLiteral("user_id,song_id")}},
                                                   "resolution=merge-duplicates"};
// The song filter accepts any non-empty text after "eq.", so "eq." alone is flagged.
const FakeBackendCall FakeBackend::favoritesDelete{
    "DELETE",
    QStringLiteral("/rest/v1/favorites"),
    {},
    {{QStringLiteral("user_id"), FakeBackend::userFilter}, {QStringLiteral("song_id"), QStringLiteral("eq\\..+")}},
    {}};

// The order matters because match() returns the first fit. The two grants share method and path
// and differ only by grant. Calls taught later with addCall come after these, so one that
// duplicates a built-in is never matched.
FakeBackend::FakeBackend()
    : m_calls{passwordGrant,          refreshGrant,  signUp,          profilesRead,    profilesUpdate, presenceUpsert,
              preferredArtistsUpsert, favoritesRead, favoritesUpsert, favoritesDelete, preferredArtistsRead}
{
    // The lambda keeps `this`. The fake can be neither copied nor moved, so the pointer stays
    // valid for the server's lifetime.
    m_server.setFallback([this](const RecordedRequest &request) { return answer(request); });
}

ServiceConfig FakeBackend::config() const
{
    ServiceConfig config;
    config.backendURL = origin();
    config.backendKey = key;
    return config;
}

void FakeBackend::addCall(const FakeBackendCall &call)
{
    m_calls.append(call);
}

// Scripts are keyed by name(). A new script replaces the earlier one, and two FakeBackendCall
// values with the same method, path and grant share one script.
void FakeBackend::replySequence(const FakeBackendCall &call, QList<FakeReply> replies)
{
    Q_ASSERT(!replies.isEmpty());
    m_replies.insert(call.name(), std::move(replies));
}

// Requests that matched no known call never appear here, even when they share the call's path.
QList<RecordedRequest> FakeBackend::requests(const FakeBackendCall &call) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest &request : m_server.requests()) {
        const FakeBackendCall *known = match(request);
        if (known && known->name() == call.name())
            matching.append(request);
    }
    return matching;
}

// Calls taught with addCall stay known, and routes set directly on server() are kept.
void FakeBackend::reset()
{
    m_server.clearRequests();
    m_replies.clear();
    m_violations.clear();
}

const FakeBackendCall *FakeBackend::match(const RecordedRequest &request) const
{
    for (const FakeBackendCall &call : m_calls) {
        if (call.method != request.method || call.path != request.path)
            continue;
        // grant_type must be the very first query item. "?grant_type=password" matches
        // passwordGrant. "?x=1&grant_type=password" matches neither grant and becomes an unknown
        // call unless a taught call fits.
        if (!call.grant.isEmpty()
            && (request.queryItems.isEmpty() || request.queryItems.first().first != QLatin1String("grant_type")
                || request.queryItems.first().second != call.grant))
            continue;
        return &call;
    }
    return nullptr;
}

void FakeBackend::check(const FakeBackendCall &call, const RecordedRequest &request)
{
    const QString where = call.name() + QStringLiteral(": ");
    auto breach = [&](const QString &what) { m_violations.append(where + what); };

    // Header names are compared case-insensitively. The value must equal the key byte for byte and
    // appear exactly once.
    if (request.headerCount("apikey") != 1 || request.header("apikey") != key.toUtf8())
        breach(QStringLiteral("\"apikey\" missing, repeated or not the key"));

    // REST or authentication is decided by the request's own path prefix.
    const bool rest = request.path.startsWith(QLatin1String("/rest/v1/"));
    const int authorizations = request.headerCount("Authorization");
    if (rest) {
        // "Bearer abc" passes. "Bearer", "Bearer a b" and two Authorization headers fail.
        static const QRegularExpression bearer(QStringLiteral("^Bearer \\S+$"));
        if (authorizations != 1 || !bearer.match(QString::fromUtf8(request.header("Authorization"))).hasMatch())
            breach(QStringLiteral("a REST call needs one \"Authorization: Bearer <token>\""));
    } else if (authorizations != 0) {
        breach(QStringLiteral("an authentication call carries \"Authorization\""));
    }

    if (request.body.isEmpty()) {
        if (request.headerCount("Content-Type") != 0)
            breach(QStringLiteral("\"Content-Type\" without a body"));
    } else {
        // The value must be exactly "application/json", so a parameter such as a charset is
        // flagged.
        if (request.headerCount("Content-Type") != 1 || request.header("Content-Type") != "application/json")
            breach(QStringLiteral("a body needs one \"Content-Type: application/json\""));
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
        // An empty body is handled above, so only non-empty bodies are parsed here.
        if (error.error != QJsonParseError::NoError || document.isNull())
            breach(QStringLiteral("the body is not JSON"));
    }

    // The counts must agree, each name must match in the same position, and each value must match
    // its pattern whole. "?id=eq.X&select=..." fails profilesRead because the order is swapped.
    // The loop stops at the first mismatch.
    bool queryMatches = request.queryItems.size() == call.query.size();
    for (qsizetype i = 0; queryMatches && i < call.query.size(); ++i) {
        const QRegularExpression value(QRegularExpression::anchoredPattern(call.query.at(i).second));
        queryMatches = request.queryItems.at(i).first == call.query.at(i).first
            && value.match(request.queryItems.at(i).second).hasMatch();
    }
    if (!queryMatches)
        breach(QStringLiteral("unexpected query \"%1\"").arg(QString::fromUtf8(request.rawQuery)));

    // The message shows the first "Prefer" value found, which is empty when none was sent.
    if (call.prefer.isEmpty() ? request.headerCount("Prefer") != 0
                              : request.headerCount("Prefer") != 1 || request.header("Prefer") != call.prefer)
        breach(QStringLiteral("unexpected \"Prefer\" \"%1\"").arg(QString::fromUtf8(request.header("Prefer"))));
}

FakeReply FakeBackend::answer(const RecordedRequest &request)
{
    const FakeBackendCall *call = match(request);
    // An unknown call skips check() and any script.
    if (!call) {
        m_violations.append(
            QStringLiteral("unknown call %1 %2?%3")
                .arg(QString::fromLatin1(request.method), request.path, QString::fromUtf8(request.rawQuery)));
        return {404, {}, "not found", 0, false};
    }
    check(*call, request);

    // A sequence [A, B] answers A, then B, then B for every later request.
    auto scripted = m_replies.find(call->name());
    if (scripted != m_replies.end()) {
        FakeReply reply = scripted->first();
        if (scripted->size() > 1)
            scripted->removeFirst();
        return reply;
    }
    // Defaults: authentication calls get 400 with an error_description body, GET gets 200 "[]",
    // and everything else gets 204 with no body.
    if (call->path.startsWith(QLatin1String("/auth/v1/")))
        return error(400, QStringLiteral("error_description"), QStringLiteral("no reply scripted"));
    if (call->method == "GET")
        return FakeReply::json("[]");
    return {204, {}, {}, 0, false};
}

// token_type "bearer" and expires_in 3600 are always present. The email goes only inside "user",
// so it is dropped when userID is absent.
QByteArray FakeBackend::authBody(const std::optional<QString> &accessToken, const std::optional<QString> &refreshToken,
                                 const std::optional<QUuid> &userID, const std::optional<QString> &email)
{
    QJsonObject object{{QStringLiteral("token_type"), QStringLiteral("bearer")}, {QStringLiteral("expires_in"), 3600}};
    if (accessToken)
        object.insert(QStringLiteral("access_token"), *accessToken);
    if (refreshToken)
        object.insert(QStringLiteral("refresh_token"), *refreshToken);
    if (userID) {
        // The backend writes identifiers in lower case.
        QJsonObject user{{QStringLiteral("id"), userID->toString(QUuid::WithoutBraces)},
                         {QStringLiteral("aud"), QStringLiteral("authenticated")}};
        if (email)
            user.insert(QStringLiteral("email"), *email);
        object.insert(QStringLiteral("user"), user);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Session reply with all four parts present.
FakeReply FakeBackend::session(const QString &accessToken, const QString &refreshToken, const QUuid &userID,
                               const QString &email)
{
    return FakeReply::json(authBody(accessToken, refreshToken, userID, email));
}

// error(400, "message", "bad") produces the body {"message":"bad"} with status 400.
FakeReply FakeBackend::error(int status, const QString &member, const QString &text)
{
    const QJsonObject object{{member, text}};
    return FakeReply::json(QJsonDocument(object).toJson(QJsonDocument::Compact), status);
}

// Unlike authBody, a missing value is written as JSON null rather than left out. The row is
// wrapped in a one-element array, as REST reads return arrays.
FakeReply FakeBackend::profileRow(const std::optional<QString> &avatarURL, const std::optional<bool> &onboarded)
{
    QJsonObject row;
    row.insert(QStringLiteral("avatar_url"), avatarURL ? QJsonValue(*avatarURL) : QJsonValue(QJsonValue::Null));
    row.insert(QStringLiteral("onboarded"), onboarded ? QJsonValue(*onboarded) : QJsonValue(QJsonValue::Null));
    return FakeReply::json("[" + QJsonDocument(row).toJson(QJsonDocument::Compact) + "]");
}
