/*
 * Tests AudioStreamCache, which keeps resolved audio streams by identifier and serves each one
 * only until a moment taken from its URL. streamCacheExpiration reads the first "expire" query
 * item as Unix seconds and subtracts 300. When that item is missing or is not a finite number, it
 * uses now + 1200 instead. The cache reads time from an injected clock, here the fixture's m_now,
 * so each test moves time by assigning m_now. Entries with 30 s or less left are refused, expired
 * entries are removed when read, and storing into a full table of 30 evicts one entry.
 */
#include "playback/AudioStreamCache.h"

#include "TestMain.h"

#include <QSet>

namespace {

// A fixed Unix time, in seconds, from which every test's clock starts.
constexpr double start = 1'700'000'000;

ResolvedAudioStream streamAt(const QString &address)
{
    // Only the URL differs between streams, so a compared value shows which store it came from.
    return ResolvedAudioStream{QUrl(address), 215.5, {{QStringLiteral("User-Agent"), QStringLiteral("UA")}}};
}

QString expiringAddress(double expire)
{
    // Other query items surround expire, so the item is found by name rather than by position; the
    // time is cut to whole seconds.
    return QStringLiteral("https://media.example/audio?id=1&expire=%1&sig=x").arg(qint64(expire));
}

} // namespace

class tst_AudioStreamCache : public QObject
{
    Q_OBJECT

private slots:
    void expiration_data();
    void expiration();
    void servedUntilItsMoment_data();
    void servedUntilItsMoment();
    void expiredEntryIsDropped();
    void tooShortLivedIsNotStored();
    void removeAndUnknown();
    void replacesEntryOfSameIdentifier();
    void fullTableEvictsExactlyOne();
    void fullTableEvictsEvenWhenIdentifierIsPresent();

private:
    // The time the injected clock reports; each test sets it before building its cache.
    double m_now = start;
    AudioStreamCache::WallClock clock()
    {
        // The lambda reads m_now on every call, so assignments made after the cache is built take
        // effect; it captures this, so it must not outlive the fixture.
        return [this] { return m_now; };
    }
};

void tst_AudioStreamCache::expiration_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<double>("expected");

    // The fallback moment when no usable expire is found: 1200 s after the start.
    const double later = start + 1200;
    // 1000 s ahead minus the 300 s margin gives start + 700.
    QTest::newRow("expire value") << expiringAddress(start + 1000) << start + 700;
    QTest::newRow("fractional expire") << QStringLiteral("https://h/a?expire=1700000100.5") << 1700000100.5 - 300;
    // No clamping to the present: an expiry long past still gives 1000 - 300 = 700.
    QTest::newRow("expire in the past") << QStringLiteral("https://h/a?expire=1000") << 700.0;
    QTest::newRow("no query") << QStringLiteral("https://h/a") << later;
    QTest::newRow("no expire item") << QStringLiteral("https://h/a?lmt=1700001000") << later;
    // Only the first expire counts: 1700001000 - 300, and the later item is ignored.
    QTest::newRow("first of two expire items") << QStringLiteral("https://h/a?expire=1700001000&expire=1700005000")
                                               << 1700001000.0 - 300;
    // The first item decides even when it is unusable; the lookup does not move on to the second.
    QTest::newRow("first expire not a number, second is")
        << QStringLiteral("https://h/a?expire=soon&expire=1700005000") << later;
    // The item name is matched case-sensitively, so "Expire" is not found.
    QTest::newRow("capital E") << QStringLiteral("https://h/a?Expire=1700001000") << later;
    QTest::newRow("not a number") << QStringLiteral("https://h/a?expire=tomorrow") << later;
    QTest::newRow("empty value") << QStringLiteral("https://h/a?expire=") << later;
    QTest::newRow("no value") << QStringLiteral("https://h/a?expire") << later;
    // Non-finite values fall back, just as text does.
    QTest::newRow("infinity") << QStringLiteral("https://h/a?expire=inf") << later;
    QTest::newRow("nan") << QStringLiteral("https://h/a?expire=nan") << later;
    // %20 decodes to a leading space, which makes the value unusable.
    QTest::newRow("surrounding space") << QStringLiteral("https://h/a?expire=%201700001000") << later;
    // Escapes are decoded before parsing: %31 is "1", which gives 1700011000.
    QTest::newRow("percent-encoded digits") << QStringLiteral("https://h/a?expire=17000%311000") << 1700011000.0 - 300;
}

