/*
 * Tests parsing and verification of minisign public keys and signatures against signatures made by
 * the minisign command-line tool. initTestCase creates two key pairs in a temporary folder. sign
 * writes a message there and runs minisign on it, in prehashed or legacy mode. Each data function
 * then derives its rows from those real signatures by changing one line or one byte. verification
 * parses the pinned key and the signature and compares verify's result on the given bytes,
 * malformed expects parse itself to refuse the input, and algorithm checks which mode parse
 * detected.
 */
#include "updater/MinisignPublicKey.h"
#include "updater/MinisignSignature.h"

#include "TestMain.h"
#include "UpdaterFixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using UpdaterFixture::KeyPair;

namespace {

// The bytes signed in every row. Verification rows change either these bytes or the signature, and
// no row changes both.
const QByteArray message = "0123 0644 5 bundle.json\n";

// Lines of a signature file, changed one at a time by the rows below.
QList<QByteArray> linesOf(const QByteArray &text)
{
    // Expects text that ends in a line break: split then leaves an empty last element, and
    // removeLast drops it.
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast();
    return lines;
}

QByteArray joined(const QList<QByteArray> &lines)
{
    // Adds back the final line break that linesOf removed, so an unchanged list turns back into
    // the original bytes.
    return lines.join('\n') + '\n';
}

QByteArray flippedBase64(const QByteArray &line, qsizetype byte)
{
    // Decodes the line, flips the lowest bit of one byte and encodes again. The line stays
    // well-formed base64 of the same length, and only the signed content differs. The index must
    // be below the decoded length.
    QByteArray decoded = QByteArray::fromBase64(line);
    decoded[byte] = static_cast<char>(decoded[byte] ^ 0x01);
    return decoded.toBase64();
}

// The same bytes with the unused low bits of the last character before the padding set: an encoding that
// decodes to what was signed but is not the one base64 gives.
QByteArray withTrailingBits(const QByteArray &line)
{
    static const QByteArray alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QByteArray changed = line;
    // This is the character just before the first '=', so callers must pass a padded line. With
    // one or two '=' after it, that character carries 2 or 4 unused low bits, so setting bit 0 of
    // its six-bit value changes only bits that decoding drops.
    const qsizetype last = line.indexOf('=') - 1;
    changed[last] = alphabet.at(alphabet.indexOf(line.at(last)) | 1);
    return changed;
}

} // namespace

class tst_MinisignSignature : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    KeyPair m_key;
    KeyPair m_otherKey;

    // Each call overwrites the same message and signature files in m_dir, and any failure ends the
    // whole test run through qFatal.
    QByteArray sign(const QByteArray &bytes, const QString &secretKey, bool legacy)
    {
        const QString messagePath = m_dir.filePath(QStringLiteral("message"));
        const QString signaturePath = m_dir.filePath(QStringLiteral("message.minisig"));
        QFile file(messagePath);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the message");
        file.close();
        QStringList arguments{QStringLiteral("-S"), QStringLiteral("-s"), secretKey, QStringLiteral("-m"), messagePath,
                              QStringLiteral("-x"), signaturePath, QStringLiteral("-t"), QStringLiteral("ZeduZizuz 1.0.9")};
        // -l asks minisign for a legacy signature instead of the default prehashed one. The
        // algorithm test tells the two apart through isPrehashed.
        if (legacy)
            arguments.prepend(QStringLiteral("-l"));
        QProcess minisign;
        minisign.start(QStringLiteral("minisign"), arguments);
        // Waits up to 30 s. A timeout or a non-zero exit aborts the run.
        if (!minisign.waitForFinished(30000) || minisign.exitCode() != 0)
            qFatal("minisign failed");
        QFile signature(signaturePath);
        if (!signature.open(QIODevice::ReadOnly))
            qFatal("no signature");
        return signature.readAll();
    }

