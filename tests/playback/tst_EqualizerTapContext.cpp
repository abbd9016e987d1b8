/*
 * Tests for EqualizerTapContext, covering peaking band design, settings read from a Defaults JSON
 * file, the design-rate floor, state rows per channel, output limiting and filtering checked bit
 * for bit. Each test calls prepare with a format (sample rate, channel count) and Settings, runs
 * process through the span helper below, and then reads coefficients() and states(). The filtering
 * tests copy the context's coefficients and states into a ReferenceCascade right after prepare.
 * Both then run on identical input over several calls, so any difference in arithmetic order, row
 * choice or state carry-over shows up as a mismatch.
 */
#include "playback/EqualizerTapContext.h"

#include "platform/Defaults.h"
#include "playback/PlayerEqualizer.h"

#include "TestMain.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>

using Settings = EqualizerTapContext::Settings;
using Format = EqualizerTapContext::Format;
using Layout = QList<int>; // samples per buffer, in buffer order; 0 = a buffer without data

// Registers Settings with Qt's type system so it can serve as a QTest data column, as
// withoutBandsAudioIsUntouched_data does.
Q_DECLARE_METATYPE(Settings)

namespace {

// Band i of a prepared context is checked against bandFrequencies[i] with the i-th gain. There are
// ten entries, which is why a stored list of twelve gains is expected to keep only the first ten.
const QList<double> bandFrequencies{31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};

// The brace order is the switch, then the gains, as in the Settings{false, ...} data row.
Settings enabledWith(QList<double> gains)
{
    return Settings{true, std::move(gains)};
}

// |H(e^jω)| of one band at `frequency`.
double magnitude(const BiquadCoefficients &c, double frequency, double sampleRate)
{
    // Evaluates H at z^-1 = e^(-jω) with ω = 2π·frequency/sampleRate. At frequency 0, z1 = z2 = 1,
    // so the result is the DC gain (b0+b1+b2)/(1+a1+a2). The float coefficients are widened to
    // double so only their own rounding is measured.
    const std::complex<double> z1 = std::polar(1.0, -2 * M_PI * frequency / sampleRate);
    const std::complex<double> z2 = z1 * z1;
    return std::abs((double(c.b0) + double(c.b1) * z1 + double(c.b2) * z2) / (1.0 + double(c.a1) * z1 + double(c.a2) * z2));
}

// Uniform samples in [-level, level] from a fixed seed, so every run and every copy sees the same
// input. Callers bump the seed per buffer so channels differ.
std::vector<float> noise(std::size_t count, unsigned seed, float level = 0.3f)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-level, level);
    std::vector<float> samples(count);
    for (float &sample : samples)
        sample = uniform(generator);
    return samples;
}

// The cascade written plainly, one buffer and one sample at a time, as the filter is defined.
struct ReferenceCascade
{
    // One coefficient set per band, applied in list order, each band's output feeding the next.
    std::vector<BiquadCoefficients> coefficients;
    // rows[channel][band]: one delay-line state per band for each channel, carried from one
    // process call to the next.
    std::vector<std::vector<BiquadState>> rows;

    void process(std::vector<std::vector<float>> &buffers)
    {
        for (std::size_t i = 0; i < buffers.size(); ++i) {
            // With 2 rows and 3 buffers, buffer 2 maps to row 1, so it picks up the state buffer 1
            // just left.
            std::vector<BiquadState> &row = rows[std::min(i, rows.size() - 1)];
            for (float &sample : buffers[i]) {
                float x = sample;
                for (std::size_t b = 0; b < coefficients.size(); ++b) {
                    const BiquadCoefficients &c = coefficients[b];
                    BiquadState &s = row[b];
                    // Each term is added in its own float step in a fixed order. Float addition is
                    // not associative, so regrouping these sums can change the last bit, and
                    // bitwiseEqual would then fail.
                    float y = c.b0 * x;
                    y = y + c.b1 * s.x1;
                    y = y + c.b2 * s.x2;
                    y = y - c.a1 * s.y1;
                    y = y - c.a2 * s.y2;
                    // The right side is built from the old values before assignment, so each delay
                    // line shifts by one: the new input and output become the newest entries and
                    // the previous newest move back.
                    s = {x, s.x1, y, s.y1};
                    x = y;
                }
                // Clamping happens only on the written sample, after all bands; the states keep
                // unclamped values. fmin(NaN, 1) gives 1, so NaN ends up as 1.0, and +infinity
                // ends up as 1.0 too, which matches the outputIsLimited rows.
                sample = std::fmax(std::fmin(x, 1.0f), -1.0f);
            }
        }
    }
};

