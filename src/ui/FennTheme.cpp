/*
 * Supplies the views' colours and fonts. Most colours come as a dark and a light tone, chosen by
 * the application's dark setting; the fixed colours ignore it. Every font is built from one
 * constant table indexed by the TextStyle enum. Each QML engine creates its own instance through
 * create, bound to the single application object, and forwards that application's darkChanged so
 * that bindings on the colours re-evaluate. font() is static and needs no instance.
 */
#include "ui/FennTheme.h"

#include "ui/FennFont.h"
#include "app/ZeduZizuzApp.h"
#include "ui/App.h"

#include <QFontDatabase>
#include <QJSEngine>

#include <iterator>

namespace {

// Components are fractions from 0 to 1; alpha is opaque by default.
QColor rgb(float red, float green, float blue, float alpha = 1)
{
    return QColor::fromRgbF(red, green, blue, alpha);
}

// Which base font a row starts from in font().
enum class Family { Brand, System, Monospace };

// One style's base family, pixel size and weight.
struct TextStyleRow
{
    FennTheme::TextStyle style;
    Family family;
    int pixelSize;
    QFont::Weight weight;
};

using enum FennTheme::TextStyle;

// Indexed by the style; each row repeats its style so that a row out of order fails to build.
constexpr TextStyleRow textStyles[] = {
    {BrandLargeTitle, Family::Brand, 34, QFont::Bold},
    {BrandDisplay, Family::Brand, 30, QFont::Black},
    {BrandDisplayHeavy, Family::Brand, 30, QFont::ExtraBold},
    {BrandTitle, Family::Brand, 28, QFont::Bold},
    {BrandHero, Family::Brand, 24, QFont::Black},
    {BrandBanner, Family::Brand, 22, QFont::Black},
    {BrandTitle2, Family::Brand, 22, QFont::Bold},
    {BrandSection, Family::Brand, 20, QFont::Bold},
    {BrandLyric, Family::Brand, 20, QFont::DemiBold},
    {BrandHeadline, Family::Brand, 17, QFont::DemiBold},
    {BrandBody, Family::Brand, 16, QFont::Normal},
    {BrandCallout, Family::Brand, 15, QFont::Normal},
    {BrandCalloutBold, Family::Brand, 15, QFont::Bold},
    {BrandSubheadline, Family::Brand, 14, QFont::Normal},
    {BrandSubheadlineMedium, Family::Brand, 14, QFont::DemiBold},
    {BrandSubheadlineBold, Family::Brand, 14, QFont::Bold},
    {BrandLabel, Family::Brand, 13, QFont::DemiBold},
    {BrandCaption, Family::Brand, 12, QFont::Normal},
    {BrandCaptionBold, Family::Brand, 12, QFont::Bold},
    {BrandFootnote, Family::Brand, 11, QFont::Normal},
    {BrandFootnoteBold, Family::Brand, 11, QFont::Bold},
    {BrandEyebrow, Family::Brand, 10, QFont::Bold},
    {LargeTitle, Family::System, 26, QFont::Normal},
    {LargeTitleBold, Family::System, 26, QFont::Bold},
    {Title, Family::System, 22, QFont::Normal},
    {TitleBold, Family::System, 22, QFont::Bold},
    {Title2, Family::System, 17, QFont::Normal},
    {Title2Bold, Family::System, 17, QFont::Bold},
    {Title3, Family::System, 15, QFont::Normal},
    {Title3Bold, Family::System, 15, QFont::Bold},
    {Headline, Family::System, 13, QFont::Bold},
    {Body, Family::System, 13, QFont::Normal},
    {Callout, Family::System, 12, QFont::Normal},
    {Subheadline, Family::System, 11, QFont::Normal},
    {Footnote, Family::System, 10, QFont::Normal},
    {Caption, Family::System, 10, QFont::Normal},
    {CaptionBold, Family::System, 10, QFont::Bold},
    // The equalizer's axis labels, below the smallest system size.
    {Scale, Family::System, 9, QFont::Normal},
    {Monospace, Family::Monospace, 10, QFont::Normal},
};

// Also requires exactly one row per enum value up to Monospace, the last one, so a style added to
// the enum without a row, or a row without a style, stops the build.
constexpr bool inOrder()
{
    for (int i = 0; i < int(std::size(textStyles)); ++i) {
        if (int(textStyles[i].style) != i)
            return false;
    }
    return std::size(textStyles) == size_t(Monospace) + 1;
}
static_assert(inOrder(), "the text styles' table follows the TextStyle enum");

} // namespace

FennTheme::FennTheme(ZeduZizuzApp *app, QObject *parent)
    : QObject(parent)
    , m_app(app)
{
    // Without an application there is nothing to forward, and the theme never changes.
    if (app)
        connect(app, &ZeduZizuzApp::darkChanged, this, &FennTheme::darkChanged);
}

