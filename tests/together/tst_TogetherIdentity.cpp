#include "together/TogetherIdentity.h"

#include "platform/Defaults.h"

#include "TestMain.h"

#include <QRegularExpression>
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
    void missingMachineInfoGivesNoName();

private:
    QTemporaryDir m_dir;
};

static const QRegularExpression canonicalUuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));

void tst_TogetherIdentity::clientIDIsMadeOnceAndKept()
{
    const QString path = m_dir.filePath(QStringLiteral("kept.json"));
    QString made;
    {
        Defaults defaults(path);
        made = TogetherIdentity::clientID(defaults);
        QVERIFY2(canonicalUuid.match(made).hasMatch(), qPrintable(made));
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

void tst_TogetherIdentity::storedClientIDIsUsedAsItStands()
{
    Defaults defaults(m_dir.filePath(QStringLiteral("stored.json")));
    defaults.setString(QStringLiteral("togetherClientID"), QStringLiteral("guest-from-an-older-version"));
    QCOMPARE(TogetherIdentity::clientID(defaults), QStringLiteral("guest-from-an-older-version"));
}

void tst_TogetherIdentity::displayName_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("hasComputerName");
    QTest::addColumn<QString>("computerName");
    QTest::addColumn<QString>("expected");

    QTest::newRow("given name") << "Ana" << true << "Laptop de Ana" << "Ana";
    QTest::newRow("given name keeps its ends") << "  Ana López \n" << true << "Laptop" << "  Ana López \n";
    QTest::newRow("empty: computer") << "" << true << "Laptop de José" << "Laptop de José";
    QTest::newRow("white space only: computer") << " \n\t\u00A0" << true << "Laptop" << "Laptop";
    QTest::newRow("no computer name") << "   " << false << "" << "Mac";
    QTest::newRow("blank computer name") << "" << true << "  " << "Mac";
}

void tst_TogetherIdentity::displayName()
{
    QFETCH(QString, given);
    QFETCH(bool, hasComputerName);
    QFETCH(QString, computerName);

    const auto computer = hasComputerName ? std::optional<QString>(computerName) : std::nullopt;
    QTEST(TogetherIdentity::displayName(given, computer), "expected");
}

void tst_TogetherIdentity::computerName_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("expected"); // empty: no name

    QTest::newRow("double quotes") << QByteArray("PRETTY_HOSTNAME=\"Laptop de Ana\"\n") << "Laptop de Ana";
    QTest::newRow("escaped quote") << QByteArray("PRETTY_HOSTNAME=\"Juan\\\"s \\\\ PC\"\n") << "Juan\"s \\ PC";
    QTest::newRow("single quotes") << QByteArray("PRETTY_HOSTNAME='Mi equipo'\n") << "Mi equipo";
    QTest::newRow("bare") << QByteArray("PRETTY_HOSTNAME=Escritorio") << "Escritorio";
    QTest::newRow("UTF-8 among other keys")
        << QByteArray("# comment\nICON_NAME=computer-laptop\nPRETTY_HOSTNAME=\"Computadora de Jos\xc3\xa9\"\nCHASSIS=laptop\n")
        << "Computadora de José";
    QTest::newRow("later assignment wins") << QByteArray("PRETTY_HOSTNAME=Uno\nPRETTY_HOSTNAME=Dos\n") << "Dos";
    QTest::newRow("key absent") << QByteArray("ICON_NAME=computer\nCHASSIS=desktop\n") << "";
    QTest::newRow("commented out") << QByteArray("#PRETTY_HOSTNAME=Viejo\n") << "";
    QTest::newRow("empty value") << QByteArray("PRETTY_HOSTNAME=\n") << "";
    QTest::newRow("blank quoted value") << QByteArray("PRETTY_HOSTNAME=\"  \"\n") << "";
    QTest::newRow("similar key") << QByteArray("PRETTY_HOSTNAME_OLD=Viejo\n") << "";
}

void tst_TogetherIdentity::computerName()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, expected);

    const QString path = m_dir.filePath(QStringLiteral("machine-info"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
    file.close();

    const auto name = TogetherIdentity::computerName(path);
    QCOMPARE(name.has_value(), !expected.isEmpty());
    if (name)
        QCOMPARE(*name, expected);
}

void tst_TogetherIdentity::missingMachineInfoGivesNoName()
{
    QVERIFY(!TogetherIdentity::computerName(m_dir.filePath(QStringLiteral("absent/machine-info"))));
}

ZZ_TEST_MAIN(tst_TogetherIdentity)
#include "tst_TogetherIdentity.moc"
