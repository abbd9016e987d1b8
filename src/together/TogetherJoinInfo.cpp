/*
 * Reads a join link or code into host, port, session and key, and builds the WebSocket address
 * from them. Text is tried first as a URL with one of the accepted schemes, then, unless a custom
 * scheme named another host, as four pipe-separated pieces. Both forms require a non-empty host
 * with well-formed brackets, a port from 1 to 65535, and non-empty session and key.
 * readStrictDecimal does the port parsing for both.
 */
#include "together/TogetherJoinInfo.h"

#include <QHash>
#include <QHostAddress>
#include <QRegularExpression>
#include <QStringList>
#include <QtNumeric>


namespace {

const QStringList customSchemes{QStringLiteral("zeduzizuz"), QStringLiteral("quillon"), QStringLiteral("fennmusic")};
const QStringList networkSchemes{QStringLiteral("ws"), QStringLiteral("wss"), QStringLiteral("http"), QStringLiteral("https")};

bool validPort(qint64 port)
{
    return port >= 1 && port <= 65535;
}

// The query items written with "=", percent-decoded; an item without "=" carries no value and is left
// out. When a name repeats, its first value counts.
QHash<QString, QString> valuedQueryItems(const QUrl &url)
{
    // For example "a=1&a=2&b" gives only a mapped to 1; an empty query yields no items.
    QHash<QString, QString> items;
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString &piece : query.split(QLatin1Char('&'))) {
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString name = QUrl::fromPercentEncoding(piece.left(equals).toUtf8());
        if (!items.contains(name))
            items.insert(name, QUrl::fromPercentEncoding(piece.mid(equals + 1).toUtf8()));
    }
    return items;
}

// The host as written in the text: QUrl lower-cases host names, but the link's own spelling is kept.
QString writtenHost(const QString &text, const QUrl &url)
{
    const QString parsed = url.host();
    const qsizetype start = text.indexOf(QStringLiteral("://"));
    if (start < 0)
        return parsed;
    QString authority = text.mid(start + 3);
    const qsizetype end = authority.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
    if (end >= 0)
        authority.truncate(end);
    authority = authority.mid(authority.lastIndexOf(QLatin1Char('@')) + 1);
    if (authority.startsWith(QLatin1Char('['))) {
        // An IPv6 literal: the host is what the brackets hold (the parser gives it without them).
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        if (close < 0)
            return parsed;
        authority = authority.mid(1, close - 1);
    } else {
        const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0)
            authority.truncate(colon);
    }
    return authority.compare(parsed, Qt::CaseInsensitive) == 0 ? authority : parsed;
}

// Brackets in a host only ever enclose the whole of it, once (an IPv6 literal).
bool bracketsPaired(const QString &host)
{
    const qsizetype opening = host.count(QLatin1Char('['));
    const qsizetype closing = host.count(QLatin1Char(']'));
    if (opening == 0 && closing == 0)
        return true;
    // So "[::1]" passes, while "a]" or "[a][b]" fail.
    return opening == 1 && closing == 1 && host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'));
}

std::optional<TogetherJoinInfo> decodeUrlForm(const QString &text, bool *stop)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    const bool custom = customSchemes.contains(scheme);
    if (!custom && !networkSchemes.contains(scheme))
        return std::nullopt;
    // A custom scheme aimed elsewhere also stops the pipe form from being tried.
    if (custom && url.host().toLower() != QStringLiteral("together")) {
        *stop = true;
        return std::nullopt;
    }

    const QHash<QString, QString> items = valuedQueryItems(url);
    // Custom links carry the host in the query; network links in the authority.
    const QString host = custom ? items.value(QStringLiteral("host")) : writtenHost(text, url);

    const bool secure = scheme == QStringLiteral("wss") || scheme == QStringLiteral("https");
    // Custom schemes count as not secure, so they start at 80; the link's own port, then a
    // strictly decimal "port" item, override in that order, and an unreadable item leaves the
    // earlier value.
    qint64 port = secure ? 443 : 80;
    if (url.port() >= 0)
        port = url.port();
    if (items.contains(QStringLiteral("port"))) {
        if (const auto itemPort = readStrictDecimal(items.value(QStringLiteral("port"))))
            port = *itemPort;
    }

    const QString sessionID = items.value(QStringLiteral("sid"));
    const QString key = items.value(QStringLiteral("key"));
    if (host.isEmpty() || !bracketsPaired(host) || sessionID.isEmpty() || key.isEmpty() || !validPort(port))
        return std::nullopt;
    return TogetherJoinInfo{host, int(port), sessionID, key};
}

