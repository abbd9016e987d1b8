#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <optional>

// A stand-in for the yt-dlp program that answers stream resolutions and downloads per video identifier
// (read from the watch-page address, its last argument): a stream or a file the test described, or a
// failure for any other identifier. Every run is recorded by identifier; a self-update is refused and counted.
class FakeCatalogYtDlp
{
public:
    FakeCatalogYtDlp();

    // The script, executable; copies of it behave the same.
    QString program() const;

    // Runs for this identifier print the stream: its address, its duration ("NA" when none) and its
    // header fields as one JSON line, after waiting `delaySeconds`.
    void setStream(const QString &videoID, const QUrl &url, std::optional<double> duration,
                   const QMap<QString, QString> &headers, double delaySeconds = 0);
    // Downloads of this identifier ("-o" with a template ending in ".%(ext)s") copy the file there, with the
    // file's own extension, and print its path.
    void setDownload(const QString &videoID, const QString &filePath);
    // Runs for this identifier fail (also the default for identifiers never described).
    void setFailure(const QString &videoID, double delaySeconds = 0);

    // The identifier of every resolution run, in the order they started.
    QStringList runs() const;
    int runCount(const QString &videoID) const { return int(runs().count(videoID)); }
    void clearRuns();
    int updateCount() const;

private:
    QString statePath(const QString &name) const;
    void writeState(const QString &name, const QByteArray &data) const;

    QTemporaryDir m_dir;
};
