/*
 * Tests the updater from release list to installed bundle against a fake HTTPS server, on real
 * files under the home folder and a temporary folder of the test's own. initTestCase makes the
 * signing keys and the old, new and per-mode bundles once; each test then serves an archive
 * through installServed, which lists, downloads and installs it, and checks the installed tree,
 * the hidden leftovers beside it and the error code. Failures are forced by wrapping hooks of
 * UpdaterSystem (rename, isWritable, startDetached, quit) around the real ones, or by Tamper
 * functions that edit archive entries before repacking. init empties ~/Applications first, and
 * cleanup requires every work folder to be gone, whether the install succeeded or failed.
 */
#include "updater/BundleArchive.h"
#include "updater/Updater.h"
#include "updater/UpdaterError.h"
#include "updater/SystemError.h"

#include "FakeHttpServer.h"
#include "TaskOutcome.h"
#include "TestCertificate.h"
#include "TestMain.h"
#include "UpdaterFixture.h"
#include "Settle.h"
#include "platform/Http.h"
#include "platform/WebPagePlugin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>
#include <QUuid>

#include <atomic>
#include <cerrno>
#include <functional>

#include <sys/stat.h>

using UpdaterFixture::Entry;
using Tamper = std::function<void(QList<Entry> &)>;

// Registered so a Tamper can be a QTest data column and be fetched in tamperedReleases.
Q_DECLARE_METATYPE(Tamper)