std::optional<TogetherJoinInfo> decodePipeForm(QString text)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    // All white space is removed first, so "h | 8080 | s | k" reads as host h, port 8080.
    text.remove(whiteSpace);
    const QStringList pieces = text.split(QLatin1Char('|'));
    // Exactly four pieces in the order host, port, session, key.
    if (pieces.size() != 4)
        return std::nullopt;
    const auto port = readStrictDecimal(pieces.at(1));
    if (!port || !validPort(*port) || pieces.at(0).isEmpty() || !bracketsPaired(pieces.at(0)) || pieces.at(2).isEmpty()
        || pieces.at(3).isEmpty())
        return std::nullopt;
    return TogetherJoinInfo{pieces.at(0), int(*port), pieces.at(2), pieces.at(3)};
}

} // namespace

std::optional<qint64> readStrictDecimal(const QString &text)
{
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.at(0) == QLatin1Char('+') || text.at(0) == QLatin1Char('-'))) {
        negative = text.at(0) == QLatin1Char('-');
        i = 1;
    }
    // An empty text or a lone sign reads as nothing.
    if (i == text.size())
        return std::nullopt;
    // Digits are added with the sign, so that the negative range's one extra value reads too.
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // Only ASCII digits count, so spaces or other scripts' digits reject the text.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const qint64 digit = negative ? -qint64(c - u'0') : qint64(c - u'0');
        // Overflow either way rejects the text; "-9223372036854775808" reads, one more digit
        // fails.
        if (qMulOverflow(value, qint64(10), &value) || qAddOverflow(value, digit, &value))
            return std::nullopt;
    }
    return value;
}

std::optional<TogetherJoinInfo> TogetherJoinInfo::decode(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool stop = false;
    // stop is set when a custom-scheme link names a host other than together; such text is not
    // read as the pipe form.
    if (auto info = decodeUrlForm(trimmed, &stop))
        return info;
    if (stop)
        return std::nullopt;
    return decodePipeForm(trimmed);
}

std::optional<QUrl> TogetherJoinInfo::webSocketURL() const
{
    // A bracketed host such as "[::1]" is unwrapped, then rebracketed below together with any
    // other host holding a colon.
    const bool bracketed = host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'));
    const QString bare = bracketed ? host.mid(1, host.size() - 2) : host;
    // An IPv6 literal's colons are told from the port's only by brackets; a zone's "%" is written "%25".
    const bool literal = bracketed || bare.contains(QLatin1Char(':'));
    // For example "fe80::1%eth0" is written "[fe80::1%25eth0]".
    const QString written =
        literal ? QLatin1Char('[') + QString(bare).replace(QLatin1Char('%'), QStringLiteral("%25")) + QLatin1Char(']') : host;
    const QUrl url(QStringLiteral("ws://%1:%2/together").arg(written).arg(port), QUrl::StrictMode);
    // Rejects hosts the strict parser refuses and any port that did not survive parsing as given.
    if (!url.isValid() || url.port() != port)
        return std::nullopt;
    // A host text holding "/", "@" or the like would point the address somewhere other than the link says.
    if (literal) {
        const QHostAddress given(bare);
        // A literal must parse as IPv6 and match what the URL ended up with.
        if (given.protocol() != QAbstractSocket::IPv6Protocol || QHostAddress(url.host()) != given)
            return std::nullopt;
    } else if (url.host().compare(host, Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    return url;
}
