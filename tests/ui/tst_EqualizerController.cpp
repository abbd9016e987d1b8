/*
 * Tests EqualizerController, which reads and writes the enabled, preset and gains settings through
 * a Settings over testDefaults and runs a reload callback after each change that matters. The pure
 * tests build it with open() and count the callbacks. Two tests use the sheet's path instead: a
 * default controller is given settings and a player through setters, then componentComplete. One
 * of these counts the platform's "effects" calls in BackendHarness. The other plays a real tone
 * through the engine, with its output sink replaced by a fakesink that ToneMeter measures. init
 * clears the three keys before every test so that stored state never carries over.
 */
#include "ui/viewmodels/EqualizerController.h"

#include "platform/Defaults.h"
#include "platform/Settings.h"
#include "playback/PlayerEqualizer.h"

#include "AudioFixtures.h"
#include "BackendHarness.h"
#include "EnvironmentOverride.h"
#include "PlayerHarness.h"
#include "TestDefaults.h"
#include "TestMain.h"
#include "Settle.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gst/gst.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// The three setting keys the controller uses; init removes them before each test.
const QString enabledKey = QStringLiteral("equalizerEnabled");
const QString presetKey = QStringLiteral("equalizerPreset");
const QString gainsKey = QStringLiteral("equalizerGains");

// Ten bands, all flat; the other rows are the preset gains the tests expect, one per band from 31
// Hz to 16 kHz.
const QList<double> zeros(10, 0.0);
const QList<double> rock = {5, 4, 2, 0, -1, 1, 3, 4, 5, 4};
const QList<double> pop = {-1, 2, 4, 5, 3, 0, -1, -1, 1, 2};
const QList<double> graves = {7, 6, 5, 3, 1, 0, -1, -2, -2, -2};

// What reaches a fakesink named "zzout" that takes interleaved stereo 32-bit floats, buffer by buffer: its
// level, and the largest second difference of the left channel, which a click or a gap makes jump.
class ToneMeter
{
public:
    // One entry for each buffer the fakesink hands off.
    struct Buffer
    {
        // The left channel's amplitude, taken from its RMS.
        double level = 0;
        // The largest |x[n] − 2x[n−1] + x[n−2]| in the buffer, with the history carried over from
        // earlier buffers so that a jump at a buffer boundary still counts.
        double jump = 0;
        double seconds = 0; // the buffer's duration
    };

    // Finds the element named "zzout" inside the sink bin and routes its handoffs to this meter.
    // It returns false when the sink is missing, is not a bin, or has no such element. The meter
    // must outlive the pipeline, because the signal keeps a raw pointer to it.
    bool attach(GstElement *audioSink)
    {
        if (!audioSink || !GST_IS_BIN(audioSink))
            return false;
        GstElement *sink = gst_bin_get_by_name(GST_BIN(audioSink), "zzout");
        if (!sink)
            return false;
        g_signal_connect(sink, "handoff", G_CALLBACK(&ToneMeter::handoff), this);
        // gst_bin_get_by_name returns a reference, which is dropped once the handler is connected.
        gst_object_unref(sink);
        return true;
    }

    // Copied under the lock, because handoff appends from the streaming thread.
    std::vector<Buffer> buffers() const
    {
        std::lock_guard lock(m_mutex);
        return m_buffers;
    }
    qsizetype count() const { return qsizetype(buffers().size()); }

