#pragma once

#include <QFile>
#include <QString>

#include <memory>

// A regular file open for reading, opened without following a link, so that what is measured and what is
// read are the same file.
class RegularFile
{
public:
    // Null when the path is a link, is not a regular file, or cannot be opened.
    static std::unique_ptr<RegularFile> open(const QString &path);

    qint64 size() const { return m_size; }
    // The permission bits (07777).
    int mode() const { return m_mode; }
    QFile &file() { return m_file; }

private:
    RegularFile() = default;

    QFile m_file;
    qint64 m_size = 0;
    int m_mode = 0;
};
