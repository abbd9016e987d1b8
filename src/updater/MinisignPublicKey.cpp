/*
 * Reads a minisign public key from a key file's text or from its bare key line.
 */
#include "updater/MinisignPublicKey.h"

#include <QList>

std::optional<MinisignPublicKey> MinisignPublicKey::parse(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    // The trailing empty piece left by a final newline is dropped. A comment line is dropped only
    // when exactly two lines remain, so any extra line refuses the key.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() == 2 && lines.first().startsWith("untrusted comment: "))
        lines.removeFirst();
    if (lines.size() != 1)
        return std::nullopt;

    const auto result = QByteArray::fromBase64Encoding(lines.first(), QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray &decoded = result.decoded;
    // The decoded bytes must be exactly 2 + 8 + 32 = 42, starting with "Ed".
    if (!result || decoded.size() != 2 + keyIDSize + keySize || !decoded.startsWith("Ed"))
        return std::nullopt;
    MinisignPublicKey key;
    key.m_keyID = decoded.mid(2, keyIDSize);
    key.m_key = decoded.mid(2 + keyIDSize);
    return key;
}
