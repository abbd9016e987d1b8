/*
 * Tests Settings, a QObject whose properties expose stored settings over one shared Defaults. init
 * makes a fresh Defaults on defaults.json before each test function and data row, and cleanup
 * drops it and deletes the file, so no value passes from one row to the next. everyKey drives each
 * property through reads, writes, change signals seen by two Settings on the same Defaults,
 * wrong-typed stored values and removal. everyPropertyIsTested checks that the table plus
 * togetherDisplayName covers every declared property. Other tests check that writes made straight
 * into Defaults notify only for exact setting names.
 */
#include "platform/Defaults.h"
#include "platform/SettingKeys.h"
#include "platform/Settings.h"

#include "TestMain.h"

#include <QFile>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>

namespace {

// One row of the table: the property name, its value when unset, and a different value to write.
struct Row
{
    const char *key;
    QVariant defaultValue;
    QVariant otherValue;
};

// Every setting with a fixed default, as the pages and the shell read them.
QList<Row> rows()
{
    // equalizerGains reads as an empty list when unset, not as nullopt, and togetherDisplayName is
    // left out because its default depends on the host name.
    return {
        {"theme", QStringLiteral("Oscuro"), QStringLiteral("Claro")},
        {"disableScreenshots", false, true},
        {"searchSource", QStringLiteral("online"), QStringLiteral("local")},
        {"equalizerEnabled", false, true},
        {"equalizerPreset", QStringLiteral("Plano"), QStringLiteral("Rock")},
        {"equalizerGains", QVariant::fromValue(QList<double>()),
         QVariant::fromValue(QList<double>{5, 4, 2, 0, -1, 1, 3, 4, 5, 4.5})},
        {"audioQuality", QStringLiteral("Automática"), QStringLiteral("Alta")},
        {"maximumQualityWiFiOnly", true, false},
        {"audioNormalization", true, false},
        {"audioCrossfadeSeconds", 0.0, 12.0},
        {"downloadOnlyWiFi", false, true},
        {"updateNotifications", true, false},
        {"playbackNotifications", true, false},
        {"pauseListenHistory", false, true},
        {"pauseSearchHistory", false, true},
        {"togetherLastLink", QString(), QStringLiteral("zz://join?s=1")},
        {"lastBackupFolder", QString(), QStringLiteral("/home/ana/Copias")},
    };
}

} // namespace

class tst_Settings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyKey_data();
    void everyKey();
    void everyPropertyIsTested();
    void displayNameDefaultsToTheComputersName();
    void otherKeysAnnounceNothing();
    void clearSearchHistoryRemovesTheKey();

private:
    QTemporaryDir m_dir;
    // Each Settings in a test borrows this Defaults, so it must outlive them; cleanup resets it
    // only after those locals are gone.
    std::unique_ptr<Defaults> m_defaults;
};

void tst_Settings::init()
{
    m_defaults = std::make_unique<Defaults>(m_dir.filePath(QStringLiteral("defaults.json")));
}

void tst_Settings::cleanup()
{
    m_defaults.reset();
    // The file is deleted too, so the next init's Defaults starts with no keys.
    QFile::remove(m_dir.filePath(QStringLiteral("defaults.json")));
}

void tst_Settings::everyKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("defaultValue");
    QTest::addColumn<QVariant>("otherValue");
    for (const Row &row : rows())
        QTest::newRow(row.key) << QString::fromLatin1(row.key) << row.defaultValue << row.otherValue;
}

void tst_Settings::everyKey()
{
    QFETCH(QString, key);
    QFETCH(QVariant, defaultValue);
    QFETCH(QVariant, otherValue);
    const QByteArray name = key.toUtf8();

    Settings settings(*m_defaults);
    Settings elsewhere(*m_defaults); // another view's settings over the same defaults
    // The property is looked up by the row's name, so a row that names no property fails the
    // isValid check.
    const QMetaProperty property = settings.metaObject()->property(settings.metaObject()->indexOfProperty(name));
    QVERIFY(property.isValid());
    QVERIFY(property.isWritable());
    QSignalSpy here(&settings, property.notifySignal());
    QSignalSpy there(&elsewhere, property.notifySignal());

    // Unset: the default given at the reading site.
    QCOMPARE(settings.property(name), defaultValue);
    // Reading the default does not store it.
    QVERIFY(!m_defaults->contains(key));

    // Written here: stored at once, and shown everywhere.
    QVERIFY(settings.setProperty(name, otherValue));
    QVERIFY(m_defaults->contains(key));
    QCOMPARE(settings.property(name), otherValue);
    QCOMPARE(elsewhere.property(name), otherValue);
    // One write notifies both objects once, because each one follows the shared Defaults, not only
    // its own writes.
    QCOMPARE(here.count(), 1);
    QCOMPARE(there.count(), 1);

    // Written back to the default value: stored, not removed.
    QVERIFY(elsewhere.setProperty(name, defaultValue));
    QCOMPARE(settings.property(name), defaultValue);
    // Writing the default value stores it rather than removing the key.
    QVERIFY(m_defaults->contains(key));
    QCOMPARE(here.count(), 2);

    // A stored value of another type reads as the default.
    if (defaultValue.typeId() == QMetaType::Bool)
        m_defaults->setString(key, QStringLiteral("true"));
    else
        m_defaults->setBool(key, true);
    QCOMPARE(settings.property(name), defaultValue);
    // A write of another type straight into Defaults still notifies, although the value read stays
    // the default.
    QCOMPARE(here.count(), 3);

    // Removed elsewhere: the default again.
    settings.setProperty(name, otherValue);
    m_defaults->remove(key);
    QCOMPARE(settings.property(name), defaultValue);
    // Two more notifications, one for the write of otherValue and one for the removal, take the
    // count from 3 to 5.
    QCOMPARE(here.count(), 5);
}

