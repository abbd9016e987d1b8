/*
 * Tests the equalizer view model: its gain labels, its fixed preset table, how it restores from
 * stored settings, how user changes are written back, the enabled toggle, and the reload callback
 * on close. Each test builds a model through open(), which wraps m_settings, passes a callback
 * that counts reloads, and calls componentComplete. The model writes through m_settings, which
 * rests on testDefaults(), so the tests check those writes by reading testDefaults() directly.
 * init() removes the three equalizer keys first, so every test starts with nothing stored.
 */
#include "ui/viewmodels/EqualizerModel.h"

#include "platform/Defaults.h"
#include "platform/Settings.h"
#include "playback/PlayerEqualizer.h"

#include "BackendHarness.h"
#include "TestDefaults.h"
#include "TestMain.h"
#include "Settle.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Keys the model reads and writes in testDefaults(); the tests check these directly to prove what
// was or wasn't stored.
const QString enabledKey = QStringLiteral("equalizerEnabled");
const QString presetKey = QStringLiteral("equalizerPreset");
const QString gainsKey = QStringLiteral("equalizerGains");

// Ten flat bands, one per frequency label; this is also the row an unknown preset name maps to.
const QList<double> zeros(10, 0.0);
// Rows the model must return for Rock, Pop and Graves, as presetTable checks; the other tests
// reuse them.
const QList<double> rock = {5, 4, 2, 0, -1, 1, 3, 4, 5, 4};
const QList<double> pop = {-1, 2, 4, 5, 3, 0, -1, -1, 1, 2};
const QList<double> graves = {7, 6, 5, 3, 1, 0, -1, -2, -2, -2};

} // namespace

class tst_EqualizerModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void gainLabel_data();
    void gainLabel();
    void presetTable_data();
    void presetTable();
    void firstOpeningWritesNothing();
    void restore_data();
    void restore();
    void presetSurvivesReopening();
    void storedGainsWinOverPreset();
    void samePresetChangesNothing();
    void unknownPresetSelectsNothing();
    void toggleWrites();
    void writesReadBackThroughTheTap();
    void reloadsOncePerClose_data();
    void reloadsOncePerClose();
    void givenTheStoresAsItsSheetGivesThem();

private:
    // A null counter means reloads go uncounted; a counter that is passed must outlive the model,
    // because the callback can run when the model is destroyed.
    std::unique_ptr<EqualizerModel> open(int *reloads = nullptr);
    // Built over testDefaults(), so anything the model stores shows up in the same store the tests
    // inspect.
    Settings m_settings{testDefaults()};
};

std::unique_ptr<EqualizerModel> tst_EqualizerModel::open(int *reloads)
{
    // The lambda captures the pointer by value, so it writes to the caller's counter even after
    // open() returns.
    auto model = std::make_unique<EqualizerModel>(m_settings, [reloads] {
        if (reloads)
            ++*reloads;
    });
    // Stored values are read here rather than in the constructor, which is why
    // givenTheStoresAsItsSheetGivesThem can set the settings and player first.
    model->componentComplete();
    return model;
}

void tst_EqualizerModel::init()
{
    // Clearing all three keys before each test keeps values written by an earlier test from
    // changing what a later one restores.
    for (const QString &key : {enabledKey, presetKey, gainsKey})
        testDefaults().remove(key);
}

void tst_EqualizerModel::gainLabel_data()
{
    QTest::addColumn<double>("gain");
    QTest::addColumn<QString>("label");

    QTest::newRow("zero") << 0.0 << "+0";
    // The sign follows the sign bit, so negative zero keeps its minus even though it rounds to 0.
    QTest::newRow("negative zero") << -0.0 << "-0";
    // -0.4 rounds to 0 but stays negative, so it gets "-0", not "+0".
    QTest::newRow("small negative") << -0.4 << "-0";
    // C rounds halves to even; QString::asprintf would give +1 and +3.
    QTest::newRow("half") << 0.5 << "+0";
    QTest::newRow("two and a half") << 2.5 << "+2";
    // 11.6 rounds to 12, so it gets the same label as the top gain.
    QTest::newRow("rounds up") << 11.6 << "+12";
    QTest::newRow("rounds down") << -3.4 << "-3";
    QTest::newRow("top") << 12.0 << "+12";
    QTest::newRow("bottom") << -12.0 << "-12";
}

void tst_EqualizerModel::gainLabel()
{
    QFETCH(double, gain);
    QFETCH(QString, label);
    QCOMPARE(EqualizerModel::gainLabel(gain), label);
}