    // The mean level of `n` buffers that pass after the next `skipped`; -1 when they do not come.
    double levelOfNext(qsizetype n = 8, qsizetype skipped = 0) const
    {
        // Counted from now. For example, with 20 buffers seen, skipped 6 and n 8, it waits for 34
        // buffers and averages indices 26 to 33.
        const qsizetype from = count() + skipped;
        if (!settle([&] { return count() >= from + n; }, 5000))
            return -1;
        const std::vector<Buffer> seen = buffers();
        double sum = 0;
        for (qsizetype i = from; i < from + n; ++i)
            sum += seen[std::size_t(i)].level;
        return sum / double(n);
    }

private:
    // Runs on the streaming thread. Each frame is two floats, so a 4096-byte buffer holds 512
    // frames, and only the left sample of each is read.
    static void handoff(GstElement *, GstBuffer *buffer, GstPad *, gpointer data)
    {
        auto *meter = static_cast<ToneMeter *>(data);
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
            return;
        const auto *samples = reinterpret_cast<const float *>(map.data);
        const gsize frames = map.size / (2 * sizeof(float));
        Buffer measured;
        double sum = 0;
        // Held across the loop, because m_last, m_beforeLast and m_samples carry state between
        // buffers.
        std::lock_guard lock(meter->m_mutex);
        for (gsize i = 0; i < frames; ++i) {
            const float left = samples[2 * i];
            sum += double(left) * left;
            // A second difference needs two earlier samples; m_samples counts over the whole
            // stream, so only the very first two samples are skipped.
            if (meter->m_samples >= 2)
                measured.jump = std::max(measured.jump, std::abs(double(left) - 2.0 * meter->m_last + meter->m_beforeLast));
            meter->m_beforeLast = meter->m_last;
            meter->m_last = left;
            ++meter->m_samples;
        }
        gst_buffer_unmap(buffer, &map);
        // An empty buffer is not recorded, which also keeps the division below off zero.
        if (frames == 0)
            return;
        // A sine of amplitude A has a mean square of A²/2, so sqrt(2·mean) gives back A; for A =
        // 0.5 the mean is 0.125 and the result is 0.5.
        measured.level = std::sqrt(2.0 * sum / double(frames)); // the amplitude of a sine
        // Zero when the buffer carries no valid duration.
        measured.seconds = GST_BUFFER_DURATION_IS_VALID(buffer) ? double(GST_BUFFER_DURATION(buffer)) / GST_SECOND : 0;
        meter->m_buffers.push_back(measured);
    }

    // Mutable so that the const readers can lock it.
    mutable std::mutex m_mutex;
    std::vector<Buffer> m_buffers;
    // The last two left samples and the running sample count, kept across buffers for the second
    // difference.
    double m_last = 0;
    double m_beforeLast = 0;
    qint64 m_samples = 0;
};

} // namespace

class tst_EqualizerController : public QObject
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
    void reloadsAfterEachChange_data();
    void reloadsAfterEachChange();
    void reloadsOncePerClose_data();
    void reloadsOncePerClose();
    void givenTheStoresAsItsSheetGivesThem();
    void playingSongFollowsTheOpenSheet();

private:
    // Builds a controller on m_settings whose reload callback bumps *reloads when given, then
    // completes it so that it loads the stored state.
    std::unique_ptr<EqualizerController> open(int *reloads = nullptr);
    // One Settings shared over testDefaults; toggleWrites also uses it as a second writer.
    Settings m_settings{testDefaults()};
};

std::unique_ptr<EqualizerController> tst_EqualizerController::open(int *reloads)
{
    auto model = std::make_unique<EqualizerController>(m_settings, [reloads] {
        if (reloads)
            ++*reloads;
    });
    // The stored state is read only at componentComplete, so every test reads the controller after
    // this.
    model->componentComplete();
    return model;
}

void tst_EqualizerController::init()
{
    // Clears the three keys so each test starts with nothing stored.
    for (const QString &key : {enabledKey, presetKey, gainsKey})
        testDefaults().remove(key);
}

void tst_EqualizerController::gainLabel_data()
{
    QTest::addColumn<double>("gain");
    QTest::addColumn<QString>("label");

    QTest::newRow("zero") << 0.0 << "+0";
    // The sign comes from the value itself, so negative zero and small negatives that round to
    // zero keep "-".
    QTest::newRow("negative zero") << -0.0 << "-0";
    QTest::newRow("small negative") << -0.4 << "-0";
    // C rounds halves to even; QString::asprintf would give +1 and +3.
    QTest::newRow("half") << 0.5 << "+0";
    QTest::newRow("two and a half") << 2.5 << "+2";
    // 11.6 rounds to 12 and is labelled "+12".
    QTest::newRow("rounds up") << 11.6 << "+12";
    QTest::newRow("rounds down") << -3.4 << "-3";
    QTest::newRow("top") << 12.0 << "+12";
    QTest::newRow("bottom") << -12.0 << "-12";
}

