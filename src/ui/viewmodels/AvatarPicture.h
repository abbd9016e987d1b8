#pragma once

#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QtQml/qqml.h>

#include <optional>

// What an avatar shows for the account's avatar text: a preset colour ("preset:" and a decimal number),
// an image from an http or https address, or the placeholder.
struct AvatarPicture
{
    Q_GADGET
    QML_VALUE_TYPE(avatarPicture)
    Q_PROPERTY(Kind kind MEMBER kind CONSTANT)
    Q_PROPERTY(bool isPreset READ isPreset CONSTANT)
    Q_PROPERTY(bool isRemote READ isRemote CONSTANT)
    Q_PROPERTY(int presetIndex MEMBER presetIndex CONSTANT)
    Q_PROPERTY(QUrl imageURL MEMBER imageURL CONSTANT)

public:
    enum class Kind { Placeholder, Preset, Remote };
    Q_ENUM(Kind)

    static constexpr int paletteSize = 8;

    Kind kind = Kind::Placeholder;
    // 0…7 into the palette (orange, pink, purple, blue, teal, green, red, indigo); 0 unless a preset.
    int presetIndex = 0;
    // Empty unless remote.
    QUrl imageURL;

    bool isPreset() const { return kind == Kind::Preset; }
    bool isRemote() const { return kind == Kind::Remote; }

    static AvatarPicture from(const std::optional<QString> &avatarURL);
    // A decimal integer: an optional sign, one or more ASCII digits and nothing else, within 64 bits.
    static std::optional<qint64> strictInteger(const QString &text);
    // The non-negative remainder by the palette's size, so that every number has a colour.
    static int paletteIndex(qint64 number);
    // The text the picker saves for a palette entry.
    static QString presetText(int index);

    friend bool operator==(const AvatarPicture &, const AvatarPicture &) = default;
};