void tst_Settings::everyPropertyIsTested()
{
    QStringList tested{QStringLiteral("togetherDisplayName")};
    for (const Row &row : rows())
        tested.append(QString::fromLatin1(row.key));
    QStringList properties;
    const QMetaObject &meta = Settings::staticMetaObject;
    // Starting at propertyOffset lists only the properties Settings declares, so objectName from
    // QObject is left out.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        properties.append(QString::fromLatin1(meta.property(i).name()));
    tested.sort();
    properties.sort();
    // A new property without a table row, or a row naming no property, makes the sorted lists
    // differ.
    QCOMPARE(properties, tested);
}

void tst_Settings::displayNameDefaultsToTheComputersName()
{
    Settings settings(*m_defaults);
    const QString computer = QSysInfo::machineHostName();
    QCOMPARE(settings.togetherDisplayName(), computer.isEmpty() ? QStringLiteral("Equipo") : computer);

    QSignalSpy changed(&settings, &Settings::togetherDisplayNameChanged);
    settings.setTogetherDisplayName(QString());
    QCOMPARE(settings.togetherDisplayName(), QString()); // stored, even empty
    QCOMPARE(changed.count(), 1);
    m_defaults->remove(QStringLiteral("togetherDisplayName"));
    // Once the stored empty name is removed, the host-name default comes back.
    QCOMPARE(settings.togetherDisplayName(), computer.isEmpty() ? QStringLiteral("Equipo") : computer);
}

void tst_Settings::otherKeysAnnounceNothing()
{
    Settings settings(*m_defaults);
    QSignalSpy themeChanged(&settings, &Settings::themeChanged);
    QList<QSignalSpy *> spies;
    const QMetaObject &meta = Settings::staticMetaObject;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        spies.append(new QSignalSpy(&settings, meta.property(i).notifySignal()));

    // None of these three is a setting: a record name, a QObject property, and theme with another
    // capital, so names must match exactly to notify.
    m_defaults->setString(QStringLiteral("zeduzizuz.history.guest"), QStringLiteral("[]"));
    m_defaults->setString(QStringLiteral("objectName"), QStringLiteral("x")); // a property of QObject, not a setting
    m_defaults->setString(QStringLiteral("Theme"), QStringLiteral("Claro"));
    for (QSignalSpy *spy : spies)
        QCOMPARE(spy->count(), 0);
    qDeleteAll(spies);

    // The real theme name, written straight into Defaults, notifies once and reads through.
    m_defaults->setString(QStringLiteral("theme"), QStringLiteral("Sistema"));
    QCOMPARE(themeChanged.count(), 1);
    QCOMPARE(settings.theme(), QStringLiteral("Sistema"));
}

void tst_Settings::clearSearchHistoryRemovesTheKey()
{
    Settings settings(*m_defaults);
    // Called by name, so clearSearchHistory must be an invokable method or slot; invokeMethod
    // returns false when no such method exists.
    QVERIFY(QMetaObject::invokeMethod(&settings, "clearSearchHistory")); // nothing stored: nothing happens
    // SettingKeys::searchHistory is the stored name itself, used here as a plain key.
    m_defaults->setString(SettingKeys::searchHistory, QStringLiteral("[\"rock\"]"));
    QVERIFY(QMetaObject::invokeMethod(&settings, "clearSearchHistory"));
    QVERIFY(!m_defaults->contains(QStringLiteral("searchHistory")));
}

ZZ_TEST_MAIN(tst_Settings)
#include "tst_Settings.moc"