void tst_EqualizerController::gainLabel()
{
    QFETCH(double, gain);
    QFETCH(QString, label);
    QCOMPARE(EqualizerController::gainLabel(gain), label);
}

void tst_EqualizerController::presetTable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<double>>("gains");

    QTest::newRow("Plano") << "Plano" << zeros;
    QTest::newRow("Graves") << "Graves" << graves;
    QTest::newRow("Agudos") << "Agudos" << QList<double>{-2, -2, -1, 0, 1, 2, 4, 5, 6, 7};
    QTest::newRow("Voz") << "Voz" << QList<double>{-3, -2, 0, 3, 5, 5, 3, 1, -1, -2};
    QTest::newRow("Rock") << "Rock" << rock;
    QTest::newRow("Pop") << "Pop" << pop;
    // An unknown name gives the flat row.
    QTest::newRow("unknown") << "Jazz" << zeros;
    // Names match only with the exact case, so "rock" is unknown.
    QTest::newRow("other case") << "rock" << zeros;
}

void tst_EqualizerController::presetTable()
{
    QFETCH(QString, name);
    QFETCH(QList<double>, gains);
    QCOMPARE(EqualizerController::presetGains(name), gains);
    // The order fixes the indices the later tests use: Voz 3, Rock 4, Pop 5.
    QCOMPARE(EqualizerController::presets(), (QStringList{"Plano", "Graves", "Agudos", "Voz", "Rock", "Pop"}));
    QCOMPARE(EqualizerController::frequencies(), (QStringList{"31", "62", "125", "250", "500", "1K", "2K", "4K", "8K", "16K"}));
}

void tst_EqualizerController::firstOpeningWritesNothing()
{
    auto model = open();
    QVERIFY(!model->enabled());
    QCOMPARE(model->preset(), QStringLiteral("Plano"));
    QCOMPARE(model->presetIndex(), 0);
    QCOMPARE(model->gains(), zeros);
    QCOMPARE(model->gainLabels(), QStringList(10, QStringLiteral("+0")));
    // With nothing stored, the defaults are shown but no key is written.
    for (const QString &key : {enabledKey, presetKey, gainsKey})
        QVERIFY2(!testDefaults().contains(key), qPrintable(key));
}

void tst_EqualizerController::restore_data()
{
    QTest::addColumn<QVariant>("storedGains"); // a list of numbers, a string, or nothing
    QTest::addColumn<QString>("storedPreset"); // empty: none
    QTest::addColumn<QList<double>>("shown");
    QTest::addColumn<QVariant>("storedAfter");

    const QList<double> custom = {1, 2.5, -3, 4, 5, 6, 7, 8, 9, -12};
    const QList<double> nine = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    const QList<double> eleven = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    // An invalid storedAfter means the gains key must stay absent.
    QTest::newRow("nothing stored") << QVariant() << QString() << zeros << QVariant();
    QTest::newRow("ten gains win over the preset") << QVariant::fromValue(custom) << "Rock" << custom
                                                   << QVariant::fromValue(custom);
    // A list of the wrong length falls back to the preset's row, and that row is stored at once.
    QTest::newRow("nine gains: the preset's row, written at once") << QVariant::fromValue(nine) << "Rock" << rock
                                                                   << QVariant::fromValue(rock);
    QTest::newRow("eleven gains") << QVariant::fromValue(eleven) << "Pop" << pop << QVariant::fromValue(pop);
    // A stored string instead of a list falls back the same way.
    QTest::newRow("not a list") << QVariant(QStringLiteral("5,4,2")) << "Graves" << graves << QVariant::fromValue(graves);
    // The row equals the starting gains, so nothing changes and the bad value stays until the user's first change.
    QTest::newRow("nine gains, unknown preset") << QVariant::fromValue(nine) << "Jazz" << zeros << QVariant::fromValue(nine);
}

