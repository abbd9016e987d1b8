/*
 * Tests TrackInfoController, which presents a track as four label/value rows for the info screen,
 * and its trackChanged signal. rows() is read as a list of maps with "label" and "value" keys,
 * collected in order and compared with each data row. The origin value depends only on the track's
 * URL: a local file reads "En este equipo", and web URLs on any host read "En línea". Without a
 * track, the first three values are "—".
 */
#include "ui/viewmodels/TrackInfoController.h"

#include "TestMain.h"

#include <QSignalSpy>
#include <QTest>

class tst_TrackInfoController : public QObject
{
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
    void followsTheTrack();
};

void tst_TrackInfoController::rows_data()
{
    QTest::addColumn<bool>("hasTrack");
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("album");
    QTest::addColumn<QStringList>("values");

    const QUrl watch(QStringLiteral("https://music.test/watch?v=abcdefghijk"));
    // No track: the first three values are "—", but the origin still reads "En línea".
    QTest::newRow("no track") << false << QUrl() << QString() << QString()
                              << QStringList{"—", "—", "—", "En línea"};
    QTest::newRow("catalog song") << true << watch << "Título" << "Disco"
                                  << QStringList{"Título", "Artista", "Disco", "En línea"};
    // A web URL on another host still counts as online. Only the local file below changes the
    // origin.
    QTest::newRow("preview clip") << true << QUrl(QStringLiteral("https://previews.test/a.m4a")) << "T" << "D"
                                  << QStringList{"T", "Artista", "D", "En línea"};
    QTest::newRow("local file") << true << QUrl::fromLocalFile(QStringLiteral("/home/u/Música/a.mp3")) << "T" << "D"
                                << QStringList{"T", "Artista", "D", "En este equipo"};
    // Only the album stands in "—" for an empty value.
    QTest::newRow("empty album and title") << true << watch << QString() << QString()
                                           << QStringList{"", "Artista", "—", "En línea"};
}

void tst_TrackInfoController::rows()
{
    QFETCH(bool, hasTrack);
    QFETCH(QUrl, url);
    QFETCH(QString, title);
    QFETCH(QString, album);
    QFETCH(QStringList, values);

    TrackInfoController model;
    if (hasTrack)
        model.setTrack({.id = QUuid::createUuid(),
                        .url = url,
                        .title = title,
                        .artist = QStringLiteral("Artista"),
                        .album = album});
    const QVariantList rows = model.rows();
    QStringList labels;
    QStringList shown;
    for (const QVariant &row : rows) {
        labels.append(row.toMap().value(QStringLiteral("label")).toString());
        shown.append(row.toMap().value(QStringLiteral("value")).toString());
    }
    // The labels are the same four, in the same order, with or without a track.
    QCOMPARE(labels, (QStringList{"CANCIÓN", "ARTISTA", "ÁLBUM", "ORIGEN"}));
    QCOMPARE(shown, values);
    // hasTrack is true only when a track was given, whatever its fields hold.
    QCOMPARE(model.hasTrack(), hasTrack);
}

void tst_TrackInfoController::followsTheTrack()
{
    TrackInfoController model;
    QSignalSpy changed(&model, &TrackInfoController::trackChanged);
    const Track track{.id = QUuid::createUuid(),
                      .url = QUrl(QStringLiteral("https://a.test/x")),
                      .title = QStringLiteral("Uno"),
                      .artist = QStringLiteral("A"),
                      .album = QStringLiteral("B")};
    model.setTrack(track);
    model.setTrack(track);
    // Setting an equal track again is not a change, so the signal fires once for the two calls.
    QCOMPARE(changed.count(), 1);
    QVERIFY(model.hasTrack());
    QCOMPARE(model.rows().first().toMap().value(QStringLiteral("value")).toString(), QStringLiteral("Uno"));
    // The player's empty track reads as no song.
    model.setTrack(Track());
    // A default-constructed Track clears the model, just as never setting one does.
    QVERIFY(!model.hasTrack());
    // The title row falls back to "—" once the track is cleared.
    QCOMPARE(model.rows().first().toMap().value(QStringLiteral("value")).toString(), QStringLiteral("—"));
}

ZZ_TEST_MAIN(tst_TrackInfoController)
#include "tst_TrackInfoController.moc"
