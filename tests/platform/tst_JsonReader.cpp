/*
 * Tests JsonReader, which reads typed members from a JSON object while keeping one ok flag and the
 * first error message. The fixture holds a member of each JSON kind plus awkward cases. read maps
 * a kind name to the matching reader call, so members can check value, ok and error for every
 * (kind, key) pair from one table. Further tests cover how a failure persists across later reads,
 * readers built from non-objects, nested readers, list decoding through asString and asObject, and
 * parsing whole documents.
 */
#include "platform/JsonReader.h"

#include "TestMain.h"

#include <QJsonDocument>

namespace {

// Parsed from the same text as the fixture's "id" member, so a good uuid read must equal it.
const QUuid fixtureID = QUuid::fromString(QStringLiteral("0f6d6c61-3b0d-4b41-8e5c-1e0b2a9c7d11"));

QJsonObject fixture()
{
    return QJsonDocument::fromJson(R"({"text": "a", "flag": true, "number": 1.5, "whole": -3, "fraction": 2.5,)"
                                   R"("huge": 1e300, "nothing": null, "id": "0f6d6c61-3b0d-4b41-8e5c-1e0b2a9c7d11",)"
                                   R"("address": "https://x.example/a?b=c", "badAddress": "http://exa mple/%zz",)"
                                   R"("surrogate": "https://x.example/\ud800",)"
                                   R"("empty": "", "texts": ["a", "b"], "mixed": ["a", 1], "inner": {"text": "b"}})")
        .object();
}

// One read by name, its value as a variant: an absent optional is an invalid variant.
QVariant read(JsonReader &reader, const QString &kind, const QString &key)
{
    // Turns an empty optional into an invalid QVariant, so table rows write QVariant() for
    // "absent".
    auto optional = [](const auto &value) { return value ? QVariant::fromValue(*value) : QVariant(); };
    if (kind == QLatin1String("string"))
        return reader.string(key);
    if (kind == QLatin1String("boolean"))
        return reader.boolean(key);
    if (kind == QLatin1String("number"))
        return reader.number(key);
    if (kind == QLatin1String("integer"))
        return reader.integer(key);
    if (kind == QLatin1String("uuid"))
        return reader.uuid(key);
    if (kind == QLatin1String("url"))
        return reader.url(key);
    if (kind == QLatin1String("array"))
        return reader.array(key);
    if (kind == QLatin1String("object"))
        return reader.object(key);
    if (kind == QLatin1String("optionalString"))
        return optional(reader.optionalString(key));
    if (kind == QLatin1String("optionalBool"))
        return optional(reader.optionalBool(key));
    if (kind == QLatin1String("optionalUrl"))
        return optional(reader.optionalUrl(key));
    if (kind == QLatin1String("optionalObject"))
        return optional(reader.optionalObject(key));
    // A misspelt kind in the table aborts the run instead of passing silently.
    qFatal("unknown read %s", qPrintable(kind));
}

} // namespace

class tst_JsonReader : public QObject
{
    Q_OBJECT

private slots:
    void members_data();
    void members();
    void firstFailureIsKeptAndReadsGoOn();
    void notAnObject_data();
    void notAnObject();
    void nestedReaders();
    void lists();
    void parse_data();
    void parse();
};

