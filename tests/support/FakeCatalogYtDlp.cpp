/*
 * Writes a shell script into a temporary directory to play yt-dlp. For each identifier, its
 * behaviour comes from files in a "state" subdirectory: the setters write these files, and runs()
 * and updateCount() read the logs the script appends there. The state directory's absolute path is
 * written into the script, so copies of the program share the same state.
 */
#include "FakeCatalogYtDlp.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

FakeCatalogYtDlp::FakeCatalogYtDlp()
{
    QDir(m_dir.path()).mkpath(QStringLiteral("state"));
    // "--update-to" as the first argument is logged and fails. Otherwise the identifier is the
    // last argument's text after its last "v=". It is logged before validation, so rejected
    // identifiers are also counted. With "-o", only a ".file" entry can succeed; without it, only
    // ".out".
    QByteArray text = R"SH(#!/bin/sh
state='@STATE@'
if [ "$1" = "--update-to" ]; then
    echo update >> "$state/updates"
    exit 1
fi
out=
prev=
for last; do
    if [ "$prev" = "-o" ]; then out=$last; fi
    prev=$last
done
id=${last##*v=}
echo "$id" >> "$state/runs"
case "$id" in
    *[!A-Za-z0-9_-]*|'') echo "ERROR: bad identifier"; exit 1 ;;
esac
if [ -e "$state/$id.delay" ]; then sleep "$(cat "$state/$id.delay")"; fi
if [ -n "$out" ]; then
    if [ -e "$state/$id.file" ]; then
        source=$(cat "$state/$id.file")
        file="${out%".%(ext)s"}.${source##*.}"
        cp "$source" "$file" || exit 1
        printf '%s\n' "$file"
        exit 0
    fi
    echo "ERROR: [youtube] $id: Video unavailable"
    exit 1
fi
if [ -e "$state/$id.out" ]; then
    cat "$state/$id.out"
    exit 0
fi
echo "ERROR: [youtube] $id: Video unavailable"
exit 1
)SH";
    // statePath({}) yields the state directory itself.
    text.replace("@STATE@", QFile::encodeName(statePath({})));
    QFile file(program());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the fake yt-dlp");
    file.write(text);
    file.close();
    // Owner-only permissions, including execute, so the script can be run directly.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString FakeCatalogYtDlp::program() const
{
    return m_dir.filePath(QStringLiteral("yt-dlp"));
}

QString FakeCatalogYtDlp::statePath(const QString &name) const
{
    return m_dir.filePath(QStringLiteral("state/") + name);
}

void FakeCatalogYtDlp::writeState(const QString &name, const QByteArray &data) const
{
    QFile file(statePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the fake yt-dlp's state");
    file.write(data);
}

void FakeCatalogYtDlp::setStream(const QString &videoID, const QUrl &url, std::optional<double> duration,
                                 const QMap<QString, QString> &headers, double delaySeconds)
{
    QJsonObject fields;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        fields.insert(it.key(), it.value());
    // Three lines: the encoded address, then the duration (12.5 gives "12.5", none gives "NA"),
    // then the headers as compact JSON (an empty map gives "{}").
    const QByteArray output = url.toString(QUrl::FullyEncoded).toUtf8() + '\n'
        + (duration ? QByteArray::number(*duration) : QByteArray("NA")) + '\n'
        + QJsonDocument(fields).toJson(QJsonDocument::Compact) + '\n';
    writeState(videoID + QStringLiteral(".out"), output);
    // The delay is always rewritten, so a default of 0 cancels an earlier delay.
    writeState(videoID + QStringLiteral(".delay"), QByteArray::number(delaySeconds));
}

void FakeCatalogYtDlp::setDownload(const QString &videoID, const QString &filePath)
{
    writeState(videoID + QStringLiteral(".file"), QFile::encodeName(filePath));
}

void FakeCatalogYtDlp::setFailure(const QString &videoID, double delaySeconds)
{
    // Only ".out" is removed, so downloads set up with setDownload still succeed.
    QFile::remove(statePath(videoID + QStringLiteral(".out")));
    writeState(videoID + QStringLiteral(".delay"), QByteArray::number(delaySeconds));
}

QStringList FakeCatalogYtDlp::runs() const
{
    QFile file(statePath(QStringLiteral("runs")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A missing log means no runs yet, giving an empty list.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void FakeCatalogYtDlp::clearRuns()
{
    QFile::remove(statePath(QStringLiteral("runs")));
}

int FakeCatalogYtDlp::updateCount() const
{
    QFile file(statePath(QStringLiteral("updates")));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The script appends one line per refused update, so the line count is the number of attempts.
    return int(file.readAll().count('\n'));
}
