/*
 * Tests TrackListModel::setTracks(). It turns a new list into insert, remove, move and dataChanged
 * signals, matching songs by id, and falls back to a reset when an id repeats. ViewMirror plays
 * the view: it logs each signal as text and applies it to a copy of the titles. Each test can then
 * compare both the signal sequence and the rows the view ends with. QAbstractItemModelTester
 * checks that the signals keep the model consistent. Further tests cover the count property and
 * the roles and gadget properties a track exposes.
 */
#include "catalog/TrackListModel.h"

#include "TestMain.h"
#include "TestTracks.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>

namespace {

// A song per letter: an upper-case letter is the song as first seen, its lower-case form the same song
// (same id) with another title.
Track song(QChar letter)
{
    const QChar upper = letter.toUpper();
    // The id ends in the upper-case letter's code as two hex digits, so 'B' and 'b' share an id:
    // 'B' is 66, which is 0x42, giving an id ending 42.
    const QUuid id(QStringLiteral("00000000-0000-0000-0000-0000000000%1").arg(upper.unicode(), 2, 16, QLatin1Char('0')));
    // The url also uses the upper-case letter, so only the title differs between a letter's two
    // forms.
    return testTrack({.id = id, .url = QUrl(QStringLiteral("file:///music/%1.mp3").arg(upper)), .title = QString(letter)});
}

QList<Track> songs(const QString &letters)
{
    QList<Track> list;
    for (const QChar letter : letters)
        list.append(song(letter));
    return list;
}

// What a view sees: the model's change signals as text, and a copy of the rows kept up to date by applying
// each signal as it arrives, the way a view does.
class ViewMirror : public QObject
{
public:
    // The mirror copies the rows first, so later signals are applied to the state the model had
    // when it was built.
    explicit ViewMirror(TrackListModel *model)
        : m_model(model)
    {
        reload();
        // rowsInserted arrives after the rows exist, so their titles can be read from the model
        // straight away.
        connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
            log.append(QStringLiteral("insert %1-%2").arg(first).arg(last));
            for (int row = first; row <= last; ++row)
                rows.insert(row, titleAt(row));
        });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
            log.append(QStringLiteral("remove %1-%2").arg(first).arg(last));
            rows.remove(first, last - first + 1);
        });
        connect(model, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex &, int first, int last, const QModelIndex &, int destination) {
                    log.append(QStringLiteral("move %1-%2 to %3").arg(first).arg(last).arg(destination));
                    const QStringList moved = rows.mid(first, last - first + 1);
                    rows.remove(first, last - first + 1);
                    // The destination is a row in the list before the move. When it lies past the
                    // moved block, taking the block out first shifts it back by the block's size.
                    // For "move 0-0 to 4" on ABCD, A is taken out, and since 4 > 0, at = 4 - 1 =
                    // 3, giving BCDA.
                    const int at = destination > last ? destination - int(moved.size()) : destination;
                    for (int n = 0; n < moved.size(); ++n)
                        rows.insert(at + n, moved.at(n));
                });
        // Only the first and last rows of the range are used; the roles are ignored and every
        // title in between is reread.
        connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &first, const QModelIndex &last) {
            log.append(QStringLiteral("change %1-%2").arg(first.row()).arg(last.row()));
            for (int row = first.row(); row <= last.row(); ++row)
                rows[row] = titleAt(row);
        });
        connect(model, &QAbstractItemModel::modelReset, this, [this] {
            log.append(QStringLiteral("reset"));
            reload();
        });
    }

    // Each signal as text, such as "move 3-3 to 0", in the order the model emitted them; tests
    // clear it between edits.
    QStringList log;
    // The titles as a view would show them after applying every signal so far.
    QStringList rows;

private:
    QString titleAt(int row) const
    {
        return m_model->data(m_model->index(row), TrackListModel::TitleRole).toString();
    }
    void reload()
    {
        rows.clear();
        for (int row = 0; row < m_model->rowCount(); ++row)
            rows.append(titleAt(row));
    }

    // Not owned; the model must outlive the mirror.
    TrackListModel *m_model;
};

// Splits text into one-letter strings for comparison with the mirror's rows.
QStringList letters(const QString &text)
{
    QStringList list;
    for (const QChar letter : text)
        list.append(QString(letter));
    return list;
}

} // namespace

class tst_TrackListModel : public QObject
{
    Q_OBJECT

private slots:
    void assigning_data();
    void assigning();
    void randomEditsReachTheNewList();
    void countFollowsTheRows();
    void rolesReadTheTrack();
};

