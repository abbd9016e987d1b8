#include "library/AudioContainer.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

std::optional<QString> AudioContainer::extensionOf(const QByteArray &head)
{
    if (head.size() >= 8 && head.mid(4, 4) == "ftyp")
        return QStringLiteral("m4a");
    if (head.startsWith("\x1A\x45\xDF\xA3"))
        return QStringLiteral("webm");
    if (head.startsWith("OggS"))
        return head.contains("OpusHead") ? QStringLiteral("opus") : QStringLiteral("ogg");
    return std::nullopt;
}

QUrl AudioContainer::nameByContainer(const QUrl &file)
{
    if (!file.isLocalFile())
        return file;
    const QString path = file.toLocalFile();
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return file;
    const std::optional<QString> extension = extensionOf(source.read(headLength));
    source.close();
    const QFileInfo info(path);
    if (!extension || info.suffix() == *extension)
        return file;
    const QString target = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.') + *extension;
    std::error_code error;
    // Replaces a file left there before, in one step.
    std::filesystem::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData(), error);
    return error ? file : QUrl::fromLocalFile(target);
}