void tst_EqualizerController::restore()
{
    QFETCH(QVariant, storedGains);
    QFETCH(QString, storedPreset);
    QFETCH(QList<double>, shown);
    QFETCH(QVariant, storedAfter);

    // A string simulates a value of the wrong type; a list is stored as doubles.
    if (storedGains.typeId() == QMetaType::QString)
        testDefaults().setString(gainsKey, storedGains.toString());
    else if (storedGains.isValid())
        testDefaults().setDoubleList(gainsKey, storedGains.value<QList<double>>());
    if (!storedPreset.isEmpty())
        testDefaults().setString(presetKey, storedPreset);

    auto model = open();
    QCOMPARE(model->gains(), shown);
    if (storedAfter.isValid())
        QCOMPARE(testDefaults().doubleListValue(gainsKey), std::optional(storedAfter.value<QList<double>>()));
    else
        QVERIFY(!testDefaults().contains(gainsKey));
    // Restoring never touches the preset.
    QCOMPARE(testDefaults().stringValue(presetKey), storedPreset.isEmpty() ? std::nullopt : std::optional(storedPreset));
}

void tst_EqualizerController::presetSurvivesReopening()
{
    {
        auto model = open();
        // Choosing a new preset must emit each of gainsChanged and presetChanged exactly once.
        QSignalSpy gainsChanged(model.get(), &EqualizerController::gainsChanged);
        QSignalSpy presetChanged(model.get(), &EqualizerController::presetChanged);
        model->choosePreset(QStringLiteral("Rock"));
        QCOMPARE(model->gains(), rock);
        QCOMPARE(model->presetIndex(), 4);
        QCOMPARE(gainsChanged.count(), 1);
        QCOMPARE(presetChanged.count(), 1);
        QCOMPARE(testDefaults().stringValue(presetKey), QStringLiteral("Rock"));
        QCOMPARE(testDefaults().doubleListValue(gainsKey), std::optional(rock));
    }
    auto reopened = open();
    QCOMPARE(reopened->preset(), QStringLiteral("Rock"));
    QCOMPARE(reopened->presetIndex(), 4);
    QCOMPARE(reopened->gains(), rock);
    QCOMPARE(reopened->gainLabels(),
             (QStringList{"+5", "+4", "+2", "+0", "-1", "+1", "+3", "+4", "+5", "+4"}));
}

