/*
 * Finds the browser engine's module beside the program and makes pages from it through Qt's plugin
 * loader. locate gives the module's path, createPage(path) loads it and asks its WebPageFactory
 * for a page, and createPage() chains the two for the running program.
 */
#include "platform/WebPagePlugin.h"

#include "platform/WebPageFactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

QString WebPagePlugin::locate(const QString &programDir)
{
    const QDir dir(programDir);
    // Tried in order, and the first file found wins. For example, a programDir of /usr/bin gives
    // /usr/lib/zeduzizuz/zeduzizuz-webengine.so.
    for (const char *folder : {"../lib/zeduzizuz", "../../lib/zeduzizuz"}) {
        const QString candidate = dir.absoluteFilePath(QLatin1String(folder) + QLatin1Char('/') + fileName);
        if (QFileInfo(candidate).isFile())
            return QDir::cleanPath(candidate);
    }
    return {};
}

WebPage *WebPagePlugin::createPage(const QString &path)
{
    if (path.isEmpty()) {
        qWarning("No web page: the web engine's module is not beside the program");
        return nullptr;
    }
    QPluginLoader loader(path);
    // The engine's threads and exit routines outlive any page: unloading it would pull code from under them.
    loader.setLoadHints(QLibrary::PreventUnloadHint);
    // The cast is null when loading fails or when the module's root object is not a
    // WebPageFactory.
    auto *factory = qobject_cast<WebPageFactory *>(loader.instance());
    if (!factory) {
        qWarning("No web page from %s: %s", qPrintable(path), qPrintable(loader.errorString()));
        return nullptr;
    }
    return factory->createPage();
}

WebPage *WebPagePlugin::createPage()
{
    return createPage(locate(QCoreApplication::applicationDirPath()));
}