void tst_JsonReader::members_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QVariant>("value");

    // Row names are "kind key", for example "string text", so each name is unique.
    auto row = [](const char *kind, const char *key, bool ok, const QVariant &value) {
        QTest::addRow("%s %s", kind, key) << QString::fromLatin1(kind) << QString::fromLatin1(key) << ok << value;
    };
    row("string", "text", true, QStringLiteral("a"));
    // An empty string is still a string, so the read succeeds.
    row("string", "empty", true, QString());
    // A wrong type, a missing member and null each fail a plain string read.
    row("string", "flag", false, QString());
    row("string", "missing", false, QString());
    row("string", "nothing", false, QString());
    row("boolean", "flag", true, true);
    // Failed reads return the type's default: false, 0.0, 0 or an empty value.
    row("boolean", "text", false, false);
    row("number", "number", true, 1.5);
    row("number", "text", false, 0.0);
    row("integer", "whole", true, qint64(-3));
    // An integer read rejects a fraction (2.5) and a value beyond qint64 (1e300) rather than
    // truncating them.
    row("integer", "fraction", false, qint64(0));
    row("integer", "huge", false, qint64(0));
    row("integer", "text", false, qint64(0));
    row("uuid", "id", true, fixtureID);
    row("uuid", "text", false, QUuid());
    row("uuid", "number", false, QUuid());
    row("url", "address", true, QUrl(QStringLiteral("https://x.example/a?b=c")));
    // A URL read fails on a malformed address and on an empty string.
    row("url", "badAddress", false, QUrl());
    row("url", "empty", false, QUrl());
    // Its address would change on the way to the file and back.
    row("url", "surrogate", false, QUrl());
    row("array", "texts", true, QJsonArray{QStringLiteral("a"), QStringLiteral("b")});
    // An object is not an array, and an array is not an object.
    row("array", "inner", false, QJsonArray());
    row("object", "inner", true, QJsonObject{{QStringLiteral("text"), QStringLiteral("b")}});
    row("object", "texts", false, QJsonObject());

    row("optionalString", "text", true, QStringLiteral("a"));
    // For optional reads, missing and null are both accepted as absent, while a member of the
    // wrong type still fails.
    row("optionalString", "missing", true, QVariant());
    row("optionalString", "nothing", true, QVariant());
    row("optionalString", "number", false, QVariant());
    row("optionalBool", "flag", true, true);
    row("optionalBool", "nothing", true, QVariant());
    row("optionalBool", "text", false, QVariant());
    row("optionalUrl", "address", true, QUrl(QStringLiteral("https://x.example/a?b=c")));
    row("optionalUrl", "missing", true, QVariant());
    row("optionalUrl", "badAddress", false, QVariant());
    row("optionalUrl", "flag", false, QVariant());
    row("optionalUrl", "surrogate", false, QVariant());
    row("optionalObject", "inner", true, QJsonObject{{QStringLiteral("text"), QStringLiteral("b")}});
    row("optionalObject", "nothing", true, QVariant());
    row("optionalObject", "texts", false, QVariant());
}

void tst_JsonReader::members()
{
    QFETCH(QString, kind);
    QFETCH(QString, key);
    QFETCH(bool, ok);
    QFETCH(QVariant, value);

    // A fresh reader for each row, so every row starts from ok.
    JsonReader reader(fixture());
    QVERIFY(reader.ok());
    QCOMPARE(read(reader, kind, key), value);
    QCOMPARE(reader.ok(), ok);
    // The error names the key in double quotes exactly when the read failed.
    QCOMPARE(reader.error().contains(QLatin1Char('"') + key + QLatin1Char('"')), !ok);
}

void tst_JsonReader::firstFailureIsKeptAndReadsGoOn()
{
    JsonReader reader(fixture());
    // The wrong-typed read returns an empty QString and records the first error.
    QCOMPARE(reader.string(QStringLiteral("flag")), QString());
    QVERIFY(!reader.ok());
    const QString first = reader.error();
    QVERIFY2(first.contains(QStringLiteral("\"flag\"")), qPrintable(first));

    // A caller that tolerates odd members keeps reading: good members still give their values.
    QCOMPARE(reader.string(QStringLiteral("text")), QStringLiteral("a"));
    // Reads go on after a failure and still return good values; the same key read as a bool
    // succeeds.
    QCOMPARE(reader.optionalBool(QStringLiteral("flag")), std::optional(true));
    QCOMPARE(reader.integer(QStringLiteral("fraction")), qint64(0));
    // A later failure, here on "fraction", does not replace the first error message.
    QCOMPARE(reader.error(), first);
}

void tst_JsonReader::notAnObject_data()
{
    QTest::addColumn<QJsonValue>("value");

    // An array, even one holding a valid object, plus text, null and undefined: none of them is an
    // object.
    QTest::newRow("array") << QJsonValue(QJsonArray{fixture()});
    QTest::newRow("text") << QJsonValue(QStringLiteral("text"));
    QTest::newRow("null") << QJsonValue(QJsonValue::Null);
    QTest::newRow("undefined") << QJsonValue(QJsonValue::Undefined);
}

void tst_JsonReader::notAnObject()
{
    QFETCH(QJsonValue, value);

    JsonReader reader(value);
    QVERIFY(!reader.ok());
    QVERIFY(!reader.error().isEmpty());
    // Every read on such a reader yields an empty or absent value.
    QCOMPARE(reader.optionalString(QStringLiteral("text")), std::nullopt);
    QCOMPARE(reader.string(QStringLiteral("text")), QString());
}