void tst_EqualizerController::storedGainsWinOverPreset()
{
    {
        auto model = open();
        model->choosePreset(QStringLiteral("Pop"));
        // Moving sliders keeps the preset name while the gains become custom; 6 and -0.4 are
        // stored as given.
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
    auto reopened = open();
    // Pop is index 5, and its custom stored gains are shown instead of Pop's row.
    QCOMPARE(reopened->presetIndex(), 5);
    QCOMPARE(reopened->gains(), expected);
    // -0.4 rounds to zero and keeps its sign: "-0".
    QCOMPARE(reopened->gainLabels().mid(0, 2), (QStringList{"+6", "-0"}));
}

void tst_EqualizerController::samePresetChangesNothing()
{
    testDefaults().setString(presetKey, QStringLiteral("Rock"));
    auto model = open();
    // Makes the gains differ from Rock's row while the stored preset is still Rock.
    model->moveGain(3, 9);
    QList<double> custom = rock;
    custom[3] = 9;
    QSignalSpy gainsChanged(model.get(), &EqualizerController::gainsChanged);
    // Choosing the preset already stored does not reapply its row: the custom band survives and no
    // signal fires.
    model->choosePreset(QStringLiteral("Rock"));
    QCOMPARE(model->gains(), custom);
    QCOMPARE(gainsChanged.count(), 0);

    // A different preset does apply its row and writes both the gains and the name.
    model->choosePreset(QStringLiteral("Plano"));
    QCOMPARE(model->gains(), zeros);
    QCOMPARE(testDefaults().doubleListValue(gainsKey), std::optional(zeros));
    QCOMPARE(testDefaults().stringValue(presetKey), QStringLiteral("Plano"));
}

void tst_EqualizerController::unknownPresetSelectsNothing()
{
    testDefaults().setString(presetKey, QStringLiteral("Jazz"));
    auto model = open();
    // An unknown stored preset selects no index and shows flat gains.
    QCOMPARE(model->presetIndex(), -1);
    QCOMPARE(model->gains(), zeros);
    model->choosePreset(QStringLiteral("Voz"));
    QCOMPARE(model->presetIndex(), 3);
    QCOMPARE(model->gains(), EqualizerController::presetGains(QStringLiteral("Voz")));
}

void tst_EqualizerController::toggleWrites()
{
    auto model = open();
    QSignalSpy changed(model.get(), &EqualizerController::enabledChanged);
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
    QCOMPARE(changed.count(), 3);
}

void tst_EqualizerController::writesReadBackThroughTheTap()
{
    auto model = open();
    model->choosePreset(QStringLiteral("Graves"));
    model->moveGain(9, 11.6);
    // No mix is handed out while the switch is off, even with changed gains.
    QVERIFY(!PlayerEqualizer::audioMix(testDefaults()).has_value());
    model->setEnabledByUser(true);

    const auto mix = PlayerEqualizer::audioMix(testDefaults());
    QVERIFY(mix.has_value());
    QVERIFY(mix->enabled);
    QList<double> expected = graves;
    expected[9] = 11.6;
    // The mix carries the unrounded 11.6, not the label's 12.
    QCOMPARE(mix->gains, expected);
}

void tst_EqualizerController::reloadsAfterEachChange_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("reloads");
    QTest::newRow("switch on") << "on" << 1;
    QTest::newRow("switch off") << "off" << 1;
    QTest::newRow("another preset") << "Rock" << 1;
    // Plano is the preset already in effect, so choosing it causes no reload; nor does band 10,
    // which is out of range.
    QTest::newRow("the stored preset again") << "Plano" << 0;
    QTest::newRow("a slider") << "slider" << 1;
    QTest::newRow("a band that is not there") << "band 10" << 0;
}

// The sound follows each change while the sheet is open, and with the settings already written.
void tst_EqualizerController::reloadsAfterEachChange()
{
    QFETCH(QString, action);
    QFETCH(int, reloads);
    int count = 0;
    std::optional<PlayerEqualizer::AudioMix> handed;
    // The callback records the mix at the moment of reloading; comparing it with the final mix
    // proves the settings were written before the reload.
    auto model = std::make_unique<EqualizerController>(m_settings, [&count, &handed] {
        ++count;
        handed = PlayerEqualizer::audioMix(testDefaults());
    });
    model->componentComplete();
    if (action == QLatin1String("on") || action == QLatin1String("off"))
        model->setEnabledByUser(action == QLatin1String("on"));
    else if (action == QLatin1String("slider"))
        model->moveGain(3, 7.5);
    else if (action == QLatin1String("band 10"))
        model->moveGain(10, 7.5);
    else
        model->choosePreset(action);
    QCOMPARE(count, reloads);
    // Rows with no reload leave `handed` empty, and with the switch off audioMix is empty too.
    QCOMPARE(handed, PlayerEqualizer::audioMix(testDefaults()));
}

void tst_EqualizerController::reloadsOncePerClose_data()
{
    QTest::addColumn<int>("closeCalls");
    // Close runs once however many times close() is called, and destruction runs it when close()
    // was never called.
    QTest::newRow("closed by Cerrar, then destroyed") << 1;
    QTest::newRow("Cerrar and Escape") << 2;
    QTest::newRow("destroyed with the full player") << 0;
}

void tst_EqualizerController::reloadsOncePerClose()
{
    QFETCH(int, closeCalls);
    int reloads = 0;
    auto model = open(&reloads);
    int reported = 0;
    connect(model.get(), &EqualizerController::equalizerReloaded, this, [&reported] { ++reported; });
    model->choosePreset(QStringLiteral("Rock"));
    // The preset change reloads at once, but equalizerReloaded is reserved for the close.
    QCOMPARE(reloads, 1);
    QCOMPARE(reported, 0);
    for (int i = 0; i < closeCalls; ++i)
        model->close();
    model.reset();
    // Close or destruction adds exactly one reload and one report.
    QCOMPARE(reloads, 2);
    QCOMPARE(reported, 1);
}