void tst_TrackListModel::assigning_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QStringList>("changes");

    // Each letter is a song; a lower-case letter is the same song retitled.
    QTest::newRow("same list") << "ABC" << "ABC" << QStringList{};
    QTest::newRow("into empty") << "" << "ABC" << QStringList{"insert 0-2"};
    QTest::newRow("append") << "AB" << "ABC" << QStringList{"insert 2-2"};
    QTest::newRow("prepend, as the history records") << "BC" << "ABC" << QStringList{"insert 0-0"};
    QTest::newRow("a run in the middle") << "AD" << "ABCD" << QStringList{"insert 1-2"};
    QTest::newRow("two separate runs") << "BD" << "ABCDE" << QStringList{"insert 0-0", "insert 2-2", "insert 4-4"};
    QTest::newRow("remove one") << "ABC" << "AC" << QStringList{"remove 1-1"};
    // Removals run from the back so that one signal's row numbers do not shift the next one's:
    // rows 3-4 (D, E) go before rows 0-1 (A, B).
    QTest::newRow("remove runs, from the back") << "ABCDEF" << "CF" << QStringList{"remove 3-4", "remove 0-1"};
    QTest::newRow("clear") << "ABC" << "" << QStringList{"remove 0-2"};
    QTest::newRow("first to the end: one move") << "ABCD" << "BCDA" << QStringList{"move 0-0 to 4"};
    QTest::newRow("last to the front: one move") << "ABCD" << "DABC" << QStringList{"move 3-3 to 0"};
    // Moving A past B is reported as row 0 to destination 2, the slot after the last row.
    QTest::newRow("swap") << "AB" << "BA" << QStringList{"move 0-0 to 2"};
    QTest::newRow("one from the middle forward") << "ABCDE" << "ADBCE" << QStringList{"move 3-3 to 1"};
    // One song at a time goes to the end: ABCD becomes ABDC, then ADCB, then DCBA.
    QTest::newRow("reverse") << "ABCD" << "DCBA"
                             << QStringList{"move 2-2 to 4", "move 1-1 to 4", "move 0-0 to 4"};
    QTest::newRow("replace every song") << "AB" << "CD" << QStringList{"remove 0-1", "insert 0-1"};
    // Removals come first, then moves, then insertions. Removing B leaves ACD, moving D to the
    // front gives DAC, and inserting X at row 1 gives DXAC.
    QTest::newRow("remove, move and insert") << "ABCD" << "DXAC"
                                             << QStringList{"remove 1-1", "move 2-2 to 0", "insert 1-1"};
    QTest::newRow("a kept song with a new title") << "ABC" << "AbC" << QStringList{"change 1-1"};
    QTest::newRow("neighbouring changes: one signal") << "ABCD" << "AbcD" << QStringList{"change 1-2"};
    // dataChanged comes after the structural signals and names the row where the retitled song
    // ends up.
    QTest::newRow("moved and changed") << "AB" << "bA" << QStringList{"move 0-0 to 2", "change 0-0"};
    QTest::newRow("inserted beside a changed song") << "AC" << "aBC" << QStringList{"insert 1-1", "change 0-0"};
    // A repeated id in either list leads to a reset, unless the two lists are identical, in which
    // case nothing is emitted.
    QTest::newRow("repeat in the new list: reset") << "AB" << "ABA" << QStringList{"reset"};
    QTest::newRow("repeat in the old list: reset") << "AAB" << "AB" << QStringList{"reset"};
    QTest::newRow("same list with a repeat: nothing") << "ABA" << "ABA" << QStringList{};
}

void tst_TrackListModel::assigning()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QStringList, changes);

    TrackListModel model;
    model.setTracks(songs(before));
    // The tester and the mirror attach after the first setTracks(), so only the second
    // assignment's signals are logged.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    ViewMirror view(&model);

    model.setTracks(songs(after));

    QCOMPARE(view.log, changes);
    QCOMPARE(view.rows, letters(after));
    // The model keeps the new list exactly, in the given order and with the given titles.
    QCOMPARE(model.tracks(), songs(after));
}

void tst_TrackListModel::randomEditsReachTheNewList()
{
    // Any mix of removals, insertions, moves and retitles, as long as no song repeats.
    QRandomGenerator random(20240611);
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    TrackListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    ViewMirror view(&model);
    // The fixed seed makes the 300 rounds the same on every run, so a failing list can be
    // reproduced. Each round edits the model left by the round before.
    for (int round = 0; round < 300; ++round) {
        QString next;
        for (const QChar letter : alphabet) {
            // Each letter is taken one time in three and, when taken, retitled one time in four.
            // Every letter appears at most once, so no id repeats and no reset is allowed.
            if (random.bounded(3) == 0)
                next.append(random.bounded(4) == 0 ? letter.toLower() : letter);
        }
        // A partial shuffle: working from the back, each position is swapped one time in three
        // with a random position at or before it.
        for (qsizetype i = next.size() - 1; i > 0; --i) {
            if (random.bounded(3) == 0)
                std::swap(next[i], next[random.bounded(int(i + 1))]);
        }
        view.log.clear();
        model.setTracks(songs(next));
        QCOMPARE(view.rows, letters(next));
        // QVERIFY2 prints the list that caused a reset.
        QVERIFY2(!view.log.contains(QStringLiteral("reset")), qPrintable(next));
    }
}

