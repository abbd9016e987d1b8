#pragma once

#include "updater/Release.h"
#include "updater/UpdaterLimits.h"
#include "updater/UpdaterSystem.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

class Http;

// Fetches the release list, downloads and verifies a release archive, installs its bundle in place with a
// backup and a rollback, and relaunches the installed program. Holds only its configuration: every
// operation is independent of the others.
//
// Errors: UpdaterError, whatever failed (the service, the network, the disk), so that the user reads the
// program's own words; only relaunch() throws SystemError.
class Updater
{
public:
    static inline const QString releasesPath = QStringLiteral("/api/ota/linux/releases");
    static inline const QString bundleID = QStringLiteral("ziv.idudavore.dovad");
    static inline const QString bundleExecutable = QStringLiteral("bin/zeduzizuz");
    // Run by /bin/sh -c; the installed bundle's path travels in FENN_APP_PATH, never in the text.
    static inline const QString relaunchScript = QStringLiteral("sleep 1; exec \"$FENN_APP_PATH/bin/zeduzizuz\"");

    // The public key that releases are signed with, built into the program.
    static QByteArray pinnedPublicKey();

    // http: the application's session, which must outlive the updater and its requests' callers.
    // releasesURL: the release service's origin (https, may carry a path prefix); empty when there is none.
    // publicKey: a minisign public key file's text or its key line.
    Updater(Http &http, QString releasesURL, QByteArray publicKey = pinnedPublicKey(),
               UpdaterSystem system = UpdaterSystem::real(), UpdaterLimits limits = {});

    // The release the service offers: one release object, or the first of a non-empty list, its message
    // shortened to what the views show. An empty releasesURL is unavailable and one that is not https is
    // invalidResponse, both without a request; 404 is unavailable; any other status outside 200-299, an
    // unusable body, a tag longer than a version can be or a release version that cannot be a file name is
    // invalidResponse. No answer is noConnection; a list beyond its ceiling listTooLarge, one that does not
    // arrive by its deadline listTimedOut.
    QCoro::Task<Release> latest() const;

    // Downloads the release's archive over https into the Downloads folder as ZeduZizuz-<version>.tar.gz,
    // writing and hashing it as it arrives; returns its path. An answer outside 200-299 or a refused
    // redirect is downloadFailed, a digest that differs invalidFile; an archive beyond its ceiling is
    // archiveTooLarge, one not whole by its deadline downloadTimedOut, a transfer that breaks or stalls
    // downloadInterrupted, a full disk noSpaceToDownload. Nothing is left in Downloads on failure, and an
    // earlier file of that name is replaced only by a verified one.
    QCoro::Task<QString> download(Release release) const;

    // Extracts and checks the archive's bundle off the GUI thread and swaps it into place; returns where
    // it now stands. A failed swap puts the previous bundle back.
    // Throws invalidApplication when the archive or its bundle fails a check; installationFailed only when
    // a bundle that passed every check could not be put in place (folder not writable, disk full);
    // unpackFailed (noSpaceToInstall on a full disk) when the bundle could not be unpacked to be checked.
    QCoro::Task<QString> install(Release release, QString archive) const;

    // Starts the installed bundle's program one second from now through the shell and asks this one to
    // quit. Throws SystemError, and keeps running, when the shell could not be started.
    void relaunch(const QString &installed) const;

private:
    QUrl releasesAddress() const;
    QString installSynchronously(const Release &release, const QString &archive,
                                 const QString &runningExecutable) const;
    QString installDestination(const QString &runningExecutable) const;
    void validateApplication(const QString &app, const QString &expectedVersion) const;
    // A rename that falls back to a copy beside the destination when the two lie on different file systems.
    void move(const QString &from, const QString &to) const;

    // Used on the GUI thread only: the installation's worker never touches it.
    Http *m_http;
    QString m_releasesURL;
    QByteArray m_publicKey;
    UpdaterSystem m_system;
    UpdaterLimits m_limits;
};