void tst_JsonReader::nestedReaders()
{
    JsonReader outer(fixture());
    // Taking a reader of an object member leaves the outer reader ok.
    JsonReader inner = outer.reader(QStringLiteral("inner"));
    QVERIFY(outer.ok());
    QCOMPARE(inner.string(QStringLiteral("text")), QStringLiteral("b"));
    QVERIFY(inner.ok());
    // The nested reader's own failure stays its own.
    inner.boolean(QStringLiteral("text"));
    QVERIFY(!inner.ok());
    QVERIFY(outer.ok());

    // A member that is no object fails both.
    JsonReader parent(fixture());
    // A member that is an array fails both the parent and the child reader.
    JsonReader child = parent.reader(QStringLiteral("texts"));
    QVERIFY(!parent.ok());
    QVERIFY(!child.ok());

    // A reader that has failed hands its failure down, even to a well-formed member.
    JsonReader failed(fixture());
    failed.number(QStringLiteral("text"));
    JsonReader afterFailure = failed.reader(QStringLiteral("inner"));
    // The inherited failure does not stop the child from returning good values.
    QCOMPARE(afterFailure.string(QStringLiteral("text")), QStringLiteral("b"));
    QVERIFY(!afterFailure.ok());
    QCOMPARE(afterFailure.error(), failed.error());
}

void tst_JsonReader::lists()
{
    JsonReader reader(fixture());
    // list applies the element decoder to each array element in order.
    QCOMPARE(reader.list(QStringLiteral("texts"), &JsonReader::asString), (QList<QString>{"a", "b"}));
    QVERIFY(reader.ok());

    // One element that does not decode fails the whole list.
    QCOMPARE(reader.list(QStringLiteral("mixed"), &JsonReader::asString), QList<QString>());
    QVERIFY(!reader.ok());
    QVERIFY(reader.error().contains(QStringLiteral("\"mixed\"")));

    JsonReader notAList(fixture());
    QCOMPARE(notAList.list(QStringLiteral("inner"), &JsonReader::asObject), QList<QJsonObject>());
    QVERIFY(!notAList.ok());

    const QJsonArray objects{QJsonObject{}, fixture()};
    // listOf reports failure as nullopt instead of through an ok flag. An empty array gives an
    // empty list, and a bad element or a non-array gives nullopt.
    QCOMPARE(JsonReader::listOf(objects, &JsonReader::asObject), std::optional(QList<QJsonObject>{QJsonObject{}, fixture()}));
    QCOMPARE(JsonReader::listOf(QJsonArray{}, &JsonReader::asObject), std::optional(QList<QJsonObject>{}));
    QCOMPARE(JsonReader::listOf(QJsonArray{QJsonObject{}, 1}, &JsonReader::asObject), std::nullopt);
    QCOMPARE(JsonReader::listOf(fixture(), &JsonReader::asObject), std::nullopt);
}

void tst_JsonReader::parse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("parses");
    QTest::addColumn<QJsonValue>("value");

    // Whitespace around the value is allowed, and any JSON value, scalars and null included, may
    // stand at the top level.
    QTest::newRow("object") << QByteArray(R"( {"a": 1} )") << true << QJsonValue(QJsonObject{{QStringLiteral("a"), 1}});
    QTest::newRow("array") << QByteArray("[1, 2]") << true << QJsonValue(QJsonArray{1, 2});
    QTest::newRow("number") << QByteArray("5") << true << QJsonValue(5);
    QTest::newRow("text") << QByteArray(R"("x")") << true << QJsonValue(QStringLiteral("x"));
    QTest::newRow("null") << QByteArray("null") << true << QJsonValue(QJsonValue::Null);
    QTest::newRow("empty") << QByteArray() << false << QJsonValue();
    // Anything after the first value, with or without a comma, makes the text fail to parse.
    QTest::newRow("two values") << QByteArray("1 2") << false << QJsonValue();
    QTest::newRow("two values with a comma") << QByteArray("1, 2") << false << QJsonValue();
    QTest::newRow("two arrays") << QByteArray("[1],[2]") << false << QJsonValue();
    QTest::newRow("unfinished") << QByteArray(R"({"a":)") << false << QJsonValue();
    QTest::newRow("not JSON") << QByteArray("<html/>") << false << QJsonValue();
}

void tst_JsonReader::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, parses);
    QFETCH(QJsonValue, value);

    QString error;
    const auto parsed = JsonReader::parse(text, &error);
    QCOMPARE(parsed.has_value(), parses);
    // The error text is filled exactly when parsing fails and left empty on success.
    QCOMPARE(error.isEmpty(), parses);
    if (parsed)
        QCOMPARE(*parsed, value);
}

ZZ_TEST_MAIN(tst_JsonReader)
#include "tst_JsonReader.moc"
