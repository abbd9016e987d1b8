#include "ui/FennFont.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

#include <future>

namespace FennFont {

namespace {

// The font database is thread-safe: this runs on any thread. Returns the brand face's id, or -1.
int addBundledFonts()
{
    // The system's fonts are listed first: a face of theirs with the family of a bundled one (a packaged copy
    // of the symbols' font, perhaps compressed as WOFF2, tens of millions of instructions to open) listed
    // after the bundled one would be the face that draws.
    QFontDatabase::families();
    const int brand = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Quicksand-Bold.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
    return brand;
}

// The worker's registration, while it runs or until registerBrandFont takes its result.
std::future<int> pending;
bool registered = false;

} // namespace

void startRegistering()
{
    if (!registered && !pending.valid())
        pending = std::async(std::launch::async, addBundledFonts);
}

void registerBrandFont()
{
    if (registered)
        return;
    registered = true;
    const int brand = pending.valid() ? pending.get() : addBundledFonts();
    // Every text that names no font of its own, plain QML `Text` included (it does not follow a window's
    // font), is in the brand body face at 16.
    QFont body(family);
    body.setPixelSize(16);
    body.setWeight(QFont::Normal);
    QGuiApplication::setFont(body);
    if (brand < 0)
        return;
    const QStringList families = QFontDatabase::applicationFontFamilies(brand);
    if (!families.isEmpty())
        QFont::insertSubstitution(family, families.first());
    // Emoji the brand face lacks come from the colour font before any monochrome face the system would pick.
    QFont::insertSubstitution(family, QStringLiteral("Noto Color Emoji"));
}

} // namespace FennFont
