/*
 * Tests how MusicLibrary restores tracks from a Defaults store. On restore(), the library reads a
 * list of byte bookmarks under its settings key and turns each one that resolves to an existing
 * local file into a Track. Each test gets a fresh temporary directory holding a defaults.json
 * path. The bookmark() helper encodes a path as its UTF-8 bytes, and touch() creates the file the
 * bookmark points at. The tests cover a missing key, entries that do not resolve, titles taken
 * from file names, stored values of the wrong JSON shape, and a library that reads only its own
 * key and signals once.
 */
#include "catalog/MusicLibrary.h"
#include "platform/Defaults.h"

#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// The settings key that restoredLibrary() hands to every library it builds, and under which most
// tests store their bookmark lists.
const QString key = QStringLiteral("zeduzizuz.local-bookmarks");

// Encodes a path as its UTF-8 bytes; the tests expect the library to resolve such bytes back to
// that path.
QByteArray bookmark(const QString &path)
{
    return path.toUtf8();
}

void touch(const QString &path)
{
    // Writes a few bytes so that the file exists and is non-empty when restore() looks for it; an
    // existing file is truncated first.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("RIFF");
}

// A library restored at once, as the application makes it.
std::unique_ptr<MusicLibrary> restoredLibrary(const Defaults &defaults)
{
    // The library reads nothing until restore() is called, so tests that need the state before
    // restoring build MusicLibrary directly, as restoresItsOwnKeyWhenAsked does.
    auto library = std::make_unique<MusicLibrary>(defaults, key);
    library->restore();
    return library;
}

} // namespace

class tst_MusicLibrary : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void noStoredKey();
    void restoresInOrderSkippingWhatDoesNotResolve();
    void titles_data();
    void titles();
    void malformedStoredValue_data();
    void malformedStoredValue();
    void restoresItsOwnKeyWhenAsked();

private:
    QString m_settingsPath;
    // Recreated in init() before each test function and each data row, so files and defaults.json
    // never carry over from one test to the next.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_MusicLibrary::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Only a path inside the fresh directory; nothing creates the file here.
    m_settingsPath = m_dir->filePath(QStringLiteral("defaults.json"));
}

void tst_MusicLibrary::cleanup()
{
    // Destroying the QTemporaryDir removes the directory and everything the test put in it.
    m_dir.reset();
}

void tst_MusicLibrary::noStoredKey()
{
    Defaults defaults(m_settingsPath);
    // Another key is stored so that the store is not empty; the library must still come up with no
    // tracks when its own key is absent.
    defaults.setString(QStringLiteral("other"), QStringLiteral("x"));
    const auto library = restoredLibrary(defaults);
    QVERIFY(library->tracks().isEmpty());
}

void tst_MusicLibrary::restoresInOrderSkippingWhatDoesNotResolve()
{
    const QString music = m_dir->filePath(QStringLiteral("Música"));
    QVERIFY(QDir().mkpath(music));
    const QString first = music + QStringLiteral("/Canción.mp3");
    const QString deleted = music + QStringLiteral("/Borrada.mp3");
    const QString second = music + QStringLiteral("/Mi canción #1 100%.m4a");
    const QString third = music + QStringLiteral("/Zeta.flac");
    touch(first);
    touch(deleted);
    touch(second);
    touch(third);
    // Created and then removed, so its path is absolute and well formed but no longer resolves.
    QVERIFY(QFile::remove(deleted));

    Defaults defaults(m_settingsPath);
    // Eight entries, three of them good. The library is expected to keep third, first and second
    // in stored order and to drop the deleted file, the relative path, the folder, the bytes that
    // are not UTF-8 and the empty entry.
    defaults.setBytesList(key, {
                                   bookmark(third),
                                   bookmark(deleted),
                                   bookmark(first),
                                   bookmark(QStringLiteral("Música/Canción.mp3")), // relative
                                   bookmark(music),                                 // a folder
                                   QByteArray("\xff\xfe/tmp/x.mp3"),                // not UTF-8
                                   QByteArray(),
                                   bookmark(second),
                               });
    const auto library = restoredLibrary(defaults);

    const QList<Track> tracks = library->tracks();
    QCOMPARE(tracks.size(), 3);
    const QStringList paths{third, first, second};
    const QStringList titles{QStringLiteral("Zeta"), QStringLiteral("Canción"), QStringLiteral("Mi canción #1 100%")};
    // Collecting the ids in a set shows that each restored track gets its own id: three tracks
    // must give three distinct ids.
    QSet<QUuid> ids;
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        const Track &track = tracks.at(i);
        QCOMPARE(track.url, QUrl::fromLocalFile(paths.at(i)));
        QVERIFY(track.url.isLocalFile());
        QCOMPARE(track.url.toLocalFile(), paths.at(i));
        QCOMPARE(track.title, titles.at(i));
        // Every restored file gets these fixed artist and album strings, and none of the optional
        // fields.
        QCOMPARE(track.artist, QStringLiteral("Archivo local"));
        QCOMPARE(track.album, QStringLiteral("Biblioteca"));
        QVERIFY(!track.artworkURL);
        QVERIFY(!track.isPreview);
        QVERIFY(!track.cloudID);
        QVERIFY(!track.id.isNull());
        ids.insert(track.id);
    }
    QCOMPARE(ids.size(), 3);
    // The stored list is left as it was.
    QCOMPARE(defaults.bytesListValue(key)->size(), 8);
}

