#include "account/PerUserRecord.h"
#include "platform/Defaults.h"

#include "TestDefaults.h"
#include "TestMain.h"

#include <QJsonDocument>

namespace {

const QUuid ana = QUuid::fromString(QStringLiteral("{0f6d6c61-3b0d-4b41-8e5c-1e0b2a9c7d11}"));
const QString anaText = QStringLiteral("0F6D6C61-3B0D-4B41-8E5C-1E0B2A9C7D11");

// A small list type for the fixture: a record reads when every element is a number.
bool allNumbers(const QJsonArray &array)
{
    return std::all_of(array.begin(), array.end(), [](const QJsonValue &value) { return value.isDouble(); });
}

// Stores a value of the variant's own type, as a hand-edited or older record could hold it.
void put(const QString &key, const QVariant &value)
{
    Defaults &defaults = testDefaults();
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        defaults.setBytes(key, value.toByteArray());
        break;
    case QMetaType::QString:
        defaults.setString(key, value.toString());
        break;
    case QMetaType::Double:
        defaults.setDouble(key, value.toDouble());
        break;
    default:
        defaults.remove(key);
    }
}

// The stored value with its type, or an invalid variant when the key is absent.
QVariant fetch(const QString &key)
{
    Defaults &defaults = testDefaults();
    if (const auto bytes = defaults.bytesValue(key))
        return *bytes;
    if (const auto text = defaults.stringValue(key))
        return *text;
    if (const auto number = defaults.doubleValue(key))
        return *number;
    return defaults.contains(key) ? QVariant(QStringLiteral("<other type>")) : QVariant();
}

QByteArray compact(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace

class tst_PerUserRecord : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void ownerText_data();
    void ownerText();
    void keyIsPrefixAndOwner();
    void activate_data();
    void activate();
    void load_data();
    void load();
    void saveKeepsAnUnreadableRecordAside_data();
    void saveKeepsAnUnreadableRecordAside();
    void asideCopyIsNeverReplaced();
    void recordSpoiledAfterALoadIsKeptAside();
    void ownersHaveSeparateRecords();
    void removeTakesTheAsideCopyAndNothingElse();
    void savedRecordSurvivesARestart();

private:
    PerUserRecord makeRecord() const { return PerUserRecord(testDefaults(), m_prefix, allNumbers); }
    QString m_prefix;
    int m_round = 0;
};

void tst_PerUserRecord::init()
{
    // A prefix of its own per test keeps the shared defaults from carrying records between tests.
    m_prefix = QStringLiteral("test.numbers%1.").arg(++m_round);
}

void tst_PerUserRecord::ownerText_data()
{
    QTest::addColumn<std::optional<QUuid>>("userID");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nobody signed in") << std::optional<QUuid>() << QStringLiteral("guest");
    QTest::newRow("null UUID counts as nobody") << std::optional<QUuid>(QUuid()) << QStringLiteral("guest");
    QTest::newRow("user, upper-case and hyphenated") << std::optional<QUuid>(ana) << anaText;
}

void tst_PerUserRecord::ownerText()
{
    QFETCH(std::optional<QUuid>, userID);
    QFETCH(QString, expected);
    QCOMPARE(PerUserRecord::ownerText(userID), expected);
}

void tst_PerUserRecord::keyIsPrefixAndOwner()
{
    PerUserRecord record = makeRecord();
    QCOMPARE(record.owner(), QStringLiteral("guest"));
    QCOMPARE(record.key(), m_prefix + QStringLiteral("guest"));
    QCOMPARE(record.asideKey(), m_prefix + QStringLiteral("guest.unreadable"));
    record.activate(ana, true);
    QCOMPARE(record.key(), m_prefix + anaText);
    QCOMPARE(record.asideKey(), m_prefix + anaText + QStringLiteral(".unreadable"));
}

void tst_PerUserRecord::activate_data()
{
    QTest::addColumn<bool>("startAsAna");
    QTest::addColumn<bool>("listIsEmpty");
    QTest::addColumn<std::optional<QUuid>>("userID");
    QTest::addColumn<bool>("reload");
    QTest::addColumn<QString>("owner");

    const std::optional<QUuid> guest;
    QTest::newRow("same owner, list held: nothing") << true << false << std::optional<QUuid>(ana) << false << anaText;
    QTest::newRow("same owner, list empty: read again") << true << true << std::optional<QUuid>(ana) << true << anaText;
    QTest::newRow("guest again, list held: nothing") << false << false << guest << false << QStringLiteral("guest");
    QTest::newRow("guest to user") << false << false << std::optional<QUuid>(ana) << true << anaText;
    QTest::newRow("user to guest") << true << false << guest << true << QStringLiteral("guest");
    QTest::newRow("user to another user")
        << true << false << std::optional<QUuid>(QUuid::createUuid()) << true << QString();
}

void tst_PerUserRecord::activate()
{
    QFETCH(bool, startAsAna);
    QFETCH(bool, listIsEmpty);
    QFETCH(std::optional<QUuid>, userID);
    QFETCH(bool, reload);
    QFETCH(QString, owner);

    PerUserRecord record = makeRecord();
    if (startAsAna)
        QVERIFY(record.activate(ana, true));
    QCOMPARE(record.activate(userID, listIsEmpty), reload);
    QCOMPARE(record.owner(), owner.isEmpty() ? PerUserRecord::ownerText(userID) : owner);
}