// An empty vector becomes a default span with size zero, so it stays in the list and keeps its
// index for the row mapping.
void process(EqualizerTapContext &context, std::vector<std::vector<float>> &buffers)
{
    std::vector<std::span<float>> spans;
    for (std::vector<float> &buffer : buffers)
        spans.push_back(buffer.empty() ? std::span<float>() : std::span<float>(buffer));
    context.process(spans);
}

// memcmp compares bits, so NaNs with equal bits match and +0 versus -0 does not. Empty vectors are
// skipped because their data() may be null, and memcmp with a null pointer is undefined even for
// zero bytes.
bool bitwiseEqual(const std::vector<std::vector<float>> &a, const std::vector<std::vector<float>> &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size())
            return false;
        if (!a[i].empty() && std::memcmp(a[i].data(), b[i].data(), a[i].size() * sizeof(float)) != 0)
            return false;
    }
    return true;
}

} // namespace

// m_dir holds one settings file per data row of settingsRead plus the file used by
// mixFollowsTheDefaults.
class tst_EqualizerTapContext : public QObject
{
    Q_OBJECT

private slots:
    void peakingCoefficients_data();
    void peakingCoefficients();
    void peakingResponse_data();
    void peakingResponse();
    void settingsRead_data();
    void settingsRead();
    void mixFollowsTheDefaults();
    void designRateHasAFloor_data();
    void designRateHasAFloor();
    void oneStateRowPerChannel_data();
    void oneStateRowPerChannel();
    void cascadeMatchesThePlainDefinition_data();
    void cascadeMatchesThePlainDefinition();
    void anyBlockSizeMatchesThePlainDefinition_data();
    void anyBlockSizeMatchesThePlainDefinition();
    void flatGainsKeepTheSignal();
    void outputIsLimited_data();
    void outputIsLimited();
    void withoutBandsAudioIsUntouched_data();
    void withoutBandsAudioIsUntouched();

private:
    QTemporaryDir m_dir;
};

void tst_EqualizerTapContext::peakingCoefficients_data()
{
    QTest::addColumn<double>("frequency");
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("sampleRate");
    // a1 is left out because the test requires it to equal b1 exactly.
    QTest::addColumn<QList<float>>("expected"); // b0, b1, b2, a2

    // Worked out independently in double precision and rounded to float.
    QTest::newRow("1 kHz +12 dB") << 1000.0 << 12.0 << 44100.0
                                  << QList<float>{1.09341025f, -1.91770101f, 0.843920827f, 0.93733108f};
    QTest::newRow("31 Hz -12 dB") << 31.0 << -12.0 << 44100.0
                                  << QList<float>{0.997012436f, -1.99200118f, 0.995008111f, 0.992020547f};
    QTest::newRow("16 kHz +6 dB at 48 kHz") << 16000.0 << 6.0 << 48000.0
                                            << QList<float>{1.21691179f, 0.782055676f, 0.3471995f, 0.564111292f};
}

// The tolerance 2e-7 times |expected| allows about one to two float ulps, since float epsilon is
// about 1.19e-7.
void tst_EqualizerTapContext::peakingCoefficients()
{
    QFETCH(double, frequency);
    QFETCH(double, gain);
    QFETCH(double, sampleRate);
    QFETCH(QList<float>, expected);

    const BiquadCoefficients c = EqualizerTapContext::peaking(frequency, gain, sampleRate);
    const float actual[] = {c.b0, c.b1, c.b2, c.a2};
    for (int i = 0; i < 4; ++i)
        QVERIFY2(std::abs(actual[i] - expected[i]) <= 2e-7f * std::abs(expected[i]), qPrintable(QString::number(i)));
    // Exact equality: the peaking design is expected to produce the same float for a1 and b1.
    QCOMPARE(c.a1, c.b1);
}