private slots:
    void initTestCase()
    {
        // Both key pairs share one folder and differ only by name. m_key is the pinned key that
        // every verification row checks against.
        m_key = UpdaterFixture::makeKeys(m_dir.path(), QStringLiteral("release"));
        m_otherKey = UpdaterFixture::makeKeys(m_dir.path(), QStringLiteral("other"));
    }

    void publicKey_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("parses");
        // A key file holds a comment line and then a base64 line, so lines[1] is the key itself.
        const QList<QByteArray> lines = m_key.publicKey.split('\n');
        QTest::newRow("key file") << m_key.publicKey << true;
        QTest::newRow("key line") << lines[1] << true;
        // A first line without the untrusted comment prefix is refused, even though the key line
        // after it is sound.
        QTest::newRow("key line without comment prefix") << "comment\n" + lines[1] << false;
        QTest::newRow("truncated") << lines[1].left(40) << false;
        QTest::newRow("not base64") << QByteArray("RWT*not-base64*") << false;
        // Two valid key lines are refused; parse does not just take the first one.
        QTest::newRow("two keys") << lines[1] + '\n' + lines[1] << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void publicKey()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, parses);
        QCOMPARE(MinisignPublicKey::parse(text).has_value(), parses);
    }

    void verification_data()
    {
        QTest::addColumn<QByteArray>("signature");
        QTest::addColumn<QByteArray>("signedBytes");
        QTest::addColumn<bool>("valid");

        // Three real signatures of the same message: prehashed and legacy ones by the pinned key,
        // and a prehashed one by the other key.
        const QByteArray hashed = sign(message, m_key.secretKeyPath, false);
        const QByteArray legacy = sign(message, m_key.secretKeyPath, true);
        const QByteArray byOther = sign(message, m_otherKey.secretKeyPath, false);
        QTest::newRow("prehashed (ED)") << hashed << message << true;
        QTest::newRow("legacy (Ed)") << legacy << message << true;
        // Replacing the permission field keeps the signed text the same length. The legacy row
        // appends a byte instead.
        QTest::newRow("message changed") << hashed << QByteArray(message).replace("0644", "0755") << false;
        QTest::newRow("legacy, message changed") << legacy << message + "x" << false;
        QTest::newRow("another key") << byOther << message << false;

        // Another key's signature carrying the pinned key's id.
        QList<QByteArray> lines = linesOf(byOther);
        // In both decoded lines, bytes 2 to 9 hold the key id, right after the two-byte algorithm
        // tag. Copying the pinned key's id in shows that a matching id alone does not make another
        // key's signature valid.
        QByteArray decoded = QByteArray::fromBase64(lines[1]);
        decoded.replace(2, 8, QByteArray::fromBase64(m_key.publicKey.split('\n')[1]).mid(2, 8));
        lines[1] = decoded.toBase64();
        QTest::newRow("another key, pinned key id") << joined(lines) << message << false;

        lines = linesOf(hashed);
        // Byte 20 lies past the algorithm tag and the key id, inside the signature proper.
        lines[1] = flippedBase64(lines[1], 20);
        QTest::newRow("signature byte flipped") << joined(lines) << message << false;

        lines = linesOf(hashed);
        // The global signature also covers the trusted comment, so editing that text must fail
        // verification.
        lines[2] = "trusted comment: ZeduZizuz 9.9.9";
        QTest::newRow("trusted comment changed") << joined(lines) << message << false;

        lines = linesOf(hashed);
        lines[3] = flippedBase64(lines[3], 5);
        QTest::newRow("global signature flipped") << joined(lines) << message << false;

        lines = linesOf(hashed);
        // No signature covers the untrusted comment, so any text there still verifies.
        lines[0] = "untrusted comment: anything at all";
        QTest::newRow("untrusted comment changed") << joined(lines) << message << true;

        // chopped(1) removes only the final line break, which parse must tolerate.
        QTest::newRow("no final line break") << hashed.chopped(1) << message << true;
    }

    void verification()
    {
        QFETCH(QByteArray, signature);
        QFETCH(QByteArray, signedBytes);
        QFETCH(bool, valid);
        const auto key = MinisignPublicKey::parse(m_key.publicKey);
        QVERIFY(key);
        const auto parsed = MinisignSignature::parse(signature);
        QVERIFY(parsed);
        QCOMPARE(parsed->verify(signedBytes, *key), valid);
    }

    void algorithm()
    {
        // A default signature must parse as prehashed, and one made with -l must parse as not
        // prehashed.
        QVERIFY(MinisignSignature::parse(sign(message, m_key.secretKeyPath, false))->isPrehashed());
        QVERIFY(!MinisignSignature::parse(sign(message, m_key.secretKeyPath, true))->isPrehashed());
    }

    void malformed_data()
    {
        QTest::addColumn<QByteArray>("signature");
        const QList<QByteArray> lines = linesOf(sign(message, m_key.secretKeyPath, false));

        // Every row starts from one sound prehashed signature and breaks its shape in one way, so
        // parse must fail before any key is involved.
        QTest::newRow("three lines") << joined(lines.mid(0, 3));
        QTest::newRow("five lines") << joined(lines + QList<QByteArray>{"extra"});
        QTest::newRow("blank line between") << lines[0] + "\n\n" + joined(lines.mid(1));
        // Same content with CRLF line endings, which parse must refuse.
        QTest::newRow("carriage returns") << lines.join("\r\n") + "\r\n";
        QList<QByteArray> changed = lines;
        changed[0] = "comment: x";
        QTest::newRow("no untrusted comment") << joined(changed);
        changed = lines;
        changed[2] = "comment: x";
        QTest::newRow("no trusted comment") << joined(changed);
        changed = lines;
        changed[1] = "!!" + lines[1].mid(2);
        QTest::newRow("signature not base64") << joined(changed);
        changed = lines;
        // Decoding, dropping one byte and encoding again gives valid base64 that is one byte too
        // short. The global signature row below adds one byte instead.
        changed[1] = QByteArray::fromBase64(lines[1]).chopped(1).toBase64();
        QTest::newRow("signature short") << joined(changed);
        changed = lines;
        changed[3] = QByteArray::fromBase64(lines[3]).append('x').toBase64();
        QTest::newRow("global signature long") << joined(changed);
        changed = lines;
        QByteArray decoded = QByteArray::fromBase64(lines[1]);
        // Byte 1 is the second letter of the algorithm tag. 'b' makes neither the 'ED' nor the
        // 'Ed' tag.
        decoded[1] = 'b';
        changed[1] = decoded.toBase64();
        QTest::newRow("unknown algorithm") << joined(changed);

        // Base64 in another form than the one minisign writes, though it decodes to the signed bytes.
        for (const int line : {1, 3}) {
            // All three forms must be refused. Only the trailing-bits form is checked here to
            // decode to the same bytes as the original.
            const QByteArray name = line == 1 ? "signature" : "global signature";
            // withTrailingBits relies on this padding being present.
            QVERIFY(lines[line].endsWith('='));
            changed = lines;
            changed[line] = QByteArray(lines[line]).replace('=', "");
            QTest::newRow(name + " without padding") << joined(changed);
            changed = lines;
            changed[line] = lines[line] + '=';
            QTest::newRow(name + " with one more padding") << joined(changed);
            changed = lines;
            changed[line] = withTrailingBits(lines[line]);
            QCOMPARE(QByteArray::fromBase64(changed[line]), QByteArray::fromBase64(lines[line]));
            QTest::newRow(name + " with non-zero trailing bits") << joined(changed);
        }
        // Empty input is not a signature.
        QTest::newRow("empty") << QByteArray();
    }

    void malformed()
    {
        QFETCH(QByteArray, signature);
        QVERIFY(!MinisignSignature::parse(signature));
    }
};

ZZ_TEST_MAIN(tst_MinisignSignature)
#include "tst_MinisignSignature.moc"