void tst_PerUserRecord::load_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("missing") << QVariant() << false << QByteArray();
    QTest::newRow("array") << QVariant(QByteArray("[1, 2.5, 3]")) << true << QByteArray("[1,2.5,3]");
    QTest::newRow("empty array") << QVariant(QByteArray("[]")) << true << QByteArray("[]");
    QTest::newRow("not JSON") << QVariant(QByteArray("\x01\x02garbage")) << false << QByteArray();
    QTest::newRow("JSON object") << QVariant(QByteArray(R"({"a":1})")) << false << QByteArray();
    QTest::newRow("trailing garbage") << QVariant(QByteArray("[1] x")) << false << QByteArray();
    QTest::newRow("one element the store cannot read") << QVariant(QByteArray(R"([1,"x",3])")) << false << QByteArray();
    QTest::newRow("array as text, not data") << QVariant(QStringLiteral("[1,2]")) << false << QByteArray();
    QTest::newRow("a number") << QVariant(4.0) << false << QByteArray();
}

void tst_PerUserRecord::load()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, reads);
    QFETCH(QByteArray, expected);

    PerUserRecord record = makeRecord();
    put(record.key(), stored);
    const auto array = record.load();
    QCOMPARE(array.has_value(), reads);
    if (reads)
        QCOMPARE(compact(*array), expected);
    // Reading writes nothing back.
    QCOMPARE(fetch(record.key()), stored);
    QVERIFY(!testDefaults().contains(record.asideKey()));
}

void tst_PerUserRecord::saveKeepsAnUnreadableRecordAside_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("aside");

    QTest::newRow("missing: nothing aside") << QVariant() << QVariant();
    QTest::newRow("readable: nothing aside") << QVariant(QByteArray("[1,2]")) << QVariant();
    QTest::newRow("not JSON") << QVariant(QByteArray("{broken")) << QVariant(QByteArray("{broken"));
    QTest::newRow("one unreadable element")
        << QVariant(QByteArray(R"([1,{"n":2}])")) << QVariant(QByteArray(R"([1,{"n":2}])"));
    QTest::newRow("text instead of data, kept as text")
        << QVariant(QStringLiteral("[1,2]")) << QVariant(QStringLiteral("[1,2]"));
    QTest::newRow("a number, kept as a number") << QVariant(4.0) << QVariant(4.0);
}

void tst_PerUserRecord::saveKeepsAnUnreadableRecordAside()
{
    QFETCH(QVariant, stored);
    QFETCH(QVariant, aside);

    PerUserRecord record = makeRecord();
    put(record.key(), stored);
    record.load();
    record.save(QJsonArray{7, 8});
    QCOMPARE(fetch(record.key()), QVariant(QByteArray("[7,8]")));
    QCOMPARE(fetch(record.asideKey()), aside);

    // Later saves of the readable record leave the aside copy as it is.
    record.save(QJsonArray{9});
    QCOMPARE(fetch(record.key()), QVariant(QByteArray("[9]")));
    QCOMPARE(fetch(record.asideKey()), aside);
}

void tst_PerUserRecord::asideCopyIsNeverReplaced()
{
    PerUserRecord record = makeRecord();
    put(record.key(), QByteArray("first broken"));
    QVERIFY(!record.load());
    record.save(QJsonArray{1});
    QCOMPARE(fetch(record.asideKey()), QVariant(QByteArray("first broken")));

    put(record.key(), QByteArray("second broken"));
    QVERIFY(!record.load());
    record.save(QJsonArray{2});
    QCOMPARE(fetch(record.key()), QVariant(QByteArray("[2]")));
    QCOMPARE(fetch(record.asideKey()), QVariant(QByteArray("first broken")));
}

void tst_PerUserRecord::recordSpoiledAfterALoadIsKeptAside()
{
    // The record read fine, then changed under the store's feet: the save must not trust the earlier read.
    PerUserRecord record = makeRecord();
    put(record.key(), QByteArray("[1]"));
    QVERIFY(record.load());
    put(record.key(), QByteArray("[1,"));
    record.save(QJsonArray{1, 2});
    QCOMPARE(fetch(record.asideKey()), QVariant(QByteArray("[1,")));
    QCOMPARE(fetch(record.key()), QVariant(QByteArray("[1,2]")));
}

void tst_PerUserRecord::ownersHaveSeparateRecords()
{
    PerUserRecord record = makeRecord();
    record.save(QJsonArray{1});
    QVERIFY(record.activate(ana, false));
    QVERIFY(!record.load());
    record.save(QJsonArray{2});

    QCOMPARE(fetch(m_prefix + QStringLiteral("guest")), QVariant(QByteArray("[1]")));
    QCOMPARE(fetch(m_prefix + anaText), QVariant(QByteArray("[2]")));
    QVERIFY(record.activate(std::nullopt, false));
    QCOMPARE(compact(record.load().value_or(QJsonArray())), QByteArray("[1]"));
}

void tst_PerUserRecord::removeTakesTheAsideCopyAndNothingElse()
{
    PerUserRecord record = makeRecord();
    put(m_prefix + anaText, QByteArray("[5]"));
    put(record.key(), QByteArray("broken"));
    record.load();
    record.save(QJsonArray{1});
    QVERIFY(testDefaults().contains(record.asideKey()));

    record.remove();
    QVERIFY(!testDefaults().contains(record.key()));
    QVERIFY(!testDefaults().contains(record.asideKey()));
    QVERIFY(!record.load());
    QCOMPARE(fetch(m_prefix + anaText), QVariant(QByteArray("[5]")));
}

void tst_PerUserRecord::savedRecordSurvivesARestart()
{
    PerUserRecord record = makeRecord();
    record.activate(ana, true);
    record.save(QJsonArray{1, 2.5});
    testDefaults().sync();

    Defaults reread(testDefaults().filePath());
    QCOMPARE(reread.bytesValue(m_prefix + anaText), std::optional<QByteArray>(QByteArray("[1,2.5]")));
}

ZZ_TEST_MAIN(tst_PerUserRecord)
#include "tst_PerUserRecord.moc"
