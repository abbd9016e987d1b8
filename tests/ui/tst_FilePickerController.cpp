/*
 * Tests the file picker controller: how typed text resolves against a folder, what accept does in
 * save and open modes, which folder the picker starts in, and moving between folders. The accept
 * and movement tests build real folders and files in a QTemporaryDir, because the controller
 * checks what exists on disk. accept rows write "@" for the temporary folder, and the real lambda
 * swaps in its path before typing and before comparing the field. The start-folder rows rely on
 * /tmp existing and on the home folder as the fallback.
 */
#include "ui/viewmodels/FilePickerController.h"

#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class tst_FilePickerController : public QObject
{
    Q_OBJECT

private slots:
    void resolve_data();
    void resolve();
    void accept_data();
    void accept();
    void startsInAFolderThatExists_data();
    void startsInAFolderThatExists();
    void movesBetweenFolders();
};

void tst_FilePickerController::resolve_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("path");

    // Home is where a leading tilde leads in the rows below.
    const QString home = QDir::homePath();
    QTest::newRow("a name") << QStringLiteral("copia.json") << QStringLiteral("/srv/música/copia.json");
    // Spaces around the typed text are trimmed before resolving.
    QTest::newRow("a name with spaces around") << QStringLiteral("  copia.json ") << QStringLiteral("/srv/música/copia.json");
    QTest::newRow("a subfolder's file") << QStringLiteral("viejas/copia.json") << QStringLiteral("/srv/música/viejas/copia.json");
    // Relative text resolves against the base folder, and ".." climbs from /srv/música to /srv.
    QTest::newRow("the parent's file") << QStringLiteral("../copia.json") << QStringLiteral("/srv/copia.json");
    QTest::newRow("a whole path") << QStringLiteral("/tmp/otra/copia.json") << QStringLiteral("/tmp/otra/copia.json");
    // Whole paths are cleaned too, dropping the doubled slash and the ".".
    QTest::newRow("a whole path to tidy") << QStringLiteral("/tmp//otra/./copia.json") << QStringLiteral("/tmp/otra/copia.json");
    QTest::newRow("from home") << QStringLiteral("~/copia.json") << home + QStringLiteral("/copia.json");
    QTest::newRow("home") << QStringLiteral("~") << home;
    // A tilde expands only on its own or before a slash; otherwise it is part of the name.
    QTest::newRow("a name starting with a tilde") << QStringLiteral("~copia.json") << QStringLiteral("/srv/música/~copia.json");
    // Blank text resolves to an empty path.
    QTest::newRow("nothing") << QStringLiteral("   ") << QString();
}

void tst_FilePickerController::resolve()
{
    QFETCH(QString, typed);
    QFETCH(QString, path);
    // Every row resolves against the same base folder, /srv/música.
    QCOMPARE(FilePickerController::resolve(typed, QStringLiteral("/srv/música")), path);
}

void tst_FilePickerController::accept_data()
{
    QTest::addColumn<bool>("saving");
    QTest::addColumn<QString>("typed");
    // Relative to the temporary folder; empty: nothing chosen.
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("folderAfter");
    QTest::addColumn<QString>("fieldAfter");

    // Offered as the starting file name when saving; opening offers none.
    const QString offered = QStringLiteral("ZeduZizuz-playlists.json");
    // Accepting the offered name chooses that file inside the start folder and leaves the field as
    // it was.
    QTest::newRow("the offered name") << true << offered << QStringLiteral("inicio/") + offered << QStringLiteral("inicio") << offered;
    QTest::newRow("a whole path elsewhere")
        << true << QStringLiteral("@/otra/mía.json") << QStringLiteral("otra/mía.json") << QStringLiteral("inicio") << QStringLiteral("@/otra/mía.json");
    // When saving, the chosen file need not exist yet.
    QTest::newRow("a whole path to a file not there yet")
        << true << QStringLiteral("@/nueva.json") << QStringLiteral("nueva.json") << QStringLiteral("inicio") << QStringLiteral("@/nueva.json");
    // A folder's path opens that folder instead of choosing it, and the field falls back to the
    // offered name.
    QTest::newRow("a folder's path opens it") << true << QStringLiteral("@/otra") << QString() << QStringLiteral("otra") << offered;
    QTest::newRow("a subfolder's name opens it") << true << QStringLiteral("sub") << QString() << QStringLiteral("inicio/sub") << offered;
    QTest::newRow("an existing file to open") << false << QStringLiteral("@/otra/mía.json") << QStringLiteral("otra/mía.json")
                                              << QStringLiteral("inicio") << QStringLiteral("@/otra/mía.json");
    // While opening, a folder typed as a relative path is entered, and the field is left empty
    // because nothing was offered.
    QTest::newRow("a folder while opening") << false << QStringLiteral("../otra") << QString() << QStringLiteral("otra") << QString();
    // An empty field chooses nothing and stays in the start folder.
    QTest::newRow("an empty field") << true << QString() << QString() << QStringLiteral("inicio") << QString();
}

