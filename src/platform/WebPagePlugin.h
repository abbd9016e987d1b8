#pragma once

#include <QString>

class WebPage;

// The browser engine's module (a WebPageFactory), kept apart from the program so that its libraries load only
// when a page is first needed. Installed in lib/zeduzizuz beside the program's bin folder; in a build tree
// the same folder sits at the top, one or two levels above the programs.
class WebPagePlugin
{
public:
    static inline const QString fileName = QStringLiteral("zeduzizuz-webengine.so");

    // The module for a program in `programDir`; empty when there is none.
    static QString locate(const QString &programDir);

    // A new page from the module at `path`, which is loaded (once, and never unloaded) on the first call; null,
    // with the reason logged, when it cannot be loaded.
    static WebPage *createPage(const QString &path);
    // A new page from the module beside the running program.
    static WebPage *createPage();
};
