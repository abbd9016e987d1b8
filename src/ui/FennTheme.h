#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class ZeduZizuzApp;

// The brand's colours, radius and fonts, and the named colours and text styles the screens use; no other QML
// file holds a colour. The adaptive colours follow the window's scheme, which the application resolves.
class FennTheme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool dark READ isDark NOTIFY darkChanged)
    Q_PROPERTY(QColor orange READ orange CONSTANT)
    Q_PROPERTY(QColor background READ background NOTIFY darkChanged)
    Q_PROPERTY(QColor card READ card NOTIFY darkChanged)
    Q_PROPERTY(QColor muted READ muted NOTIFY darkChanged)
    Q_PROPERTY(qreal radius READ radius CONSTANT)
    // The appearance's primary text colour, and plain black and white.
    Q_PROPERTY(QColor primary READ primary NOTIFY darkChanged)
    Q_PROPERTY(QColor black READ black CONSTANT)
    Q_PROPERTY(QColor white READ white CONSTANT)
    // Behind a sheet or an alert, and the corners of their panels.
    Q_PROPERTY(QColor scrim READ scrim CONSTANT)
    Q_PROPERTY(qreal sheetRadius READ sheetRadius CONSTANT)
    // The desktop's named colours in their light and dark tones: the avatar palette in its order, and red for
    // the favourite heart.
    Q_PROPERTY(QColor systemOrange READ systemOrange NOTIFY darkChanged)
    Q_PROPERTY(QColor pink READ pink NOTIFY darkChanged)
    Q_PROPERTY(QColor purple READ purple NOTIFY darkChanged)
    Q_PROPERTY(QColor blue READ blue NOTIFY darkChanged)
    Q_PROPERTY(QColor teal READ teal NOTIFY darkChanged)
    Q_PROPERTY(QColor green READ green NOTIFY darkChanged)
    Q_PROPERTY(QColor red READ red NOTIFY darkChanged)
    Q_PROPERTY(QColor indigo READ indigo NOTIFY darkChanged)
    Q_PROPERTY(QVariantList avatarColors READ avatarColors NOTIFY darkChanged)
    Q_PROPERTY(QColor favorite READ red NOTIFY darkChanged)
    // The desktop's hairline between rows.
    Q_PROPERTY(QColor separator READ separator NOTIFY darkChanged)

    // The most used rows of the text styles' table, by name, for bindings that read one of their sizes.
    // The brand presets.
    Q_PROPERTY(QFont fennBody READ fennBody CONSTANT)
    Q_PROPERTY(QFont fennCaption READ fennCaption CONSTANT)
    Q_PROPERTY(QFont fennHeadline READ fennHeadline CONSTANT)
    Q_PROPERTY(QFont fennTitle2 READ fennTitle2 CONSTANT)
    Q_PROPERTY(QFont fennTitle READ fennTitle CONSTANT)
    Q_PROPERTY(QFont fennLargeTitle READ fennLargeTitle CONSTANT)
    // The system text styles, in the desktop's general font.
    Q_PROPERTY(QFont largeTitle READ largeTitle CONSTANT)
    Q_PROPERTY(QFont title READ title CONSTANT)
    Q_PROPERTY(QFont title2 READ title2 CONSTANT)
    Q_PROPERTY(QFont title3 READ title3 CONSTANT)
    Q_PROPERTY(QFont headline READ headline CONSTANT)
    Q_PROPERTY(QFont body READ body CONSTANT)
    Q_PROPERTY(QFont callout READ callout CONSTANT)
    Q_PROPERTY(QFont subheadline READ subheadline CONSTANT)
    Q_PROPERTY(QFont footnote READ footnote CONSTANT)
    Q_PROPERTY(QFont caption READ caption CONSTANT)

public:
    // Every text style the screens use, in one table in the source: the brand's font first, then the desktop's
    // general font. Named after the system scale where a row matches it, otherwise after its size's role and
    // its weight.
    enum TextStyle {
        BrandLargeTitle,
        BrandDisplay,
        BrandDisplayHeavy,
        BrandTitle,
        BrandHero,
        BrandBanner,
        BrandTitle2,
        BrandSection,
        BrandLyric,
        BrandHeadline,
        BrandBody,
        BrandCallout,
        BrandCalloutBold,
        BrandSubheadline,
        BrandSubheadlineMedium,
        BrandSubheadlineBold,
        BrandLabel,
        BrandCaption,
        BrandCaptionBold,
        BrandFootnote,
        BrandFootnoteBold,
        BrandEyebrow,
        LargeTitle,
        LargeTitleBold,
        Title,
        TitleBold,
        Title2,
        Title2Bold,
        Title3,
        Title3Bold,
        Headline,
        Body,
        Callout,
        Subheadline,
        Footnote,
        Caption,
        CaptionBold,
        Scale,
        Monospace,
    };
    Q_ENUM(TextStyle)

    // Follows the application's scheme; none: always dark.
    explicit FennTheme(ZeduZizuzApp *app, QObject *parent = nullptr);
    static FennTheme *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    bool isDark() const;

    static QColor orange();
    QColor background() const;
    QColor card() const;
    QColor muted() const;
    static qreal radius() { return 20; }
    QColor primary() const;
    static QColor black();
    static QColor white();
    static QColor scrim();
    static qreal sheetRadius() { return 12; }
    QColor systemOrange() const;
    QColor pink() const;
    QColor purple() const;
    QColor blue() const;
    QColor teal() const;
    QColor green() const;
    QColor red() const;
    QColor indigo() const;
    QVariantList avatarColors() const;
    QColor separator() const;

    // The style's row of the table as a font; a value outside the enum gives the body's.
    Q_INVOKABLE static QFont font(FennTheme::TextStyle style);

    static QFont fennBody();
    static QFont fennCaption();
    static QFont fennHeadline();
    static QFont fennTitle2();
    static QFont fennTitle();
    static QFont fennLargeTitle();
    static QFont largeTitle();
    static QFont title();
    static QFont title2();
    static QFont title3();
    static QFont headline();
    static QFont body();
    static QFont callout();
    static QFont subheadline();
    static QFont footnote();
    static QFont caption();

signals:
    void darkChanged();

private:
    QColor pick(QColor dark, QColor light) const { return isDark() ? dark : light; }

    QPointer<ZeduZizuzApp> m_app;
};
