#pragma once

#include "updater/MinisignPublicKey.h"

#include <QByteArray>

#include <optional>

// A minisign signature file: an untrusted comment, the signature line (algorithm, key id, Ed25519
// signature), the trusted comment and the global signature over signature and trusted comment.
class MinisignSignature
{
public:
    static constexpr int signatureSize = 64;

    // Nothing unless the text has exactly that four-line form with well-formed lines.
    static std::optional<MinisignSignature> parse(const QByteArray &text);

    // True when the key id is the key's and both signatures hold: "Ed" signs the message itself, "ED"
    // (minisign's default) its BLAKE2b-512 hash.
    bool verify(const QByteArray &message, const MinisignPublicKey &key) const;

    bool isPrehashed() const { return m_prehashed; }

private:
    bool m_prehashed = false;
    QByteArray m_keyID;
    QByteArray m_signature;
    QByteArray m_trustedComment;
    QByteArray m_globalSignature;
};