void tst_TrackListModel::countFollowsTheRows()
{
    TrackListModel model;
    QSignalSpy countChanged(&model, &TrackListModel::countChanged);

    model.setTracks(songs(QStringLiteral("AB")));
    QCOMPARE(model.property("count").toInt(), 2);
    QCOMPARE(countChanged.size(), 1);

    // Neither a pure change nor a pure move alters the row count, so countChanged stays at one.
    model.setTracks(songs(QStringLiteral("Ab"))); // changed data only
    model.setTracks(songs(QStringLiteral("bA"))); // a move only
    QCOMPARE(countChanged.size(), 1);

    // A reset to a different size still emits countChanged.
    model.setTracks(songs(QStringLiteral("AAB"))); // through a reset
    QCOMPARE(model.property("count").toInt(), 3);
    QCOMPARE(countChanged.size(), 2);

    model.setTracks({});
    QCOMPARE(model.count(), 0);
    QCOMPARE(countChanged.size(), 3);
}

void tst_TrackListModel::rolesReadTheTrack()
{
    const Track catalog{.id = QUuid::createUuid(),
                        .url = QUrl(QStringLiteral("https://music.youtube.com/watch?v=dQw4w9WgXcQ")),
                        .title = QStringLiteral("Canción"),
                        .artist = QStringLiteral("Artista"),
                        .album = QStringLiteral("YouTube Music"),
                        .artworkURL = QUrl(QStringLiteral("https://img.example/a.jpg")),
                        .cloudID = QStringLiteral("dQw4w9WgXcQ")};
    // The test expects song()'s track to have no artwork and no cloud id, which the false flags
    // below confirm.
    const Track local = song(QLatin1Char('L'));
    TrackListModel model;
    model.setTracks({catalog, local});

    const QHash<int, QByteArray> names = model.roleNames();
    // Roles are looked up by name through roleNames(), so the test does not depend on the numeric
    // role values.
    const auto read = [&](int row, const QByteArray &name) { return model.data(model.index(row), names.key(name)); };
    QCOMPARE(read(0, "track").value<Track>(), catalog);
    QCOMPARE(read(0, "id").toUuid(), catalog.id);
    QCOMPARE(read(0, "url").toUrl(), catalog.url);
    QCOMPARE(read(0, "title").toString(), catalog.title);
    QCOMPARE(read(0, "artist").toString(), catalog.artist);
    QCOMPARE(read(0, "album").toString(), catalog.album);
    // artworkURL gives the URL itself; an absent one reads as an empty QUrl, and hasArtworkURL
    // tells the two cases apart.
    QCOMPARE(read(0, "artworkURL").toUrl(), *catalog.artworkURL);
    QCOMPARE(read(0, "hasArtworkURL").toBool(), true);
    QCOMPARE(read(0, "cloudID").toString(), QStringLiteral("dQw4w9WgXcQ"));
    QCOMPARE(read(0, "hasCloudID").toBool(), true);
    QCOMPARE(read(1, "hasArtworkURL").toBool(), false);
    QCOMPARE(read(1, "artworkURL").toUrl(), QUrl());
    QCOMPARE(read(1, "hasCloudID").toBool(), false);
    QCOMPARE(read(1, "isPreview").toBool(), false);

    QCOMPARE(model.at(1), local);
    // Rows out of range on either side give a default Track rather than failing.
    QCOMPARE(model.at(2), Track());
    QCOMPARE(model.at(-1), Track());

    // The gadget's own properties, as QML reads them.
    const QMetaObject &meta = Track::staticMetaObject;
    const auto property = [&](const Track &track, const char *name) {
        // readOnGadget reads a Q_GADGET property from a plain Track value, the way QML reads a
        // track handed to it.
        return meta.property(meta.indexOfProperty(name)).readOnGadget(&track);
    };
    QCOMPARE(property(catalog, "title").toString(), catalog.title);
    QCOMPARE(property(catalog, "cloudID").toString(), QStringLiteral("dQw4w9WgXcQ"));
    QCOMPARE(property(local, "hasCloudID").toBool(), false);
    QCOMPARE(property(local, "artworkURL").toUrl(), QUrl());
    QCOMPARE(property(catalog, "hasArtworkURL").toBool(), true);
}

ZZ_TEST_MAIN(tst_TrackListModel)
#include "tst_TrackListModel.moc"