void tst_EqualizerModel::presetTable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<double>>("gains");

    QTest::newRow("Plano") << "Plano" << zeros;
    QTest::newRow("Graves") << "Graves" << graves;
    QTest::newRow("Agudos") << "Agudos" << QList<double>{-2, -2, -1, 0, 1, 2, 4, 5, 6, 7};
    QTest::newRow("Voz") << "Voz" << QList<double>{-3, -2, 0, 3, 5, 5, 3, 1, -1, -2};
    QTest::newRow("Rock") << "Rock" << rock;
    QTest::newRow("Pop") << "Pop" << pop;
    // Names outside the table give the flat row instead of failing.
    QTest::newRow("unknown") << "Jazz" << zeros;
    // Lookup is case-sensitive, so "rock" is unknown and gives zeros.
    QTest::newRow("other case") << "rock" << zeros;
}

void tst_EqualizerModel::presetTable()
{
    QFETCH(QString, name);
    QFETCH(QList<double>, gains);
    QCOMPARE(EqualizerModel::presetGains(name), gains);
    // This order decides presetIndex: Voz is 3, Rock 4 and Pop 5, as the later tests expect.
    QCOMPARE(EqualizerModel::presets(), (QStringList{"Plano", "Graves", "Agudos", "Voz", "Rock", "Pop"}));
    // Exactly ten labels, one for each of the ten gains in every preset row.
    QCOMPARE(EqualizerModel::frequencies(), (QStringList{"31", "62", "125", "250", "500", "1K", "2K", "4K", "8K", "16K"}));
}

void tst_EqualizerModel::firstOpeningWritesNothing()
{
    // With nothing stored, the model shows its defaults (off, Plano, flat) but must not save them.
    auto model = open();
    QVERIFY(!model->enabled());
    QCOMPARE(model->preset(), QStringLiteral("Plano"));
    QCOMPARE(model->presetIndex(), 0);
    QCOMPARE(model->gains(), zeros);
    QCOMPARE(model->gainLabels(), QStringList(10, QStringLiteral("+0")));
    for (const QString &key : {enabledKey, presetKey, gainsKey})
        QVERIFY2(!testDefaults().contains(key), qPrintable(key));
}

void tst_EqualizerModel::restore_data()
{
    QTest::addColumn<QVariant>("storedGains"); // a list of numbers, a string, or nothing
    QTest::addColumn<QString>("storedPreset"); // empty: none
    QTest::addColumn<QList<double>>("shown");
    QTest::addColumn<QVariant>("storedAfter");

    // Includes a fraction and the -12 bottom to show that a ten-value row is used exactly as
    // stored.
    const QList<double> custom = {1, 2.5, -3, 4, 5, 6, 7, 8, 9, -12};
    const QList<double> nine = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    const QList<double> eleven = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    QTest::newRow("nothing stored") << QVariant() << QString() << zeros << QVariant();
    QTest::newRow("ten gains win over the preset") << QVariant::fromValue(custom) << "Rock" << custom
                                                   << QVariant::fromValue(custom);
    // A row of the wrong length is thrown away: the stored preset's row is shown and written over
    // the bad value at once.
    QTest::newRow("nine gains: the preset's row, written at once") << QVariant::fromValue(nine) << "Rock" << rock
                                                                   << QVariant::fromValue(rock);
    QTest::newRow("eleven gains") << QVariant::fromValue(eleven) << "Pop" << pop << QVariant::fromValue(pop);
    // A string under the gains key isn't a list, so it is treated like a bad row and replaced by
    // the preset's gains.
    QTest::newRow("not a list") << QVariant(QStringLiteral("5,4,2")) << "Graves" << graves << QVariant::fromValue(graves);
    // The row equals the starting gains, so nothing changes and the bad value stays until the user's first change.
    QTest::newRow("nine gains, unknown preset") << QVariant::fromValue(nine) << "Jazz" << zeros << QVariant::fromValue(nine);
}

void tst_EqualizerModel::restore()
{
    QFETCH(QVariant, storedGains);
    QFETCH(QString, storedPreset);
    QFETCH(QList<double>, shown);
    QFETCH(QVariant, storedAfter);

    // Storing a string puts a value of the wrong type under the gains key.
    if (storedGains.typeId() == QMetaType::QString)
        testDefaults().setString(gainsKey, storedGains.toString());
    else if (storedGains.isValid())
        testDefaults().setDoubleList(gainsKey, storedGains.value<QList<double>>());
    if (!storedPreset.isEmpty())
        testDefaults().setString(presetKey, storedPreset);

    auto model = open();
    QCOMPARE(model->gains(), shown);
    // An invalid storedAfter means the gains key must still be absent.
    if (storedAfter.isValid())
        QCOMPARE(testDefaults().doubleListValue(gainsKey), std::optional(storedAfter.value<QList<double>>()));
    else
        QVERIFY(!testDefaults().contains(gainsKey));
    // Restoring never touches the preset.
    QCOMPARE(testDefaults().stringValue(presetKey), storedPreset.isEmpty() ? std::nullopt : std::optional(storedPreset));
}

