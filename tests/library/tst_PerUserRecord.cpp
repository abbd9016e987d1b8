/*
 * Tests a store that keeps one JSON list per owner, each as its own file in a records folder,
 * under a key made of a per-test prefix and the owner text. The helpers write and read those files
 * directly, bypassing the store. That lets each test plant missing or damaged bytes, then check
 * what load, save, activate and remove left on disk and among the aside copies. init runs before
 * every test function and every data row, giving each a fresh prefix, so tests share the folder
 * from testRecords() without seeing each other's records. The last test checks the move of records
 * out of a settings file into a records folder.
 */
#include "library/PerUserRecord.h"
#include "platform/Defaults.h"
#include "platform/RecordFolder.h"

#include "TestMain.h"
#include "TestRecords.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

// The fixed user for the owner tests; the constant below is the owner text the tests expect for
// it: the same UUID, upper-cased, hyphenated and without braces.
const QUuid ana = QUuid::fromString(QStringLiteral("{0f6d6c61-3b0d-4b41-8e5c-1e0b2a9c7d11}"));
const QString anaText = QStringLiteral("0F6D6C61-3B0D-4B41-8E5C-1E0B2A9C7D11");

// A small list type for the fixture: a record reads when every element is a number.
bool allNumbers(const QJsonArray &array)
{
    // An empty array passes, since all_of is true on an empty range; this is why the "[]" row in
    // load_data reads.
    return std::all_of(array.begin(), array.end(), [](const QJsonValue &value) { return value.isDouble(); });
}

// Writes the record's file directly, as a damaged disk or an older program could leave it; no bytes: no file.
void put(const QString &key, const std::optional<QByteArray> &data)
{
    const QString path = testRecords().filePath(key);
    // Removing first means a nullopt argument leaves the key with no file at all, which is how
    // rows plant a missing record.
    QFile::remove(path);
    if (!data)
        return;
    // A fresh environment may not have the records folder yet; mkpath creates the whole path and
    // succeeds if it already exists.
    QDir().mkpath(testRecords().path());
    QFile file(path);
    // On failure QVERIFY records it and returns from this helper only; the calling test carries on
    // and fails at its own checks.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(*data);
}

