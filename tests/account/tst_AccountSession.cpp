/*
 * Checks the account layer's value types and request plumbing without any sign-in flow. It covers
 * how FennSession is encoded and decoded, how the auth, error and profile bodies are parsed, how
 * preferred-artist rows are encoded, and how error texts map to the Spanish messages. It also
 * checks the headers, query and body that BackendClient sends, the time-out and dropped-connection
 * paths, and how query values are percent-encoded. Table-driven slots pair each _data method with
 * a body method that fetches its columns.
 */
#include "account/AccountStore.h"
#include "account/BackendClient.h"
#include "account/BackendRecords.h"
#include "account/FennSession.h"
#include "platform/Http.h"

#include "FakeBackend.h"
#include "ScriptedSecretStore.h"
#include "TestMain.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <QCoro/QCoroTask>

using OptionalText = std::optional<QString>;
// Registering std::optional<QString> lets it serve as a QTest column, so an absent text (nullopt)
// can be told apart from an empty one.
Q_DECLARE_METATYPE(OptionalText)

namespace {

// QJsonDocument::object returns an empty object when the bytes are not valid JSON or hold an
// array, so callers must pass an object literal.
QJsonObject objectOf(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// The session value, the backend's records, the error texts and the request conventions.
class tst_AccountSession : public QObject
{
    Q_OBJECT

private slots:
    void sessionRoundTrip();
    void sessionDecoding_data();
    void sessionDecoding();
    void authResponseDecoding_data();
    void authResponseDecoding();
    void supabaseErrorDecoding_data();
    void supabaseErrorDecoding();
    void profileDecoding_data();
    void profileDecoding();
    void preferredArtistRows();
    void friendlyMessage_data();
    void friendlyMessage();
    void conventions_data();
    void conventions();
    void queryValuesAreEncoded();
    void noResponse_data();
    void noResponse();

private:
    Http m_http;
};

// The identifier goes in lower-case and must come out upper-case, both in the JSON and in
// userIDText.
void tst_AccountSession::sessionRoundTrip()
{
    const FennSession session{QStringLiteral("eyJ.access"), QStringLiteral("r-1"),
                              QUuid(QStringLiteral("6f1c7a2e-4b3d-4c5e-9f8a-1b2c3d4e5f60")),
                              QStringLiteral("ana@example.mx")};
    const QJsonObject json = session.toJson();
    // QJsonObject::keys returns the keys sorted, so this checks that exactly these four members
    // exist, not the order in which they were written.
    QCOMPARE(json.keys(), (QStringList{"accessToken", "email", "refreshToken", "userID"}));
    QCOMPARE(json.value("userID").toString(), QStringLiteral("6F1C7A2E-4B3D-4C5E-9F8A-1B2C3D4E5F60"));
    QCOMPARE(session.userIDText(), QStringLiteral("6F1C7A2E-4B3D-4C5E-9F8A-1B2C3D4E5F60"));

    // The round trip goes through the text form, the same form AccountStore saves in the secret
    // store.
    const auto back = FennSession::fromJsonText(session.toJsonText());
    QVERIFY(back);
    QCOMPARE(back->accessToken, session.accessToken);
    QCOMPARE(back->refreshToken, session.refreshToken);
    QCOMPARE(back->userID, session.userID);
    QCOMPARE(back->email, session.email);
}

// A session decodes only when all four members are present as strings and userID is a bare UUID.
// Member order, the case of the UUID and an empty email are all accepted.
void tst_AccountSession::sessionDecoding_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");

    QTest::newRow("all four, another order") << QByteArray(
        R"({"email":"a@b.c","userID":"6F1C7A2E-4B3D-4C5E-9F8A-1B2C3D4E5F60","refreshToken":"r","accessToken":"a"})")
                                             << true;
    QTest::newRow("lower-case identifier") << QByteArray(
        R"({"accessToken":"a","refreshToken":"r","userID":"6f1c7a2e-4b3d-4c5e-9f8a-1b2c3d4e5f60","email":""})")
                                           << true;
    QTest::newRow("no accessToken") << QByteArray(
        R"({"refreshToken":"r","userID":"6F1C7A2E-4B3D-4C5E-9F8A-1B2C3D4E5F60","email":"e"})")
                                    << false;
    QTest::newRow("no refreshToken") << QByteArray(
        R"({"accessToken":"a","userID":"6F1C7A2E-4B3D-4C5E-9F8A-1B2C3D4E5F60","email":"e"})")
                                     << false;
    QTest::newRow("no userID") << QByteArray(R"({"accessToken":"a","refreshToken":"r","email":"e"})") << false;
    QTest::newRow("no email") << QByteArray(
        R"({"accessToken":"a","refreshToken":"r","userID":"6F1C7A2E-4B3D-4C5E-9F8A-1B2C3D4E5F60"})")
                              << false;
    // A null email is rejected, while an empty string is accepted by the row above.
    QTest::newRow("null email") << QByteArray(
        R"({"accessToken":"a","refreshToken":"r","userID":"6F1C7A2E-4B3D-4C5E-9F8A-1B2C3D4E5F60","email":null})")
                                << false;
    QTest::newRow("identifier not a UUID")
        << QByteArray(R"({"accessToken":"a","refreshToken":"r","userID":"user-42","email":"e"})") << false;
    // The braced form is rejected even though QUuid itself parses it, so the decoder is stricter
    // than QUuid's parser.
    QTest::newRow("identifier in braces") << QByteArray(
        R"({"accessToken":"a","refreshToken":"r","userID":"{6F1C7A2E-4B3D-4C5E-9F8A-1B2C3D4E5F60}","email":"e"})")
                                          << false;
    QTest::newRow("identifier with a non-hex digit") << QByteArray(
        R"({"accessToken":"a","refreshToken":"r","userID":"6F1C7A2E-4B3D-4C5E-9F8A-1B2C3D4E5F6G","email":"e"})")
                                                     << false;
    QTest::newRow("token not a text") << QByteArray(
        R"({"accessToken":7,"refreshToken":"r","userID":"6F1C7A2E-4B3D-4C5E-9F8A-1B2C3D4E5F60","email":"e"})")
                                      << false;
    QTest::newRow("not JSON") << QByteArray("accessToken=a") << false;
    QTest::newRow("an array") << QByteArray("[]") << false;
}

void tst_AccountSession::sessionDecoding()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, decodes);
    // Only success or failure is compared here; field values are covered by sessionRoundTrip.
    QCOMPARE(FennSession::fromJsonText(json).has_value(), decodes);
}