void tst_EqualizerModel::presetSurvivesReopening()
{
    {
        auto model = open();
        QSignalSpy gainsChanged(model.get(), &EqualizerModel::gainsChanged);
        QSignalSpy presetChanged(model.get(), &EqualizerModel::presetChanged);
        // One choice gives exactly one gainsChanged and one presetChanged, and writes both the
        // name and its row.
        model->choosePreset(QStringLiteral("Rock"));
        QCOMPARE(model->gains(), rock);
        QCOMPARE(model->presetIndex(), 4);
        QCOMPARE(gainsChanged.count(), 1);
        QCOMPARE(presetChanged.count(), 1);
        QCOMPARE(testDefaults().stringValue(presetKey), QStringLiteral("Rock"));
        QCOMPARE(testDefaults().doubleListValue(gainsKey), std::optional(rock));
    }
    // The first model is already destroyed, so this one sees only what was stored.
    auto reopened = open();
    QCOMPARE(reopened->preset(), QStringLiteral("Rock"));
    QCOMPARE(reopened->presetIndex(), 4);
    QCOMPARE(reopened->gains(), rock);
    QCOMPARE(reopened->gainLabels(),
             (QStringList{"+5", "+4", "+2", "+0", "-1", "+1", "+3", "+4", "+5", "+4"}));
}

void tst_EqualizerModel::storedGainsWinOverPreset()
{
    {
        auto model = open();
        model->choosePreset(QStringLiteral("Pop"));
        // Moving a band doesn't change the preset name, which stays Pop below.
        model->moveGain(0, 6);
        model->moveGain(1, -0.4);
        // Out-of-range bands are ignored.
        model->moveGain(10, 3);
        model->moveGain(-1, 3);
        QCOMPARE(model->preset(), QStringLiteral("Pop"));
    }
    QList<double> expected = pop;
    expected[0] = 6;
    expected[1] = -0.4;
    // The stored value keeps the unrounded number.
    QCOMPARE(testDefaults().doubleListValue(gainsKey), std::optional(expected));
    // On reopening the preset is still Pop (index 5), but the stored edited gains are shown, not
    // Pop's row.
    auto reopened = open();
    QCOMPARE(reopened->presetIndex(), 5);
    QCOMPARE(reopened->gains(), expected);
    // -0.4 is kept as is in the gains but labelled "-0".
    QCOMPARE(reopened->gainLabels().mid(0, 2), (QStringList{"+6", "-0"}));
}

void tst_EqualizerModel::samePresetChangesNothing()
{
    // Only the preset is stored, so the model starts from Rock's row.
    testDefaults().setString(presetKey, QStringLiteral("Rock"));
    auto model = open();
    model->moveGain(3, 9);
    QList<double> custom = rock;
    custom[3] = 9;
    QSignalSpy gainsChanged(model.get(), &EqualizerModel::gainsChanged);
    // Choosing the preset that is already current keeps the edited band and emits no gainsChanged.
    model->choosePreset(QStringLiteral("Rock"));
    QCOMPARE(model->gains(), custom);
    QCOMPARE(gainsChanged.count(), 0);

    // A different preset replaces every band and writes both keys.
    model->choosePreset(QStringLiteral("Plano"));
    QCOMPARE(model->gains(), zeros);
    QCOMPARE(testDefaults().doubleListValue(gainsKey), std::optional(zeros));
    QCOMPARE(testDefaults().stringValue(presetKey), QStringLiteral("Plano"));
}

void tst_EqualizerModel::unknownPresetSelectsNothing()
{
    testDefaults().setString(presetKey, QStringLiteral("Jazz"));
    auto model = open();
    // An unknown stored name matches no row of presets(), so the index is -1 and the gains are
    // flat.
    QCOMPARE(model->presetIndex(), -1);
    QCOMPARE(model->gains(), zeros);
    // After choosing a known preset, both the index and the gains follow it.
    model->choosePreset(QStringLiteral("Voz"));
    QCOMPARE(model->presetIndex(), 3);
    QCOMPARE(model->gains(), EqualizerModel::presetGains(QStringLiteral("Voz")));
}

