#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class Defaults;

// One store's list, kept per owner in the user defaults as the binary data of a compact JSON array under
// prefix + owner. A record the store cannot read loads as empty, and the first save that would replace it
// copies it aside under the same key + ".unreadable", so that one malformed entry does not wipe a user's
// list for good. An aside copy already there is never replaced.
class PerUserRecord
{
public:
    // Whether the store can read a stored array (every element decodes).
    using ReadableCheck = std::function<bool(const QJsonArray &)>;

    static const QString guestOwner;
    static const QString asideSuffix;

    // The stored form of an array, also the playlist backup's: compact JSON with every "/" written as "\/".
    // Readers take either form, as JSON allows both.
    static QByteArray encode(const QJsonArray &array);

    // The user's canonical UUID text (upper-case), or "guest" when nobody is signed in (absent or null UUID).
    static QString ownerText(const std::optional<QUuid> &userID);

    // Kept in `defaults`, which must outlive the record.
    PerUserRecord(Defaults &defaults, const QString &prefix, ReadableCheck readable);

    QString prefix() const { return m_prefix; }
    QString owner() const { return m_owner; }
    QString key() const { return m_prefix + m_owner; }
    QString asideKey() const { return key() + asideSuffix; }

    // The shared switching rule: the same owner with a non-empty list keeps everything as it is (false);
    // otherwise the owner becomes the given one and the caller must load its record again (true).
    bool activate(const std::optional<QUuid> &userID, bool listIsEmpty);

    // The current owner's stored array, or nothing when the record is missing or unreadable.
    // Reading writes nothing: an unreadable record stays where it is.
    std::optional<QJsonArray> load();
    // Replaces the current owner's record, keeping an unreadable one aside first.
    void save(const QJsonArray &array);
    // Removes the current owner's record and its aside copy.
    void remove();

private:
    bool storedRecordIsReadable() const;
    void keepStoredRecordAside();

    Defaults &m_defaults;
    QString m_prefix;
    ReadableCheck m_readable;
    QString m_owner;
    // The stored bytes last seen readable (loaded or written here), to skip decoding them again on save.
    std::optional<QByteArray> m_knownReadable;
};