// The tokens and the user are each optional on their own, and null counts as absent. A present
// member of the wrong type, or a user without a valid id, fails the whole body.
void tst_AccountSession::authResponseDecoding_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<bool>("hasAccess");
    QTest::addColumn<bool>("hasRefresh");
    QTest::addColumn<bool>("hasUser");
    QTest::addColumn<OptionalText>("email");

    // This id fragment is spliced into every body that has a user, so any decoded user must carry
    // this UUID.
    const QByteArray id = "\"id\":\"0b7e5a3c-91d2-4f6e-8a1b-2c3d4e5f6a7b\"";
    QTest::newRow("complete") << QByteArray(R"({"access_token":"a","refresh_token":"r","user":{)" + id
                                            + R"(,"email":"x@y.z"}})")
                              << true << true << true << true << OptionalText("x@y.z");
    QTest::newRow("user without email") << QByteArray(R"({"access_token":"a","refresh_token":"r","user":{)" + id + "}}")
                                        << true << true << true << true << OptionalText();
    QTest::newRow("null tokens and user") << QByteArray(R"({"access_token":null,"refresh_token":null,"user":null})")
                                          << true << false << false << false << OptionalText();
    // A sign-up that awaits confirmation puts id and email at the top level with no "user" member,
    // so the body decodes with no tokens and no user.
    QTest::newRow("sign-up awaiting confirmation")
        << QByteArray(R"({)" + id + R"(,"email":"x@y.z","confirmation_sent_at":"t"})") << true << false << false
        << false << OptionalText();
    // The tokens are valid here, yet the broken user still fails the decode as a whole.
    QTest::newRow("user without id, tokens present")
        << QByteArray(R"({"access_token":"a","refresh_token":"r","user":{"email":"x@y.z"}})") << false << false << false
        << false << OptionalText();
    QTest::newRow("malformed user id") << QByteArray(
        R"({"access_token":"a","refresh_token":"r","user":{"id":"not-a-uuid"}})")
                                       << false << false << false << false << OptionalText();
    QTest::newRow("numeric token") << QByteArray(R"({"access_token":1,"refresh_token":"r"})") << false << false << false
                                   << false << OptionalText();
    QTest::newRow("user is a text") << QByteArray(R"({"access_token":"a","refresh_token":"r","user":"u"})") << false
                                    << false << false << false << OptionalText();
    // An empty body and an HTML gateway page both fail, rather than giving an empty response.
    QTest::newRow("empty body") << QByteArray() << false << false << false << false << OptionalText();
    QTest::newRow("html") << QByteArray("<html>502</html>") << false << false << false << false << OptionalText();
}

