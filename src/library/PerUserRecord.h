#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class Defaults;
class RecordFolder;

// One store's list, kept per owner as the compact JSON array of a record named prefix + owner, one file
// per record. A record the store cannot read loads as empty, and the first save that would replace it
// moves its file aside first (a new aside copy each time, none ever replaced), so that one malformed
// entry does not wipe a user's list for good.
class PerUserRecord
{
public:
    // Whether the store can read a stored array (every element decodes).
    using ReadableCheck = std::function<bool(const QJsonArray &)>;

    static const QString guestOwner;

    // The stored form of an array, also the playlist backup's: compact JSON with every "/" written as "\/".
    // Readers take either form, as JSON allows both.
    static QByteArray encode(const QJsonArray &array);

    // The user's canonical UUID text (upper-case), or "guest" when nobody is signed in (absent or null UUID).
    static QString ownerText(const std::optional<QUuid> &userID);

    // Earlier versions kept these records inside the settings: each one found there under `prefix` is
    // written to its own file first, and only then dropped from the settings. A copy they had kept aside
    // becomes an aside copy of the record's file.
    static void moveOutOfDefaults(Defaults &defaults, RecordFolder &records, const QString &prefix);

    // Kept in `records`, which must outlive the record.
    PerUserRecord(RecordFolder &records, const QString &prefix, ReadableCheck readable);

    QString prefix() const { return m_prefix; }
    QString owner() const { return m_owner; }
    QString key() const { return m_prefix + m_owner; }

    // The shared switching rule: the same owner with a non-empty list keeps everything as it is (false);
    // otherwise the owner becomes the given one and the caller must load its record again (true).
    bool activate(const std::optional<QUuid> &userID, bool listIsEmpty);

    // The current owner's stored array, or nothing when the record is missing or unreadable.
    // Reading writes nothing: an unreadable record stays where it is.
    std::optional<QJsonArray> load();
    // Replaces the current owner's record, moving an unreadable one aside first (and writing nothing when
    // that fails).
    void save(const QJsonArray &array);
    // Removes the current owner's record and its aside copies.
    void remove();

private:
    // Why the stored record cannot be read; nothing when it reads or is absent.
    std::optional<QString> storedRecordProblem() const;

    RecordFolder &m_records;
    QString m_prefix;
    ReadableCheck m_readable;
    QString m_owner;
    // The stored bytes last seen readable (loaded or written here), to skip decoding them again on save.
    std::optional<QByteArray> m_knownReadable;
};
