/*
 * Checks that six list models expose fixed role numbers and role names to QML views. Each data row
 * gives a factory that fills a fresh model with one item through that model's setter, the expected
 * role table, and the text the display role must return. The test builds the model under
 * QAbstractItemModelTester and compares its role table, its row count and its "count" property. It
 * then checks that every listed role has a value and that unlisted roles and out-of-range rows
 * have none.
 */
#include "account/PreferredArtistListModel.h"
#include "catalog/TrackListModel.h"
#include "library/PlaylistListModel.h"
#include "together/TogetherParticipantListModel.h"
#include "ui/models/AlbumListModel.h"
#include "ui/models/ArtistListModel.h"

#include "TestMain.h"
#include "TestTracks.h"

#include <QAbstractItemModelTester>
#include <QRegularExpression>

#include <functional>
#include <memory>

using RoleNames = QHash<int, QByteArray>;
using ModelWithOneRow = std::function<std::unique_ptr<QAbstractListModel>()>;
// Registering the factory type lets QTest store it in a data column and hand it back through
// QFETCH.
Q_DECLARE_METATYPE(ModelWithOneRow)

// The roles every list model shows QML: numbers and names are what delegates bind to, so they must not move.
class tst_KeyedListModels : public QObject
{
    Q_OBJECT

private slots:
    void rolesAsViewsSeeThem_data();
    void rolesAsViewsSeeThem();
};

namespace {

// Numbers roles from Qt::UserRole + 1 in list order, so the order of names is itself under test:
// {"artist", "id"} gives UserRole+1 → "artist" and UserRole+2 → "id".
RoleNames numbered(const QList<QByteArray> &names)
{
    RoleNames roles;
    for (qsizetype i = 0; i < names.size(); ++i)
        roles.insert(Qt::UserRole + 1 + int(i), names.at(i));
    return roles;
}

// Captures the setter pointer and the row by value, so each call of the returned factory builds a
// new model holding a one-element list. The model is returned as its QAbstractListModel base.
template <typename Model, typename Row>
ModelWithOneRow oneRow(void (Model::*set)(const QList<Row> &), Row row)
{
    return [set, row] {
        auto model = std::make_unique<Model>();
        (model.get()->*set)({row});
        return std::unique_ptr<QAbstractListModel>(std::move(model));
    };
}

} // namespace

void tst_KeyedListModels::rolesAsViewsSeeThem_data()
{
    QTest::addColumn<ModelWithOneRow>("make");
    QTest::addColumn<RoleNames>("roles");
    QTest::addColumn<QString>("display");

    const Track song = testTrack({.url = QUrl(QStringLiteral("file:///m/uno.mp3")), .title = QStringLiteral("Uno")});
    // The display text is the track title even though the first role is "track".
    QTest::newRow("songs") << oneRow(&TrackListModel::setTracks, song)
                           << numbered({"track", "id", "url", "title", "artist", "album", "artworkURL",
                                        "hasArtworkURL", "isPreview", "cloudID", "hasCloudID"})
                           << QStringLiteral("Uno");
    QTest::newRow("preferred artists")
        << oneRow(&PreferredArtistListModel::setArtists,
                  PreferredArtist{QStringLiteral("UC1"), QStringLiteral("Ana"), std::nullopt})
        << numbered({"artist", "id", "name", "artworkURL", "hasArtworkURL"}) << QStringLiteral("Ana");
    QTest::newRow("playlists") << oneRow(&PlaylistListModel::setPlaylists,
                                         FennPlaylist{QUuid::createUuid(), QStringLiteral("Para correr"), {song}, 1.0})
                               << numbered({"playlist", "id", "name", "trackCount", "createdAt", "tracks"})
                               << QStringLiteral("Para correr");
    QTest::newRow("participants")
        << oneRow(&TogetherParticipantListModel::setParticipants,
                  TogetherParticipant{QStringLiteral("p1"), QStringLiteral("Beto"), true, false, true})
        << numbered({"participant", "id", "name", "isHost", "isPending", "isConnected"}) << QStringLiteral("Beto");
    QTest::newRow("albums") << oneRow(&AlbumListModel::setAlbums,
                                      AlbumEntry{QStringLiteral("Disco"), QStringLiteral("Ana"), song})
                            << numbered({"name", "artist", "track", "artworkURL", "hasArtworkURL"})
                            << QStringLiteral("Disco");
    QTest::newRow("artists") << oneRow(&ArtistListModel::setArtists,
                                       ArtistSuggestion{QStringLiteral("UC2"), QStringLiteral("Carla"), std::nullopt})
                             << numbered({"artistID", "name", "artworkURL", "hasArtworkURL"})
                             << QStringLiteral("Carla");
}

void tst_KeyedListModels::rolesAsViewsSeeThem()
{
    QFETCH(ModelWithOneRow, make);
    QFETCH(RoleNames, roles);
    QFETCH(QString, display);

    const std::unique_ptr<QAbstractListModel> model = make();
    // In QtTest mode the tester turns structural inconsistencies in the model into failures of
    // this test.
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model->roleNames(), roles);
    QCOMPARE(model->rowCount(), 1);
    // Reads the property through the meta-object; a missing property gives an invalid QVariant,
    // which converts to 0 and fails the compare.
    QCOMPARE(model->property("count").toInt(), 1);

    const QModelIndex row = model->index(0);
    // The role that names the row also answers as the display text.
    QCOMPARE(model->data(row, Qt::DisplayRole).toString(), display);
    // The failure message names the role that returned no value.
    for (auto role = roles.cbegin(); role != roles.cend(); ++role)
        QVERIFY2(model->data(row, role.key()).isValid(), role.value().constData());
    // The first number past the table must be empty: with 11 names, UserRole+12 returns nothing,
    // so the model serves no roles beyond those listed.
    QVERIFY(!model->data(row, Qt::UserRole + 1 + int(roles.size())).isValid());
    QVERIFY(!model->data(row, Qt::DecorationRole).isValid());
    // A row outside the list: Qt's index check says so, and there is no value.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("is not valid")));
    QVERIFY(!model->data(model->index(1), Qt::UserRole + 1).isValid());
}

ZZ_TEST_MAIN(tst_KeyedListModels)
#include "tst_KeyedListModels.moc"