void tst_AudioStreamCache::expiration()
{
    QFETCH(QString, address);
    QFETCH(double, expected);

    QCOMPARE(streamCacheExpiration(QUrl(address), start), expected);
}

void tst_AudioStreamCache::servedUntilItsMoment_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<double>("validFor"); // seconds after storing

    // Stored at start: 1000 - 300 leaves 700 s.
    QTest::newRow("expire 1000 s ahead") << expiringAddress(start + 1000) << 700.0;
    QTest::newRow("no expire") << QStringLiteral("https://h/a") << 1200.0;
    QTest::newRow("expire not a number") << QStringLiteral("https://h/a?expire=x") << 1200.0;
    // 331 - 300 leaves 31 s, just above the shortest lifetime that is still stored.
    QTest::newRow("expire 331 s ahead") << expiringAddress(start + 331) << 31.0;
}

void tst_AudioStreamCache::servedUntilItsMoment()
{
    QFETCH(QString, address);
    QFETCH(double, validFor);

    m_now = start;
    AudioStreamCache cache(clock());
    const ResolvedAudioStream stream = streamAt(address);
    cache.store(stream, QStringLiteral("aaaaaaaaaaa"));

    // Half a second before its moment, the stream is still served.
    m_now = start + validFor - 0.5;
    QCOMPARE(cache.value(QStringLiteral("aaaaaaaaaaa")), std::optional(stream));
    // Valid strictly before its moment only.
    m_now = start + validFor;
    QCOMPARE(cache.value(QStringLiteral("aaaaaaaaaaa")), std::nullopt);
}

void tst_AudioStreamCache::expiredEntryIsDropped()
{
    m_now = start;
    AudioStreamCache cache(clock());
    cache.store(streamAt(expiringAddress(start + 1000)), QStringLiteral("aaaaaaaaaaa"));

    // 800 s is past the stream's 700 s life.
    m_now = start + 800;
    QCOMPARE(cache.value(QStringLiteral("aaaaaaaaaaa")), std::nullopt);
    // The read removed it: even a clock that goes back finds nothing.
    m_now = start;
    QCOMPARE(cache.value(QStringLiteral("aaaaaaaaaaa")), std::nullopt);
}

void tst_AudioStreamCache::tooShortLivedIsNotStored()
{
    m_now = start;
    AudioStreamCache cache(clock());
    const ResolvedAudioStream older = streamAt(QStringLiteral("https://h/older"));
    // An address with no expire item, valid for 1200 s.
    cache.store(older, QStringLiteral("aaaaaaaaaaa"));

    // Valid for 20 s, and for exactly 30 s: neither is stored, and the older entry stays.
    cache.store(streamAt(expiringAddress(start + 320)), QStringLiteral("aaaaaaaaaaa"));
    // start + 330 leaves exactly 30 s.
    cache.store(streamAt(expiringAddress(start + 330)), QStringLiteral("aaaaaaaaaaa"));
    // A new identifier is refused too, so the refusal does not depend on an entry already being
    // there.
    cache.store(streamAt(expiringAddress(start + 320)), QStringLiteral("bbbbbbbbbbb"));

    QCOMPARE(cache.value(QStringLiteral("aaaaaaaaaaa")), std::optional(older));
    QCOMPARE(cache.value(QStringLiteral("bbbbbbbbbbb")), std::nullopt);
}

