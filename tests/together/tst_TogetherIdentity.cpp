/*
 * Pins down TogetherIdentity's three functions: the client ID kept in a Defaults file, the name a
 * guest goes by, and the computer name read from a machine-info file or taken from the host name.
 * Each test works on its own files in one temporary directory. Every computerName row writes its
 * text to a real file and then also checks the display name that result gives a guest with no
 * name.
 */
#include "together/TogetherIdentity.h"

#include "platform/Defaults.h"

#include "TestMain.h"

#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>

class tst_TogetherIdentity : public QObject
{
    Q_OBJECT

private slots:
    void clientIDIsMadeOnceAndKept();
    void clientIDReplacesWhatIsNoText_data();
    void clientIDReplacesWhatIsNoText();
    void storedClientIDIsUsedAsItStands();
    void displayName_data();
    void displayName();
    void computerName_data();
    void computerName();
    void hostNameComesFromTheSystem();

private:
    // Removed with its files when the test object is destroyed; the tests use different file names
    // in it, so one test's stored ID never reaches another.
    QTemporaryDir m_dir;
};

// Upper-case hexadecimal in 8-4-4-4-12 groups with no braces: a freshly made ID must have exactly
// this form.
static const QRegularExpression canonicalUuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));

void tst_TogetherIdentity::clientIDIsMadeOnceAndKept()
{
    const QString path = m_dir.filePath(QStringLiteral("kept.json"));
    QString made;
    {
        // This Defaults is closed at the end of the block, before a second one reads the same
        // file.
        Defaults defaults(path);
        made = TogetherIdentity::clientID(defaults);
        QVERIFY2(canonicalUuid.match(made).hasMatch(), qPrintable(made));
        // The ID is stored as text under "togetherClientID", and asking again returns it rather
        // than a new one.
        QCOMPARE(defaults.stringValue(QStringLiteral("togetherClientID")), std::optional<QString>(made));
        QCOMPARE(TogetherIdentity::clientID(defaults), made);
    }
    Defaults restarted(path);
    QCOMPARE(TogetherIdentity::clientID(restarted), made);

    Defaults elsewhere(m_dir.filePath(QStringLiteral("other.json")));
    QVERIFY(TogetherIdentity::clientID(elsewhere) != made);
}

void tst_TogetherIdentity::clientIDReplacesWhatIsNoText_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("bool") << "bool";
    QTest::newRow("number") << "double";
    QTest::newRow("empty text") << "empty";
}

// A stored value that is a bool, the number 7 or empty text is not used: a fresh ID takes its
// place and is written back as text.
void tst_TogetherIdentity::clientIDReplacesWhatIsNoText()
{
    QFETCH(QString, kind);
    Defaults defaults(m_dir.filePath(QStringLiteral("replace-%1.json").arg(kind)));
    const QString key = QStringLiteral("togetherClientID");
    if (kind == QLatin1String("bool"))
        defaults.setBool(key, true);
    else if (kind == QLatin1String("double"))
        defaults.setDouble(key, 7);
    else
        defaults.setString(key, QString());

    const QString made = TogetherIdentity::clientID(defaults);
    QVERIFY2(canonicalUuid.match(made).hasMatch(), qPrintable(made));
    QCOMPARE(defaults.stringValue(key), std::optional<QString>(made));
}

// A text that is not a UUID at all is still returned unchanged, so a stored ID is not checked for
// its form.
void tst_TogetherIdentity::storedClientIDIsUsedAsItStands()
{
    Defaults defaults(m_dir.filePath(QStringLiteral("stored.json")));
    defaults.setString(QStringLiteral("togetherClientID"), QStringLiteral("guest-from-an-older-version"));
    QCOMPARE(TogetherIdentity::clientID(defaults), QStringLiteral("guest-from-an-older-version"));
}

void tst_TogetherIdentity::displayName_data()
{
    // A given name is used exactly as typed, ends included, unless it is blank, where blank covers
    // tabs, newlines and the no-break space U+00A0. Then the computer name is used, and "Equipo"
    // when there is none or it is blank.
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("hasComputerName");
    QTest::addColumn<QString>("computerName");
    QTest::addColumn<QString>("expected");

    QTest::newRow("given name") << "Ana" << true << "Laptop de Ana" << "Ana";
    QTest::newRow("given name keeps its ends") << "  Ana López \n" << true << "Laptop" << "  Ana López \n";
    QTest::newRow("empty: computer") << "" << true << "Laptop de José" << "Laptop de José";
    QTest::newRow("white space only: computer") << " \n\t\u00A0" << true << "Laptop" << "Laptop";
    QTest::newRow("no computer name") << "   " << false << "" << "Equipo";
    QTest::newRow("blank computer name") << "" << true << "  " << "Equipo";
}

