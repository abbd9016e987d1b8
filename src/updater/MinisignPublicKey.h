#pragma once

#include <QByteArray>

#include <optional>

// An Ed25519 public key in minisign's form: "Ed", an 8-byte key id and the 32-byte key, in base64.
class MinisignPublicKey
{
public:
    static constexpr int keyIDSize = 8;
    static constexpr int keySize = 32;

    // The text of a key file (an "untrusted comment:" line, then the key line) or the key line alone.
    static std::optional<MinisignPublicKey> parse(const QByteArray &text);

    const QByteArray &keyID() const { return m_keyID; }
    const QByteArray &key() const { return m_key; }

private:
    QByteArray m_keyID;
    QByteArray m_key;
};
