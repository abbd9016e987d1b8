#pragma once

#include <QString>

class QFileDevice;

// The user's settings and records are theirs alone, whatever the umask: files 0600 in folders 0700, as a
// mail client keeps its profile. Files and folders made by an earlier version get the modes at the next write.
namespace PrivateFiles {

// Makes the folder (and any missing parents, which keep the usual modes) and leaves it 0700; false when it
// cannot be made.
bool makeFolder(const QString &path);

// Leaves an open file (a QSaveFile's file before its commit) readable and writable by its owner only.
bool restrict(QFileDevice &file);

} // namespace PrivateFiles
