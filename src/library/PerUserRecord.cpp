#include "library/PerUserRecord.h"

#include "platform/Defaults.h"
#include "platform/JsonReader.h"
#include "platform/RecordFolder.h"
#include "platform/UuidText.h"

#include <QJsonDocument>

const QString PerUserRecord::guestOwner = QStringLiteral("guest");

namespace {

// Where earlier versions kept an unreadable record inside the settings: its key plus this.
const QString settingsAsideSuffix = QStringLiteral(".unreadable");

std::optional<QJsonArray> parseArray(const QByteArray &data, QString *error = nullptr)
{
    const auto value = JsonReader::parse(data, error);
    if (!value)
        return std::nullopt;
    if (!value->isArray()) {
        if (error)
            *error = QStringLiteral("not a list");
        return std::nullopt;
    }
    return value->toArray();
}

// The bytes a record held in the settings: binary data as it is, a hand-edited text as UTF-8, any other
// value as its JSON text (unreadable as a record, but kept).
QByteArray settingsRecordBytes(const Defaults &defaults, const QString &key)
{
    if (const auto bytes = defaults.bytesValue(key))
        return *bytes;
    if (const auto text = defaults.stringValue(key))
        return text->toUtf8();
    return defaults.jsonText(key);
}

bool isOwnerText(const QString &owner)
{
    return owner == PerUserRecord::guestOwner || UuidText::parse(owner).has_value();
}

} // namespace

QByteArray PerUserRecord::encode(const QJsonArray &array)
{
    // A compact document holds "/" only inside strings, so the escape can be applied to the bytes.
    return QJsonDocument(array).toJson(QJsonDocument::Compact).replace("/", "\\/");
}

QString PerUserRecord::ownerText(const std::optional<QUuid> &userID)
{
    if (!userID || userID->isNull())
        return guestOwner;
    return UuidText::format(*userID);
}

void PerUserRecord::moveOutOfDefaults(Defaults &defaults, RecordFolder &records, const QString &prefix)
{
    bool moved = false;
    for (const QString &settingsKey : defaults.keys()) {
        if (!settingsKey.startsWith(prefix))
            continue;
        const bool aside = settingsKey.endsWith(settingsAsideSuffix);
        const QString key = aside ? settingsKey.chopped(settingsAsideSuffix.size()) : settingsKey;
        // Only names this program gave: anything else stays in the settings untouched.
        if (!isOwnerText(key.mid(prefix.size())))
            continue;
        const QByteArray data = settingsRecordBytes(defaults, settingsKey);
        bool kept = false;
        if (aside)
            kept = records.writeAside(key, data);
        else if (!records.contains(key))
            kept = records.write(key, data);
        else // a copy from an interrupted move, or an older program's later writes: neither is lost
            kept = records.read(key) == data || records.writeAside(key, data);
        if (kept) {
            defaults.remove(settingsKey);
            moved = true;
        }
    }
    if (moved)
        defaults.sync();
}

PerUserRecord::PerUserRecord(RecordFolder &records, const QString &prefix, ReadableCheck readable)
    : m_records(records)
    , m_prefix(prefix)
    , m_readable(std::move(readable))
    , m_owner(guestOwner)
{
}

bool PerUserRecord::activate(const std::optional<QUuid> &userID, bool listIsEmpty)
{
    const QString owner = ownerText(userID);
    if (owner == m_owner && !listIsEmpty)
        return false;
    m_owner = owner;
    m_knownReadable.reset();
    return true;
}

std::optional<QJsonArray> PerUserRecord::load()
{
    m_knownReadable.reset();
    const auto data = m_records.read(key());
    if (!data)
        return std::nullopt;
    auto array = parseArray(*data);
    if (!array || !m_readable(*array))
        return std::nullopt;
    m_knownReadable = *data;
    return array;
}

std::optional<QString> PerUserRecord::storedRecordProblem() const
{
    if (!m_records.contains(key()))
        return std::nullopt; // nothing to lose
    const auto data = m_records.read(key());
    if (!data)
        return QStringLiteral("cannot be opened");
    if (m_knownReadable && *data == *m_knownReadable)
        return std::nullopt;
    QString error;
    const auto array = parseArray(*data, &error);
    if (!array)
        return error;
    if (!m_readable(*array))
        return QStringLiteral("an entry of another form");
    return std::nullopt;
}

void PerUserRecord::save(const QJsonArray &array)
{
    const auto problem = storedRecordProblem();
    if (problem && !m_records.keepAside(key(), *problem)) {
        m_knownReadable.reset();
        return; // never over a record that could not be kept; the list stays in memory
    }
    const QByteArray data = encode(array);
    if (m_records.write(key(), data))
        m_knownReadable = data;
    else
        m_knownReadable.reset();
}

void PerUserRecord::remove()
{
    m_records.remove(key());
    m_knownReadable.reset();
}
