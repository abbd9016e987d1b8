#include "together/TogetherJoinInfo.h"

#include "TestMain.h"

#include <limits>

// QTest runs the private slots in declaration order, and each name_data slot fills the table that
// its same-named slot reads.
class tst_TogetherJoinInfo : public QObject
{
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void webSocketURL_data();
    void webSocketURL();
    void strictDecimal_data();
    void strictDecimal();
};

// Each row gives the input text and whether decode should accept it; accepted rows also give the
// expected host, port, session ID and key, while rejected rows carry empty and zero fillers that
// decode() never compares.
void tst_TogetherJoinInfo::decode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("sessionID");
    QTest::addColumn<QString>("key");

    // none adds a row that must be rejected; link adds an accepted row whose session ID and key
    // default to s and k, the values most rows below use.
    auto none = [](const char *name, const QString &text) { QTest::newRow(name) << text << false << QString() << 0 << QString() << QString(); };
    auto link = [](const char *name, const QString &text, const QString &host, int port, const QString &sid = QStringLiteral("s"),
                   const QString &key = QStringLiteral("k")) { QTest::newRow(name) << text << true << host << port << sid << key; };

    // Null text, and text holding only white space (CR and LF included), gives no result.
    none("empty", QString());
    none("white space only", QStringLiteral(" \n\t \r\n"));

    // Pipe form.
    link("pipe", QStringLiteral("10.0.0.5|8765|s|k"), QStringLiteral("10.0.0.5"), 8765);
    // White space around the whole text, CR and LF included, is trimmed before splitting.
    link("pipe with white space around", QStringLiteral("\n  10.0.0.5|8765|s|k \r\n"), QStringLiteral("10.0.0.5"), 8765);
    // White space next to each pipe is dropped from every piece, tabs too.
    link("pipe with spaces around each pipe", QStringLiteral("10.0.0.5 | 8765 |\ts | k"), QStringLiteral("10.0.0.5"), 8765);
    // White space inside a piece is removed as well, so 87 65 reads as port 8765 and the newline
    // inside the address vanishes.
    link("pipe with white space inside pieces", QStringLiteral("10.0.\n0.5|87 65|s|k"), QStringLiteral("10.0.0.5"), 8765);
    // A plus sign and, on the next row, leading zeros are accepted as readStrictDecimal accepts
    // them, so +80 and 00080 both give 80.
    link("pipe with a plus sign", QStringLiteral("h|+80|s|k"), QStringLiteral("h"), 80);
    link("pipe with leading zeros", QStringLiteral("h|00080|s|k"), QStringLiteral("h"), 80);
    // 65535 is the highest port; with 0 and 65536 rejected below, ports run from 1 to 65535.
    link("pipe with the highest port", QStringLiteral("h|65535|s|k"), QStringLiteral("h"), 65535);
    // In the pipe form the session ID and key are kept verbatim, with no percent-decoding and no
    // change of case.
    link("pipe keeps case and odd characters", QStringLiteral("MyPhone.local|1|S=1&x|K%20"), QStringLiteral("MyPhone.local"), 1,
         QStringLiteral("S=1&x"), QStringLiteral("K%20"));
    // Exactly four pieces are needed, so a trailing pipe, which makes a fifth empty piece, fails
    // too.
    none("three pieces", QStringLiteral("h|8765|s"));
    none("five pieces", QStringLiteral("h|8765|s|k|"));
    none("empty port", QStringLiteral("h||s|k"));
    none("port zero", QStringLiteral("h|0|s|k"));
    none("port above range", QStringLiteral("h|65536|s|k"));
    // The port must be plain decimal: a minus sign, a fraction or a hex prefix fails, and a number
    // too large for 64 bits fails instead of wrapping.
    none("negative port", QStringLiteral("h|-80|s|k"));
    none("fractional port", QStringLiteral("h|80.0|s|k"));
    none("hexadecimal port", QStringLiteral("h|0x50|s|k"));
    none("port beyond 64 bits", QStringLiteral("h|99999999999999999999|s|k"));
    // Digits outside ASCII are refused.
    none("non-ASCII digits", QStringLiteral("h|\u0668\u0660|s|k"));
    // Host, session and key must each be non-empty.
    none("empty key", QStringLiteral("h|80|s|"));
    none("empty session", QStringLiteral("h|80||k"));
    none("empty host", QStringLiteral("|80|s|k"));

    // URL form with a custom scheme.
    link("custom scheme", QStringLiteral("fennmusic://together?host=10.0.0.5&port=8765&sid=s&key=k"), QStringLiteral("10.0.0.5"), 8765);
    // The scheme and the URL's host match in any case, but query item names do not (see the SID
    // row below).
    link("custom scheme and host in capitals", QStringLiteral("FENNMUSIC://TOGETHER?host=10.0.0.5&port=8765&sid=s&key=k"),
         QStringLiteral("10.0.0.5"), 8765);
    // Without a port item the custom form uses port 80.
    link("custom scheme without port item", QStringLiteral("FennMusic://Together?host=10.0.0.5&sid=s&key=k"), QStringLiteral("10.0.0.5"), 80);
    // Other scheme names are read the same way when the URL's host is together.
    link("own scheme", QStringLiteral("zeduzizuz://together?host=h&port=8765&sid=s&key=k"), QStringLiteral("h"), 8765);
    // A port item that cannot be read (a letter, a leading space once %20 is decoded, or nothing
    // at all) gives the default 80 instead of rejecting the link.
    link("unreadable port item falls back", QStringLiteral("quillon://together?host=h&port=x&sid=s&key=k"), QStringLiteral("h"), 80);
    link("port item with a space falls back", QStringLiteral("quillon://together?host=h&port=%209000&sid=s&key=k"), QStringLiteral("h"), 80);
    link("empty port item falls back", QStringLiteral("quillon://together?host=h&port=&sid=s&key=k"), QStringLiteral("h"), 80);
    // Query values are percent-decoded, so %2F becomes / and %20 a space, but + stays a plus.
    link("query values are percent-decoded, plus kept", QStringLiteral("zeduzizuz://together?host=h&sid=a%2Fb&key=k+y%20z"),
         QStringLiteral("h"), 80, QStringLiteral("a/b"), QStringLiteral("k+y z"));
    // When an item repeats, the first value counts: sid=one&sid=two gives one.
    link("repeated item: the first value counts", QStringLiteral("zeduzizuz://together?host=h&sid=one&sid=two&key=k"), QStringLiteral("h"), 80,
         QStringLiteral("one"));
    // Items with no = sign and empty items between && are skipped rather than failing the parse.
    link("items without a value are skipped", QStringLiteral("zeduzizuz://together?flag&host=h&&sid=s&key=k"), QStringLiteral("h"), 80);
    none("custom scheme with another host", QStringLiteral("fennmusic://join?host=h&port=1&sid=s&key=k"));
    // A URL with no authority after the colon has no host to match and is rejected.
    none("custom scheme without host", QStringLiteral("zeduzizuz:?host=h&port=1&sid=s&key=k"));
    // The host item is required in this form, because the URL's own host is together and never the
    // address.
    none("custom scheme without host item", QStringLiteral("fennmusic://together?sid=s&key=k"));
    none("item names are case-sensitive", QStringLiteral("zeduzizuz://together?host=h&SID=s&key=k"));
    none("empty host item", QStringLiteral("zeduzizuz://together?host=&sid=s&key=k"));

    // URL form with a network scheme.
    link("wss default port", QStringLiteral("wss://h/any/path?sid=s&key=k"), QStringLiteral("h"), 443);
    // Default ports follow the scheme: 443 for wss and https, 80 for ws and http. Any path is
    // ignored.
    link("https default port", QStringLiteral("https://h?sid=s&key=k"), QStringLiteral("h"), 443);
    link("ws default port", QStringLiteral("ws://h/?sid=s&key=k"), QStringLiteral("h"), 80);
    // The network scheme matches in any case as well.
    link("http default port", QStringLiteral("HTTP://h/?sid=s&key=k"), QStringLiteral("h"), 80);
    // A readable port item overrides the URL's port, so 9100 wins over 9000.
    link("port item wins over the URL's port", QStringLiteral("http://10.0.0.5:9000/?sid=s&key=k&port=9100"), QStringLiteral("10.0.0.5"), 9100);
    link("URL's own port", QStringLiteral("http://10.0.0.5:9000/?sid=s&key=k"), QStringLiteral("10.0.0.5"), 9000);
    // An unreadable port item falls back to the URL's own 9000 here, not to 80.
    link("unreadable port item falls back to the URL's port", QStringLiteral("http://10.0.0.5:9000/?port=abc&sid=s&key=k"),
         QStringLiteral("10.0.0.5"), 9000);
    link("host case kept", QStringLiteral("http://MyPhone.local:9000/?sid=s&key=k"), QStringLiteral("MyPhone.local"), 9000);
    // Only the host is taken, so user@ before it is dropped.
    link("user information is not the host", QStringLiteral("ws://user@h:9000/?sid=s&key=k"), QStringLiteral("h"), 9000);
    // A key item with no value, or an empty one, counts as a missing key.
    none("key without a value", QStringLiteral("ws://10.0.0.5:9000/?sid=s&key"));
    none("key with the empty value", QStringLiteral("ws://10.0.0.5:9000/?sid=s&key="));
    // A port item that reads as a number but lies outside 1 to 65535 rejects the whole link,
    // unlike an unreadable item, which falls back.
    none("port item out of range", QStringLiteral("http://10.0.0.5:9000/?sid=s&key=k&port=70000"));
    none("port item zero", QStringLiteral("http://10.0.0.5:9000/?sid=s&key=k&port=0"));
    // The session ID is required in the network form as well.
    none("no session", QStringLiteral("http://10.0.0.5:9000/?key=k"));

    // IPv6 hosts: brackets in a URL are the parser's and not the host's; a bracket needs its pair.
    link("bracketed IPv6 host", QStringLiteral("http://[2001:db8::5]:9000/?sid=s&key=k"), QStringLiteral("2001:db8::5"), 9000);
    // The host comes back without the URL's brackets, and the scheme's default port still applies.
    link("bracketed IPv6 host, default port", QStringLiteral("wss://[2001:db8::5]/?sid=s&key=k"), QStringLiteral("2001:db8::5"), 443);
    // decode keeps the IPv6 host's capitals; webSocketURL later lowercases them.
    link("bracketed IPv6 host keeps its case", QStringLiteral("ws://user@[2001:DB8::5]:9000/?sid=s&key=k"), QStringLiteral("2001:DB8::5"),
         9000);
    // A host item is kept as written after percent-decoding, so its brackets stay.
    link("IPv6 host item", QStringLiteral("zeduzizuz://together?host=%5B2001:db8::5%5D&port=8765&sid=s&key=k"),
         QStringLiteral("[2001:db8::5]"), 8765);
    // The pipe form also keeps the host verbatim, with or without brackets.
    link("unbracketed IPv6 host in pipes", QStringLiteral("2001:db8::5|8765|s|k"), QStringLiteral("2001:db8::5"), 8765);
    link("bracketed IPv6 host in pipes", QStringLiteral("[2001:db8::5]|8765|s|k"), QStringLiteral("[2001:db8::5]"), 8765);
    // In every form, a bracket without its pair, doubled brackets, or brackets around less than
    // the whole host reject the text.
    none("URL with an opening bracket alone", QStringLiteral("http://[2001:db8::5:9000/?sid=s&key=k"));
    none("URL with a closing bracket alone", QStringLiteral("http://2001:db8::5]:9000/?sid=s&key=k"));
    none("host item with an opening bracket alone", QStringLiteral("zeduzizuz://together?host=%5B2001:db8::5&sid=s&key=k"));
    none("pipes with an opening bracket alone", QStringLiteral("[2001:db8::5|8765|s|k"));
    none("pipes with a closing bracket alone", QStringLiteral("2001:db8::5]|8765|s|k"));
    none("pipes with doubled brackets", QStringLiteral("[[2001:db8::5]]|8765|s|k"));
    none("pipes with brackets inside the host", QStringLiteral("h[1]|8765|s|k"));

    // An unaccepted scheme goes to the pipe form.
    link("unaccepted scheme read as pipes", QStringLiteral("ftp://h|1|s|k"), QStringLiteral("ftp://h"), 1);
    // With no pipes, such a text has no reading at all.
    none("unaccepted scheme with a full query", QStringLiteral("ftp://h/?host=h&sid=s&key=k"));
}

