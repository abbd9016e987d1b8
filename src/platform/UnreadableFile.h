#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A stored file the program cannot read is never written over: it is renamed to
// "<path>.unreadable-<UTC time>" first, so that the user (or a later version) can still recover it.
namespace UnreadableFile {

// A name for an aside copy of `path` that no file has yet.
QString freeAsidePath(const QString &path);

// Renames the file aside and logs one warning naming both paths and the reason; the aside path, or
// nothing when the file is absent or could not be renamed (the warning then says so).
std::optional<QString> moveAside(const QString &path, const QString &reason);

// The aside copies of `path` already there, oldest first.
QStringList asideCopies(const QString &path);

} // namespace UnreadableFile