void tst_AccountSession::authResponseDecoding()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, decodes);
    QFETCH(bool, hasAccess);
    QFETCH(bool, hasRefresh);
    QFETCH(bool, hasUser);
    QFETCH(OptionalText, email);

    const auto response = AuthResponse::decode(body);
    QCOMPARE(response.has_value(), decodes);
    if (!response)
        return;
    QCOMPARE(response->accessToken.has_value(), hasAccess);
    QCOMPARE(response->refreshToken.has_value(), hasRefresh);
    QCOMPARE(response->user.has_value(), hasUser);
    // The email is compared only when a user decoded; a user without an email member gives
    // nullopt.
    if (response->user) {
        QCOMPARE(response->user->id, QUuid(QStringLiteral("0b7e5a3c-91d2-4f6e-8a1b-2c3d4e5f6a7b")));
        QCOMPARE(response->user->email, email);
    }
}

// message falls back to error_description when it is absent or null, while errorDescription keeps
// its own value. A non-string value in either member fails the decode.
void tst_AccountSession::supabaseErrorDecoding_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<OptionalText>("message");
    QTest::addColumn<OptionalText>("errorDescription");

    QTest::newRow("message") << QByteArray(R"({"message":"Invalid login credentials"})") << true
                             << OptionalText("Invalid login credentials") << OptionalText();
    QTest::newRow("description only") << QByteArray(
        R"({"error":"invalid_grant","error_description":"Email not confirmed"})")
                                      << true << OptionalText("Email not confirmed")
                                      << OptionalText("Email not confirmed");
    QTest::newRow("null message falls back")
        << QByteArray(R"({"message":null,"error_description":"d"})") << true << OptionalText("d") << OptionalText("d");
    QTest::newRow("both: message wins") << QByteArray(R"({"message":"m","error_description":"d"})") << true
                                        << OptionalText("m") << OptionalText("d");
    // Unrelated members such as code are ignored; the body still decodes, with both texts empty.
    QTest::newRow("neither") << QByteArray(R"({"code":400})") << true << OptionalText() << OptionalText();
    QTest::newRow("numeric message") << QByteArray(R"({"message":400})") << false << OptionalText() << OptionalText();
    // A boolean description fails the decode even when a valid message is present.
    QTest::newRow("numeric description") << QByteArray(R"({"message":"m","error_description":false})") << false
                                         << OptionalText() << OptionalText();
    QTest::newRow("not JSON") << QByteArray("Bad Gateway") << false << OptionalText() << OptionalText();
}

