#include "AvatarPicture.h"

namespace {

const QString presetPrefix = QStringLiteral("preset:");

} // namespace

AvatarPicture AvatarPicture::from(const std::optional<QString> &avatarURL)
{
    if (!avatarURL)
        return {};
    const QString &text = *avatarURL;
    if (text.startsWith(presetPrefix)) {
        QString rest = text;
        rest.remove(presetPrefix);
        if (const auto number = strictInteger(rest))
            return {Kind::Preset, paletteIndex(*number), {}};
    }
    // An address from the profile record is loaded only from the web: a file: address must not read local files.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        return {Kind::Remote, 0, url};
    return {};
}

std::optional<qint64> AvatarPicture::strictInteger(const QString &text)
{
    qsizetype digitsFrom = 0;
    if (text.startsWith(u'+') || text.startsWith(u'-'))
        digitsFrom = 1;
    if (digitsFrom == text.size())
        return std::nullopt;
    for (qsizetype i = digitsFrom; i < text.size(); ++i) {
        if (text.at(i) < u'0' || text.at(i) > u'9')
            return std::nullopt;
    }
    // The characters are checked above; toLongLong only adds the range check.
    bool ok = false;
    const qint64 number = text.toLongLong(&ok, 10);
    return ok ? std::optional(number) : std::nullopt;
}

int AvatarPicture::paletteIndex(qint64 number)
{
    return int(((number % paletteSize) + paletteSize) % paletteSize);
}

QString AvatarPicture::presetText(int index)
{
    return presetPrefix + QString::number(index);
}

#include "moc_AvatarPicture.cpp"
