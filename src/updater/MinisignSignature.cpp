/*
 * Parses a minisign signature file and verifies it against a public key with libsodium's Ed25519.
 * parse checks the four-line layout and decodes the two base64 lines strictly. verify first
 * requires the key id to match, then checks the file signature over the message (or its BLAKE2b
 * hash) and the global signature over the signature plus trusted comment. Both must hold.
 */
#include "updater/MinisignSignature.h"

#include <QList>

#include <sodium.h>

namespace {

const QByteArray untrustedPrefix = "untrusted comment: ";
const QByteArray trustedPrefix = "trusted comment: ";

bool verifyDetached(const QByteArray &signature, const QByteArray &message, const QByteArray &key)
{
    // True only when libsodium returns 0. It reads 64 signature bytes and 32 key bytes without
    // knowing the buffers' sizes, so callers must supply those lengths, which parse and verify
    // ensure.
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                       reinterpret_cast<const unsigned char *>(message.constData()),
                                       static_cast<unsigned long long>(message.size()),
                                       reinterpret_cast<const unsigned char *>(key.constData()))
        == 0;
}

// The bytes of a line in standard base64, only in the form base64 gives them: padded to a multiple of four
// characters, unused low bits zero, nothing else on the line. Any other spelling of the same bytes is refused.
std::optional<QByteArray> strictBase64(const QByteArray &line)
{
    // sodium_init returns 1 when already initialised, so only a negative result is a failure.
    if (sodium_init() < 0)
        return std::nullopt;
    // The buffer always holds the largest decoding. A 100-character line decodes to at most 75
    // bytes and gets 100 / 4 * 3 + 3 = 78.
    QByteArray decoded(line.size() / 4 * 3 + 3, Qt::Uninitialized);
    size_t size = 0;
    const char *end = nullptr;
    // end must reach the line's last byte, so trailing characters refuse the line rather than
    // being silently ignored.
    if (sodium_base642bin(reinterpret_cast<unsigned char *>(decoded.data()), static_cast<size_t>(decoded.size()),
                          line.constData(), static_cast<size_t>(line.size()), nullptr, &size, &end,
                          sodium_base64_VARIANT_ORIGINAL)
            != 0
        || end != line.constData() + line.size())
        return std::nullopt;
    decoded.resize(static_cast<qsizetype>(size));
    return decoded;
}

} // namespace

std::optional<MinisignSignature> MinisignSignature::parse(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Only a final newline is tolerated. Any other blank or extra line makes the count differ from
    // four.
    if (lines.size() != 4 || !lines[0].startsWith(untrustedPrefix) || !lines[2].startsWith(trustedPrefix))
        return std::nullopt;
    for (const QByteArray &line : std::as_const(lines)) {
        // A CRLF file is refused here, as is any embedded NUL.
        if (line.contains('\r') || line.contains('\0'))
            return std::nullopt;
    }

    const auto signatureResult = strictBase64(lines[1]);
    const auto globalResult = strictBase64(lines[3]);
    if (!signatureResult || !globalResult)
        return std::nullopt;
    const QByteArray &signatureLine = *signatureResult;
    const QByteArray &globalLine = *globalResult;
    // The signature line must decode to 2 + 8 + 64 = 74 bytes and the global line to 64.
    if (signatureLine.size() != 2 + MinisignPublicKey::keyIDSize + signatureSize || globalLine.size() != signatureSize)
        return std::nullopt;

    MinisignSignature signature;
    const QByteArray algorithm = signatureLine.left(2);
    if (algorithm == "ED")
        signature.m_prehashed = true;
    else if (algorithm != "Ed")
        return std::nullopt;
    signature.m_keyID = signatureLine.mid(2, MinisignPublicKey::keyIDSize);
    signature.m_signature = signatureLine.mid(2 + MinisignPublicKey::keyIDSize);
    // The trusted comment is the raw bytes after its prefix. The global signature covers exactly
    // these bytes, so altering the comment breaks verification.
    signature.m_trustedComment = lines[2].mid(trustedPrefix.size());
    signature.m_globalSignature = globalLine;
    return signature;
}

bool MinisignSignature::verify(const QByteArray &message, const MinisignPublicKey &key) const
{
    if (sodium_init() < 0)
        return false;
    // A key of any length other than crypto_sign_PUBLICKEYBYTES is refused before libsodium reads
    // it.
    if (m_keyID != key.keyID() || key.key().size() != crypto_sign_PUBLICKEYBYTES)
        return false;

    QByteArray signedBytes = message;
    if (m_prehashed) {
        signedBytes = QByteArray(crypto_generichash_BYTES_MAX, Qt::Uninitialized);
        // The hash is unkeyed and 64 bytes long, the output size the "ED" form signs.
        crypto_generichash(reinterpret_cast<unsigned char *>(signedBytes.data()), signedBytes.size(),
                           reinterpret_cast<const unsigned char *>(message.constData()),
                           static_cast<unsigned long long>(message.size()), nullptr, 0);
    }
    // Short-circuit order: the global signature is checked only once the file signature holds.
    return verifyDetached(m_signature, signedBytes, key.key())
        && verifyDetached(m_globalSignature, m_signature + m_trustedComment, key.key());
}