void tst_AccountSession::supabaseErrorDecoding()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, decodes);
    QFETCH(OptionalText, message);
    QFETCH(OptionalText, errorDescription);

    const auto error = SupabaseError::decode(body);
    QCOMPARE(error.has_value(), decodes);
    if (!error)
        return;
    QCOMPARE(error->message, message);
    QCOMPARE(error->errorDescription, errorDescription);
}

// A rows value of -1 means the list must fail to decode. A null or missing member gives an empty
// optional, while a wrongly typed member fails the whole list.
void tst_AccountSession::profileDecoding_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("rows");
    QTest::addColumn<OptionalText>("avatarURL");
    QTest::addColumn<int>("onboarded"); // -1 none, 0 false, 1 true

    QTest::newRow("one row") << QByteArray(R"([{"avatar_url":"preset:3","onboarded":true}])") << 1
                             << OptionalText("preset:3") << 1;
    QTest::newRow("nulls") << QByteArray(R"([{"avatar_url":null,"onboarded":null}])") << 1 << OptionalText() << -1;
    QTest::newRow("missing members") << QByteArray(R"([{}])") << 1 << OptionalText() << -1;
    QTest::newRow("empty") << QByteArray("[]") << 0 << OptionalText() << -1;
    // The string "true" is not accepted in place of a JSON boolean.
    QTest::newRow("onboarded as text") << QByteArray(R"([{"onboarded":"true"}])") << -1 << OptionalText() << -1;
    QTest::newRow("avatar as number") << QByteArray(R"([{"avatar_url":3}])") << -1 << OptionalText() << -1;
    // Profiles come back as a JSON array of rows, so a single object is refused.
    QTest::newRow("an object, not a list") << QByteArray(R"({"avatar_url":"x"})") << -1 << OptionalText() << -1;
    QTest::newRow("a list of texts") << QByteArray(R"(["x"])") << -1 << OptionalText() << -1;
}

void tst_AccountSession::profileDecoding()
{
    QFETCH(QByteArray, body);
    QFETCH(int, rows);
    QFETCH(OptionalText, avatarURL);
    QFETCH(int, onboarded);

    const auto profiles = Profile::decodeList(body);
    // A non-negative rows value means the decode is expected to succeed.
    QCOMPARE(profiles.has_value(), rows >= 0);
    if (!profiles)
        return;
    QCOMPARE(profiles->size(), rows);
    // An empty list decodes with nothing further to compare.
    if (rows == 0)
        return;
    QCOMPARE(profiles->first().avatarURL, avatarURL);
    QCOMPARE(profiles->first().onboarded.has_value(), onboarded >= 0);
    if (onboarded >= 0)
        QCOMPARE(*profiles->first().onboarded, onboarded == 1);
}