namespace {

// installServed routes this path to a release list that names only the archive it has just served.
const QString listPath = QStringLiteral("/api/ota/linux/releases");

QString applications()
{
    // init removes this whole folder before each test, so every test starts with nothing
    // installed.
    return QDir::homePath() + QStringLiteral("/Applications");
}

QString installedPath()
{
    return applications() + QStringLiteral("/ZeduZizuz.app");
}

// Gives an empty string when bundle.json cannot be opened, is not a JSON object or has no string
// "version", so a missing bundle compares as empty.
QString installedVersion(const QString &bundle = installedPath())
{
    QFile file(bundle + QStringLiteral("/bundle.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("version")).toString();
}

// Hidden leftovers of a swap (backups, copies in progress) beside the installed bundle.
QStringList leftoversBeside(const QString &folder)
{
    // QDir::Hidden is needed because the names start with a dot; QDir::System also lists broken
    // symlinks, so no kind of leftover escapes the check.
    return QDir(folder).entryList({QStringLiteral(".ZeduZizuz-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

QStringList workFolders()
{
    // Because initTestCase points TMPDIR at the test's own folder, QDir::tempPath() lists only
    // work folders made by this test run.
    return QDir(QDir::tempPath()).entryList({QStringLiteral("ZeduZizuz-update-*")}, QDir::AllEntries | QDir::Hidden);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so callers compare it instead of
    // failing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void setBundleField(QList<Entry> &entries, const QString &key, const QString &value)
{
    // Edits the bundle.json entry in place and writes it back as compact JSON with one key set;
    // the manifest signature no longer matches unless the caller resigns the entries afterwards.
    Entry *description = UpdaterFixture::find(entries, "ZeduZizuz.app/bundle.json");
    QJsonObject object = QJsonDocument::fromJson(description->data).object();
    object.insert(key, value);
    description->data = QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The categories of the warnings logged while it is installed, for tests that check where a warning goes.
QtMessageHandler chainedHandler = nullptr;
// Reset by the test before the handler is installed; it keeps only warnings, not debug or info
// messages.
QStringList warningCategories;

// Every message is passed on to the handler that was installed before, so QTest::ignoreMessage
// still sees it; chainedHandler must hold the value returned by qInstallMessageHandler before this
// runs.
void recordWarningCategory(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg)
        warningCategories.append(QString::fromLatin1(context.category));
    chainedHandler(type, context, text);
}

} // namespace

// Each install test serves one archive and checks both the outcome and the files on disk,
// including folders that a wrong install would write into.
class tst_UpdaterInstall : public QObject
{
    Q_OBJECT

    Http m_http;
    // Gives the fake server its certificate, and the updater the client configuration that trusts
    // it.
    TestCertificate m_certificate;
    std::unique_ptr<FakeHttpServer> m_server;
    QString m_scratch;
    QString m_outside; // a folder outside every bundle that no archive may write into
    QString m_record;  // written by a bundle's program when it starts
    // Signs every release; its public key is the one each Updater is built with.
    UpdaterFixture::KeyPair m_key;
    // Used only to sign the "signature by another key" row, which must be refused.
    UpdaterFixture::KeyPair m_otherKey;
    // The 1.0.8 release, extracted directly by installOld as the previously installed bundle.
    UpdaterFixture::Archive m_old;
    UpdaterFixture::Archive m_new;
    // Entries of the 1.0.9 archive, read once; each tamper row edits its own copy.
    QList<Entry> m_newEntries;
    QList<Entry> m_modeEntries; // the bundle of every bundleModes row, read by the first
    // Still running after initTestCase; the first bundleModes row waits for it to finish.
    std::unique_ptr<QProcess> m_modesBundling;
    // The bundle of this build's program, made while the other tests run.
    std::unique_ptr<QProcess> m_buildBundling;

    // initTestCase starts bundling this program only when it is executable here; otherwise
    // installsBundleOfThisBuild is skipped.
    static QString builtProgram() { return QStringLiteral(ZZ_BINARY_DIR "/src/app/zeduzizuz"); }

    // One file bundled with givenMode; the rows expect a file to come out 0755 only when it is a
    // script or ELF program marked executable, e.g. a script at 0640 is bundled 0644 and a licence
    // text at 0755 is bundled 0644.
    struct ModeCase
    {
        const char *name; // also the file's name in the bundle
        QByteArray content;
        int givenMode;
        int bundledMode;
    };
    static QList<ModeCase> modeCases()
    {
        // Real ELF content for the "program" row, read from the system's own binary.
        const QByteArray elf = readFile(QStringLiteral("/bin/true"));
        return {{"licence text marked executable", QByteArray("Copyright\n"), 0755, 0644},
                {"font marked executable", QByteArray("\0\1\0\0\0\x0c", 6), 0775, 0644},
                {"script", QByteArray("#!/bin/sh\nexit 0\n"), 0700, 0755},
                {"script not marked executable", QByteArray("#!/bin/sh\nexit 0\n"), 0640, 0644},
                {"program", elf, 0750, 0755},
                {"text", QByteArray("la\n"), 0600, 0644}};
    }
    // Numbers the archive paths served, so each archive gets its own path such as /files/1.tar.gz.
    int m_served = 0;

    // The real system with only TLS replaced, so the fake server's certificate is accepted while
    // files, processes and renames stay real.
    UpdaterSystem system() const
    {
        UpdaterSystem system = UpdaterSystem::real();
        system.tls = m_certificate.clientConfiguration();
        return system;
    }

    Updater updater(UpdaterSystem system)
    {
        // Points the updater at the fake server and makes it trust only releases signed with
        // m_key.
        return Updater(m_http, m_server->origin(), m_key.publicKey, std::move(system));
    }

    // Serves the archive as the release with this tag and runs the whole road: list, download, install.
    TaskOutcome<QString> installServed(const QByteArray &archive, const QString &tag, const Updater &updater)
    {
        // The digest is computed from the archive actually served, so tampered archives still pass
        // the download check and fail only in install.
        const QString path = QStringLiteral("/files/%1.tar.gz").arg(++m_served);
        m_server->route(path, {200, {}, archive, 0, false});
        m_server->route(listPath,
                        FakeReply::json(UpdaterFixture::releaseJson(
                            tag, m_server->origin() + path, QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex())));
        // Listing and downloading are not under test here, so a failure there ends the whole run
        // with qFatal.
        const auto release = waitForOutcome(updater.latest());
        if (!release.value)
            qFatal("the release list failed");
        const auto downloaded = waitForOutcome(updater.download(*release.value));
        if (!downloaded.value)
            qFatal("the download failed");
        // The outcome holds either the installed bundle's path or the install error.
        return waitForOutcome(updater.install(*release.value, *downloaded.value));
    }

    QByteArray archiveOf(const QList<Entry> &entries)
    {
        // Every call overwrites the same scratch file, so the bytes are read back before the next
        // tamper.
        const QString path = m_scratch + QStringLiteral("/tampered.tar.gz");
        UpdaterFixture::writeArchive(path, entries);
        return readFile(path);
    }

    // Extracts the old archive without the updater, so the previous bundle does not depend on the
    // code under test.
    void installOld(const QString &folder = applications())
    {
        QDir(folder + QStringLiteral("/ZeduZizuz.app")).removeRecursively();
        QDir().mkpath(folder);
        BundleArchive().extract(m_old.path, folder);
        QCOMPARE(installedVersion(folder + QStringLiteral("/ZeduZizuz.app")), QStringLiteral("1.0.8"));
    }

private slots:
    // TMPDIR must be set before anything else makes a temporary folder, or work folders would land
    // outside the folder cleanup checks.
    void initTestCase()
    {
        // Work folders go to a temporary folder of this test's own, where leftovers can be seen.
        const QString root = IsolatedEnvironment::current().root();
        QDir().mkpath(root + QStringLiteral("/tmp"));
        // On Unix QDir::tempPath() reads TMPDIR, which is what both the updater and workFolders
        // use.
        qputenv("TMPDIR", QFile::encodeName(root + QStringLiteral("/tmp")));
        m_scratch = root + QStringLiteral("/scratch");
        m_outside = root + QStringLiteral("/outside");
        m_record = root + QStringLiteral("/started.txt");
        QDir().mkpath(m_scratch);
        QDir().mkpath(m_outside);

        QVERIFY(m_certificate.isValid());
        m_server = std::make_unique<FakeHttpServer>(m_certificate.serverConfiguration());
        m_key = UpdaterFixture::makeKeys(m_scratch, QStringLiteral("release"));
        // Bundling the build is started first, so it runs alongside all the other bundling and
        // tests.
        if (QFileInfo(builtProgram()).isExecutable()) {
            m_buildBundling = UpdaterFixture::startReleaseFromBuild(QStringLiteral(ZZ_BINARY_DIR), QStringLiteral("1.0.9"),
                                                                    m_key.secretKeyPath, m_scratch + QStringLiteral("/build"));
        }
        m_otherKey = UpdaterFixture::makeKeys(m_scratch, QStringLiteral("other"));
        // The program in this tree records where it started in m_record, which the relaunch test
        // reads back.
        const QString tree = UpdaterFixture::makeProgramTree(m_scratch + QStringLiteral("/tree"), m_record);
        // The bundles are made side by side.
        const auto old = UpdaterFixture::startRelease(tree, QStringLiteral("1.0.8"), m_key.secretKeyPath,
                                                      m_scratch + QStringLiteral("/old"));
        // Old and new are bundled from the same tree and differ only in version.
        const auto fresh = UpdaterFixture::startRelease(tree, QStringLiteral("1.0.9"), m_key.secretKeyPath,
                                                        m_scratch + QStringLiteral("/new"));
        // The bundle of every bundleModes row: each row's file, given its mode.
        const QString modesTree = m_scratch + QStringLiteral("/modes");
        UpdaterFixture::makeProgramTree(modesTree, m_record);
        for (const ModeCase &each : modeCases()) {
            // Each file is named after its row, so bundleModes can find it by its data tag.
            const QString path = modesTree + QStringLiteral("/share/zeduzizuz/") + QLatin1String(each.name);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(each.content), each.content.size());
            file.close();
            // chmod sets exactly the given bits, including 0640 and 0700, before the bundler reads
            // them.
            QVERIFY(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(each.givenMode)) == 0);
        }
        // Not finished here; the first bundleModes row waits for it, so the other bundling can
        // overlap.
        m_modesBundling = UpdaterFixture::startRelease(modesTree, QStringLiteral("1.0.9"), m_key.secretKeyPath,
                                                       m_scratch + QStringLiteral("/modes-out"));
        // finishRelease waits for a bundling started above; both ran side by side until now.
        m_old = UpdaterFixture::finishRelease(*old);
        m_new = UpdaterFixture::finishRelease(*fresh);
        // Checks that the digest the release reports matches the archive file on disk.
        QCOMPARE(UpdaterFixture::sha256Of(m_new.path), m_new.sha256);
        m_newEntries = UpdaterFixture::readArchive(m_new.path);
    }

    // Drops the Http connections still open to the fake server at the end of the run.
    void cleanupTestCase() { m_http.manager().clearConnectionCache(); }

    void init()
    {
        QDir(applications()).removeRecursively();
        // The relaunch test waits for this file to appear, so an old one must not remain.
        QFile::remove(m_record);
    }

    void cleanup()
    {
        // Every install must remove its work folder, including the ones that fail or roll back.
        QVERIFY(workFolders().isEmpty());
    }

    void replacesInstalledBundle()
    {
        installOld();
        // The tag carries a leading "v" here; installsWhereNothingWas passes one without it.
        const auto outcome = installServed(readFile(m_new.path), QStringLiteral("v1.0.9"), updater(system()));
        QCOMPARE(outcome.value, std::optional(installedPath()));
        QCOMPARE(installedVersion(), QStringLiteral("1.0.9"));
        QVERIFY(leftoversBeside(applications()).isEmpty());
        // The archive stays where the download put it; the store removes it.
        QVERIFY(QFileInfo::exists(QDir::homePath() + QStringLiteral("/Downloads/ZeduZizuz-1.0.9.tar.gz")));
        // The bundle went in as signed: same files, same modes.
        const QString check = m_scratch + QStringLiteral("/check");
        // The signed archive is extracted afresh as the reference the installed tree is compared
        // against.
        QDir(check).removeRecursively();
        QDir().mkpath(check);
        BundleArchive().extract(m_new.path, check);
        // treeSnapshot lines carry each path and its mode, so a changed file or mode shows up as a
        // different line.
        QCOMPARE(UpdaterFixture::treeSnapshot(installedPath()),
                 UpdaterFixture::treeSnapshot(check + QStringLiteral("/ZeduZizuz.app")));
    }

    void bundleModes_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("bundledMode");
        // The data tag is the file's name, which bundleModes uses to find the entry.
        for (const ModeCase &each : modeCases())
            QTest::newRow(each.name) << each.content << each.bundledMode;
    }

    void bundleModes()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, bundledMode);
        // One bundle holds every row's file: each is judged on its own, and bundling takes its time.
        if (m_modeEntries.isEmpty())
            m_modeEntries = UpdaterFixture::readArchive(UpdaterFixture::finishRelease(*m_modesBundling).path);

        const QByteArray item = QByteArray("share/zeduzizuz/") + QTest::currentDataTag();
        const Entry *entry = UpdaterFixture::find(m_modeEntries, "ZeduZizuz.app/" + item);
        QVERIFY(entry);
        QCOMPARE(entry->mode, bundledMode);
        QCOMPARE(entry->data, content);
        // The manifest lists the same mode.
        const QByteArray manifest = UpdaterFixture::find(m_modeEntries, "ZeduZizuz.app/_CodeSignature/manifest")->data;
        // The manifest line is " 0<octal mode> <size> <path>"; for the "text" row that is " 0644 3
        // share/zeduzizuz/text" followed by a newline.
        QVERIFY(manifest.contains(QByteArray(" 0") + QByteArray::number(bundledMode, 8) + ' '
                                  + QByteArray::number(content.size()) + ' ' + item + '\n'));
    }

    void installsWhereNothingWas()
    {
        // Applications does not exist yet, so the install must create the folder as well.
        QVERIFY(!QFileInfo::exists(applications()));
        const auto outcome = installServed(readFile(m_new.path), QStringLiteral("1.0.9"), updater(system()));
        QCOMPARE(outcome.value, std::optional(installedPath()));
        QCOMPARE(installedVersion(), QStringLiteral("1.0.9"));
    }

    // Each row edits the entries of the valid 1.0.9 bundle; rows ending in resign carry a valid
    // signature, so only the checks on bundle.json, entry paths and modes can refuse them.
    void tamperedReleases_data()
    {
        QTest::addColumn<Tamper>("tamper");
        const QString otherKey = m_otherKey.secretKeyPath;
        const QString key = m_key.secretKeyPath;
        const QByteArray outside = QFile::encodeName(m_outside);

        QTest::newRow("changed file") << Tamper([](QList<Entry> &entries) {
            UpdaterFixture::find(entries, "ZeduZizuz.app/share/zeduzizuz/sound.txt")->data = "LA LA LA\n";
        });
        QTest::newRow("extra file") << Tamper([](QList<Entry> &entries) {
            // The fields are entry kind, path, mode, file data and link target.
            entries.append({Entry::file, "ZeduZizuz.app/share/zeduzizuz/extra.txt", 0644, "extra", {}, 0});
        });
        QTest::newRow("missing file") << Tamper([](QList<Entry> &entries) {
            entries.removeIf([](const Entry &entry) { return entry.path == "ZeduZizuz.app/.hidden"; });
        });
        QTest::newRow("mode changed") << Tamper([](QList<Entry> &entries) {
            UpdaterFixture::find(entries, "ZeduZizuz.app/share/zeduzizuz/sound.txt")->mode = 0755;
        });
        // A link to the outside folder, then a file written through it; following the link would
        // leave planted.txt in m_outside.
        QTest::newRow("link pointing out of the bundle") << Tamper([outside](QList<Entry> &entries) {
            entries.append({Entry::symlink, "ZeduZizuz.app/share/zeduzizuz/out", 0777, {}, outside, 0});
            entries.append({Entry::file, "ZeduZizuz.app/share/zeduzizuz/out/planted.txt", 0644, "x", {}, 0});
        });
        QTest::newRow("entry with \"..\"") << Tamper([](QList<Entry> &entries) {
            // The path climbs out of the extraction folder into the outside folder.
            entries.append({Entry::file, "ZeduZizuz.app/../../../outside/planted.txt", 0644, "x", {}, 0});
        });
        QTest::newRow("absolute entry") << Tamper([outside](QList<Entry> &entries) {
            entries.append({Entry::file, outside + "/planted.txt", 0644, "x", {}, 0});
        });
        QTest::newRow("wrong id, validly signed") << Tamper([key](QList<Entry> &entries) {
            setBundleField(entries, QStringLiteral("id"), QStringLiteral("ziv.idudavore.other"));
            UpdaterFixture::resign(entries, key);
        });
        QTest::newRow("wrong version, validly signed") << Tamper([key](QList<Entry> &entries) {
            setBundleField(entries, QStringLiteral("version"), QStringLiteral("1.0.9.0"));
            UpdaterFixture::resign(entries, key);
        });
        QTest::newRow("another executable, validly signed") << Tamper([key](QList<Entry> &entries) {
            setBundleField(entries, QStringLiteral("executable"), QStringLiteral("bin/../bin/zeduzizuz"));
            UpdaterFixture::resign(entries, key);
        });
        QTest::newRow("program not executable, validly signed") << Tamper([key](QList<Entry> &entries) {
            UpdaterFixture::find(entries, "ZeduZizuz.app/bin/zeduzizuz")->mode = 0644;
            UpdaterFixture::resign(entries, key);
        });
        QTest::newRow("signature by another key") << Tamper([otherKey](QList<Entry> &entries) {
            UpdaterFixture::find(entries, "ZeduZizuz.app/share/zeduzizuz/sound.txt")->data = "changed\n";
            UpdaterFixture::resign(entries, otherKey);
        });
        // Keeps the signature file's layout but flips one bit in the Base64 text of its second
        // line, so it still parses and no longer verifies.
        QTest::newRow("corrupted signature") << Tamper([](QList<Entry> &entries) {
            QByteArray &signature = UpdaterFixture::find(entries, "ZeduZizuz.app/_CodeSignature/manifest.minisig")->data;
            QList<QByteArray> lines = signature.split('\n');
            QByteArray decoded = QByteArray::fromBase64(lines[1]);
            decoded[40] = static_cast<char>(decoded[40] ^ 0x10);
            lines[1] = decoded.toBase64();
            signature = lines.join('\n');
        });
        // Longer than any file name can be: refused as the archive's fault, not reported as the disk's.
        QTest::newRow("entry name of 300 characters") << Tamper([](QList<Entry> &entries) {
            // 300 characters is more than a file name may have on common Linux file systems, where
            // the limit is 255.
            entries.append({Entry::file, "ZeduZizuz.app/share/zeduzizuz/" + QByteArray(300, 'n'), 0644, "x", {}, 0});
        });
        QTest::newRow("malformed signature file") << Tamper([](QList<Entry> &entries) {
            UpdaterFixture::find(entries, "ZeduZizuz.app/_CodeSignature/manifest.minisig")->data = "not a signature\n";
        });
    }

    // Every row must give invalidApplication, leave the old install as it was, and write nothing
    // into the outside folder.
    void tamperedReleases()
    {
        QFETCH(Tamper, tamper);
        installOld();
        const QStringList before = UpdaterFixture::treeSnapshot(applications());
        // A copy, so each row starts from the untouched entries.
        QList<Entry> entries = m_newEntries;
        tamper(entries);

        const auto outcome = installServed(archiveOf(entries), QStringLiteral("v1.0.9"), updater(system()));
        const auto error = outcome.errorAs<UpdaterError>();
        QVERIFY(error);
        QCOMPARE(error->code(), UpdaterError::invalidApplication);
        QCOMPARE(UpdaterFixture::treeSnapshot(applications()), before);
        QVERIFY(QDir(m_outside).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    void failedCheckInPlaceRollsBack_data()
    {
        QTest::addColumn<bool>("hadPrevious");
        QTest::newRow("previous bundle restored") << true;
        QTest::newRow("nothing was installed") << false;
    }

    void failedCheckInPlaceRollsBack()
    {
        QFETCH(bool, hadPrevious);
        if (hadPrevious)
            installOld();
        else
            QDir().mkpath(applications());
        // With no previous bundle, the snapshot is of an empty Applications folder.
        const QStringList before = UpdaterFixture::treeSnapshot(applications());

        // The bundle is spoiled right after it is moved into place, so that only the last check can see it.
        UpdaterSystem spoiling = system();
        const auto rename = spoiling.rename;
        // A rename from the temporary folder onto the installed path is the move into place; right
        // after it succeeds, an extra file is written into the bundle so that only the check made
        // in place can find it.
        spoiling.rename = [rename](const QString &from, const QString &to) {
            const int result = rename(from, to);
            if (result == 0 && to == installedPath() && from.startsWith(QDir::tempPath())) {
                QFile intruder(to + QStringLiteral("/intruder"));
                if (intruder.open(QIODevice::WriteOnly))
                    intruder.write("x");
            }
            return result;
        };
        const auto outcome = installServed(readFile(m_new.path), QStringLiteral("1.0.9"), updater(spoiling));
        const auto error = outcome.errorAs<UpdaterError>();
        QVERIFY(error);
        QCOMPARE(error->code(), UpdaterError::invalidApplication);
        QCOMPARE(UpdaterFixture::treeSnapshot(applications()), before);
        // A previous bundle must be back; with none, nothing may remain at the installed path.
        QCOMPARE(QFileInfo::exists(installedPath()), hadPrevious);
        QVERIFY(leftoversBeside(applications()).isEmpty());
    }

    void failedRestoreNamesTheBackup()
    {
        installOld();
        const QStringList before = UpdaterFixture::treeSnapshot(installedPath());
        // The new bundle fails its last check in place, and the previous one cannot be moved back.
        UpdaterSystem stuck = system();
        const auto rename = stuck.rename;
        // Refuses only moving the backup back into place, so the rollback itself fails; the hooks
        // return 0 on success and an errno value on failure.
        stuck.rename = [rename](const QString &from, const QString &to) {
            if (to == installedPath() && from.contains(QLatin1String(".ZeduZizuz-backup-")))
                return EACCES;
            const int result = rename(from, to);
            if (result == 0 && to == installedPath() && from.startsWith(QDir::tempPath())) {
                QFile intruder(to + QStringLiteral("/intruder"));
                if (intruder.open(QIODevice::WriteOnly))
                    intruder.write("x");
            }
            return result;
        };
        // The warning must name the installed path and a backup folder named
        // .ZeduZizuz-backup-<letters, digits and dashes>.app beside it.
        const QRegularExpression warning(QStringLiteral("^The previous version could not be put back at %1 .*; it is kept at (%2/\\.ZeduZizuz-backup-[0-9A-F-]+\\.app)$")
                                             .arg(QRegularExpression::escape(installedPath()),
                                                  QRegularExpression::escape(applications())));
        // The test fails unless a warning matching this is logged.
        QTest::ignoreMessage(QtWarningMsg, warning);
        warningCategories.clear();
        // Installed only around the install, then the previous handler is put back.
        chainedHandler = qInstallMessageHandler(recordWarningCategory);
        const auto outcome = installServed(readFile(m_new.path), QStringLiteral("1.0.9"), updater(stuck));
        qInstallMessageHandler(chainedHandler);
        // The warning must come in the updater's own logging category, and it must be the only
        // warning.
        QCOMPARE(warningCategories, QStringList{QStringLiteral("zeduzizuz.updater")});

        // The user reads why the installation failed; the log, where the previous version lies.
        const auto error = outcome.errorAs<UpdaterError>();
        QVERIFY(error);
        QCOMPARE(error->code(), UpdaterError::invalidApplication);
        const QStringList backups = leftoversBeside(applications());
        QCOMPARE(backups.size(), 1);
        QVERIFY(backups.first().contains(QLatin1String(".ZeduZizuz-backup-")));
        // The backup must hold the old bundle exactly as it was before the install.
        QCOMPARE(UpdaterFixture::treeSnapshot(applications() + QLatin1Char('/') + backups.first()), before);
    }

    void unwritableDestination()
    {
        installOld();
        const QStringList before = UpdaterFixture::treeSnapshot(applications());
        auto asked = std::make_shared<QStringList>();
        auto mutex = std::make_shared<QMutex>();
        UpdaterSystem refusing = system();
        // The shared pointers let the list outlive the hook's copies, and the mutex keeps the
        // appends consistent.
        refusing.isWritable = [asked, mutex](const QString &folder) {
            QMutexLocker lock(mutex.get());
            asked->append(folder);
            return false;
        };
        const auto outcome = installServed(readFile(m_new.path), QStringLiteral("1.0.9"), updater(refusing));
        const auto error = outcome.errorAs<UpdaterError>();
        QVERIFY(error);
        QCOMPARE(error->code(), UpdaterError::installationFailed);
        // Asked once, about the destination's parent folder, and refused before anything is moved.
        QCOMPARE(*asked, QStringList{applications()});
        QCOMPARE(UpdaterFixture::treeSnapshot(applications()), before);
    }

    void crossDeviceMoveFallsBack()
    {
        installOld();
        auto moves = std::make_shared<std::atomic_int>(0);
        UpdaterSystem crossing = system();
        const auto rename = crossing.rename;
        // Any move out of the temporary folder fails with EXDEV, so the updater must copy beside
        // the destination first and move from there.
        crossing.rename = [rename, moves](const QString &from, const QString &to) {
            // The temporary folder stands for another file system.
            if (from.startsWith(QDir::tempPath()))
                return EXDEV;
            ++*moves;
            return rename(from, to);
        };
        const auto outcome = installServed(readFile(m_new.path), QStringLiteral("1.0.9"), updater(crossing));
        QCOMPARE(outcome.value, std::optional(installedPath()));
        QCOMPARE(installedVersion(), QStringLiteral("1.0.9"));
        QVERIFY(leftoversBeside(applications()).isEmpty());
        // The previous bundle to its backup, then the copy from beside the destination into place.
        QCOMPARE(moves->load(), 2);
        // The copy must keep the program's mode 100755.
        QCOMPARE(UpdaterFixture::treeSnapshot(installedPath()).filter(QStringLiteral("bin/zeduzizuz 100755")).size(), 1);
    }

    void destinationFollowsRunningBundle_data()
    {
        QTest::addColumn<QString>("runningBundle"); // relative to the home folder
        QTest::addColumn<QString>("destination");
        // A bundle anywhere below ~/Applications is replaced where it is, even under another name;
        // anywhere else, or without a .app name, the install goes to ~/Applications/ZeduZizuz.app.
        QTest::newRow("deep below ~/Applications, another name") << "Applications/Music/ZZ Beta.app"
                                                                 << "Applications/Music/ZZ Beta.app";
        QTest::newRow("in Downloads") << "Downloads/ZeduZizuz.app" << "Applications/ZeduZizuz.app";
        QTest::newRow("below ~/Applications, not a bundle name") << "Applications/ZeduZizuz"
                                                                 << "Applications/ZeduZizuz.app";
    }

    void destinationFollowsRunningBundle()
    {
        QFETCH(QString, runningBundle);
        QFETCH(QString, destination);
        const QString running = QDir::homePath() + QLatin1Char('/') + runningBundle;
        QDir(running).removeRecursively();
        const QString parent = QFileInfo(running).absolutePath();
        // installOld extracts into the running bundle's parent; the rename gives it the row's name
        // when that differs.
        installOld(parent);
        if (QFileInfo(running).fileName() != QStringLiteral("ZeduZizuz.app"))
            QVERIFY(QDir().rename(parent + QStringLiteral("/ZeduZizuz.app"), running));

        UpdaterSystem placed = system();
        // Tells the updater where the current program runs, which decides the destination.
        placed.runningExecutable = running + QStringLiteral("/bin/zeduzizuz");
        const auto outcome = installServed(readFile(m_new.path), QStringLiteral("1.0.9"), updater(placed));
        const QString expected = QDir::homePath() + QLatin1Char('/') + destination;
        QCOMPARE(outcome.value, std::optional(expected));
        QCOMPARE(installedVersion(expected), QStringLiteral("1.0.9"));
        // When the destination differs, the running copy must be left at 1.0.8.
        if (expected != running)
            QCOMPARE(installedVersion(running), QStringLiteral("1.0.8")); // the running copy stays
        QVERIFY(leftoversBeside(QFileInfo(expected).absolutePath()).isEmpty());
        QDir(running).removeRecursively();
    }

    void relaunchStartsInstalledProgram()
    {
        // A path that would break the shell text if it were put into it.
        const QString bundle = applications() + QStringLiteral("/Zé \"Beta\" $HOME `x`.app");
        installOld();
        QVERIFY(QDir().rename(installedPath(), bundle));
        auto quits = std::make_shared<int>(0);
        auto started = std::make_shared<QStringList>();
        UpdaterSystem relaunching = system();
        relaunching.quit = [quits] { ++*quits; };
        // The script opens with its one-second pause; it runs here as given but for a tenth of that.
        const QString pause = QStringLiteral("sleep 1; ");
        // Records the call, shortens the pause to 0.1 seconds and then starts the process for
        // real.
        relaunching.startDetached = [real = relaunching.startDetached, started, pause](
                                        const QString &program, QStringList arguments,
                                        const QProcessEnvironment &environment) {
            *started = QStringList{program} + arguments;
            if (arguments.size() == 2 && arguments[1].startsWith(pause))
                arguments[1].replace(0, pause.size(), QStringLiteral("sleep 0.1; "));
            return real(program, arguments, environment);
        };

        updater(relaunching).relaunch(bundle);
        // The updater asks the running program to quit exactly once.
        QCOMPARE(*quits, 1);
        // Checked right after relaunch, while the started program is still in its pause.
        QVERIFY(!QFileInfo::exists(m_record)); // after the pause
        // Program, "-c" and the script text, which is the same as in relaunchThatCannotStart.
        QCOMPARE(started->size(), 3);
        QVERIFY2(started->at(2).startsWith(pause), qPrintable(started->at(2)));
        // Waits until the started program has written both full lines: its bundle path, then its
        // executable path.
        QVERIFY(settle([&] { return QFileInfo::exists(m_record) && readFile(m_record).endsWith('\n') && readFile(m_record).count('\n') == 2; }, 20000));
        const QList<QByteArray> lines = readFile(m_record).split('\n');
        QCOMPARE(QFile::decodeName(lines[0]), bundle);
        QCOMPARE(QFile::decodeName(lines[1]), bundle + QStringLiteral("/bin/zeduzizuz"));
    }

    void relaunchThatCannotStart()
    {
        auto quits = std::make_shared<int>(0);
        auto started = std::make_shared<QStringList>();
        auto environment = std::make_shared<QProcessEnvironment>();
        UpdaterSystem failing = system();
        failing.quit = [quits] { ++*quits; };
        failing.startDetached = [started, environment](const QString &program, const QStringList &arguments,
                                                       const QProcessEnvironment &given) {
            *started = QStringList{program} + arguments;
            *environment = given;
            // Reporting failure must make relaunch throw and keep it from asking the program to
            // quit.
            return false;
        };
        bool threw = false;
        try {
            updater(failing).relaunch(installedPath());
        } catch (const SystemError &) {
            threw = true;
        }
        QVERIFY(threw);
        QCOMPARE(*quits, 0);
        // The bundle path never appears in the script text; the shell reads it from FENN_APP_PATH,
        // with the quotes keeping spaces in one word.
        QCOMPARE(*started, (QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                        QStringLiteral("sleep 1; exec \"$FENN_APP_PATH/bin/zeduzizuz\"")}));
        QCOMPARE(environment->value(QStringLiteral("FENN_APP_PATH")), installedPath());
        // Only FENN_APP_PATH is added; the rest comes from the current environment.
        QCOMPARE(environment->value(QStringLiteral("HOME")), QDir::homePath()); // the rest is inherited
    }

    void installsBundleOfThisBuild()
    {
        const QString program = builtProgram();
        // m_buildBundling is set only when initTestCase found the built program executable.
        if (!m_buildBundling)
            QSKIP("the program is not built");
        // Waits for the bundling started in initTestCase.
        const auto made = UpdaterFixture::finishRelease(*m_buildBundling);
        installOld();
        const auto outcome = installServed(readFile(made.path), QStringLiteral("v1.0.9"), updater(system()));
        QCOMPARE(outcome.value, std::optional(installedPath()));
        QCOMPARE(installedVersion(), QStringLiteral("1.0.9"));
        const QFileInfo installedProgram(installedPath() + QStringLiteral("/bin/zeduzizuz"));
        QVERIFY(installedProgram.isExecutable());
        // An ELF file starts with the byte 0x7f followed by "ELF".
        QVERIFY(readFile(installedProgram.filePath()).startsWith("\x7f" "ELF"));
        // Bundled without its debugging information, it is still the program of this build.
        const QByteArray built = UpdaterFixture::buildId(program);
        QVERIFY(!built.isEmpty());
        // The same build ID at a smaller size shows the bundled program is this build with its
        // debugging information removed.
        QCOMPARE(UpdaterFixture::buildId(installedProgram.filePath()), built);
        QVERIFY(installedProgram.size() < QFileInfo(program).size());
        // Where the program looks for its resources and its web engine's module, beside bin/.
        QVERIFY(QFileInfo(installedPath() + QStringLiteral("/share/zeduzizuz/fonts/Quicksand-Bold.ttf")).isFile());
        // Finds the web engine's module from the bin folder, which must lead to lib/zeduzizuz
        // beside it.
        const QString module = WebPagePlugin::locate(installedPath() + QStringLiteral("/bin"));
        QCOMPARE(module, installedPath() + QStringLiteral("/lib/zeduzizuz/") + WebPagePlugin::fileName);
        QVERIFY(readFile(module).startsWith("\x7f" "ELF"));

        // Programs are executable, data is not: fonts and licence texts are 0644.
        const QStringList snapshot = UpdaterFixture::treeSnapshot(installedPath());
        // Each snapshot line starts with a path and a space, then the mode; gives the mode, or an
        // empty string when the path is missing.
        const auto modeOf = [&snapshot](const QString &path) {
            for (const QString &line : snapshot) {
                if (line.startsWith(path + QLatin1Char(' ')))
                    return line.section(QLatin1Char(' '), 1, 1);
            }
            return QString();
        };
        QCOMPARE(modeOf(QStringLiteral("bin/zeduzizuz")), QStringLiteral("100755"));
        QCOMPARE(modeOf(QStringLiteral("share/zeduzizuz/yt-dlp")), QStringLiteral("100755"));
        // The trailing space matches only paths ending in .ttf or .txt, and at least four of them
        // must be present.
        const QStringList data = snapshot.filter(QRegularExpression(QStringLiteral("\\.(ttf|txt) ")));
        QVERIFY(data.size() >= 4);
        for (const QString &line : data)
            QVERIFY2(line.section(QLatin1Char(' '), 1, 1) == QLatin1String("100644"), qPrintable(line));
    }
};

ZZ_TEST_MAIN(tst_UpdaterInstall)
#include "tst_UpdaterInstall.moc"