void tst_FilePickerController::accept()
{
    QFETCH(bool, saving);
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    QFETCH(QString, folderAfter);
    QFETCH(QString, fieldAfter);

    QTemporaryDir dir;
    // Creates inicio/sub and otra, plus one existing file, otra/mía.json, for the rows to point
    // at.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("inicio/sub")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("otra")));
    QFile existing(dir.filePath(QStringLiteral("otra/mía.json")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    // "@" stands for the temporary folder.
    const auto real = [&](QString text) { return text.replace(QLatin1Char('@'), dir.path()); };

    FilePickerController picker;
    // The picker starts in inicio, with the offered name only when saving.
    picker.begin(saving, dir.filePath(QStringLiteral("inicio")), saving ? QStringLiteral("ZeduZizuz-playlists.json") : QString());
    QCOMPARE(picker.acceptLabel(), saving ? QStringLiteral("Guardar") : QStringLiteral("Abrir"));
    QSignalSpy chosenSpy(&picker, &FilePickerController::chosen);
    picker.setFileName(real(typed));
    picker.accept();
    // The chosen signal fires once with the file's URL, or not at all when the row expects
    // nothing.
    QCOMPARE(chosenSpy.count(), chosen.isEmpty() ? 0 : 1);
    if (!chosen.isEmpty())
        QCOMPARE(chosenSpy.at(0).at(0).toUrl(), QUrl::fromLocalFile(dir.filePath(chosen)));
    QCOMPARE(picker.folder(), dir.filePath(folderAfter));
    QCOMPARE(picker.fileName(), real(fieldAfter));
    // Choosing makes nothing.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("nueva.json"))));
}

void tst_FilePickerController::startsInAFolderThatExists_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("shown");

    QTest::newRow("a folder") << QStringLiteral("/tmp") << QStringLiteral("/tmp");
    // A trailing slash is trimmed off the shown folder.
    QTest::newRow("untidy") << QStringLiteral("/tmp/") << QStringLiteral("/tmp");
    // A folder that doesn't exist falls back to the home folder.
    QTest::newRow("gone") << QStringLiteral("/tmp/no-existe-esta-carpeta") << QDir::homePath();
    // A relative folder isn't used; the picker shows home instead.
    QTest::newRow("relative") << QStringLiteral("tmp") << QDir::homePath();
    QTest::newRow("nothing") << QString() << QDir::homePath();
}

void tst_FilePickerController::startsInAFolderThatExists()
{
    QFETCH(QString, folder);
    QFETCH(QString, shown);
    FilePickerController picker;
    // Moving to / first means a home result can't be left over from an earlier folder.
    picker.enter(QStringLiteral("/"));
    picker.begin(false, folder, QString());
    QCOMPARE(picker.folder(), shown);
    // folderUrl is the local-file URL of the same folder.
    QCOMPARE(picker.folderUrl(), QUrl::fromLocalFile(shown));
}

void tst_FilePickerController::movesBetweenFolders()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("a/b")));
    QFile file(dir.filePath(QStringLiteral("a/copia.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    FilePickerController picker;
    picker.begin(false, dir.filePath(QStringLiteral("a")), QString());
    // The spy starts after begin, so only the moves below are counted.
    QSignalSpy moved(&picker, &FilePickerController::folderChanged);
    // Selecting a folder's row enters it.
    picker.select(dir.filePath(QStringLiteral("a/b")));
    QCOMPARE(picker.folder(), dir.filePath(QStringLiteral("a/b")));
    picker.goUp();
    QCOMPARE(picker.folder(), dir.filePath(QStringLiteral("a")));
    // A file's row fills the field and stays in the folder.
    picker.select(dir.filePath(QStringLiteral("a/copia.json")));
    QCOMPARE(picker.fileName(), QStringLiteral("copia.json"));
    QCOMPARE(picker.folder(), dir.filePath(QStringLiteral("a")));
    // A file is no folder to enter.
    picker.enter(dir.filePath(QStringLiteral("a/copia.json")));
    QCOMPARE(picker.folder(), dir.filePath(QStringLiteral("a")));
    // Only the two real moves count: into b and back up; selecting or entering a file moves
    // nothing.
    QCOMPARE(moved.count(), 2);

    picker.enter(QStringLiteral("/"));
    // At / there is no parent, so goUp leaves the folder unchanged.
    QVERIFY(!picker.canGoUp());
    picker.goUp();
    QCOMPARE(picker.folder(), QStringLiteral("/"));
    picker.enter(dir.path());
    QVERIFY(picker.canGoUp());
}

ZZ_TEST_MAIN(tst_FilePickerController)
#include "tst_FilePickerController.moc"
