/*
 * Builds service addresses and turns network and JSON failures into TransportError and
 * DecodingError exceptions.
 */
#include "catalog/ServiceRequest.h"

#include "catalog/DecodingError.h"
#include "catalog/TransportError.h"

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
        // Unreserved characters stay and everything else is escaped, e.g. ("q", "a b+c") becomes
        // "q=a%20b%2Bc".
        text += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    // The escaped text is plain ASCII, so Latin-1 reads it unchanged.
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
    // A relative address has no scheme and is refused.
    if (text.isEmpty() || !url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

void requireAnswer(const HttpResponse &response)
{
    // An HTTP answer with any status passes; callers judge the status themselves.
    if (!response.hasResponse() && response.error != QNetworkReply::NoError)
        throw TransportError(response.error);
}

QJsonValue parseJson(const QByteArray &body)
{
    QString error;
    const auto value = JsonReader::parse(body, &error);
    if (!value)
        throw DecodingError(error);
    return *value;
}

void requireDecoded(const JsonReader &reader)
{
    if (!reader.ok())
        throw DecodingError(reader.error());
}

} // namespace ServiceRequest
