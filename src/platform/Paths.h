#pragma once

#include <QString>

// Where the application keeps its files on this desktop.
namespace Paths {

// $XDG_DATA_HOME/ZeduZizuz: the application's own data (engine copy, downloads).
QString applicationSupport();
// The user's Downloads folder (from user-dirs.dirs, else ~/Downloads); not created here.
QString downloads();
// $XDG_CONFIG_HOME/ZeduZizuz/<name>.
QString configFile(const QString &name);
// $XDG_CACHE_HOME/ZeduZizuz/<name>: files that can be fetched again; not created here.
QString cacheFolder(const QString &name);
// The read-only resources shipped with the program: ZEDUZIZUZ_RESOURCE_DIR when set, else
// share/zeduzizuz under the install prefix, else the build tree's resources folder.
QString resourceDir();

} // namespace Paths
