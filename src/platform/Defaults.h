#pragma once

#include "platform/SettingKey.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

// The user defaults: one typed value per key, kept in a JSON file so that every type survives a restart.
// The keys, their types and defaults are SettingKeys; a stored value of another type reads as absent.
class Defaults : public QObject
{
    Q_OBJECT
public:
    // Where the application keeps its defaults: $XDG_CONFIG_HOME/ZeduZizuz/defaults.json.
    static QString applicationFilePath();

    explicit Defaults(const QString &filePath, QObject *parent = nullptr);
    ~Defaults() override;

    std::optional<bool> boolValue(const QString &key) const;
    std::optional<double> doubleValue(const QString &key) const;
    std::optional<QString> stringValue(const QString &key) const;
    std::optional<QList<double>> doubleListValue(const QString &key) const;
    std::optional<QByteArray> bytesValue(const QString &key) const;
    std::optional<QList<QByteArray>> bytesListValue(const QString &key) const;

    bool boolValue(const QString &key, bool defaultValue) const { return boolValue(key).value_or(defaultValue); }
    double doubleValue(const QString &key, double defaultValue) const { return doubleValue(key).value_or(defaultValue); }
    QString stringValue(const QString &key, const QString &defaultValue) const
    {
        return stringValue(key).value_or(defaultValue);
    }

    // A key of the settings table (SettingKeys): its stored value, or its fallback.
    bool value(const SettingKey<bool> &key) const { return boolValue(key.name, key.fallback); }
    double value(const SettingKey<double> &key) const { return doubleValue(key.name, key.fallback); }
    QString value(const SettingKey<QString> &key) const { return stringValue(key.name, key.fallback); }
    QList<QByteArray> value(const SettingKey<QList<QByteArray>> &key) const
    {
        return bytesListValue(key.name).value_or(key.fallback);
    }
    std::optional<QString> value(const SettingKey<std::optional<QString>> &key) const { return stringValue(key.name); }
    std::optional<QList<double>> value(const SettingKey<std::optional<QList<double>>> &key) const
    {
        return doubleListValue(key.name);
    }

    void set(const SettingKey<bool> &key, bool to) { setBool(key.name, to); }
    void set(const SettingKey<double> &key, double to) { setDouble(key.name, to); }
    void set(const SettingKey<QString> &key, const QString &to) { setString(key.name, to); }
    void set(const SettingKey<std::optional<QString>> &key, const QString &to) { setString(key.name, to); }
    void set(const SettingKey<std::optional<QList<double>>> &key, const QList<double> &to)
    {
        setDoubleList(key.name, to);
    }

    void setBool(const QString &key, bool value);
    void setDouble(const QString &key, double value);
    void setString(const QString &key, const QString &value);
    void setDoubleList(const QString &key, const QList<double> &value);
    void setBytes(const QString &key, const QByteArray &value);
    void setBytesList(const QString &key, const QList<QByteArray> &value);

    bool contains(const QString &key) const;
    QStringList keys() const;
    // The stored value as compact JSON text, whatever its type; empty when absent.
    QByteArray jsonText(const QString &key) const;
    // Removes this key only: keys written below it ("key/x") stay.
    void remove(const QString &key);
    // Writes pending changes to the file now (they are written on destruction otherwise).
    void sync();

    QString filePath() const;

signals:
    void changed(const QString &key);

private:
    QVariant raw(const QString &key) const;
    void store(const QString &key, const QVariant &value);

    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
};
