/*
 * Maps the symbol names the screens use to ligature names of the icon font, from a fixed array of
 * name and ligature pairs. The array becomes a hash once, on first use, and lookup answers from
 * that hash. An unknown name gives an empty string and, in debug builds only, one warning per
 * distinct name. symbolNames reads the array directly, so it never builds the hash.
 */
#include "ui/SymbolTable.h"

#include <QHash>
#include <QMutex>
#include <QSet>

#include <array>
#include <utility>

namespace {

// Symbol name → ligature. Comments mark stand-ins where the font has no picture of that thing.
constexpr auto table = std::to_array<std::pair<const char *, const char *>>({
    {"antenna.radiowaves.left.and.right", "cell_tower"},
    {"arrow.down.circle", "arrow_circle_down"},
    {"arrow.down.circle.fill", "download_for_offline"},
    {"arrow.down.to.line", "download"},
    {"arrow.left", "arrow_back"},
    {"arrow.up", "arrow_upward"},
    {"arrow.triangle.2.circlepath", "sync"},
    {"arrow.up.right", "north_east"},
    {"backward.fill", "fast_rewind"},
    {"bell.fill", "notifications"},
    {"bolt.fill", "bolt"},
    {"books.vertical.fill", "library_music"},
    {"checkmark", "check"},
    {"checkmark.circle.fill", "check_circle"},
    {"chevron.down", "expand_more"},
    {"chevron.right", "chevron_right"},
    {"chevron.up.chevron.down", "unfold_more"},
    {"circle", "radio_button_unchecked"},
    {"doc.text", "description"},
    {"clock", "schedule"},
    {"clock.arrow.circlepath", "history"},
    {"crown.fill", "workspace_premium"}, // no crown: the award badge
    {"ellipsis", "more_horiz"},
    {"exclamationmark.triangle.fill", "warning"},
    {"eye.fill", "visibility"},
    {"eye.slash.fill", "visibility_off"},
    {"flame.fill", "local_fire_department"},
    {"folder.fill", "folder"},
    {"forward.fill", "fast_forward"},
    {"gearshape.fill", "settings"},
    {"globe.americas.fill", "public"},
    {"guitars", "piano"}, // no guitar: the one instrument the font draws
    {"heart", "favorite_border"},
    {"heart.fill", "favorite"},
    {"hourglass", "hourglass_empty"},
    {"house.fill", "home"},
    {"info.circle", "info_outline"},
    {"info.circle.fill", "info"},
    {"internaldrive.fill", "storage"},
    {"largecircle.fill.circle", "radio_button_checked"},
    {"list.bullet", "format_list_bulleted"},
    {"lock.fill", "lock"},
    {"lock.shield.fill", "security"},
    {"magnifyingglass", "search"},
    {"mic.fill", "mic"},
    {"moon.fill", "bedtime"},
    {"music.mic", "mic_external_on"},
    {"music.note", "music_note"},
    {"music.note.list", "queue_music"},
    {"paintpalette.fill", "palette"},
    {"party.popper.fill", "celebration"},
    {"pause.fill", "pause"},
    {"person", "person_outline"},
    {"person.2.fill", "people"},
    {"person.2.slash", "group_off"},
    {"person.3.fill", "groups"},
    {"person.crop.circle.fill", "account_circle"},
    {"person.fill", "person"},
    {"play.fill", "play_arrow"},
    {"plus", "add"},
    {"repeat", "repeat"},
    {"repeat.1", "repeat_one"},
    {"shazam.logo.fill", "mic"}, // no recognition mark: listening, as the recognition action shows it
    {"shuffle", "shuffle"},
    {"slider.horizontal.3", "tune"},
    {"sparkles", "auto_awesome"},
    {"square.and.arrow.down", "move_to_inbox"},
    {"square.and.arrow.up", "ios_share"},
    {"text.alignleft", "format_align_left"},
    {"trash", "delete_outline"},
    {"waveform", "graphic_eq"},
    {"wifi.slash", "wifi_off"},
    {"xmark.circle.fill", "cancel"},
});

const QHash<QString, QString> &ligatures()
{
    // A function-local static, so the hash is built on the first call, once even if several
    // threads make that first call together, and every later call returns the same object. If a
    // name appeared twice in the table, the later insert would win.
    static const QHash<QString, QString> byName = [] {
        QHash<QString, QString> hash;
        for (const auto &[name, ligature] : table)
            hash.insert(QString::fromLatin1(name), QString::fromLatin1(ligature));
        return hash;
    }();
    return byName;
}

} // namespace

SymbolTable::SymbolTable(QObject *parent)
    : QObject(parent)
{
}

QString SymbolTable::lookup(const QString &symbolName)
{
    // One hash probe per call; the table is searched only through the hash.
    const auto found = ligatures().constFind(symbolName);
    if (found != ligatures().constEnd())
        return *found;
#ifndef QT_NO_DEBUG
    // Debug builds only: the warned set remembers names already reported, so a name asked for on
    // every redraw is logged once. The mutex serialises access to these shared statics when
    // callers on different threads miss at the same time.
    static QMutex mutex;
    static QSet<QString> warned;
    const QMutexLocker lock(&mutex);
    if (!warned.contains(symbolName)) {
        warned.insert(symbolName);
        qWarning("No symbol is known by the name \"%s\"", qUtf8Printable(symbolName));
    }
#endif
    // Unknown names give an empty QString in every build; only the warning depends on the build
    // type.
    return {};
}

QStringList SymbolTable::symbolNames()
{
    // Built from the array rather than the hash, so the names come in table order and no hash is
    // built. Each call returns a fresh list.
    QStringList names;
    names.reserve(qsizetype(table.size()));
    for (const auto &entry : table)
        names.append(QString::fromLatin1(entry.first));
    return names;
}
