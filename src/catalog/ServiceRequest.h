#pragma once

#include "platform/Http.h"
#include "platform/JsonReader.h"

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

// Throws DecodingError with the reader's first failure when it has failed.
void requireDecoded(const JsonReader &reader);

} // namespace ServiceRequest