void tst_TogetherIdentity::displayName()
{
    QFETCH(QString, given);
    QFETCH(bool, hasComputerName);
    QFETCH(QString, computerName);

    // hasComputerName false passes no name at all, which is a different call from passing a blank
    // one.
    const auto computer = hasComputerName ? std::optional<QString>(computerName) : std::nullopt;
    QTEST(TogetherIdentity::displayName(given, computer), "expected");
}

void tst_TogetherIdentity::computerName_data()
{
    QTest::addColumn<bool>("hasMachineInfo");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("hostName");
    QTest::addColumn<QString>("expected"); // empty: no name

    // Rows that have a machine-info file; leaving hostName out means an empty host name.
    auto row = [](const char *name, const QByteArray &contents, const QString &expected, const QString &hostName = QString()) {
        QTest::newRow(name) << true << contents << hostName << expected;
    };
    row("double quotes", "PRETTY_HOSTNAME=\"Laptop de Ana\"\n", "Laptop de Ana");
    row("escaped quote", "PRETTY_HOSTNAME=\"Juan\\\"s \\\\ PC\"\n", "Juan\"s \\ PC");
    row("single quotes", "PRETTY_HOSTNAME='Mi equipo'\n", "Mi equipo");
    row("bare", "PRETTY_HOSTNAME=Escritorio", "Escritorio");
    row("UTF-8 among other keys",
        "# comment\nICON_NAME=computer-laptop\nPRETTY_HOSTNAME=\"Computadora de Jos\xc3\xa9\"\nCHASSIS=laptop\n",
        "Computadora de José");
    row("later assignment wins", "PRETTY_HOSTNAME=Uno\nPRETTY_HOSTNAME=Dos\n", "Dos");
    row("key absent", "ICON_NAME=computer\nCHASSIS=desktop\n", "");
    row("commented out", "#PRETTY_HOSTNAME=Viejo\n", "");
    row("empty value", "PRETTY_HOSTNAME=\n", "");
    row("blank quoted value", "PRETTY_HOSTNAME=\"  \"\n", "");
    row("similar key", "PRETTY_HOSTNAME_OLD=Viejo\n", "");

    // The host name stands in when the pretty name is missing or blank.
    row("pretty name before host name", "PRETTY_HOSTNAME=\"Laptop de Ana\"\n", "Laptop de Ana", "ana-laptop");
    row("key absent: host name", "ICON_NAME=computer\n", "ana-laptop", "ana-laptop");
    row("empty value: host name", "PRETTY_HOSTNAME=\n", "ana-laptop", "ana-laptop");
    row("blank quoted value: host name", "PRETTY_HOSTNAME=\"  \"\n", "ana-laptop", "ana-laptop");
    // A host name of only white space, with no pretty name, gives no name at all.
    row("blank host name", "ICON_NAME=computer\n", "", " \t");
    QTest::newRow("no file: host name") << false << QByteArray() << "ana-laptop" << "ana-laptop";
    QTest::newRow("no file, no host name") << false << QByteArray() << "" << "";
}

void tst_TogetherIdentity::computerName()
{
    QFETCH(bool, hasMachineInfo);
    QFETCH(QByteArray, contents);
    QFETCH(QString, hostName);
    QFETCH(QString, expected);

    // A path inside a directory that is never made, so no file exists there; rows with a file all
    // rewrite the one machine-info file, truncating what the last row wrote.
    QString path = m_dir.filePath(QStringLiteral("absent/machine-info"));
    if (hasMachineInfo) {
        path = m_dir.filePath(QStringLiteral("machine-info"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
        file.close();
    }

    const auto name = TogetherIdentity::computerName(path, hostName);
    // An empty expected value means no name at all.
    QCOMPARE(name.has_value(), !expected.isEmpty());
    if (name)
        QCOMPARE(*name, expected);
    // What a guest who gave no name is called.
    QCOMPARE(TogetherIdentity::displayName(QString(), name), expected.isEmpty() ? QStringLiteral("Equipo") : expected);
}

void tst_TogetherIdentity::hostNameComesFromTheSystem()
{
    const QString system = QSysInfo::machineHostName();
    // With no host name given, only the system's host name is left; it is expected untrimmed, or
    // no name when it is blank.
    const auto name = TogetherIdentity::computerName(m_dir.filePath(QStringLiteral("absent/machine-info")));
    QCOMPARE(name, system.trimmed().isEmpty() ? std::nullopt : std::optional(system));
}

ZZ_TEST_MAIN(tst_TogetherIdentity)
#include "tst_TogetherIdentity.moc"
