/*
 * Builds the settings list from one fixed table, filters its rows by the search text and flattens
 * the result into variant maps for QML. Every read of groupList calls filteredGroups, which walks
 * allGroups and keeps the rows that matches accepts. Nothing is cached, so the single
 * searchChanged signal that setSearch emits is enough to refresh the search bar state, the clear
 * button and the groups together.
 */
#include "ui/viewmodels/SettingsListController.h"

#include "platform/AppVersion.h"

#include <QLocale>
#include <QVariantMap>

namespace {

// Composes, then lower-cases with the current locale, so composed and decomposed spellings of the
// same accented letter compare equal while accents still tell words apart.
QString comparable(const QString &text)
{
    return QLocale().toLower(text.normalized(QString::NormalizationForm_C));
}

} // namespace

SettingsListController::SettingsListController(QObject *parent)
    : QObject(parent)
{
}

const QList<SettingsListController::Group> &SettingsListController::allGroups()
{
    using namespace SettingsRoute;
    // Built on the first call and kept for the program's life; each row holds its route, an icon
    // name, a title and a detail line.
    static const QList<Group> groups = {
        {QStringLiteral("CUENTA"),
         {{Account, QStringLiteral("person.fill"), QStringLiteral("Cuenta"), QStringLiteral("Gestiona tu perfil")}}},
        {QStringLiteral("REPRODUCCIÓN"),
         {{Audio, QStringLiteral("music.note"), QStringLiteral("Audio"),
           QStringLiteral("Calidad, normalización y descargas")},
          // The listening-together page has a route and no other way in.
          {Together, QStringLiteral("person.2.fill"), QStringLiteral("Vedoz Azozuver"),
           QStringLiteral("Escuchar juntos en la red local")}}},
        {QStringLiteral("PERSONALIZACIÓN"),
         {{Appearance, QStringLiteral("paintpalette.fill"), QStringLiteral("Apariencia"), QStringLiteral("Tema e idioma")}}},
        {QStringLiteral("NOTIFICACIONES Y PRIVACIDAD"),
         {{Notifications, QStringLiteral("bell.fill"), QStringLiteral("Notificaciones"),
           QStringLiteral("Preferencias de notificaciones")},
          {Privacy, QStringLiteral("lock.shield.fill"), QStringLiteral("Privacidad"),
           QStringLiteral("Historial, datos y actividad")}}},
        {QStringLiteral("ALMACENAMIENTO"),
         {{Storage, QStringLiteral("internaldrive.fill"), QStringLiteral("Almacenamiento"), QStringLiteral("Liberar espacio")}}},
        {QStringLiteral("INFORMACIÓN"),
         {{Update, QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("Actualizaciones"),
           QStringLiteral("Buscar actualizaciones")},
          {About, QStringLiteral("info.circle.fill"), QStringLiteral("Acerca de"), QStringLiteral("Versión y licencias")}}},
    };
    return groups;
}

bool SettingsListController::matches(const Row &row, const QString &search)
{
    // Trimming makes the single space set by openSearch or clearQuery count as empty, so an open
    // bar with nothing typed shows every row; " audio " also matches like "audio".
    const QString query = search.trimmed();
    if (query.isEmpty())
        return true;
    // The joining space lets a query span both fields: "audio cal" matches the Audio row because
    // "audio calidad, ..." contains it, while a query that skips the space does not.
    return comparable(row.title + QLatin1Char(' ') + row.detail).contains(comparable(query));
}

QList<SettingsListController::Group> SettingsListController::filteredGroups(const QString &search)
{
    QList<Group> shown;
    for (const Group &group : allGroups()) {
        // Starts from the group's title with no rows, so only passing rows are carried over.
        Group kept{group.title, {}};
        for (const Row &row : group.rows) {
            if (matches(row, search))
                kept.rows.append(row);
        }
        // A group with no passing rows is left out entirely rather than shown empty.
        if (!kept.rows.isEmpty())
            shown.append(kept);
    }
    return shown;
}

QString SettingsListController::versionCaption()
{
    // Prefixes a lower-case "v" to the version text.
    return QLatin1Char('v') + AppVersion();
}

void SettingsListController::setSearch(const QString &search)
{
    // Setting the same text again emits nothing, so the groups are not rebuilt.
    if (search == m_search)
        return;
    m_search = search;
    emit searchChanged();
}

QVariantList SettingsListController::groupList() const
{
    QVariantList groups;
    for (const Group &group : filteredGroups(m_search)) {
        QVariantList rows;
        for (qsizetype i = 0; i < group.rows.size(); ++i) {
            const Row &row = group.rows.at(i);
            // The route goes to QML as a plain int; divider is true for every row but the last of
            // its group, so rows 0 and 1 of three get true and row 2 gets false.
            rows.append(QVariantMap{{QStringLiteral("route"), int(row.route)},
                                    {QStringLiteral("icon"), row.icon},
                                    {QStringLiteral("title"), row.title},
                                    {QStringLiteral("detail"), row.detail},
                                    {QStringLiteral("divider"), i + 1 < group.rows.size()}});
        }
        groups.append(QVariantMap{{QStringLiteral("title"), group.title}, {QStringLiteral("rows"), rows}});
    }
    return groups;
}
