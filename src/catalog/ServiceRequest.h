#pragma once

#include "platform/Http.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

// Helpers shared by the clients of the catalog, preview and lyrics services.
namespace ServiceRequest {

using QueryItems = QList<std::pair<QString, QString>>;

// A configured origin ready to have paths appended.
QString origin(const QString &configured);

// "name=value&..." in the given order, every reserved character percent-encoded ("+" included, which a
// server would otherwise read as a space).
QString encodedQuery(const QueryItems &items);

// origin + path + "?" + the encoded items.
QUrl address(const QString &origin, const QString &path, const QueryItems &items);

// An address read from service data: it must parse strictly and carry a scheme.
std::optional<QUrl> webAddress(const QString &text);

// Throws TransportError when no HTTP answer arrived (an error of the network layer).
void requireAnswer(const HttpResponse &response);

// Any JSON text, scalars and null at the top level included. Throws DecodingError.
QJsonValue parseJson(const QByteArray &body);

// Strict readers for decoded records: a missing key or null gives nothing, another type throws
// DecodingError.
std::optional<QString> optionalString(const QJsonObject &object, const QString &key);
// The value must be an array of objects, every element of it.
QList<QJsonObject> requiredObjectArray(const QJsonValue &value, const QString &what);

} // namespace ServiceRequest
