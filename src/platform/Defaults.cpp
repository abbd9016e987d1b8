/*
 * Backs Defaults with a QSettings that uses a JSON format registered here, so values keep their
 * types in the file. readJson and writeJson convert between the flat settings map and one JSON
 * object, with byte arrays wrapped as a tagged base64 object. Every QSettings call goes through
 * m_mutex, and store and remove emit changed only after releasing it. A typed read returns a value
 * only when the stored variant has exactly the requested type, so a mismatch reads as absent.
 */
#include "platform/Defaults.h"

#include "platform/JsonReader.h"
#include "platform/Paths.h"
#include "platform/PrivateFiles.h"
#include "platform/UnreadableFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Binary values are wrapped so that they read back as bytes, not as text.
constexpr auto bytesTag = "bytes";

// Every number is written as a JSON double, so an integer reads back as Double and only the double
// getters will find it. Any type not listed here is stored as its toString text.
QJsonValue toJson(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toDouble();
    case QMetaType::QByteArray:
        // E.g. the bytes 0x01 0x02 become {"bytes": "AQI="}.
        return QJsonObject{{bytesTag, QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QJsonArray array;
        for (const QVariant &element : value.toList())
            array.append(toJson(element));
        return array;
    }
    default:
        return value.toString();
    }
}

// This is the inverse of toJson. Null, undefined and any object other than the single-key bytes
// wrapper give an invalid QVariant, which readJson drops.
QVariant fromJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        const QJsonValue bytes = object.value(QLatin1String(bytesTag));
        if (object.size() == 1 && bytes.isString())
            return QByteArray::fromBase64(bytes.toString().toLatin1());
        return {};
    }
    case QJsonValue::Array: {
        QVariantList list;
        // Invalid elements stay in the list, so a list that holds one fails typedList's element
        // check and the whole list reads as absent.
        for (const QJsonValue &element : value.toArray())
            list.append(fromJson(element));
        return list;
    }
    default:
        return {};
    }
}

bool readJson(QIODevice &device, QSettings::SettingsMap &map)
{
    const QByteArray data = device.readAll();
    // A blank or whitespace-only file counts as an empty map rather than a format error, so a new
    // or emptied file is not moved aside.
    if (data.trimmed().isEmpty())
        return true;
    const QJsonDocument document = QJsonDocument::fromJson(data);
    // Any document that is not an object, including one that fails to parse, reports failure,
    // which QSettings turns into the FormatError the constructor checks for.
    if (!document.isObject())
        return false;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QVariant value = fromJson(it.value());
        if (value.isValid())
            map.insert(it.key(), value);
    }
    return true;
}

bool writeJson(QIODevice &device, const QSettings::SettingsMap &map)
{
    // QSettings writes through a QSaveFile made with the umask's mode: the settings are the user's alone,
    // before the file takes its name.
    if (auto *file = qobject_cast<QFileDevice *>(&device))
        PrivateFiles::restrict(*file);
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), toJson(it.value()));
    return device.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) >= 0;
}

// Why the file cannot be read, in the JSON parser's words.
QString unreadableReason(const QString &filePath)
{
    // The file is reopened only to describe it, and the returned text goes with the file when it
    // is moved aside.
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    QString error;
    const auto value = JsonReader::parse(file.readAll(), &error);
    // A document that parsed but is not an object gets a reason of its own, since the parser left
    // no error text for it.
    if (value && !value->isObject())
        return QStringLiteral("not an object");
    return error.isEmpty() ? QStringLiteral("unreadable") : error;
}

QSettings::Format jsonFormat()
{
    // The function-local static registers the format once per process, and every Defaults then
    // shares the same format id.
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}

// A stored value is read only as the type it was stored with; a list only when every element has the type.
template<typename T> std::optional<T> typed(const QVariant &value, QMetaType::Type type)
{
    // Types must match exactly: a Double stored under a bool key reads as nullopt, and the
    // value_or overloads then give the fallback.
    if (value.typeId() != type)
        return std::nullopt;
    return value.value<T>();
}

template<typename T> std::optional<QList<T>> typedList(const QVariant &value, QMetaType::Type elementType)
{
    // fromJson always returns a QVariantList for an array, so a stored QStringList only matches
    // after a round trip through the file. One element of another type makes the whole list
    // absent.
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QList<T> result;
    for (const QVariant &element : value.toList()) {
        auto typedElement = typed<T>(element, elementType);
        if (!typedElement)
            return std::nullopt;
        result.append(std::move(*typedElement));
    }
    return result;
}

} // namespace