void tst_MusicLibrary::titles_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("title");

    // Only the last extension is dropped. Dots inside the name stay, a name with no dot is kept
    // whole, and a name whose only dot is the leading one keeps that dot.
    QTest::newRow("one extension") << QStringLiteral("Canción.mp3") << QStringLiteral("Canción");
    QTest::newRow("dots in the name") << QStringLiteral("A.B. Quintanilla - 2.0.ogg") << QStringLiteral("A.B. Quintanilla - 2.0");
    QTest::newRow("no extension") << QStringLiteral("Sin extensión") << QStringLiteral("Sin extensión");
    QTest::newRow("hidden file") << QStringLiteral(".oculta") << QStringLiteral(".oculta");
}

void tst_MusicLibrary::titles()
{
    QFETCH(QString, fileName);
    QFETCH(QString, title);
    const QString path = m_dir->filePath(fileName);
    touch(path);

    Defaults defaults(m_settingsPath);
    defaults.setBytesList(key, {bookmark(path)});
    const auto library = restoredLibrary(defaults);
    QCOMPARE(library->tracks().size(), 1);
    QCOMPARE(library->tracks().first().title, title);
}

void tst_MusicLibrary::malformedStoredValue_data()
{
    QTest::addColumn<QByteArray>("storedValue");

    // Written as the defaults file keeps it: binary values are {"bytes": base64}. BOOKMARK stands for a
    // bookmark of an existing file.
    QTest::newRow("a string among bookmarks") << QByteArray(R"([{"bytes":"BOOKMARK"},"/tmp/a.mp3"])");
    QTest::newRow("a number among bookmarks") << QByteArray(R"([{"bytes":"BOOKMARK"},1])");
    QTest::newRow("one bookmark, not a list") << QByteArray(R"({"bytes":"BOOKMARK"})");
    QTest::newRow("a path string") << QByteArray(R"("PATH")");
}

void tst_MusicLibrary::malformedStoredValue()
{
    QFETCH(QByteArray, storedValue);
    const QString path = m_dir->filePath(QStringLiteral("a.mp3"));
    touch(path);
    // Writes the defaults file by hand with the given JSON as the key's value, then builds a fresh
    // Defaults and library from it. Returns the restored track count, or -1 if the file cannot be
    // opened.
    auto restoredFrom = [&](const QByteArray &value) {
        QFile file(m_settingsPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return qsizetype(-1);
        file.write("{\"" + key.toUtf8() + "\": " + value + "}");
        file.close();
        Defaults defaults(m_settingsPath);
        return restoredLibrary(defaults)->tracks().size();
    };

    // The hand-written form is the stored one: a well-formed list of it restores the file.
    QCOMPARE(restoredFrom(R"([{"bytes":")" + bookmark(path).toBase64() + R"("}])"), qsizetype(1));
    // BOOKMARK and PATH are replaced with the base64 bookmark and the raw path of the file just
    // created. Every malformed shape must then restore nothing, even the ones that hold a good
    // bookmark.
    storedValue.replace("BOOKMARK", bookmark(path).toBase64()).replace("PATH", path.toUtf8());
    QCOMPARE(restoredFrom(storedValue), qsizetype(0));
}

void tst_MusicLibrary::restoresItsOwnKeyWhenAsked()
{
    const QString path = m_dir->filePath(QStringLiteral("Compartida.wav"));
    const QString other = m_dir->filePath(QStringLiteral("Otra.wav"));
    touch(path);
    touch(other);
    Defaults defaults(m_settingsPath);
    const QString ownKey = QStringLiteral("otra.biblioteca");
    defaults.setBytesList(ownKey, {bookmark(path)});
    defaults.setBytesList(key, {bookmark(other)});

    // Both keys hold a resolvable file, so a single track titled Compartida shows that the library
    // read only the key it was given.
    MusicLibrary library(defaults, ownKey);
    QCOMPARE(library.bookmarksKey(), ownKey);
    QVERIFY(library.tracks().isEmpty()); // nothing is read before restore()
    QSignalSpy changed(&library, &MusicLibrary::tracksChanged);
    library.restore();
    // restore() emits tracksChanged exactly once here.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(library.tracks().size(), 1);
    QCOMPARE(library.tracks().first().title, QStringLiteral("Compartida"));
    // The tracks list is also a Qt property with a notify signal, so bindings that read it are
    // told when restore() changes it.
    const QVariant property = library.property("tracks");
    QVERIFY(property.isValid());
    QCOMPARE(property.value<QList<Track>>(), library.tracks());
    QVERIFY(library.metaObject()->property(library.metaObject()->indexOfProperty("tracks")).hasNotifySignal());
}

ZZ_TEST_MAIN(tst_MusicLibrary)
#include "tst_MusicLibrary.moc"
