#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// The library's records, one file per record named after its key ("<key>.json"), each replaced whole and
// atomically, so that a crash mid-write or a damaged file never costs another record. Apart from the
// settings, which are another file.
class RecordFolder : public QObject
{
    Q_OBJECT
public:
    // Where the application keeps its records: $XDG_DATA_HOME/ZeduZizuz.
    static QString applicationPath();

    explicit RecordFolder(const QString &path, QObject *parent = nullptr);

    QString path() const { return m_path; }
    QString filePath(const QString &key) const;

    bool contains(const QString &key) const;
    // The record's bytes, or nothing when it is absent or cannot be opened.
    std::optional<QByteArray> read(const QString &key) const;
    // Replaces the record; on failure the earlier file stays as it was.
    bool write(const QString &key, const QByteArray &data);
    // Moves the record's file aside (see UnreadableFile) so that nothing is written over it; false when it
    // is still in its place.
    bool keepAside(const QString &key, const QString &reason);
    // Keeps bytes that were found unreadable elsewhere as an aside copy of the record.
    bool writeAside(const QString &key, const QByteArray &data);
    // The contents of the record's aside copies, oldest first.
    QList<QByteArray> asideCopies(const QString &key) const;
    // Removes the record and its aside copies.
    void remove(const QString &key);

signals:
    void changed(const QString &key);

private:
    QString m_path;
};