QString Defaults::applicationFilePath()
{
    return Paths::configFile(QStringLiteral("defaults.json"));
}

Defaults::Defaults(const QString &filePath, QObject *parent)
    : QObject(parent)
{
    PrivateFiles::makeFolder(QFileInfo(filePath).absolutePath());
    m_settings = std::make_unique<QSettings>(filePath, jsonFormat());
    if (m_settings->status() == QSettings::FormatError) {
        // QSettings would write its empty map over the file at the next sync: the file goes aside first.
        m_settings.reset();
        UnreadableFile::moveAside(filePath, unreadableReason(filePath));
        m_settings = std::make_unique<QSettings>(filePath, jsonFormat());
    }
}

// Flushing on destruction makes sure changes made since the last sync reach the file.
Defaults::~Defaults()
{
    sync();
}

QString Defaults::filePath() const
{
    return m_settings->fileName();
}

QVariant Defaults::raw(const QString &key) const
{
    // The mutex serializes every QSettings call made through this object.
    QMutexLocker lock(&m_mutex);
    return m_settings->value(key);
}

void Defaults::store(const QString &key, const QVariant &value)
{
    {
        QMutexLocker lock(&m_mutex);
        m_settings->setValue(key, value);
    }
    // changed is emitted outside the lock, so a slot that reads or writes a key again does not
    // block on the non-recursive m_mutex.
    emit changed(key);
}

std::optional<bool> Defaults::boolValue(const QString &key) const
{
    return typed<bool>(raw(key), QMetaType::Bool);
}

std::optional<double> Defaults::doubleValue(const QString &key) const
{
    return typed<double>(raw(key), QMetaType::Double);
}

std::optional<QString> Defaults::stringValue(const QString &key) const
{
    return typed<QString>(raw(key), QMetaType::QString);
}

std::optional<QList<double>> Defaults::doubleListValue(const QString &key) const
{
    return typedList<double>(raw(key), QMetaType::Double);
}

std::optional<QByteArray> Defaults::bytesValue(const QString &key) const
{
    return typed<QByteArray>(raw(key), QMetaType::QByteArray);
}

std::optional<QList<QByteArray>> Defaults::bytesListValue(const QString &key) const
{
    return typedList<QByteArray>(raw(key), QMetaType::QByteArray);
}

void Defaults::setBool(const QString &key, bool value)
{
    store(key, value);
}

void Defaults::setDouble(const QString &key, double value)
{
    store(key, value);
}

void Defaults::setString(const QString &key, const QString &value)
{
    store(key, value);
}

void Defaults::setDoubleList(const QString &key, const QList<double> &value)
{
    // The list is stored as a QVariantList of doubles, the shape typedList expects both before and
    // after a round trip through the file.
    QVariantList list;
    for (double element : value)
        list.append(element);
    store(key, list);
}

void Defaults::setBytes(const QString &key, const QByteArray &value)
{
    store(key, value);
}

void Defaults::setBytesList(const QString &key, const QList<QByteArray> &value)
{
    QVariantList list;
    for (const QByteArray &element : value)
        list.append(element);
    store(key, list);
}

bool Defaults::contains(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->contains(key);
}

QStringList Defaults::keys() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->allKeys();
}

QByteArray Defaults::jsonText(const QString &key) const
{
    const QVariant value = raw(key);
    if (!value.isValid())
        return {};
    // QJsonDocument serializes only arrays and objects, so the value is wrapped in a one-element
    // array and the brackets are cut off. E.g. true gives "[true]", then "true".
    return QJsonDocument(QJsonArray{toJson(value)}).toJson(QJsonDocument::Compact).chopped(1).mid(1);
}

void Defaults::remove(const QString &key)
{
    {
        QMutexLocker lock(&m_mutex);
        // QSettings removes a key's children with it ("a/b" under "a"); here every key stands alone.
        const QString childPrefix = key + QLatin1Char('/');
        QList<std::pair<QString, QVariant>> children;
        for (const QString &stored : m_settings->allKeys())
            if (stored.startsWith(childPrefix))
                children.append({stored, m_settings->value(stored)});
        m_settings->remove(key);
        for (const auto &[child, value] : std::as_const(children))
            m_settings->setValue(child, value);
    }
    emit changed(key);
}

void Defaults::sync()
{
    QMutexLocker lock(&m_mutex);
    // Writes through writeJson, under the same lock as every other access.
    m_settings->sync();
}
