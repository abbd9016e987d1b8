/*
 * Pins every SettingKeys entry to the stored name, value type, fallback and storedOnly flag that
 * existing defaults.json files depend on, and checks that Defaults reads and writes through those
 * keys. The data function builds one row per key, pairing what the key holds with values spelled
 * out by hand; the test function only compares the pairs. Reads must return the key's fallback
 * both when nothing is stored and when the stored value has another JSON type. Writes are checked
 * by rereading the file through the untyped accessors of a second Defaults.
 */
#include "platform/SettingKeys.h"

#include "platform/Defaults.h"

#include "TestMain.h"

#include <QTemporaryDir>

#include <optional>

// Users' defaults.json files hold these names, types and values: the expectations are written out here, not
// taken from the table, so that an edit of the table that would strand a stored setting fails.
namespace {

// Wraps a plain value in a QVariant, so rows of different key types can share one QVariant column.
template <typename T>
QVariant variantOf(const T &value)
{
    return QVariant::fromValue(value);
}

// Chosen over the overload above for optional keys because it is more specialized; an empty
// optional becomes an invalid QVariant, which compares equal only to another invalid one.
template <typename T>
QVariant variantOf(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// The type is named by the caller, so a key whose type changed does not compile here.
template <typename T>
void row(const SettingKey<T> &key, const char *name, const T &fallback, bool storedOnly = false)
{
    // The actual name, fallback and flag sit next to the expected ones, in the column order the
    // data function declares; storedOnly defaults to false, so only rows that pass true expect a
    // flagged key.
    QTest::newRow(name) << key.name << QString::fromUtf8(name) << variantOf(key.fallback) << variantOf(fallback)
                        << key.storedOnly << storedOnly;
}

} // namespace

class tst_SettingKeys : public QObject
{
    Q_OBJECT

private slots:
    void storedNamesTypesAndDefaults_data();
    void storedNamesTypesAndDefaults();
    void audioQualityValues();
    void readsGiveTheDefaultUntilAValueOfTheTypeIsStored();
    void writesStoreUnderTheNameWithTheType();

private:
    // One temporary folder serves the whole test object; the two Defaults tests use different file
    // names in it, so their values never meet.
    QTemporaryDir m_dir;
};

void tst_SettingKeys::storedNamesTypesAndDefaults_data()
{
    // Columns go in the same order in which row streams its values: each actual value is followed
    // by its expected one.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<QVariant>("fallback");
    QTest::addColumn<QVariant>("expectedFallback");
    QTest::addColumn<bool>("storedOnly");
    QTest::addColumn<bool>("expectedStoredOnly");

    using OptionalText = std::optional<QString>;
    row<QString>(SettingKeys::theme, "theme", QStringLiteral("Oscuro"));
    row<bool>(SettingKeys::disableScreenshots, "disableScreenshots", false);
    row<QString>(SettingKeys::searchSource, "searchSource", QStringLiteral("online"));
    row<bool>(SettingKeys::equalizerEnabled, "equalizerEnabled", false);
    row<QString>(SettingKeys::equalizerPreset, "equalizerPreset", QStringLiteral("Plano"));
    // The gains key has no fallback list: unset, it reads as nullopt, not as an empty list.
    row<std::optional<QList<double>>>(SettingKeys::equalizerGains, "equalizerGains", std::nullopt);
    row<QString>(SettingKeys::audioQuality, "audioQuality", QStringLiteral("Automática"));
    row<bool>(SettingKeys::maximumQualityWiFiOnly, "maximumQualityWiFiOnly", true, true);
    row<bool>(SettingKeys::audioNormalization, "audioNormalization", true, true);
    row<double>(SettingKeys::audioCrossfadeSeconds, "audioCrossfadeSeconds", 0, true);
    row<bool>(SettingKeys::downloadOnlyWiFi, "downloadOnlyWiFi", false);
    row<bool>(SettingKeys::updateNotifications, "updateNotifications", true, true);
    row<bool>(SettingKeys::playbackNotifications, "playbackNotifications", true, true);
    row<bool>(SettingKeys::pauseListenHistory, "pauseListenHistory", false);
    row<bool>(SettingKeys::pauseSearchHistory, "pauseSearchHistory", false, true);
    row<OptionalText>(SettingKeys::togetherDisplayName, "togetherDisplayName", std::nullopt);
    row<QString>(SettingKeys::togetherLastLink, "togetherLastLink", QString());
    row<OptionalText>(SettingKeys::togetherClientID, "togetherClientID", std::nullopt);
    row<QString>(SettingKeys::lastBackupFolder, "lastBackupFolder", QString());
    // Stored under a dotted name that differs from the C++ name, so the table cannot be checked by
    // name alone.
    row<QList<QByteArray>>(SettingKeys::localBookmarks, "zeduzizuz.local-bookmarks", {});
    row<double>(SettingKeys::ytDlpLastBackgroundUpdateAttempt, "ytDlpLastBackgroundUpdateAttempt", 0);
    // The key is dismissedUpdate, but its stored name stays dismissedMacUpdate.
    row<OptionalText>(SettingKeys::dismissedUpdate, "dismissedMacUpdate", std::nullopt);
    // searchHistory is a bare name streamed into the QString column, not a typed key, so its row
    // is written by hand, with invalid fallbacks and false flags on both sides.
    QTest::newRow("searchHistory") << SettingKeys::searchHistory << QStringLiteral("searchHistory") << QVariant()
                                   << QVariant() << false << false;
}

void tst_SettingKeys::storedNamesTypesAndDefaults()
{
    QFETCH(QString, name);
    QFETCH(QString, expectedName);
    QFETCH(QVariant, fallback);
    QFETCH(QVariant, expectedFallback);
    QFETCH(bool, storedOnly);
    QFETCH(bool, expectedStoredOnly);

    QCOMPARE(name, expectedName);
    QCOMPARE(fallback, expectedFallback);
    QCOMPARE(storedOnly, expectedStoredOnly);
}

// Each constant must equal its stored Spanish string exactly, accented letter included, since
// stored choices are compared against these values.
void tst_SettingKeys::audioQualityValues()
{
    // Stored as the user's choice: the names are data, not labels.
    QCOMPARE((QStringList{AudioQuality::dataSaver, AudioQuality::normal, AudioQuality::high, AudioQuality::automatic}),
             (QStringList{"Ahorro de datos", "Normal", "Alta", "Automática"}));
}

// Walks one file through three states for six keys of different types: nothing stored, a value of
// the wrong JSON type under each name, and then a value of the right type.
void tst_SettingKeys::readsGiveTheDefaultUntilAValueOfTheTypeIsStored()
{
    Defaults defaults(m_dir.filePath(QStringLiteral("reads.json")));

    // Nothing is stored yet, so each read returns the key's fallback.
    QCOMPARE(defaults.value(SettingKeys::maximumQualityWiFiOnly), true);
    QCOMPARE(defaults.value(SettingKeys::ytDlpLastBackgroundUpdateAttempt), 0.0);
    QCOMPARE(defaults.value(SettingKeys::theme), QStringLiteral("Oscuro"));
    QCOMPARE(defaults.value(SettingKeys::togetherClientID), std::optional<QString>());
    QCOMPARE(defaults.value(SettingKeys::equalizerGains), std::optional<QList<double>>());
    QCOMPARE(defaults.value(SettingKeys::localBookmarks), QList<QByteArray>());

    // Another type under the name reads as unset.
    defaults.setString(QStringLiteral("maximumQualityWiFiOnly"), QStringLiteral("false"));
    // A string that looks like a number is still a string: "12" does not read as 12.0.
    defaults.setString(QStringLiteral("ytDlpLastBackgroundUpdateAttempt"), QStringLiteral("12"));
    defaults.setBool(QStringLiteral("theme"), false);
    defaults.setDouble(QStringLiteral("togetherClientID"), 7);
    defaults.setString(QStringLiteral("equalizerGains"), QStringLiteral("[1,2]"));
    // A single string where a list of byte arrays is expected is rejected as well, not read as a
    // one-element list.
    defaults.setString(QStringLiteral("zeduzizuz.local-bookmarks"), QStringLiteral("/home/ana/a.mp3"));
    QCOMPARE(defaults.value(SettingKeys::maximumQualityWiFiOnly), true);
    QCOMPARE(defaults.value(SettingKeys::ytDlpLastBackgroundUpdateAttempt), 0.0);
    QCOMPARE(defaults.value(SettingKeys::theme), QStringLiteral("Oscuro"));
    QCOMPARE(defaults.value(SettingKeys::togetherClientID), std::optional<QString>());
    QCOMPARE(defaults.value(SettingKeys::equalizerGains), std::optional<QList<double>>());
    QCOMPARE(defaults.value(SettingKeys::localBookmarks), QList<QByteArray>());

    // A value of the type, written by an earlier version under the same name, is read.
    defaults.setBool(QStringLiteral("maximumQualityWiFiOnly"), false);
    // The fraction .25 must survive the round trip, so the value cannot have been stored as an
    // integer.
    defaults.setDouble(QStringLiteral("ytDlpLastBackgroundUpdateAttempt"), 1765540000.25);
    defaults.setString(QStringLiteral("theme"), QStringLiteral("Claro"));
    defaults.setString(QStringLiteral("togetherClientID"), QStringLiteral("ABC"));
    defaults.setDoubleList(QStringLiteral("equalizerGains"), {1, -2.5});
    defaults.setBytesList(QStringLiteral("zeduzizuz.local-bookmarks"), {QByteArray("/home/ana/a.mp3")});
    QCOMPARE(defaults.value(SettingKeys::maximumQualityWiFiOnly), false);
    QCOMPARE(defaults.value(SettingKeys::ytDlpLastBackgroundUpdateAttempt), 1765540000.25);
    QCOMPARE(defaults.value(SettingKeys::theme), QStringLiteral("Claro"));
    QCOMPARE(defaults.value(SettingKeys::togetherClientID), std::optional(QStringLiteral("ABC")));
    QCOMPARE(defaults.value(SettingKeys::equalizerGains), std::optional(QList<double>{1, -2.5}));
    QCOMPARE(defaults.value(SettingKeys::localBookmarks), QList<QByteArray>{QByteArray("/home/ana/a.mp3")});
}

// Writes through typed keys inside a scope, so that Defaults is destroyed before another one reads
// the same path.
void tst_SettingKeys::writesStoreUnderTheNameWithTheType()
{
    const QString path = m_dir.filePath(QStringLiteral("writes.json"));
    {
        Defaults defaults(path);
        defaults.set(SettingKeys::audioNormalization, false);
        // The literal 6 converts to the key's double type at the call, so it rereads as 6.0.
        defaults.set(SettingKeys::audioCrossfadeSeconds, 6);
        // AudioQuality::high is stored as its string and reads back as Alta.
        defaults.set(SettingKeys::audioQuality, AudioQuality::high);
        defaults.set(SettingKeys::togetherDisplayName, QStringLiteral("Sala"));
        // The braced list converts to the key's type, an optional list of doubles, and is stored
        // as a plain double list.
        defaults.set(SettingKeys::equalizerGains, {3, 0, -1.5});
    }
    // A second Defaults over the path sees only what the first left in the file.
    const Defaults reread(path);
    QCOMPARE(reread.boolValue(QStringLiteral("audioNormalization")), std::optional(false));
    QCOMPARE(reread.doubleValue(QStringLiteral("audioCrossfadeSeconds")), std::optional(6.0));
    QCOMPARE(reread.stringValue(QStringLiteral("audioQuality")), std::optional(QStringLiteral("Alta")));
    QCOMPARE(reread.stringValue(QStringLiteral("togetherDisplayName")), std::optional(QStringLiteral("Sala")));
    QCOMPARE(reread.doubleListValue(QStringLiteral("equalizerGains")), std::optional(QList<double>{3, 0, -1.5}));
}

ZZ_TEST_MAIN(tst_SettingKeys)
#include "tst_SettingKeys.moc"
