/*
 * Tests CatalogDetailController against FakeCatalogSearch. setQuery and setAlbumFilter prepare a
 * page, load() sends a search that the fake records, and answerSongs(n, ...) delivers the answer
 * to the nth recorded request. The tests check the album filter on the songs found and that a
 * failed answer gives an empty page and a warning. They check that a repeated load cancels the
 * previous request and shows only the latest answer. They also check that destroying the
 * controller cancels its running search.
 */
#include "catalog/TrackListModel.h"
#include "platform/CancelToken.h"
#include "ui/viewmodels/CatalogDetailController.h"

#include "FakeCatalogSearch.h"
#include "TestMain.h"
#include "TestTracks.h"

#include <QRegularExpression>
#include <QSignalSpy>

namespace {

// Each title gets its own address, so songs with different titles stay distinct.
Track song(const QString &title, const QString &album)
{
    return testTrack({.url = QUrl(QStringLiteral("https://music.example/watch?v=") + title), .title = title, .album = album});
}

// Flattens the model's tracks into their titles, in order, for one-line comparisons.
QStringList titles(const TrackListModel *model)
{
    QStringList result;
    for (const Track &track : model->tracks())
        result.append(track.title);
    return result;
}

} // namespace

class tst_CatalogDetailController : public QObject
{
    Q_OBJECT

private slots:
    void loadsWithTheAlbumFilter_data();
    void loadsWithTheAlbumFilter();
    void aFailedSearchIsAnEmptyPage();
    void aNewLoadReplacesTheSongs();
    void closedWhileItsSearchRuns();
};

void tst_CatalogDetailController::loadsWithTheAlbumFilter_data()
{
    QTest::addColumn<QString>("albumFilter");
    QTest::addColumn<QStringList>("kept");

    // The songs found: "a" on "YouTube Music", "b" on "Canción de Mar", "c" decomposed "Cancio\u0301n".
    QTest::newRow("artist page: no filter") << QString() << QStringList{"a", "b", "c"};
    QTest::newRow("catalog album") << QStringLiteral("YouTube Music") << QStringList{"a"};
    QTest::newRow("letter case ignored") << QStringLiteral("youtube music") << QStringList{"a"};
    // "Music" is a substring of "YouTube Music" only, so matching is by containment.
    QTest::newRow("contains, not equals") << QStringLiteral("Music") << QStringList{"a"};
    // Neither accented album contains the plain "Cancion", so an accent is not dropped when
    // matching.
    QTest::newRow("accents significant") << QStringLiteral("Cancion") << QStringList();
    QTest::newRow("accent typed finds composed and decomposed")
        << QStringLiteral("CANCIÓN") << QStringList{"b", "c"};
}

void tst_CatalogDetailController::loadsWithTheAlbumFilter()
{
    QFETCH(QString, albumFilter);
    QFETCH(QStringList, kept);

    auto catalog = std::make_shared<FakeCatalogSearch>();
    CatalogDetailController model(catalog.get());
    model.setQuery(QStringLiteral("YouTube Music Artista"));
    model.setAlbumFilter(albumFilter);
    // The page counts as loading once it is configured, before load() is even called.
    QVERIFY(model.loading());
    model.load();
    QCOMPARE(catalog->requests().size(), 1);
    QCOMPARE(catalog->requests().first().query, QStringLiteral("YouTube Music Artista"));
    QVERIFY(model.loading());

    // The spy starts after load(), so the single expected emission is the switch back to not
    // loading when the answer arrives.
    QSignalSpy loadingChanges(&model, &CatalogDetailController::loadingChanged);
    catalog->answerSongs(0, QList<Track>{song("a", QStringLiteral("YouTube Music")),
                                         song("b", QStringLiteral("Canción de Mar")),
                                         song("c", QStringLiteral("Cancio\u0301n"))});
    QCOMPARE(titles(model.tracks()), kept);
    QVERIFY(!model.loading());
    QCOMPARE(loadingChanges.size(), 1);
}

void tst_CatalogDetailController::aFailedSearchIsAnEmptyPage()
{
    auto catalog = std::make_shared<FakeCatalogSearch>();
    CatalogDetailController model(catalog.get());
    model.setQuery(QStringLiteral("Nadie"));
    model.load();
    // The warning is declared as expected, so it does not fail the test; if it never came, the
    // test would fail.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Catalog page search failed: ")));
    // An empty optional stands for a failed search.
    catalog->answerSongs(0, std::nullopt);
    QCOMPARE(model.tracks()->rowCount(), 0);
    QVERIFY(!model.loading());
}

void tst_CatalogDetailController::aNewLoadReplacesTheSongs()
{
    auto catalog = std::make_shared<FakeCatalogSearch>();
    // Cancelled requests can still be answered here, so the controller itself must drop the stale
    // ones.
    catalog->setHonoursCancel(false);
    CatalogDetailController model(catalog.get());
    model.setQuery(QStringLiteral("Sol"));
    model.load();
    catalog->answerSongs(0, QList<Track>{song("primera", QString())});
    QCOMPARE(titles(model.tracks()), QStringList{"primera"});

    // Shown again: the songs stay, without the spinner, until the new answer replaces them.
    QSignalSpy loadingChanges(&model, &CatalogDetailController::loadingChanged);
    // Request 1 is sent; the songs already shown stay, so loading stays false.
    model.load();
    // Request 2 is sent, and request 1 is cancelled.
    model.load();
    QVERIFY(catalog->requests().at(1).cancel->isCancelled());
    QVERIFY(!model.loading());
    QCOMPARE(titles(model.tracks()), QStringList{"primera"});
    // Answers arrive out of order: the newest first, then the cancelled one, which must not
    // overwrite "tercera".
    catalog->answerSongs(2, QList<Track>{song("tercera", QString())});
    catalog->answerSongs(1, QList<Track>{song("segunda", QString())});
    QCOMPARE(titles(model.tracks()), QStringList{"tercera"});
    // Loading never turned on during the reloads, so no change was ever signalled.
    QCOMPARE(loadingChanges.size(), 0);
}

void tst_CatalogDetailController::closedWhileItsSearchRuns()
{
    auto catalog = std::make_shared<FakeCatalogSearch>();
    catalog->setHonoursCancel(false);
    auto model = std::make_unique<CatalogDetailController>(catalog.get());
    model->setQuery(QStringLiteral("Adiós"));
    model->load();
    // A copy of the token is kept so it can still be checked after the controller is gone.
    const std::shared_ptr<CancelToken> token = catalog->requests().first().cancel;
    // Destroying the controller while its search runs must cancel that search.
    model.reset();
    QVERIFY(token->isCancelled());
    // The answer that was already on its way finds no page to write to.
    catalog->answerSongs(0, QList<Track>{song("tarde", QString())});
    // The request still ends when answered, even though no controller is left to receive it.
    QVERIFY(catalog->requests().first().ended);
}

ZZ_TEST_MAIN(tst_CatalogDetailController)
#include "tst_CatalogDetailController.moc"