// The sheet hands it the settings and the player: it reads and writes those settings, and each change and
// its close reach the playing song.
void tst_EqualizerController::givenTheStoresAsItsSheetGivesThem()
{
    testDefaults().setString(presetKey, QStringLiteral("Pop"));
    BackendHarness harness;
    // A song must be playing, and the platform reached, before the controller hands it effects.
    harness.player->play(BackendHarness::addressTrack(QStringLiteral("Canción")), {});
    SETTLE_VERIFY(!harness.platform->calls.isEmpty());
    // Default-constructed, as the sheet creates it, then given its settings and player through
    // setters.
    auto model = std::make_unique<EqualizerController>();
    QSignalSpy settingsChanged(model.get(), &EqualizerController::settingsChanged);
    model->setSettings(&m_settings);
    model->setPlayer(harness.player.get());
    // Giving the same settings again emits nothing more.
    model->setSettings(&m_settings);
    QCOMPARE(settingsChanged.count(), 1);
    QCOMPARE(model->settings(), &m_settings);
    QCOMPARE(model->player(), harness.player.get());
    // Completed only after both setters, so it reads Pop from these settings.
    model->componentComplete();
    QCOMPARE(model->preset(), QStringLiteral("Pop"));
    QCOMPARE(model->gains(), pop);

    model->setEnabledByUser(true);
    QCOMPARE(testDefaults().boolValue(enabledKey), std::optional(true));
    // Switching on hands the player one "effects" call; the close adds a second.
    QCOMPARE(harness.platform->calls.count(QStringLiteral("effects")), 1);
    model->close();
    model.reset();
    QCOMPARE(harness.platform->calls.count(QStringLiteral("effects")), 2);
}