// An absent thumbnail must be left out of the row rather than written as null. The accented name
// checks that non-ASCII text survives the encoding.
void tst_AccountSession::preferredArtistRows()
{
    const QList<PreferredArtistWrite> rows{
        {QStringLiteral("U"), QStringLiteral("UCa"), QStringLiteral("Natalia"), QStringLiteral("https://img/a.jpg"),
         QStringLiteral("onboarding")},
        {QStringLiteral("U"), QStringLiteral("UCb"), QStringLiteral("Café Tacvba"), std::nullopt,
         QStringLiteral("onboarding")},
    };
    const QJsonArray array = QJsonDocument::fromJson(PreferredArtistWrite::encodeList(rows)).array();
    QCOMPARE(array.size(), 2);
    const QJsonObject withArtwork = objectOf(
        R"({"user_id":"U","artist_id":"UCa","name":"Natalia","thumbnail_url":"https://img/a.jpg","source":"onboarding"})");
    const QJsonObject withoutArtwork
        = objectOf(R"({"user_id":"U","artist_id":"UCb","name":"Café Tacvba","source":"onboarding"})");
    QCOMPARE(array.at(0).toObject(), withArtwork);
    QCOMPARE(array.at(1).toObject(), withoutArtwork);
    // This states outright what the comparison above already implies: the member is missing, not
    // null.
    QVERIFY(!array.at(1).toObject().contains("thumbnail_url"));
}

// The rows show that matching ignores case and finds the phrase inside longer text. "invalid
// login" wins over "password", and "already registered" wins over "password". Absent, empty or
// unrecognised text falls back to the generic message.
void tst_AccountSession::friendlyMessage_data()
{
    QTest::addColumn<OptionalText>("input");
    QTest::addColumn<QString>("message");

    QTest::newRow("no text") << OptionalText() << QStringLiteral("No se pudo completar el inicio de sesión.");
    QTest::newRow("empty") << OptionalText("") << QStringLiteral("No se pudo completar el inicio de sesión.");
    QTest::newRow("invalid login, capitals")
        << OptionalText("INVALID LOGIN credentials") << QStringLiteral("Correo o contraseña incorrectos.");
    QTest::newRow("invalid login, mixed")
        << OptionalText("Invalid Login Credentials") << QStringLiteral("Correo o contraseña incorrectos.");
    QTest::newRow("not confirmed") << OptionalText("Email not confirmed")
                                   << QStringLiteral("Confirma tu correo antes de iniciar sesión.");
    QTest::newRow("registered and password") << OptionalText("User already registered; password ignored")
                                             << QStringLiteral("Este correo ya tiene una cuenta.");
    QTest::newRow("password rule") << OptionalText("Password should be at least 6 characters.")
                                   << QStringLiteral("La contraseña no cumple los requisitos.");
    QTest::newRow("invalid login beats password")
        << OptionalText("invalid login: wrong password") << QStringLiteral("Correo o contraseña incorrectos.");
    QTest::newRow("anything else") << OptionalText("Request rate limit reached")
                                   << QStringLiteral("No se pudo completar el inicio de sesión.");
}

void tst_AccountSession::friendlyMessage()
{
    QFETCH(OptionalText, input);
    QFETCH(QString, message);
    QCOMPARE(AccountStore::friendlyMessage(input), message);
}

// Every request carries the token "tok-1". The bearer column says whether it may reach the
// Authorization header: the /auth/ calls send it without one, the /rest/ calls with one. The
// prefer column fills only the upsert.
void tst_AccountSession::conventions_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<BackendQuery>("query");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("prefer");
    QTest::addColumn<bool>("bearer");

    QTest::newRow("token") << QByteArray("POST") << QStringLiteral("/auth/v1/token")
                           << BackendQuery{{"grant_type", "refresh_token"}} << QByteArray(R"({"refresh_token":"r"})")
                           << QByteArray() << false;
    QTest::newRow("sign-up") << QByteArray("POST") << QStringLiteral("/auth/v1/signup") << BackendQuery{}
                             << QByteArray(R"({"email":"e","password":"p"})") << QByteArray() << false;
    QTest::newRow("table read") << QByteArray("GET") << QStringLiteral("/rest/v1/profiles")
                                << BackendQuery{{"select", "avatar_url,onboarded"},
                                                {"id", "eq.0B7E5A3C-91D2-4F6E-8A1B-2C3D4E5F6A7B"}}
                                << QByteArray() << QByteArray() << true;
    QTest::newRow("table upsert") << QByteArray("POST") << QStringLiteral("/rest/v1/preferred_artists")
                                  << BackendQuery{{"on_conflict", "user_id,artist_id"}} << QByteArray("[]")
                                  << QByteArray("resolution=merge-duplicates") << true;
}

