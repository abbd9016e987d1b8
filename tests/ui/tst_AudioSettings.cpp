/*
 * Table-driven checks of two static helpers on AudioSettingsController: crossfadeLabel, which
 * turns a crossfade length in seconds into its shown text, and qualityIndex, which maps a quality
 * tag to its row in qualityTexts. Each _data slot builds rows that Qt Test feeds one at a time
 * into the slot of the same name, which fetches the columns and compares.
 */
#include "ui/viewmodels/AudioSettingsController.h"

#include "TestMain.h"

#include <QTest>

#include <limits>

class tst_AudioSettings : public QObject
{
    Q_OBJECT

private slots:
    void crossfadeLabel_data();
    void crossfadeLabel();
    void qualityIndex_data();
    void qualityIndex();
};

void tst_AudioSettings::crossfadeLabel_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("label");

    QTest::newRow("0") << 0.0 << QStringLiteral("Desactivado");
    // Negative zero must also give the off text, so the check cannot be a bit-level test against
    // +0.0.
    QTest::newRow("-0") << -0.0 << QStringLiteral("Desactivado");
    QTest::newRow("1") << 1.0 << QStringLiteral("1 s");
    QTest::newRow("12") << 12.0 << QStringLiteral("12 s");
    QTest::newRow("a stored 20") << 20.0 << QStringLiteral("20 s");
    // These rows pin truncation toward zero: 3.9 gives "3 s", -2.7 gives "-2 s" and 0.4 gives "0
    // s", so only an exact zero reads as off.
    QTest::newRow("fraction truncated") << 3.9 << QStringLiteral("3 s");
    QTest::newRow("negative truncated toward zero") << -2.7 << QStringLiteral("-2 s");
    QTest::newRow("below one, not zero") << 0.4 << QStringLiteral("0 s");
    // NaN, infinity, 2^63 and -1e300 cannot be held by a 64-bit integer, and each falls back to
    // the off text instead of a number.
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << QStringLiteral("Desactivado");
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << QStringLiteral("Desactivado");
    QTest::newRow("2^63") << 9223372036854775808.0 << QStringLiteral("Desactivado");
    QTest::newRow("-1e300") << -1e300 << QStringLiteral("Desactivado");
    // 9223372036854774784 is the largest double below 2^63, so it is the top value still printed
    // as a count.
    QTest::newRow("largest below 2^63") << 9223372036854774784.0 << QStringLiteral("9223372036854774784 s");
}

void tst_AudioSettings::crossfadeLabel()
{
    QFETCH(double, seconds);
    QFETCH(QString, label);
    QCOMPARE(AudioSettingsController::crossfadeLabel(seconds), label);
}

void tst_AudioSettings::qualityIndex_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("index");
    QTest::newRow("Ahorro de datos") << QStringLiteral("Ahorro de datos") << 0;
    QTest::newRow("Alta") << QStringLiteral("Alta") << 2;
    QTest::newRow("Automática") << QStringLiteral("Automática") << 3;
    // Only the bare tag matches; a full row text that merely starts with the tag gives -1.
    QTest::newRow("row text is not a tag") << QStringLiteral("Alta · 320 kbps") << -1;
    QTest::newRow("unknown") << QStringLiteral("X") << -1;
}

void tst_AudioSettings::qualityIndex()
{
    QFETCH(QString, tag);
    QFETCH(int, index);
    QCOMPARE(AudioSettingsController::qualityIndex(tag), index);
    // For a found tag, the row text at that index must begin with the tag, which ties qualityIndex
    // to qualityTexts.
    if (index >= 0)
        QVERIFY(AudioSettingsController::qualityTexts().at(index).startsWith(tag));
}

ZZ_TEST_MAIN(tst_AudioSettings)
#include "tst_AudioSettings.moc"