// A 110 Hz tone on the real engine, measured after the equalizer: each change made on the open sheet is
// heard within a few buffers (under 100 ms of audio), and the level moves there without a dip or a click.
void tst_EqualizerController::playingSongFollowsTheOpenSheet()
{
    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("bass.wav"));
    // A ten-second 110 Hz WAV, long enough for every change below.
    QVERIFY(AudioFixtures::write({{tone, AudioFixtures::Format::Wav, 10.0, 110.0}}));
    // Replaces the engine's sink with a converter to interleaved stereo F32, the layout ToneMeter
    // reads. With sync=true the buffers arrive in real time, so the latency of each change can be
    // measured.
    EnvironmentOverride sinkDescription("ZEDUZIZUZ_AUDIO_SINK",
                                        "audioconvert ! audio/x-raw,format=F32LE,layout=interleaved,channels=2 ! "
                                        "fakesink name=zzout sync=true signal-handoffs=true");
    ToneMeter meter; // outlives the pipelines that report to it
    PlayerHarness harness;
    Settings settings(harness.defaults());
    const Track song = PlayerHarness::addressTrack(QUrl::fromLocalFile(tone), QStringLiteral("Graves"));
    harness.player->play(song, {song});
    QVERIFY(meter.attach(harness.media->audioSink()));
    // The level before any equalizer; above 0.1 shows that the tone is reaching the meter.
    const double flat = meter.levelOfNext();
    QVERIFY2(flat > 0.1, qPrintable(QString::number(flat)));

    EqualizerController model;
    model.setSettings(&settings);
    model.setPlayer(harness.player.get());
    model.componentComplete();

    // Makes the change and gives the level it settles at; a change heard late, or a level that dips on the
    // way, is told in `problem`.
    QString problem;
    const auto change = [&meter, &problem](const std::function<void()> &act) -> double {
        // The mean level of the next 4 buffers, before the change.
        const double before = meter.levelOfNext(4);
        // The index of the first buffer that can carry the change.
        const qsizetype from = meter.count();
        act();
        // Past the change, which takes a few buffers.
        const double after = meter.levelOfNext(8, 6);
        const std::vector<ToneMeter::Buffer> seen = meter.buffers();
        // Counted from the change: the first buffer at the new level (a pure tone's level over a buffer
        // wavers by a few percent).
        qsizetype reached = -1;
        for (qsizetype i = from; i < qsizetype(seen.size()) && reached < 0; ++i) {
            // The tolerance is 10% of the step plus 3% of the new level. For a move from 1.0 to
            // 2.0 it is 0.16, so the first buffer between 1.84 and 2.16 counts.
            if (std::abs(seen[std::size_t(i)].level - after) < 0.1 * std::abs(after - before) + 0.03 * after)
                reached = i - from;
        }
        // Latency is the buffer count times the last buffer's duration; with 10 ms buffers,
        // reaching at buffer 12 gives 0.12 s, which is late.
        if (reached < 0 || reached * seen.back().seconds > 0.1)
            problem += QStringLiteral("heard after %1 buffers of %2 s; ").arg(reached).arg(seen.back().seconds);
        for (qsizetype i = from; i < qsizetype(seen.size()); ++i) {
            // Any buffer after the change below 90% of the lower of the two levels counts as a
            // dip.
            if (seen[std::size_t(i)].level < 0.9 * std::min(before, after))
                problem += QStringLiteral("buffer %1 dips to %2 between %3 and %4; ")
                               .arg(i - from).arg(seen[std::size_t(i)].level).arg(before).arg(after);
        }
        return after;
    };

    // The preset alone, with the switch off, changes nothing.
    const double off = change([&model] { model.choosePreset(QStringLiteral("Graves")); });
    // With the switch off, choosing a preset must leave the tone within 5% of flat.
    QVERIFY2(std::abs(off - flat) < 0.05 * flat, qPrintable(QString::number(off)));
    // On: the bass rises by about 6 dB, at once.
    const double boosted = change([&model] { model.setEnabledByUser(true); });
    // About 6 dB is roughly double the amplitude, so the window is 1.6 to 2.6 times flat.
    QVERIFY2(boosted > 1.6 * flat && boosted < 2.6 * flat, qPrintable(QStringLiteral("%1 against %2").arg(boosted).arg(flat)));
    // A slider: the two bands around 110 Hz cut down.
    const double cut = change([&model] {
        // Bands 1 and 2 (62 Hz and 125 Hz) bracket the 110 Hz tone.
        model.moveGain(1, -12);
        model.moveGain(2, -12);
    });
    QVERIFY2(cut < 0.7 * flat, qPrintable(QString::number(cut)));
    // Graves again, then off: the tone is as it was.
    const double again = change([&model] { model.choosePreset(QStringLiteral("Plano")); });
    QVERIFY2(std::abs(again - flat) < 0.05 * flat, qPrintable(QString::number(again)));
    // Graves applies its boost again while the switch is on.
    QVERIFY(change([&model] { model.choosePreset(QStringLiteral("Graves")); }) > 1.6 * flat);
    const double restored = change([&model] { model.setEnabledByUser(false); });
    QVERIFY2(std::abs(restored - flat) < 0.05 * flat, qPrintable(QString::number(restored)));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // No click: the left channel never leaps. A steady tone's second difference is under a thousandth of
    // its amplitude here; a filter started from silence without the crossfade, or a lost buffer, leaps by a
    // good part of the amplitude.
    const std::vector<ToneMeter::Buffer> seen = meter.buffers();
    // Starts at buffer 1, skipping the first buffer, where the stream begins.
    for (std::size_t i = 1; i < seen.size(); ++i)
        QVERIFY2(seen[i].jump < 0.01 * flat, qPrintable(QStringLiteral("buffer %1 leaps by %2").arg(i).arg(seen[i].jump)));
    // Closing hands the player its final reload while the harness is still alive.
    model.close();
}

ZZ_TEST_MAIN(tst_EqualizerController)
#include "tst_EqualizerController.moc"
