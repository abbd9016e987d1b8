/*
 * Reads typed members of one JSON object without converting between types, and parses JSON text
 * into a single value. Every typed read goes through member(), which gives the value only when its
 * type matches and otherwise reports through fail(), which keeps only the first failure. After a
 * failure a read gives an empty value or nothing, so a caller can chain reads and ask ok() once at
 * the end. reader() passes this reader's first failure on to the nested one.
 */
#include "platform/JsonReader.h"

#include "platform/UuidText.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {

// Words for the expected type in failure messages; the reads here ask only for the five typed
// kinds, so the fallback covers null and undefined.
QString typeName(QJsonValue::Type type)
{
    switch (type) {
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("a value");
}

} // namespace

// A non-object leaves m_object empty, so every later required read fails too, but the error stays
// this first one.
JsonReader::JsonReader(const QJsonValue &value)
{
    if (value.isObject())
        m_object = value.toObject();
    else
        fail(QStringLiteral("the value is not an object"));
}

void JsonReader::fail(const QString &why)
{
    if (m_error.isEmpty())
        m_error = why;
}

std::optional<QJsonValue> JsonReader::member(const QString &key, QJsonValue::Type type, Presence presence)
{
    QJsonValue value = m_object.value(key);
    if (value.type() == type)
        return value;
    // For example, an optional string member holding 3 is neither missing nor null, so it fails
    // the reader even though the read gives nothing.
    if (presence == Presence::optional && (value.isUndefined() || value.isNull()))
        return std::nullopt;
    fail(QStringLiteral("\"%1\" is not %2").arg(key, typeName(type)));
    return std::nullopt;
}

QString JsonReader::string(const QString &key)
{
    const auto value = member(key, QJsonValue::String, Presence::required);
    return value ? value->toString() : QString();
}

bool JsonReader::boolean(const QString &key)
{
    const auto value = member(key, QJsonValue::Bool, Presence::required);
    // A false here may be a real false or a failed read; only ok() tells them apart.
    return value && value->toBool();
}

double JsonReader::number(const QString &key)
{
    const auto value = member(key, QJsonValue::Double, Presence::required);
    return value ? value->toDouble() : 0;
}

qint64 JsonReader::integer(const QString &key)
{
    const auto value = member(key, QJsonValue::Double, Presence::required);
    if (!value)
        return 0;
    // toInteger gives its default for anything but a whole number within range: two defaults tell.
    const qint64 whole = value->toInteger(0);
    // For 2.5 the two calls give 0 and 1, so the read fails; for a true 0 both give 0, so it
    // passes.
    if (whole != value->toInteger(1)) {
        fail(QStringLiteral("\"%1\" is not a whole number").arg(key));
        return 0;
    }
    return whole;
}

QUuid JsonReader::uuid(const QString &key)
{
    const auto value = member(key, QJsonValue::String, Presence::required);
    if (!value)
        return {};
    const auto id = UuidText::parse(value->toString());
    // A string that is not a UUID records the failure and reads as the null QUuid.
    if (!id)
        fail(QStringLiteral("\"%1\" is not a UUID").arg(key));
    return id.value_or(QUuid());
}

QUrl JsonReader::url(const QString &key)
{
    const auto value = member(key, QJsonValue::String, Presence::required);
    if (!value)
        return {};
    const auto url = urlFromText(value->toString());
    if (!url)
        fail(QStringLiteral("\"%1\" is not an address").arg(key));
    return url.value_or(QUrl());
}

QJsonArray JsonReader::array(const QString &key)
{
    const auto value = member(key, QJsonValue::Array, Presence::required);
    return value ? value->toArray() : QJsonArray();
}

QJsonObject JsonReader::object(const QString &key)
{
    const auto value = member(key, QJsonValue::Object, Presence::required);
    return value ? value->toObject() : QJsonObject();
}

JsonReader JsonReader::reader(const QString &key)
{
    const auto value = member(key, QJsonValue::Object, Presence::required);
    // A missing or mistyped member gives an undefined value, which the nested constructor fails;
    // when this reader has failed, earlier or just now, its first error replaces the nested one's.
    JsonReader nested(value.value_or(QJsonValue()));
    if (!ok())
        nested.m_error = m_error;
    return nested;
}

std::optional<QString> JsonReader::optionalString(const QString &key)
{
    const auto value = member(key, QJsonValue::String, Presence::optional);
    return value ? std::optional(value->toString()) : std::nullopt;
}

std::optional<bool> JsonReader::optionalBool(const QString &key)
{
    const auto value = member(key, QJsonValue::Bool, Presence::optional);
    return value ? std::optional(value->toBool()) : std::nullopt;
}

std::optional<QUrl> JsonReader::optionalUrl(const QString &key)
{
    const auto value = member(key, QJsonValue::String, Presence::optional);
    if (!value)
        return std::nullopt;
    const auto url = urlFromText(value->toString());
    if (!url)
        fail(QStringLiteral("\"%1\" is not an address").arg(key));
    // An address that does not parse fails the reader and reads as absent.
    return url;
}

std::optional<QJsonObject> JsonReader::optionalObject(const QString &key)
{
    const auto value = member(key, QJsonValue::Object, Presence::optional);
    return value ? std::optional(value->toObject()) : std::nullopt;
}

std::optional<QJsonValue> JsonReader::parse(const QByteArray &text, QString *error)
{
    // Inside brackets any single value parses, and a text that is not exactly one value cannot form a
    // one-element array.
    QJsonParseError parseError;
    // For example, empty text becomes "[]" and is refused below for holding no value, and "1,2"
    // parses into two elements and is refused the same way.
    const QJsonDocument document = QJsonDocument::fromJson('[' + text + ']', &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = parseError.errorString();
        return std::nullopt;
    }
    const QJsonArray array = document.array();
    if (array.size() != 1) {
        if (error)
            *error = QStringLiteral("not a single JSON value");
        return std::nullopt;
    }
    return array.first();
}

std::optional<QUrl> JsonReader::urlFromText(const QString &text)
{
    // A lone surrogate has no UTF-8 form: QUrl would encode it in a way that reads back as another address.
    if (text.isEmpty() || !text.isValidUtf16())
        return std::nullopt;
    // Strict mode makes text with characters the URL grammar forbids invalid instead of correcting
    // it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QString> JsonReader::asString(const QJsonValue &value)
{
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

std::optional<QJsonObject> JsonReader::asObject(const QJsonValue &value)
{
    return value.isObject() ? std::optional(value.toObject()) : std::nullopt;
}
