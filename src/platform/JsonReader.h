#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <type_traits>

// Reads the members of one JSON object by the project's strict rules: a value is never converted from
// another type. A required member that is missing, null or of another type fails the reader; an optional
// member that is missing or null is absent, and one of another type fails the reader. The reader keeps
// the first failure; the caller asks ok() once, after its reads.
//
// A read that fails gives the empty value (absent for an optional), and reads go on after a failure, so a
// caller that tolerates odd members reads them and does not ask ok(): a member of another type then reads
// as absent.
class JsonReader
{
public:
    // Fails at once unless the value is an object.
    explicit JsonReader(const QJsonValue &value);

    bool ok() const { return m_error.isEmpty(); }
    // The first failure in words, for a log or an exception; empty while the reader is ok.
    QString error() const { return m_error; }

    QString string(const QString &key);
    bool boolean(const QString &key);
    double number(const QString &key);
    // A whole number within the signed 64-bit range; a fraction fails.
    qint64 integer(const QString &key);
    // A hyphenated UUID text in either case (UuidText's form).
    QUuid uuid(const QString &key);
    // A text that parses strictly, as a whole, into an address (urlFromText).
    QUrl url(const QString &key);
    QJsonArray array(const QString &key);
    QJsonObject object(const QString &key);
    // A reader of the member object. It has failed when this one has or when the member is no object, a
    // failure this reader records too.
    JsonReader reader(const QString &key);
    // Every element of the member array decoded by decode (a value -> std::optional<T>); one element that
    // does not decode fails the whole list.
    template<typename Decode> auto list(const QString &key, Decode decode);

    std::optional<QString> optionalString(const QString &key);
    std::optional<bool> optionalBool(const QString &key);
    std::optional<QUrl> optionalUrl(const QString &key);
    std::optional<QJsonObject> optionalObject(const QString &key);

    // Any JSON text that is exactly one value, scalars and null included (QJsonDocument takes only arrays
    // and objects). On failure, error (when given) says why.
    static std::optional<QJsonValue> parse(const QByteArray &text, QString *error = nullptr);
    // The address of a non-empty text that parses in strict mode and holds no lone surrogate; no scheme is
    // required.
    static std::optional<QUrl> urlFromText(const QString &text);
    // The elements of an array, each decoded by decode; nothing when the value is no array or one element
    // does not decode.
    template<typename Decode> static auto listOf(const QJsonValue &value, Decode decode);

    // Element decoders for list() and listOf().
    static std::optional<QString> asString(const QJsonValue &value);
    static std::optional<QJsonObject> asObject(const QJsonValue &value);

private:
    enum class Presence { required, optional };
    // The member when it has the type. Otherwise nothing, after recording why unless it is an optional
    // member that is missing or null.
    std::optional<QJsonValue> member(const QString &key, QJsonValue::Type type, Presence presence);
    void fail(const QString &why);

    QJsonObject m_object;
    QString m_error;
};

template<typename Decode> auto JsonReader::listOf(const QJsonValue &value, Decode decode)
{
    using Element = typename std::invoke_result_t<Decode, const QJsonValue &>::value_type;
    std::optional<QList<Element>> result;
    if (!value.isArray())
        return result;
    const QJsonArray array = value.toArray();
    QList<Element> elements;
    elements.reserve(array.size());
    for (const QJsonValue &element : array) {
        auto decoded = decode(element);
        if (!decoded)
            return result;
        elements.append(std::move(*decoded));
    }
    result = std::move(elements);
    return result;
}

template<typename Decode> auto JsonReader::list(const QString &key, Decode decode)
{
    const std::optional<QJsonValue> value = member(key, QJsonValue::Array, Presence::required);
    auto elements = value ? listOf(*value, decode) : std::nullopt;
    if (value && !elements)
        fail(QStringLiteral("an element of \"%1\" does not decode").arg(key));
    return std::move(elements).value_or(typename decltype(elements)::value_type());
}