// App::create asserts that main has handed the application over first.
FennTheme *FennTheme::create(QQmlEngine *qmlEngine, QJSEngine *jsEngine)
{
    // One per engine, following the application main built.
    return new FennTheme(App::create(qmlEngine, jsEngine));
}

bool FennTheme::isDark() const
{
    // A theme built without an application always reports dark.
    return !m_app || m_app->isDark();
}

QColor FennTheme::orange()
{
    // The same whatever the theme; static, so it needs no instance.
    return rgb(0.961f, 0.475f, 0.122f);
}

QColor FennTheme::background() const
{
    return pick(rgb(0.039f, 0.039f, 0.047f), rgb(0.965f, 0.972f, 0.985f));
}

QColor FennTheme::card() const
{
    return pick(rgb(0.09f, 0.09f, 0.11f), rgb(1, 1, 1));
}

QColor FennTheme::muted() const
{
    return pick(rgb(0.604f, 0.604f, 0.635f), rgb(0.36f, 0.39f, 0.45f));
}

QColor FennTheme::primary() const
{
    // Takes white or black, the two fixed colours, according to the theme.
    return pick(white(), black());
}

QColor FennTheme::black()
{
    return rgb(0, 0, 0);
}

QColor FennTheme::white()
{
    return rgb(1, 1, 1);
}

// A translucent black at 45 percent opacity, the same in both themes.
QColor FennTheme::scrim()
{
    return rgb(0, 0, 0, 0.45f);
}

// The desktop's standard tones, dark first.
QColor FennTheme::systemOrange() const
{
    return pick(QColor(255, 159, 10), QColor(255, 149, 0));
}

QColor FennTheme::pink() const
{
    return pick(QColor(255, 55, 95), QColor(255, 45, 85));
}

QColor FennTheme::purple() const
{
    return pick(QColor(191, 90, 242), QColor(175, 82, 222));
}

QColor FennTheme::blue() const
{
    return pick(QColor(10, 132, 255), QColor(0, 122, 255));
}

QColor FennTheme::teal() const
{
    return pick(QColor(64, 200, 224), QColor(48, 176, 199));
}

QColor FennTheme::green() const
{
    return pick(QColor(48, 209, 88), QColor(52, 199, 89));
}

QColor FennTheme::separator() const
{
    return pick(QColor(84, 84, 88, 153), QColor(60, 60, 67, 74));
}

QColor FennTheme::red() const
{
    return pick(QColor(255, 69, 58), QColor(255, 59, 48));
}

QColor FennTheme::indigo() const
{
    return pick(QColor(94, 92, 230), QColor(88, 86, 214));
}

QVariantList FennTheme::avatarColors() const
{
    // Eight tones in a fixed order, each following the theme, so an index into the list picks the
    // same named colour in either theme.
    return {systemOrange(), pink(), purple(), blue(), teal(), green(), red(), indigo()};
}

QFont FennTheme::font(TextStyle style)
{
    // An out-of-range style, such as an int cast past Monospace, falls back to Body, which is in
    // the table, so the recursion ends after one step.
    const int index = int(style);
    if (index < 0 || index >= int(std::size(textStyles)))
        return font(Body);
    const TextStyleRow &row = textStyles[index];
    QFont font;
    switch (row.family) {
    // The brand family name itself, resolved to the bundled face by the substitution FennFont
    // registers.
    case Family::Brand:
        font = QFont(FennFont::family);
        break;
    case Family::System:
        // The platform's general font, whose own size and weight the next lines replace.
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        break;
    case Family::Monospace:
        // The generic name QML used before, kept so the fallback matches.
        font = QFont(QStringLiteral("monospace"));
        break;
    }
    // For example, BrandHeadline gives the brand family at 17 px, DemiBold.
    font.setPixelSize(row.pixelSize);
    font.setWeight(row.weight);
    return font;
}

// Shortcuts for the views, each the font of one table row.
QFont FennTheme::fennBody() { return font(BrandBody); }
QFont FennTheme::fennCaption() { return font(BrandCaption); }
QFont FennTheme::fennHeadline() { return font(BrandHeadline); }
QFont FennTheme::fennTitle2() { return font(BrandTitle2); }
QFont FennTheme::fennTitle() { return font(BrandTitle); }
QFont FennTheme::fennLargeTitle() { return font(BrandLargeTitle); }
QFont FennTheme::largeTitle() { return font(LargeTitle); }
QFont FennTheme::title() { return font(Title); }
QFont FennTheme::title2() { return font(Title2); }
QFont FennTheme::title3() { return font(Title3); }
QFont FennTheme::headline() { return font(Headline); }
QFont FennTheme::body() { return font(Body); }
QFont FennTheme::callout() { return font(Callout); }
QFont FennTheme::subheadline() { return font(Subheadline); }
QFont FennTheme::footnote() { return font(Footnote); }
QFont FennTheme::caption() { return font(Caption); }