void tst_EqualizerTapContext::peakingResponse_data()
{
    QTest::addColumn<double>("frequency");
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("sampleRate");

    QTest::newRow("1 kHz +12 dB") << 1000.0 << 12.0 << 44100.0;
    QTest::newRow("62 Hz -7.5 dB") << 62.0 << -7.5 << 44100.0;
    QTest::newRow("16 kHz +6 dB at 96 kHz") << 16000.0 << 6.0 << 96000.0;
    QTest::newRow("250 Hz flat") << 250.0 << 0.0 << 48000.0;
}

// Checks the response in dB at the centre, at DC and two octaves below the centre.
void tst_EqualizerTapContext::peakingResponse()
{
    QFETCH(double, frequency);
    QFETCH(double, gain);
    QFETCH(double, sampleRate);

    const BiquadCoefficients c = EqualizerTapContext::peaking(frequency, gain, sampleRate);
    // 20·log10 turns magnitude into dB; for example, 10^(12/20) ≈ 3.981 must read back within 0.01
    // dB of 12.
    const double atCentre = 20 * std::log10(magnitude(c, frequency, sampleRate));
    QVERIFY2(std::abs(atCentre - gain) < 0.01, qPrintable(QString::number(atCentre)));
    // A peaking band leaves the far ends of the spectrum alone.
    QVERIFY(std::abs(20 * std::log10(magnitude(c, 0, sampleRate))) < 0.01);
    // At 0 dB the numerator and denominator coincide, so H = 1 at every frequency.
    if (gain == 0) {
        QCOMPARE(c.b0, 1.0f);
        QCOMPARE(c.b1, c.a1);
        QCOMPARE(c.b2, c.a2);
    } else {
        // Two octaves away, most of the boost or cut is gone.
        const double away = 20 * std::log10(magnitude(c, frequency / 4, sampleRate));
        // For 1 kHz +12 dB, the response at 250 Hz must stay under 3 dB in magnitude.
        QVERIFY2(std::abs(away) < std::abs(gain) / 4, qPrintable(QString::number(away)));
    }
}

// The rows show the rules. A missing or non-boolean switch reads as off with no bands. Missing,
// non-list, null-containing or non-numeric gains give ten zeros. A shorter list keeps that many
// bands, a longer one keeps ten, and an empty list keeps none while staying enabled.
void tst_EqualizerTapContext::settingsRead_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QList<double>>("gains"); // the gains of the bands kept, in band order

    const QList<double> flat(10, 0.0);
    QTest::newRow("enabled, ten gains") << QByteArray(R"({"equalizerEnabled": true, "equalizerGains": [1,2,3,4,5,6,7,8,9,10]})")
                                        << true << QList<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    QTest::newRow("switched off") << QByteArray(R"({"equalizerEnabled": false, "equalizerGains": [1,2,3,4,5,6,7,8,9,10]})")
                                  << false << QList<double>{};
    QTest::newRow("switch missing") << QByteArray(R"({"equalizerGains": [1,2,3,4,5,6,7,8,9,10]})") << false
                                    << QList<double>{};
    QTest::newRow("switch stored as text") << QByteArray(R"({"equalizerEnabled": "true"})") << false << QList<double>{};
    QTest::newRow("gains missing") << QByteArray(R"({"equalizerEnabled": true})") << true << flat;
    QTest::newRow("four gains: the four lowest bands")
        << QByteArray(R"({"equalizerEnabled": true, "equalizerGains": [-3, 4.5, 6, -12]})") << true
        << QList<double>{-3, 4.5, 6, -12};
    QTest::newRow("twelve gains: the first ten")
        << QByteArray(R"({"equalizerEnabled": true, "equalizerGains": [1,2,3,4,5,6,7,8,9,10,11,12]})") << true
        << QList<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    QTest::newRow("a non-number among the gains: ten zeros")
        << QByteArray(R"({"equalizerEnabled": true, "equalizerGains": [1, "2", 3, 4, 5, 6, 7, 8, 9, 10]})") << true << flat;
    QTest::newRow("a null among the gains: ten zeros")
        << QByteArray(R"({"equalizerEnabled": true, "equalizerGains": [1, null, 3]})") << true << flat;
    QTest::newRow("gains not a list: ten zeros") << QByteArray(R"({"equalizerEnabled": true, "equalizerGains": 6})")
                                                 << true << flat;
    QTest::newRow("an empty gain list keeps no band")
        << QByteArray(R"({"equalizerEnabled": true, "equalizerGains": []})") << true << QList<double>{};
}

