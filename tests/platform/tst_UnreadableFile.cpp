/*
 * Checks that UnreadableFile::asideCopies finds a record's set-aside copies and lists them as
 * absolute paths, oldest first, whatever order they were made in. Copies are named
 * "<record>.unreadable-" plus a stamp, with an optional "-<counter>" suffix. The stamp decides the
 * order first. Within one stamp, the plain copy comes before "-2", and counters compare as
 * numbers, so "-10" follows "-3".
 */
#include "platform/UnreadableFile.h"

#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

class tst_UnreadableFile : public QObject
{
    Q_OBJECT

private slots:
    void asideCopiesOldestFirst_data();
    void asideCopiesOldestFirst();
};

void tst_UnreadableFile::asideCopiesOldestFirst_data()
{
    // What follows "<name>.unreadable-" in each copy's name, in the order the files are made.
    QTest::addColumn<QStringList>("made");
    QTest::addColumn<QStringList>("oldestFirst");

    QTest::newRow("one copy") << QStringList{"20261212T124329Z"} << QStringList{"20261212T124329Z"};
    QTest::newRow("the counter follows the plain stamp")
        << QStringList{"20261212T124329Z-2", "20261212T124329Z"}
        << QStringList{"20261212T124329Z", "20261212T124329Z-2"};
    QStringList tenInASecond{"20261212T124329Z"};
    // Copies 2 through 11 give eleven files in one second, so the counters reach two digits; a
    // plain text sort would then put "-10" before "-2".
    for (int copy = 2; copy <= 11; ++copy)
        tenInASecond.append(QStringLiteral("20261212T124329Z-%1").arg(copy));
    QStringList madeBackwards = tenInASecond;
    // The files are made newest first, which shows the order comes from the names and not from the
    // order they were made.
    std::reverse(madeBackwards.begin(), madeBackwards.end());
    QTest::newRow("ten or more within one second") << madeBackwards << tenInASecond;
    // "20261213T000000Z-2" comes last despite its counter, because its stamp is the latest;
    // counters only break ties between copies of one stamp.
    QTest::newRow("an earlier second before a later one's counters")
        << QStringList{"20261212T124330Z", "20261212T124329Z-10", "20261212T124329Z-3", "20261213T000000Z-2"}
        << QStringList{"20261212T124329Z-3", "20261212T124329Z-10", "20261212T124330Z", "20261213T000000Z-2"};
}

void tst_UnreadableFile::asideCopiesOldestFirst()
{
    QFETCH(QStringList, made);
    QFETCH(QStringList, oldestFirst);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString record = dir.filePath(QStringLiteral("zeduzizuz.history.guest.json"));
    const auto make = [](const QString &path) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    };
    // The record itself exists beside its copies and must not appear among them.
    make(record);
    for (const QString &stamp : std::as_const(made))
        make(record + QStringLiteral(".unreadable-") + stamp);

    QStringList expected;
    for (const QString &stamp : std::as_const(oldestFirst))
        expected.append(QDir(dir.path()).absoluteFilePath(QStringLiteral("zeduzizuz.history.guest.json.unreadable-") + stamp));
    QCOMPARE(UnreadableFile::asideCopies(record), expected);
}

ZZ_TEST_MAIN(tst_UnreadableFile)
#include "tst_UnreadableFile.moc"
