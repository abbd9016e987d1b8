/*
 * Table tests for reading the colour scheme from stored defaults and for deciding whether a scheme
 * is dark. Only the exact texts "Claro" and "Sistema" select Light and System. Every other row
 * falls back to Dark: a missing entry, an empty text, a lower-case or padded variant, or a
 * non-text value. Each row writes into a Defaults file inside a fresh temporary directory.
 */
#include "session/ColorScheme.h"

#include "platform/SettingKeys.h"
#include "TestMain.h"
#include "platform/Defaults.h"

#include <QTemporaryDir>

#include <optional>

using StoredTheme = std::optional<QVariant>;
// An empty optional means no "theme" entry was written, which differs from an entry holding the
// empty text.
Q_DECLARE_METATYPE(StoredTheme)
Q_DECLARE_METATYPE(ColorScheme)

class tst_ColorScheme : public QObject
{
    Q_OBJECT

private slots:
    void fromTheStoredTheme_data();
    void fromTheStoredTheme();
    void darkness_data();
    void darkness();
};

void tst_ColorScheme::fromTheStoredTheme_data()
{
    QTest::addColumn<StoredTheme>("stored"); // none: no "theme" entry
    QTest::addColumn<ColorScheme>("scheme");

    QTest::newRow("missing") << StoredTheme() << ColorScheme::Dark;
    QTest::newRow("empty") << StoredTheme(QStringLiteral("")) << ColorScheme::Dark;
    QTest::newRow("Claro") << StoredTheme(QStringLiteral("Claro")) << ColorScheme::Light;
    QTest::newRow("Sistema") << StoredTheme(QStringLiteral("Sistema")) << ColorScheme::System;
    QTest::newRow("Oscuro") << StoredTheme(QStringLiteral("Oscuro")) << ColorScheme::Dark;
    QTest::newRow("claro in lower case") << StoredTheme(QStringLiteral("claro")) << ColorScheme::Dark;
    QTest::newRow("Sistema with a space") << StoredTheme(QStringLiteral("Sistema ")) << ColorScheme::Dark;
    QTest::newRow("not a text") << StoredTheme(true) << ColorScheme::Dark;
}

void tst_ColorScheme::fromTheStoredTheme()
{
    QFETCH(StoredTheme, stored);
    QFETCH(ColorScheme, scheme);

    // A fresh directory per row means no row reads a theme stored by an earlier one.
    QTemporaryDir dir;
    Defaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    // The bool row is stored with setBool so that the entry holds a non-text value. Other present
    // values go in as strings.
    if (stored && stored->typeId() == QMetaType::Bool)
        defaults.setBool(SettingKeys::theme.name, stored->toBool());
    else if (stored)
        defaults.setString(SettingKeys::theme.name, stored->toString());

    QCOMPARE(colorSchemeOf(defaults), scheme);
    // Text rows must give the same scheme through colorSchemeForTheme. The missing and bool rows
    // have no text to pass.
    if (stored && stored->typeId() == QMetaType::QString)
        QCOMPARE(colorSchemeForTheme(stored->toString()), scheme);
}

void tst_ColorScheme::darkness_data()
{
    QTest::addColumn<ColorScheme>("scheme");
    QTest::addColumn<bool>("desktopDark");
    QTest::addColumn<bool>("dark");

    QTest::newRow("dark, desktop light") << ColorScheme::Dark << false << true;
    QTest::newRow("dark, desktop dark") << ColorScheme::Dark << true << true;
    QTest::newRow("light, desktop dark") << ColorScheme::Light << true << false;
    QTest::newRow("light, desktop light") << ColorScheme::Light << false << false;
    // The desktop setting only matters for System. Dark and Light ignore it, as the first four
    // rows show.
    QTest::newRow("system, desktop dark") << ColorScheme::System << true << true;
    QTest::newRow("system, desktop light or none") << ColorScheme::System << false << false;
}

void tst_ColorScheme::darkness()
{
    QFETCH(ColorScheme, scheme);
    QFETCH(bool, desktopDark);
    QFETCH(bool, dark);
    QCOMPARE(isDarkScheme(scheme, desktopDark), dark);
}

ZZ_TEST_MAIN(tst_ColorScheme)
#include "tst_ColorScheme.moc"