// Host, port, session and key are compared only for accepted rows, so the fillers in rejected rows
// are never checked.
void tst_TogetherJoinInfo::decode()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);

    const auto info = TogetherJoinInfo::decode(text);
    QCOMPARE(info.has_value(), valid);
    if (!valid)
        return;
    QTEST(info->host, "host");
    QTEST(info->port, "port");
    QTEST(info->sessionID, "sessionID");
    QTEST(info->key, "key");
}

// Each link is decoded and then turned into an address; an empty expected address means
// webSocketURL must give no result even though decode accepted the link.
void tst_TogetherJoinInfo::webSocketURL_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("address");

    QTest::newRow("pipe") << "10.0.0.5|8765|s|k" << "ws://10.0.0.5:8765/together";
    // wss and https links still give a ws address, keeping their port (443 by default).
    QTest::newRow("wss is still ws, port 443") << "wss://h/any/path?sid=s&key=k" << "ws://h:443/together";
    QTest::newRow("https is still ws") << "https://h:8443/?sid=s&key=k" << "ws://h:8443/together";
    QTest::newRow("custom scheme default port") << "zeduzizuz://together?host=10.0.0.5&sid=s&key=k" << "ws://10.0.0.5:80/together";
    QTest::newRow("host name") << "phone.local|9|s|k" << "ws://phone.local:9/together";
    // An IPv6 host gets brackets in the address whether or not decode kept them.
    QTest::newRow("bracketed IPv6 host keeps its brackets") << "http://[2001:db8::5]:9000/?sid=s&key=k" << "ws://[2001:db8::5]:9000/together";
    QTest::newRow("IPv6 loopback") << "ws://[::1]:9000/?sid=s&key=k" << "ws://[::1]:9000/together";
    // Capitals in an IPv6 host are lowercased in the address.
    QTest::newRow("IPv6 host in capitals") << "http://[2001:DB8::5]:9000/?sid=s&key=k" << "ws://[2001:db8::5]:9000/together";
    QTest::newRow("unbracketed IPv6 host in pipes gets brackets") << "2001:db8::5|8765|s|k" << "ws://[2001:db8::5]:8765/together";
    QTest::newRow("bracketed IPv6 host in pipes") << "[2001:db8::5]|8765|s|k" << "ws://[2001:db8::5]:8765/together";
    QTest::newRow("IPv6 host item") << "zeduzizuz://together?host=2001:db8::5&sid=s&key=k" << "ws://[2001:db8::5]:80/together";
    // A zone suffix stays, written percent-encoded as %25.
    QTest::newRow("IPv6 host with a zone") << "http://[fe80::1%25eth0]:9000/?sid=s&key=k" << "ws://[fe80::1%25eth0]:9000/together";
    // Hosts that do not make an address of their own.
    QTest::newRow("scheme read as host") << "ftp://h|1|s|k" << "";
    // Hosts holding a slash, an @ or a space after percent-decoding make no address, although
    // decode accepted them.
    QTest::newRow("host with a slash") << "zeduzizuz://together?host=10.0.0.5%2Fx&sid=s&key=k" << "";
    QTest::newRow("host with user information") << "zeduzizuz://together?host=a%4010.0.0.5&sid=s&key=k" << "";
    QTest::newRow("host with a space") << "zeduzizuz://together?host=a%20b&sid=s&key=k" << "";
    // Brackets fit only IPv6 addresses, and a name with a colon is not one.
    QTest::newRow("brackets around a name") << "[phone.local]|9|s|k" << "";
    QTest::newRow("name with a colon") << "phone:local|9|s|k" << "";
    QTest::newRow("IPv6 host with a slash") << "zeduzizuz://together?host=::1%2Fx&sid=s&key=k" << "";
}

