#include "app/FennFont.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace FennFont {

void registerBrandFont()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    const int brand = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Quicksand-Bold.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
    if (brand < 0)
        return;
    const QStringList families = QFontDatabase::applicationFontFamilies(brand);
    if (!families.isEmpty())
        QFont::insertSubstitution(family, families.first());
    // Emoji the brand face lacks come from the colour font before any monochrome face the system would pick.
    QFont::insertSubstitution(family, QStringLiteral("Noto Color Emoji"));
}

} // namespace FennFont