void tst_EqualizerTapContext::settingsRead()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, enabled);
    QFETCH(QList<double>, gains);

    // The data tag, with spaces replaced by underscores, names the file, so each row writes its
    // own file.
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_') + QStringLiteral(".json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(stored);
    file.close();
    const Defaults defaults(path);

    EqualizerTapContext context;
    context.prepare({44100, 2}, Settings::read(defaults));
    QCOMPARE(context.coefficients().size(), std::size_t(gains.size()));
    // Two rows for the stereo format whenever the switch is on, even with zero bands, as the
    // empty-list row expects; none when it is off.
    QCOMPARE(context.states().size(), gains.isEmpty() && !enabled ? std::size_t(0) : std::size_t(2));
    for (qsizetype i = 0; i < gains.size(); ++i)
        QCOMPARE(context.coefficients()[std::size_t(i)], EqualizerTapContext::peaking(bandFrequencies[i], gains[i], 44100));
    for (const std::vector<BiquadState> &row : context.states())
        QCOMPARE(row.size(), std::size_t(gains.size()));
}

// Six gains give six bands, so band 5 is the 1000 Hz band with +12 dB. Turning the switch off, or
// removing it, must empty both the prepared filter and the audio mix.
void tst_EqualizerTapContext::mixFollowsTheDefaults()
{
    Defaults defaults(m_dir.filePath(QStringLiteral("mix.json")));
    defaults.setBool(QStringLiteral("equalizerEnabled"), true);
    defaults.setDoubleList(QStringLiteral("equalizerGains"), {0, 0, 0, 0, 0, 12});

    QVERIFY(PlayerEqualizer::audioMix(defaults).has_value());
    EqualizerTapContext context;
    context.prepare({48000, 2}, Settings::read(defaults));
    QCOMPARE(context.coefficients().size(), std::size_t(6));
    QCOMPARE(context.coefficients()[5], EqualizerTapContext::peaking(1000, 12, 48000));

    // Switched off between building the mix and preparing: the filter keeps no band.
    defaults.setBool(QStringLiteral("equalizerEnabled"), false);
    context.prepare({48000, 2}, Settings::read(defaults));
    QVERIFY(context.coefficients().empty());
    QVERIFY(context.states().empty());
    QVERIFY(!PlayerEqualizer::audioMix(defaults).has_value());
    defaults.remove(QStringLiteral("equalizerEnabled"));
    QVERIFY(!PlayerEqualizer::audioMix(defaults).has_value());
}

// Rates below 44100 Hz are designed at 44100 Hz; at or above it, at the rate itself. With this
// floor the 16 kHz band stays below half the design rate (22050 Hz); at 32 kHz it would sit
// exactly at half.
void tst_EqualizerTapContext::designRateHasAFloor_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("designRate");

    QTest::newRow("8 kHz") << 8000.0 << 44100.0;
    QTest::newRow("22.05 kHz") << 22050.0 << 44100.0;
    QTest::newRow("32 kHz") << 32000.0 << 44100.0;
    QTest::newRow("44.1 kHz") << 44100.0 << 44100.0;
    QTest::newRow("48 kHz") << 48000.0 << 48000.0;
    QTest::newRow("96 kHz") << 96000.0 << 96000.0;
}