void tst_EqualizerModel::toggleWrites()
{
    auto model = open();
    QSignalSpy changed(model.get(), &EqualizerModel::enabledChanged);
    // Each user toggle stores the new value and emits enabledChanged.
    model->setEnabledByUser(true);
    QVERIFY(model->enabled());
    QCOMPARE(testDefaults().boolValue(enabledKey), std::optional(true));
    model->setEnabledByUser(false);
    QVERIFY(!model->enabled());
    QCOMPARE(testDefaults().boolValue(enabledKey), std::optional(false));
    QCOMPARE(changed.count(), 2);
    // Any other writer of the setting is followed too.
    m_settings.setEqualizerEnabled(true);
    QVERIFY(model->enabled());
    // The write made directly through m_settings is the third change the spy counts.
    QCOMPARE(changed.count(), 3);
}

void tst_EqualizerModel::writesReadBackThroughTheTap()
{
    auto model = open();
    model->choosePreset(QStringLiteral("Graves"));
    model->moveGain(9, 11.6);
    // While the equalizer is off, the player reads no mix from the settings, even with a preset
    // and an edited band stored.
    QVERIFY(!PlayerEqualizer::audioMix(testDefaults()).has_value());
    model->setEnabledByUser(true);

    // Once enabled, the mix carries the unrounded 11.6, read back from what the model stored.
    const auto mix = PlayerEqualizer::audioMix(testDefaults());
    QVERIFY(mix.has_value());
    QVERIFY(mix->enabled);
    QList<double> expected = graves;
    expected[9] = 11.6;
    QCOMPARE(mix->gains, expected);
}

void tst_EqualizerModel::reloadsOncePerClose_data()
{
    QTest::addColumn<int>("closeCalls");
    QTest::newRow("closed by Cerrar, then destroyed") << 1;
    // Closing twice must still reload only once.
    QTest::newRow("Cerrar and Escape") << 2;
    // With no close call at all, destroying the model alone must still cause one reload.
    QTest::newRow("destroyed with the full player") << 0;
}

void tst_EqualizerModel::reloadsOncePerClose()
{
    QFETCH(int, closeCalls);
    int reloads = 0;
    auto model = open(&reloads);
    int reported = 0;
    // The equalizerReloaded signal is counted separately, to check that it fires as often as the
    // callback.
    connect(model.get(), &EqualizerModel::equalizerReloaded, this, [&reported] { ++reported; });
    model->choosePreset(QStringLiteral("Rock"));
    // Editing doesn't reload; only closing or destruction does.
    QCOMPARE(reloads, 0);
    for (int i = 0; i < closeCalls; ++i)
        model->close();
    model.reset();
    // Whatever the number of close calls, the callback and the signal each run exactly once.
    QCOMPARE(reloads, 1);
    QCOMPARE(reported, 1);
}

// The sheet hands it the settings and the player: it reads and writes those settings, and its close
// reaches the playing song once.
void tst_EqualizerModel::givenTheStoresAsItsSheetGivesThem()
{
    testDefaults().setString(presetKey, QStringLiteral("Pop"));
    BackendHarness harness;
    // A playing song gives the close something to reach on the platform.
    harness.player->play(BackendHarness::addressTrack(QStringLiteral("Canción")), {});
    // Waits until the platform has seen calls, so the counts of "effects" below start from a
    // settled player.
    SETTLE_VERIFY(!harness.platform->calls.isEmpty());
    // Built with no arguments, the model gets its settings and player through setters, as its
    // sheet hands them over.
    auto model = std::make_unique<EqualizerModel>();
    QSignalSpy settingsChanged(model.get(), &EqualizerModel::settingsChanged);
    model->setSettings(&m_settings);
    model->setPlayer(harness.player.get());
    // Setting the same settings again emits no second settingsChanged.
    model->setSettings(&m_settings);
    QCOMPARE(settingsChanged.count(), 1);
    QCOMPARE(model->settings(), &m_settings);
    QCOMPARE(model->player(), harness.player.get());
    // Only now are the stored values read, so the Pop stored before the setters is shown.
    model->componentComplete();
    QCOMPARE(model->preset(), QStringLiteral("Pop"));
    QCOMPARE(model->gains(), pop);

    model->setEnabledByUser(true);
    QCOMPARE(testDefaults().boolValue(enabledKey), std::optional(true));
    // Enabling only writes the setting; nothing reaches the platform's effects before close.
    QVERIFY(!harness.platform->calls.contains(QStringLiteral("effects")));
    model->close();
    model.reset();
    // Closing and then destroying reaches the playing song exactly once.
    QCOMPARE(harness.platform->calls.count(QStringLiteral("effects")), 1);
}

ZZ_TEST_MAIN(tst_EqualizerModel)
#include "tst_EqualizerModel.moc"
