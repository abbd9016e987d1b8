#include "ui/FennTheme.h"

#include "ui/FennFont.h"
#include "app/ZeduZizuzApp.h"
#include "ui/App.h"

#include <QFontDatabase>
#include <QJSEngine>

namespace {

QColor rgb(float red, float green, float blue, float alpha = 1)
{
    return QColor::fromRgbF(red, green, blue, alpha);
}

QFont brand(int pixelSize, QFont::Weight weight)
{
    QFont font(FennFont::family);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont system(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace

FennTheme::FennTheme(ZeduZizuzApp *app, QObject *parent)
    : QObject(parent)
    , m_app(app)
{
    if (app)
        connect(app, &ZeduZizuzApp::darkChanged, this, &FennTheme::darkChanged);
}

FennTheme *FennTheme::create(QQmlEngine *qmlEngine, QJSEngine *jsEngine)
{
    // One per engine, following the application main built.
    return new FennTheme(App::create(qmlEngine, jsEngine));
}

bool FennTheme::isDark() const
{
    return !m_app || m_app->isDark();
}

QColor FennTheme::orange()
{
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
    return {systemOrange(), pink(), purple(), blue(), teal(), green(), red(), indigo()};
}

QFont FennTheme::fennBody() { return brand(16, QFont::Normal); }
QFont FennTheme::fennCaption() { return brand(12, QFont::Normal); }
QFont FennTheme::fennHeadline() { return brand(17, QFont::DemiBold); }
QFont FennTheme::fennTitle2() { return brand(22, QFont::Bold); }
QFont FennTheme::fennTitle() { return brand(28, QFont::Bold); }
QFont FennTheme::fennLargeTitle() { return brand(34, QFont::Bold); }
QFont FennTheme::largeTitle() { return system(26); }
QFont FennTheme::title() { return system(22); }
QFont FennTheme::title2() { return system(17); }
QFont FennTheme::title3() { return system(15); }
QFont FennTheme::headline() { return system(13, QFont::Bold); }
QFont FennTheme::body() { return system(13); }
QFont FennTheme::callout() { return system(12); }
QFont FennTheme::subheadline() { return system(11); }
QFont FennTheme::footnote() { return system(10); }
QFont FennTheme::caption() { return system(10); }