// The record's file as it is on disk.
std::optional<QByteArray> fetch(const QString &key)
{
    QFile file(testRecords().filePath(key));
    // A missing file gives nullopt, so a planted nullopt compares equal to what is on disk after a
    // load.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

QByteArray compact(const QJsonArray &array)
{
    // Compact output has no white space, so "[1, 2.5, 3]" read from a file compares equal to the
    // expected "[1,2.5,3]".
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// How an earlier version left a record inside the settings: a value of any type under its key.
void putSetting(Defaults &defaults, const QString &key, const QVariant &value)
{
    // Dispatches on the variant's type, so each row lands in the settings as bytes, text or a
    // number, the same stored type an older version could have used.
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
        // Any other type fails the test rather than quietly storing nothing and letting the row
        // pass on an empty setting.
        QFAIL("a type the fixture does not store");
    }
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
    void asideCopiesAreNeverReplaced();
    void recordSpoiledAfterALoadIsKeptAside();
    void ownersHaveSeparateRecords();
    void removeTakesTheAsideCopiesAndNothingElse();
    void everyRecordIsAFileOfItsOwn();
    void recordsMoveOutOfTheSettings_data();
    void recordsMoveOutOfTheSettings();

private:
    // Every record in these tests sits on the shared folder with this test's prefix and the
    // numbers-only check, and starts as the guest owner.
    PerUserRecord makeRecord() const { return PerUserRecord(testRecords(), m_prefix, allNumbers); }
    QString m_prefix;
    // Qt runs every slot on one object, so this count keeps growing across tests and rows, and
    // each gets "test.numbersN." with a new N.
    int m_round = 0;
};

void tst_PerUserRecord::init()
{
    // A prefix of its own per test keeps the shared folder from carrying records between tests.
    m_prefix = QStringLiteral("test.numbers%1.").arg(++m_round);
}

// An absent ID and a null UUID both give "guest"; a real UUID gives its upper-case hyphenated text
// without braces.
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

// The key is plain concatenation: with prefix "test.numbers3." the guest key is
// "test.numbers3.guest"; after activating the user it is the prefix followed by the UUID text.
void tst_PerUserRecord::keyIsPrefixAndOwner()
{
    PerUserRecord record = makeRecord();
    QCOMPARE(record.owner(), QStringLiteral("guest"));
    QCOMPARE(record.key(), m_prefix + QStringLiteral("guest"));
    record.activate(ana, true);
    QCOMPARE(record.key(), m_prefix + anaText);
}

// Columns: whether the record starts as the fixed user, the list-is-empty flag passed to activate,
// the new user, whether activate should report a reload, and the expected owner.
void tst_PerUserRecord::activate_data()
{
    QTest::addColumn<bool>("startAsAna");
    QTest::addColumn<bool>("listIsEmpty");
    QTest::addColumn<std::optional<QUuid>>("userID");
    QTest::addColumn<bool>("reload");
    QTest::addColumn<QString>("owner");

    const std::optional<QUuid> guest;
    // A reload is expected only when the owner changes, or when the owner stays but the caller's
    // list is empty.
    QTest::newRow("same owner, list held: nothing") << true << false << std::optional<QUuid>(ana) << false << anaText;
    QTest::newRow("same owner, list empty: read again") << true << true << std::optional<QUuid>(ana) << true << anaText;
    QTest::newRow("guest again, list held: nothing") << false << false << guest << false << QStringLiteral("guest");
    QTest::newRow("guest to user") << false << false << std::optional<QUuid>(ana) << true << anaText;
    QTest::newRow("user to guest") << true << false << guest << true << QStringLiteral("guest");
    // A random user has no fixed owner text, so an empty expected owner tells the test to compute
    // it from the ID.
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
    // Moving from guest to the fixed user is an owner change, so this first activate must report a
    // reload.
    if (startAsAna)
        QVERIFY(record.activate(ana, true));
    QCOMPARE(record.activate(userID, listIsEmpty), reload);
    QCOMPARE(record.owner(), owner.isEmpty() ? PerUserRecord::ownerText(userID) : owner);
}

// A record reads only when the file is one JSON array whose elements all pass the numbers check;
// anything else gives nullopt.
void tst_PerUserRecord::load_data()
{
    QTest::addColumn<std::optional<QByteArray>>("stored");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("missing") << std::optional<QByteArray>() << false << QByteArray();
    // Expected bytes are in compact form, not the file's own spacing.
    QTest::newRow("array") << std::optional(QByteArray("[1, 2.5, 3]")) << true << QByteArray("[1,2.5,3]");
    QTest::newRow("empty array") << std::optional(QByteArray("[]")) << true << QByteArray("[]");
    QTest::newRow("empty file") << std::optional(QByteArray()) << false << QByteArray();
    QTest::newRow("not JSON") << std::optional(QByteArray("\x01\x02garbage")) << false << QByteArray();
    QTest::newRow("cut short") << std::optional(QByteArray("[1, 2.5, 3")) << false << QByteArray();
    QTest::newRow("JSON object") << std::optional(QByteArray(R"({"a":1})")) << false << QByteArray();
    // Bytes after a complete array still refuse the whole file.
    QTest::newRow("trailing garbage") << std::optional(QByteArray("[1] x")) << false << QByteArray();
    QTest::newRow("one element the store cannot read") << std::optional(QByteArray(R"([1,"x",3])")) << false
                                                       << QByteArray();
}

void tst_PerUserRecord::load()
{
    QFETCH(std::optional<QByteArray>, stored);
    QFETCH(bool, reads);
    QFETCH(QByteArray, expected);

    PerUserRecord record = makeRecord();
    // Planted after makeRecord, so the file sits under the guest key with this test's prefix.
    put(record.key(), stored);
    const auto array = record.load();
    QCOMPARE(array.has_value(), reads);
    if (reads)
        QCOMPARE(compact(*array), expected);
    // Reading writes nothing back.
    QCOMPARE(fetch(record.key()), stored);
    // A failed load keeps no aside copy; only a later save does, as the next test shows.
    QVERIFY(testRecords().asideCopies(record.key()).isEmpty());
}

// The aside column lists the bytes expected beside the record after a save: nothing when the file
// was missing or read, the exact old bytes when it did not read.
void tst_PerUserRecord::saveKeepsAnUnreadableRecordAside_data()
{
    QTest::addColumn<std::optional<QByteArray>>("stored");
    QTest::addColumn<QList<QByteArray>>("aside");

    QTest::newRow("missing: nothing aside") << std::optional<QByteArray>() << QList<QByteArray>();
    QTest::newRow("readable: nothing aside") << std::optional(QByteArray("[1,2]")) << QList<QByteArray>();
    QTest::newRow("cut short") << std::optional(QByteArray("[1,2,")) << QList<QByteArray>{"[1,2,"};
    QTest::newRow("not JSON") << std::optional(QByteArray("{broken")) << QList<QByteArray>{"{broken"};
    QTest::newRow("an object, not a list") << std::optional(QByteArray(R"({"n":2})"))
                                           << QList<QByteArray>{R"({"n":2})"};
    QTest::newRow("one unreadable element") << std::optional(QByteArray(R"([1,{"n":2}])"))
                                            << QList<QByteArray>{R"([1,{"n":2}])"};
}

void tst_PerUserRecord::saveKeepsAnUnreadableRecordAside()
{
    QFETCH(std::optional<QByteArray>, stored);
    QFETCH(QList<QByteArray>, aside);

    PerUserRecord record = makeRecord();
    put(record.key(), stored);
    // The load result is ignored here; each row checks the save against what the file on disk
    // holds.
    record.load();
    record.save(QJsonArray{7, 8});
    // The new array is written compactly: {7, 8} becomes "[7,8]".
    QCOMPARE(fetch(record.key()), std::optional(QByteArray("[7,8]")));
    QCOMPARE(testRecords().asideCopies(record.key()), aside);

    // Later saves of the readable record leave the aside copy as it is.
    record.save(QJsonArray{9});
    QCOMPARE(fetch(record.key()), std::optional(QByteArray("[9]")));
    QCOMPARE(testRecords().asideCopies(record.key()), aside);
}

void tst_PerUserRecord::asideCopiesAreNeverReplaced()
{
    // Two damaged records within the same second: both stay, neither over the other.
    PerUserRecord record = makeRecord();
    // First damaged file: the failed load and the save put "first broken" aside and write "[1]".
    put(record.key(), QByteArray("first broken"));
    QVERIFY(!record.load());
    record.save(QJsonArray{1});

    // Replaces "[1]" with new damage; the second save must add a copy, not write over the first
    // copy.
    put(record.key(), QByteArray("second broken"));
    QVERIFY(!record.load());
    record.save(QJsonArray{2});
    QCOMPARE(fetch(record.key()), std::optional(QByteArray("[2]")));
    // The comparison is order-sensitive: the first copy, then the second.
    QCOMPARE(testRecords().asideCopies(record.key()), (QList<QByteArray>{"first broken", "second broken"}));
}

void tst_PerUserRecord::recordSpoiledAfterALoadIsKeptAside()
{
    // The record read fine, then changed under the store's feet: the save must not trust the earlier read.
    PerUserRecord record = makeRecord();
    put(record.key(), QByteArray("[1]"));
    QVERIFY(record.load());
    // Damages the file between a successful load and the save.
    put(record.key(), QByteArray("[1,"));
    record.save(QJsonArray{1, 2});
    // The damaged bytes went aside even though the last load had read fine.
    QCOMPARE(testRecords().asideCopies(record.key()), QList<QByteArray>{"[1,"});
    QCOMPARE(fetch(record.key()), std::optional(QByteArray("[1,2]")));
}

void tst_PerUserRecord::ownersHaveSeparateRecords()
{
    PerUserRecord record = makeRecord();
    record.save(QJsonArray{1});
    // Guest to user changes the key, so activate reports a reload even with a list held.
    QVERIFY(record.activate(ana, false));
    // The user has no file yet, so nothing reads and the guest's list is not carried over.
    QVERIFY(!record.load());
    record.save(QJsonArray{2});

    QCOMPARE(fetch(m_prefix + QStringLiteral("guest")), std::optional(QByteArray("[1]")));
    QCOMPARE(fetch(m_prefix + anaText), std::optional(QByteArray("[2]")));
    // Back to the guest key; the guest's "[1]" is still there, untouched by the user's save.
    QVERIFY(record.activate(std::nullopt, false));
    // value_or turns a failed load into "[]", so the comparison fails instead of reading an empty
    // optional.
    QCOMPARE(compact(record.load().value_or(QJsonArray())), QByteArray("[1]"));
}

void tst_PerUserRecord::removeTakesTheAsideCopiesAndNothingElse()
{
    PerUserRecord record = makeRecord();
    // Same prefix, another owner: a neighbour that remove must not touch.
    put(m_prefix + anaText, QByteArray("[5]"));
    put(record.key(), QByteArray("broken"));
    record.load();
    record.save(QJsonArray{1});
    // One aside copy exists before remove, so its absence afterwards shows remove took it.
    QCOMPARE(testRecords().asideCopies(record.key()).size(), 1);

    record.remove();
    QVERIFY(!fetch(record.key()));
    QVERIFY(testRecords().asideCopies(record.key()).isEmpty());
    // With the file gone, the guest record no longer reads.
    QVERIFY(!record.load());
    QCOMPARE(fetch(m_prefix + anaText), std::optional(QByteArray("[5]")));
}

void tst_PerUserRecord::everyRecordIsAFileOfItsOwn()
{
    // One damaged file costs nothing else: the neighbour's file and a fresh folder object read it all.
    PerUserRecord record = makeRecord();
    record.activate(ana, true);
    record.save(QJsonArray{1, 2.5});
    // Damages the guest file under the same prefix; the user's file must still read on its own.
    put(m_prefix + QStringLiteral("guest"), QByteArray("[1, 2"));

    // Each record is a .json file named by its key, inside the ZeduZizuz folder of the isolated
    // data home.
    QCOMPARE(testRecords().filePath(m_prefix + anaText),
             IsolatedEnvironment::current().dataHome() + QStringLiteral("/ZeduZizuz/") + m_prefix + anaText
                 + QStringLiteral(".json"));
    // A second folder object, which the test expects to reach the same files, reads from disk
    // rather than from anything the first object holds.
    RecordFolder reread(RecordFolder::applicationPath());
    PerUserRecord again(reread, m_prefix, allNumbers);
    again.activate(ana, true);
    QCOMPARE(compact(again.load().value_or(QJsonArray())), QByteArray("[1,2.5]"));
    // Switching to guest reports a reload, and the damaged guest file then fails to read.
    QVERIFY(again.activate(std::nullopt, false));
    QVERIFY(!again.load());
}

// Each row plants one setting under the prefix and an optional existing record file, then says
// what the file, the aside copies and the settings must hold after the move.
void tst_PerUserRecord::recordsMoveOutOfTheSettings_data()
{
    QTest::addColumn<QString>("settingsKey");
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<std::optional<QByteArray>>("fileBefore");
    QTest::addColumn<std::optional<QByteArray>>("fileAfter");
    QTest::addColumn<QList<QByteArray>>("aside");
    QTest::addColumn<bool>("leftInSettings");
    // A setting nested under the record's key, which must stay where it is.
    QTest::addColumn<QString>("nestedKey");

    const QString guest = QStringLiteral("guest");
    const std::optional<QByteArray> none;
    // A setting under prefix plus owner becomes the file for that key, with the same bytes.
    QTest::newRow("the guest's list") << guest << QVariant(QByteArray("[1,2]")) << none
                                      << std::optional(QByteArray("[1,2]")) << QList<QByteArray>() << false << QString();
    QTest::newRow("a user's list") << anaText << QVariant(QByteArray("[3]")) << none << std::optional(QByteArray("[3]"))
                                   << QList<QByteArray>() << false << QString();
    // Bytes move as they are, without the numbers check; deciding whether they read is left to
    // load.
    QTest::newRow("an unreadable list moves as it is")
        << guest << QVariant(QByteArray("[1,")) << none << std::optional(QByteArray("[1,")) << QList<QByteArray>()
        << false << QString();
    QTest::newRow("hand-edited text") << guest << QVariant(QStringLiteral("[4]")) << none
                                      << std::optional(QByteArray("[4]")) << QList<QByteArray>() << false << QString();
    // A number is written as its JSON text: 4.0 becomes "4".
    QTest::newRow("a number instead of a list")
        << guest << QVariant(4.0) << none << std::optional(QByteArray("4")) << QList<QByteArray>() << false << QString();
    // A key ending in ".unreadable" goes straight to the aside copies of the record it names, and
    // no record file is made.
    QTest::newRow("the copy an earlier version kept aside")
        << guest + QStringLiteral(".unreadable") << QVariant(QByteArray("{old")) << none << none
        << QList<QByteArray>{"{old"} << false << QString();
    // The file already holds the same bytes, so the setting is dropped and nothing goes aside.
    QTest::newRow("already moved, then interrupted")
        << guest << QVariant(QByteArray("[1]")) << std::optional(QByteArray("[1]")) << std::optional(QByteArray("[1]"))
        << QList<QByteArray>() << false << QString();
    // When the file holds different bytes, the file wins and the setting's bytes are kept aside.
    QTest::newRow("a file already there keeps its place, the setting goes aside")
        << guest << QVariant(QByteArray("[1]")) << std::optional(QByteArray("[2]")) << std::optional(QByteArray("[2]"))
        << QList<QByteArray>{"[1]"} << false << QString();
    // A key that would reach outside the records folder stays in the settings, and nothing is
    // written for it.
    QTest::newRow("a name this program never gives stays")
        << QStringLiteral("../elsewhere") << QVariant(QByteArray("[1]")) << none << none << QList<QByteArray>()
        << true << QString();
    QTest::newRow("a setting nested under a record's key stays")
        << guest << QVariant(QByteArray("[1]")) << none << std::optional(QByteArray("[1]")) << QList<QByteArray>()
        << false << QStringLiteral("guest/x");
}

void tst_PerUserRecord::recordsMoveOutOfTheSettings()
{
    QFETCH(QString, settingsKey);
    QFETCH(QVariant, setting);
    QFETCH(std::optional<QByteArray>, fileBefore);
    QFETCH(std::optional<QByteArray>, fileAfter);
    QFETCH(QList<QByteArray>, aside);
    QFETCH(bool, leftInSettings);
    QFETCH(QString, nestedKey);

    QTemporaryDir dir;
    const QString settingsFile = dir.filePath(QStringLiteral("defaults.json"));
    RecordFolder records(dir.filePath(QStringLiteral("records")));
    // The record key drops the ".unreadable" ending: "guest.unreadable" names the guest record.
    const QString recordKey = m_prefix + (settingsKey.endsWith(QStringLiteral(".unreadable"))
                                              ? settingsKey.chopped(QStringLiteral(".unreadable").size())
                                              : settingsKey);
    if (fileBefore)
        QVERIFY(records.write(recordKey, *fileBefore));
    {
        // Each Defaults lives in its own block, so it is destroyed before the next one opens the
        // same file.
        Defaults defaults(settingsFile);
        putSetting(defaults, m_prefix + settingsKey, setting);
        // Unrelated settings, including the same owner under another prefix, which the move must
        // leave in place.
        defaults.setString(QStringLiteral("theme"), QStringLiteral("oscuro"));
        defaults.setBytes(QStringLiteral("other.prefix.guest"), QByteArray("[9]"));
        if (!nestedKey.isEmpty())
            defaults.setString(m_prefix + nestedKey, QStringLiteral("kept"));
    }

    {
        Defaults defaults(settingsFile);
        PerUserRecord::moveOutOfDefaults(defaults, records, m_prefix);
    }

    QFile file(records.filePath(recordKey));
    // A missing file maps to nullopt, matching rows that expect no file.
    QCOMPARE(file.open(QIODevice::ReadOnly) ? std::optional(file.readAll()) : std::nullopt, fileAfter);
    QCOMPARE(records.asideCopies(recordKey), aside);
    // Written to the settings file on disk, not just dropped in memory; nothing else goes with it.
    const Defaults reread(settingsFile);
    QCOMPARE(reread.contains(m_prefix + settingsKey), leftInSettings);
    QCOMPARE(reread.stringValue(QStringLiteral("theme")), std::optional(QStringLiteral("oscuro")));
    QCOMPARE(reread.bytesValue(QStringLiteral("other.prefix.guest")), std::optional(QByteArray("[9]")));
    if (!nestedKey.isEmpty())
        QCOMPARE(reread.stringValue(m_prefix + nestedKey), std::optional(QStringLiteral("kept")));
    // "../elsewhere" resolved against the records folder would land here, beside it in the
    // temporary folder.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("elsewhere.json"))));
}

ZZ_TEST_MAIN(tst_PerUserRecord)
#include "tst_PerUserRecord.moc"