// Besides the text, the scheme must be ws and the URL's port must equal the decoded port, so the
// port stays set explicitly.
void tst_TogetherJoinInfo::webSocketURL()
{
    QFETCH(QString, link);
    QFETCH(QString, address);

    const auto info = TogetherJoinInfo::decode(link);
    // Every row here must decode, so a failure on this line points at decode rather than
    // webSocketURL.
    QVERIFY(info);
    const auto url = info->webSocketURL();
    QCOMPARE(url.has_value(), !address.isEmpty());
    if (url) {
        QCOMPARE(url->toString(), address);
        QCOMPARE(url->scheme(), QStringLiteral("ws"));
        QCOMPARE(url->port(), info->port);
    }
}

// readStrictDecimal accepts one optional + or - followed by ASCII digits only, with no white
// space, over the whole qint64 range; anything else gives no value.
void tst_TogetherJoinInfo::strictDecimal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<qint64>("value");

    QTest::newRow("plain") << "8765" << true << qint64(8765);
    QTest::newRow("plus") << "+80" << true << qint64(80);
    QTest::newRow("minus") << "-5" << true << qint64(-5);
    QTest::newRow("zero") << "0" << true << qint64(0);
    // Overflow is caught at both ends: 2^63 - 1 and -2^63 read, and one step beyond either does
    // not.
    QTest::newRow("largest") << "9223372036854775807" << true << std::numeric_limits<qint64>::max();
    QTest::newRow("smallest") << "-9223372036854775808" << true << std::numeric_limits<qint64>::min();
    QTest::newRow("above the range") << "9223372036854775808" << false << qint64(0);
    QTest::newRow("below the range") << "-9223372036854775809" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("sign only") << "+" << false << qint64(0);
    QTest::newRow("two signs") << "+-1" << false << qint64(0);
    QTest::newRow("leading space") << " 80" << false << qint64(0);
    QTest::newRow("trailing space") << "80 " << false << qint64(0);
    QTest::newRow("fraction") << "80.5" << false << qint64(0);
    QTest::newRow("exponent") << "1e3" << false << qint64(0);
    // Full-width digits are refused like other non-ASCII digits.
    QTest::newRow("full-width digits") << "\uFF18\uFF10" << false << qint64(0);
}

// The value is compared only when the text reads; the 0 in rejected rows is a filler.
void tst_TogetherJoinInfo::strictDecimal()
{
    QFETCH(QString, text);
    QFETCH(bool, reads);

    const auto value = readStrictDecimal(text);
    QCOMPARE(value.has_value(), reads);
    if (reads)
        QTEST(*value, "value");
}

ZZ_TEST_MAIN(tst_TogetherJoinInfo)
#include "tst_TogetherJoinInfo.moc"