void tst_AudioStreamCache::removeAndUnknown()
{
    m_now = start;
    AudioStreamCache cache(clock());
    const ResolvedAudioStream kept = streamAt(QStringLiteral("https://h/kept"));
    cache.store(streamAt(QStringLiteral("https://h/gone")), QStringLiteral("aaaaaaaaaaa"));
    cache.store(kept, QStringLiteral("bbbbbbbbbbb"));

    QCOMPARE(cache.value(QStringLiteral("ccccccccccc")), std::nullopt);
    // Removing an identifier the cache does not hold changes nothing.
    cache.remove(QStringLiteral("ccccccccccc"));
    cache.remove(QStringLiteral("aaaaaaaaaaa"));

    QCOMPARE(cache.value(QStringLiteral("aaaaaaaaaaa")), std::nullopt);
    QCOMPARE(cache.value(QStringLiteral("bbbbbbbbbbb")), std::optional(kept));
}

void tst_AudioStreamCache::replacesEntryOfSameIdentifier()
{
    m_now = start;
    AudioStreamCache cache(clock());
    cache.store(streamAt(expiringAddress(start + 1000)), QStringLiteral("aaaaaaaaaaa"));
    const ResolvedAudioStream newer = streamAt(QStringLiteral("https://h/newer"));
    cache.store(newer, QStringLiteral("aaaaaaaaaaa"));

    // The newer entry, with its own 1200 s, replaced the one that was valid for 700 s.
    m_now = start + 1000;
    QCOMPARE(cache.value(QStringLiteral("aaaaaaaaaaa")), std::optional(newer));
}

void tst_AudioStreamCache::fullTableEvictsExactlyOne()
{
    m_now = start;
    AudioStreamCache cache(clock());
    QStringList identifiers;
    for (int i = 0; i < 31; ++i)
        identifiers.append(QStringLiteral("video%1").arg(i, 6, 10, QLatin1Char('0')));
    for (int i = 0; i < 30; ++i)
        cache.store(streamAt(QStringLiteral("https://h/%1").arg(i)), identifiers.at(i));
    for (int i = 0; i < 30; ++i)
        QVERIFY(cache.value(identifiers.at(i)).has_value());

    // The 31st distinct identifier overflows the 30-entry table.
    cache.store(streamAt(QStringLiteral("https://h/30")), identifiers.at(30));

    QSet<QString> missing;
    for (int i = 0; i < 30; ++i) {
        if (!cache.value(identifiers.at(i)))
            missing.insert(identifiers.at(i));
    }
    // Exactly one of the older entries is gone; which one is not checked here.
    QCOMPARE(missing.size(), 1);
    // The newcomer itself is never the entry evicted.
    QCOMPARE(cache.value(identifiers.at(30))->url, QUrl(QStringLiteral("https://h/30")));
}

void tst_AudioStreamCache::fullTableEvictsEvenWhenIdentifierIsPresent()
{
    m_now = start;
    QStringList identifiers;
    for (int i = 0; i < 30; ++i)
        identifiers.append(QStringLiteral("video%1").arg(i, 6, 10, QLatin1Char('0')));

    // The evicted entry is the table's first; it may be the replaced identifier's own, but not for both of
    // two different identifiers. Otherwise one other entry is gone: 29 remain.
    QList<int> remaining;
    // Identifiers 0 and 1 are each replaced in a cache of their own, so at most one of the two
    // runs can evict the replaced entry itself.
    for (const int replaced : {0, 1}) {
        AudioStreamCache cache(clock());
        for (int i = 0; i < 30; ++i)
            cache.store(streamAt(QStringLiteral("https://h/%1").arg(i)), identifiers.at(i));
        const ResolvedAudioStream replacement = streamAt(QStringLiteral("https://h/replacement"));
        cache.store(replacement, identifiers.at(replaced));

        QCOMPARE(cache.value(identifiers.at(replaced)), std::optional(replacement));
        int present = 0;
        for (const QString &identifier : identifiers)
            present += cache.value(identifier) ? 1 : 0;
        // 30 when the evicted first entry was the replaced identifier's own, 29 otherwise.
        QVERIFY2(present == 29 || present == 30, qPrintable(QString::number(present)));
        remaining.append(present);
    }
    // The failure message shows only the first run's count.
    QVERIFY2(remaining.contains(29), qPrintable(QString::number(remaining.first())));
}

ZZ_TEST_MAIN(tst_AudioStreamCache)
#include "tst_AudioStreamCache.moc"
