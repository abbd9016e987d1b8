/*
 * Keeps one owner's JSON array in Defaults under the prefix plus the owner text. load() parses the
 * bytes, runs the readable check and remembers the exact bytes that passed. save() compares the
 * stored bytes with those to skip a second parse, and copies an unreadable record aside once
 * before overwriting it. activate() and remove() drop the remembered bytes, since those belong to
 * one key.
 */
#include "account/PerUserRecord.h"

#include "platform/UuidText.h"

#include "platform/Defaults.h"
#include "platform/JsonReader.h"

#include <QJsonDocument>

const QString PerUserRecord::guestOwner = QStringLiteral("guest");
const QString PerUserRecord::asideSuffix = QStringLiteral(".unreadable");

namespace {

std::optional<QJsonArray> parseArray(const QByteArray &data)
{
    const auto value = JsonReader::parse(data);
    if (!value || !value->isArray())
        return std::nullopt;
    return value->toArray();
}

// Copies whatever typed value sits under `from`; a hand-edited record need not be binary data.
void copyValue(Defaults &defaults, const QString &from, const QString &to)
{
    // Types are tried in this order, and the first that yields a value is copied; a value of none
    // of these types is not copied.
    if (const auto value = defaults.bytesValue(from))
        defaults.setBytes(to, *value);
    else if (const auto value = defaults.stringValue(from))
        defaults.setString(to, *value);
    else if (const auto value = defaults.boolValue(from))
        defaults.setBool(to, *value);
    else if (const auto value = defaults.doubleValue(from))
        defaults.setDouble(to, *value);
    else if (const auto value = defaults.doubleListValue(from))
        defaults.setDoubleList(to, *value);
    else if (const auto value = defaults.bytesListValue(from))
        defaults.setBytesList(to, *value);
}

} // namespace

QByteArray PerUserRecord::encode(const QJsonArray &array)
{
    // A compact document holds "/" only inside strings, so the escape can be applied to the bytes.
    return QJsonDocument(array).toJson(QJsonDocument::Compact).replace("/", "\\/");
}

QString PerUserRecord::ownerText(const std::optional<QUuid> &userID)
{
    // A null UUID counts as no user, so it shares the guest record.
    if (!userID || userID->isNull())
        return guestOwner;
    return UuidText::format(*userID);
}

PerUserRecord::PerUserRecord(Defaults &defaults, const QString &prefix, ReadableCheck readable)
    : m_defaults(defaults)
    , m_prefix(prefix)
    , m_readable(std::move(readable))
    , m_owner(guestOwner)
{
}

bool PerUserRecord::activate(const std::optional<QUuid> &userID, bool listIsEmpty)
{
    const QString owner = ownerText(userID);
    // The same owner with an empty list still returns true, so the caller reads the record again.
    if (owner == m_owner && !listIsEmpty)
        return false;
    m_owner = owner;
    m_knownReadable.reset();
    return true;
}

std::optional<QJsonArray> PerUserRecord::load()
{
    // Cleared first, so a failed load leaves nothing remembered and the next save parses the
    // stored bytes itself.
    m_knownReadable.reset();
    const auto data = m_defaults.bytesValue(key());
    if (!data)
        return std::nullopt;
    auto array = parseArray(*data);
    if (!array || !m_readable(*array))
        return std::nullopt;
    m_knownReadable = *data;
    return array;
}

bool PerUserRecord::storedRecordIsReadable() const
{
    if (!m_defaults.contains(key()))
        return true; // nothing to lose
    const auto data = m_defaults.bytesValue(key());
    // A key that holds a type other than bytes counts as unreadable, so save keeps it aside.
    if (!data)
        return false;
    if (m_knownReadable && *data == *m_knownReadable)
        return true;
    const auto array = parseArray(*data);
    return array && m_readable(*array);
}

void PerUserRecord::keepStoredRecordAside()
{
    if (m_defaults.contains(asideKey()))
        return; // the first unreadable record is the one worth keeping
    copyValue(m_defaults, key(), asideKey());
}

void PerUserRecord::save(const QJsonArray &array)
{
    if (!storedRecordIsReadable())
        keepStoredRecordAside();
    const QByteArray data = encode(array);
    m_defaults.setBytes(key(), data);
    m_knownReadable = data;
}

void PerUserRecord::remove()
{
    m_defaults.remove(key());
    m_defaults.remove(asideKey());
    m_knownReadable.reset();
}
