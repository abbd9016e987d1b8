#include "catalog/ServiceRequest.h"

#include "catalog/DecodingError.h"
#include "catalog/TransportError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace ServiceRequest {

QString origin(const QString &configured)
{
    QString value = configured;
    while (value.endsWith(QLatin1Char('/')))
        value.chop(1);
    return value;
}

QString encodedQuery(const QueryItems &items)
{
    QByteArray text;
    for (const auto &[name, value] : items) {
        if (!text.isEmpty())
            text += '&';
        text += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return QString::fromLatin1(text);
}

QUrl address(const QString &origin, const QString &path, const QueryItems &items)
{
    QUrl url(origin + path);
    url.setQuery(encodedQuery(items), QUrl::StrictMode);
    return url;
}

std::optional<QUrl> webAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

void requireAnswer(const HttpResponse &response)
{
    if (!response.hasResponse() && response.error != QNetworkReply::NoError)
        throw TransportError(response.error);
}

QJsonValue parseJson(const QByteArray &body)
{
    // The document reader takes only arrays and objects; inside brackets any single value parses, and a
    // text that is not exactly one value cannot form a one-element array.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + body + ']', &error);
    if (error.error != QJsonParseError::NoError)
        throw DecodingError(error.errorString());
    const QJsonArray array = document.array();
    if (array.size() != 1)
        throw DecodingError(QStringLiteral("not a single JSON value"));
    return array.first();
}

std::optional<QString> optionalString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw DecodingError(QStringLiteral("\"%1\" is not a string").arg(key));
    return value.toString();
}

QList<QJsonObject> requiredObjectArray(const QJsonValue &value, const QString &what)
{
    if (!value.isArray())
        throw DecodingError(QStringLiteral("%1 is not an array").arg(what));
    QList<QJsonObject> objects;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isObject())
            throw DecodingError(QStringLiteral("an element of %1 is not an object").arg(what));
        objects.append(element.toObject());
    }
    return objects;
}

} // namespace ServiceRequest