void tst_EqualizerTapContext::designRateHasAFloor()
{
    QFETCH(double, rate);
    QFETCH(double, designRate);

    const QList<double> gains{-12, -9, -6, -3, 0, 3, 6, 9, 12, 7.5};
    EqualizerTapContext context;
    context.prepare({rate, 2}, enabledWith(gains));
    QCOMPARE(context.coefficients().size(), std::size_t(10));
    for (qsizetype i = 0; i < 10; ++i)
        QCOMPARE(context.coefficients()[std::size_t(i)], EqualizerTapContext::peaking(bandFrequencies[i], gains[i], designRate));
}

void tst_EqualizerTapContext::oneStateRowPerChannel_data()
{
    QTest::addColumn<quint32>("channels");
    QTest::addColumn<int>("rows");

    // A channel count of 0 still yields one row, the same as mono.
    QTest::newRow("no channel count") << 0u << 1;
    QTest::newRow("mono") << 1u << 1;
    QTest::newRow("stereo") << 2u << 2;
    QTest::newRow("5.1") << 6u << 6;
}

void tst_EqualizerTapContext::oneStateRowPerChannel()
{
    QFETCH(quint32, channels);
    QFETCH(int, rows);

    EqualizerTapContext context;
    context.prepare({44100, channels}, enabledWith({3, 3, 3}));
    QCOMPARE(context.states().size(), std::size_t(rows));

    // Filtering moves the states; preparing again silences them.
    std::vector<std::vector<float>> buffers(std::size_t(rows), noise(64, 7));
    process(context, buffers);
    // After filtering, the first band's state in row 0 is no longer all zero.
    QVERIFY(context.states()[0][0] != BiquadState{});
    context.prepare({44100, channels}, enabledWith({3, 3, 3}));
    for (const std::vector<BiquadState> &row : context.states()) {
        QCOMPARE(row.size(), std::size_t(3));
        for (const BiquadState &state : row)
            QCOMPARE(state, BiquadState{});
    }
}

void tst_EqualizerTapContext::cascadeMatchesThePlainDefinition_data()
{
    QTest::addColumn<quint32>("channels");
    QTest::addColumn<Layout>("first");  // the buffers of a first call
    QTest::addColumn<Layout>("second"); // the buffers of a second call, continuing the states

    QTest::newRow("mono") << 1u << Layout{512} << Layout{300};
    QTest::newRow("stereo") << 2u << Layout{512, 512} << Layout{256, 256};
    QTest::newRow("stereo, planes of unequal length") << 2u << Layout{512, 500} << Layout{7, 9};
    QTest::newRow("three channels") << 3u << Layout{128, 128, 128} << Layout{64, 64, 64};
    QTest::newRow("5.1") << 6u << Layout{256, 256, 256, 256, 256, 256} << Layout{1, 1, 1, 1, 1, 1};
    QTest::newRow("a third buffer shares the last row") << 2u << Layout{100, 100, 100} << Layout{50, 50, 50};
    QTest::newRow("one row for four buffers") << 1u << Layout{64, 64, 64, 64} << Layout{10, 20, 30, 40};
    // Four rows but only two and then three buffers: the unused rows must stay untouched while the
    // used ones carry over.
    QTest::newRow("fewer buffers than rows") << 4u << Layout{64, 64} << Layout{64, 64, 64};
    // An empty buffer still counts for the row of the buffers after it.
    QTest::newRow("an empty buffer keeps its index") << 3u << Layout{100, 100, 100} << Layout{0, 80, 80};
    QTest::newRow("an empty first buffer") << 2u << Layout{0, 100} << Layout{100, 0};
}