// One real request goes through BackendClient to the fake backend, and the recorded copy is
// compared member by member.
void tst_AccountSession::conventions()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(BackendQuery, query);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, prefer);
    QFETCH(bool, bearer);

    FakeBackend backend;
    const BackendClient client(m_http, backend.origin(), FakeBackend::key);
    // With no time-out passed, the client waits 60000 ms.
    QCOMPARE(client.timeout(), std::chrono::milliseconds(60000));
    BackendRequest request{method, path, query, QStringLiteral("tok-1"), body, prefer};
    const HttpResponse response = QCoro::waitFor(client.send(request));
    QVERIFY(response.hasResponse());

    QCOMPARE(backend.violations(), QStringList());
    QCOMPARE(backend.requests().size(), 1);
    const RecordedRequest &seen = backend.requests().first();
    QCOMPARE(seen.method, method);
    QCOMPARE(seen.path, path);
    // The query is compared as an ordered list of pairs, so the items must keep the order in which
    // they were given.
    QCOMPARE(seen.queryItems, query);
    // The apikey header is expected on every request, whether or not it carries a bearer token.
    QCOMPARE(seen.header("apikey"), FakeBackend::key.toUtf8());
    QCOMPARE(seen.headerCount("Authorization"), bearer ? 1 : 0);
    if (bearer)
        QCOMPARE(seen.header("Authorization"), QByteArray("Bearer tok-1"));
    // Content-Type is sent only when there is a body, so the GET row must have none.
    QCOMPARE(seen.headerCount("Content-Type"), body.isEmpty() ? 0 : 1);
    QCOMPARE(seen.body, body);
}

// The space, "+", "&" and "=" in the value are percent-encoded, so the value cannot split into
// extra parameters. The comma in select stays literal, and é becomes its UTF-8 bytes %C3%A9.
void tst_AccountSession::queryValuesAreEncoded()
{
    const BackendClient client(m_http, QStringLiteral("http://127.0.0.1:9"), FakeBackend::key);
    const QUrl url
        = client.address(QStringLiteral("/rest/v1/t"), {{"q", "C++ & more=1"}, {"select", "a,b"}, {"name", "Café"}});
    QCOMPARE(url.toString(QUrl::FullyEncoded),
             QStringLiteral("http://127.0.0.1:9/rest/v1/t?q=C%2B%2B%20%26%20more%3D1&select=a,b&name=Caf%C3%A9"));

    FakeBackend backend;
    const BackendClient live(m_http, backend.origin(), FakeBackend::key);
    // A scripted secret store is enough here, since only the sign-in URL is read.
    const AccountStore store(live, std::make_shared<ScriptedSecretStore>());
    // The sign-in URL is the origin plus the token path with grant_type=password.
    QCOMPARE(store.signInURL().toString(), backend.origin() + QStringLiteral("/auth/v1/token?grant_type=password"));
}

// Both rows must end with no response at all. The slow row holds a valid reply back for 2000 ms
// against the client's 30 ms time-out.
void tst_AccountSession::noResponse_data()
{
    QTest::addColumn<FakeReply>("reply");

    QTest::newRow("dropped connection") << FakeReply::dropped();
    FakeReply slow = FakeReply::json("[]");
    slow.delayMs = 2000;
    QTest::newRow("time-out") << slow;
}

void tst_AccountSession::noResponse()
{
    QFETCH(FakeReply, reply);

    FakeBackend backend;
    backend.reply(FakeBackend::profilesRead, reply);
    // The 30 ms time-out lets the slow row give up long before its 2000 ms delay ends.
    const BackendClient client(m_http, backend.origin(), FakeBackend::key, std::chrono::milliseconds(30));
    BackendRequest request{"GET",
                           QStringLiteral("/rest/v1/profiles"),
                           {{"select", "avatar_url,onboarded"}, {"id", "eq.0B7E5A3C-91D2-4F6E-8A1B-2C3D4E5F6A7B"}},
                           QStringLiteral("t"),
                           {},
                           {}};
    QElapsedTimer clock;
    clock.start();
    const HttpResponse response = QCoro::waitFor(client.send(request));
    QVERIFY(!response.hasResponse());
    // Finishing within 1800 ms shows the client stopped at its own time-out instead of waiting for
    // the delayed reply.
    QVERIFY(clock.elapsed() < 1800);
}

ZZ_TEST_MAIN(tst_AccountSession)
#include "tst_AccountSession.moc"