void tst_EqualizerTapContext::cascadeMatchesThePlainDefinition()
{
    QFETCH(quint32, channels);
    QFETCH(Layout, first);
    QFETCH(Layout, second);

    EqualizerTapContext context;
    context.prepare({44100, channels}, enabledWith({6, -4, 9, -12, 3, 12, -7, 5, -2, 8}));
    // The reference takes copies made right after prepare, so both sides start from zeroed states
    // and the same coefficients.
    ReferenceCascade reference{context.coefficients(), context.states()};

    unsigned seed = 1;
    // The seed keeps counting across both calls, so no buffer repeats another's input.
    for (const Layout &layout : {first, second}) {
        std::vector<std::vector<float>> buffers;
        for (int samples : layout)
            buffers.push_back(noise(std::size_t(samples), seed++, 0.25f));
        std::vector<std::vector<float>> expected = buffers;
        reference.process(expected);
        process(context, buffers);
        QVERIFY(bitwiseEqual(buffers, expected));
    }
    // After both calls, the carried states must also match, not just the output.
    QCOMPARE(context.states(), reference.rows);
}

void tst_EqualizerTapContext::anyBlockSizeMatchesThePlainDefinition_data()
{
    QTest::addColumn<int>("bands");
    QTest::addColumn<quint32>("channels");
    QTest::addColumn<float>("level");
    QTest::addColumn<Layout>("blocks"); // samples per channel of successive calls

    // The bands run one step apart, so blocks shorter than, equal to and just longer than the band count
    // start and end with a partly filled pipeline.
    QTest::newRow("ten bands, stereo, around the depth") << 10 << 2u << 0.3f << Layout{1, 2, 3, 8, 9, 10, 11, 12, 13, 5, 1};
    QTest::newRow("ten bands, stereo, sample by sample") << 10 << 2u << 0.3f << Layout(40, 1);
    QTest::newRow("ten bands, mono") << 10 << 1u << 0.3f << Layout{9, 10, 11, 1, 4096, 3};
    QTest::newRow("ten bands, three channels") << 10 << 3u << 0.3f << Layout{17, 1023, 2};
    // A level of 4.0 drives the output well past full scale, so clamping is compared bit for bit
    // too.
    QTest::newRow("ten bands, clipped") << 10 << 2u << 4.0f << Layout{1024, 7};
    QTest::newRow("nine bands") << 9 << 2u << 0.3f << Layout{8, 9, 10, 300};
    QTest::newRow("five bands") << 5 << 2u << 0.3f << Layout{3, 4, 5, 6, 257};
    QTest::newRow("four bands") << 4 << 1u << 0.3f << Layout{3, 4, 5, 64};
    QTest::newRow("one band") << 1 << 2u << 0.3f << Layout{1, 2, 33};
}

void tst_EqualizerTapContext::anyBlockSizeMatchesThePlainDefinition()
{
    QFETCH(int, bands);
    QFETCH(quint32, channels);
    QFETCH(float, level);
    QFETCH(Layout, blocks);

    const QList<double> gains{6, -4, 9, -12, 3, 12, -7, 5, -2, 8};
    EqualizerTapContext context;
    // first(bands) keeps the first bands gains, so the nine-band row drops the 16 kHz gain of 8.
    context.prepare({48000, channels}, enabledWith(gains.first(bands)));
    QCOMPARE(context.coefficients().size(), std::size_t(bands));
    ReferenceCascade reference{context.coefficients(), context.states()};

    unsigned seed = 100;
    for (int samples : blocks) {
        std::vector<std::vector<float>> buffers;
        for (quint32 ch = 0; ch < channels; ++ch)
            buffers.push_back(noise(std::size_t(samples), seed++, level));
        std::vector<std::vector<float>> expected = buffers;
        reference.process(expected);
        process(context, buffers);
        QVERIFY2(bitwiseEqual(buffers, expected), qPrintable(QStringLiteral("block of %1").arg(samples)));
        // States are compared after every block, so a wrong carry-over is caught at the block
        // where it happens.
        QCOMPARE(context.states(), reference.rows);
    }
}

void tst_EqualizerTapContext::flatGainsKeepTheSignal()
{
    EqualizerTapContext context;
    context.prepare({44100, 2}, enabledWith(QList<double>(10, 0.0)));
    for (const BiquadCoefficients &c : context.coefficients()) {
        QCOMPARE(c.b0, 1.0f);
        QCOMPARE(c.b1, c.a1);
        QCOMPARE(c.b2, c.a2);
    }
    // One second of loud noise: the direct form's rounding, fed back through the low bands' poles near the
    // unit circle, stays some 70 dB below the signal.
    const std::vector<float> input = noise(44100, 3, 0.9f);
    std::vector<std::vector<float>> buffers{input, input};
    process(context, buffers);
    for (const std::vector<float> &buffer : buffers) {
        double error = 0;
        double signal = 0;
        for (std::size_t k = 0; k < input.size(); ++k) {
            error += double(buffer[k] - input[k]) * double(buffer[k] - input[k]);
            signal += double(input[k]) * double(input[k]);
        }
        // Energy ratio in dB: an error energy 1e-7 times the signal energy gives -70 dB, leaving a
        // 10 dB margin to the -60 limit.
        const double ratioDb = 10 * std::log10(error / signal);
        QVERIFY2(ratioDb < -60, qPrintable(QString::number(ratioDb)));
    }
}

void tst_EqualizerTapContext::outputIsLimited_data()
{
    QTest::addColumn<float>("sample");
    QTest::addColumn<float>("written");

    QTest::newRow("above 1") << 1.5f << 1.0f;
    QTest::newRow("below -1") << -3.0f << -1.0f;
    // NaN is written as 1.0, following the fmin-then-fmax order traced in the reference.
    QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << 1.0f;
    QTest::newRow("infinity") << std::numeric_limits<float>::infinity() << 1.0f;
    QTest::newRow("within range") << -0.75f << -0.75f;
}

void tst_EqualizerTapContext::outputIsLimited()
{
    QFETCH(float, sample);
    QFETCH(float, written);

    EqualizerTapContext context;
    context.prepare({44100, 1}, enabledWith(QList<double>(10, 0.0)));
    std::vector<std::vector<float>> buffers{{sample}};
    process(context, buffers);
    QCOMPARE(buffers[0][0], written);

    // A boosted loud tone is held at full scale rather than wrapping or overshooting.
    context.prepare({44100, 1}, enabledWith({0, 0, 0, 0, 0, 12}));
    std::vector<float> tone(4410);
    for (std::size_t k = 0; k < tone.size(); ++k)
        tone[k] = float(0.5 * std::sin(2 * M_PI * 1000 * double(k) / 44100));
    buffers = {tone};
    process(context, buffers);
    const auto [low, high] = std::minmax_element(buffers[0].begin(), buffers[0].end());
    QCOMPARE(*high, 1.0f);
    QCOMPARE(*low, -1.0f);
}

// With no bands, process must leave samples as they are, including out-of-range values and NaN,
// with no clamping.
void tst_EqualizerTapContext::withoutBandsAudioIsUntouched_data()
{
    QTest::addColumn<bool>("prepared");
    QTest::addColumn<Settings>("settings");

    QTest::newRow("never prepared") << false << Settings{};
    QTest::newRow("switched off") << true << Settings{false, {12, 12, 12, 12, 12, 12, 12, 12, 12, 12}};
    QTest::newRow("no gains") << true << enabledWith({});
}

void tst_EqualizerTapContext::withoutBandsAudioIsUntouched()
{
    QFETCH(bool, prepared);
    QFETCH(Settings, settings);

    EqualizerTapContext context;
    if (prepared)
        context.prepare({44100, 2}, settings);
    const std::vector<float> input{1.5f, -2.0f, std::numeric_limits<float>::quiet_NaN(), 0.25f};
    std::vector<std::vector<float>> buffers{input, input};
    process(context, buffers);
    for (const std::vector<float> &buffer : buffers)
        QVERIFY(std::memcmp(buffer.data(), input.data(), input.size() * sizeof(float)) == 0);
}

ZZ_TEST_MAIN(tst_EqualizerTapContext)
#include "tst_EqualizerTapContext.moc"
