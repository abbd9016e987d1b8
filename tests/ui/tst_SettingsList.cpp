/*
 * Checks the settings list model without a window: how a search text filters its groups and rows
 * and when the clear button shows, that route names convert both ways, that the rows cover the
 * routes once each, and how opening, clearing and closing the bar move the search text. The helper
 * shown flattens groupList into one string per group, so a whole filter result compares as a
 * single string list against everything, the unfiltered list.
 */
#include "ui/viewmodels/SettingsListController.h"
#include "ui/viewmodels/SettingsRoute.h"

#include "TestMain.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// "GROUP: Row —, Row" where "—" marks a divider after the row.
QStringList shown(const SettingsListController &list)
{
    QStringList groups;
    // Each group is a QVariantMap whose "rows" entry is a list of row maps, the same shape the
    // controller exposes to QML.
    for (const QVariant &groupValue : list.groupList()) {
        const QVariantMap group = groupValue.toMap();
        QStringList rows;
        for (const QVariant &rowValue : group.value(QStringLiteral("rows")).toList()) {
            const QVariantMap row = rowValue.toMap();
            // A row with its divider flag set gets " —" after its title, so dividers take part in
            // the comparison.
            rows.append(row.value(QStringLiteral("title")).toString()
                        + (row.value(QStringLiteral("divider")).toBool() ? QStringLiteral(" —") : QString()));
        }
        // For example, group "CUENTA" with the single row "Cuenta" flattens to "CUENTA: Cuenta".
        groups.append(group.value(QStringLiteral("title")).toString() + QStringLiteral(": ") + rows.join(QStringLiteral(", ")));
    }
    return groups;
}

// The unfiltered list in controller order, with a divider after the first row of each two-row
// group; any search with no query must reproduce it exactly.
const QStringList everything = {
    QStringLiteral("CUENTA: Cuenta"),
    QStringLiteral("REPRODUCCIÓN: Audio —, Vedoz Azozuver"),
    QStringLiteral("PERSONALIZACIÓN: Apariencia"),
    QStringLiteral("NOTIFICACIONES Y PRIVACIDAD: Notificaciones —, Privacidad"),
    QStringLiteral("ALMACENAMIENTO: Almacenamiento"),
    QStringLiteral("INFORMACIÓN: Actualizaciones —, Acerca de"),
};

} // namespace

class tst_SettingsList : public QObject
{
    Q_OBJECT

private slots:
    void filter_data();
    void filter();
    void routesFromNames_data();
    void routesFromNames();
    void everyRowOpensItsOwnRoute();
    void searchBarStates();
};

void tst_SettingsList::filter_data()
{
    // Each row gives the text passed to setSearch, the groups expected afterwards, and whether the
    // clear button should show.
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<bool>("clearButton");

    QTest::newRow("closed") << QString() << everything << false;
    // A single space is what openSearch puts in the bar: it is open but has no query, so
    // everything stays and there is no clear button.
    QTest::newRow("just opened") << QStringLiteral(" ") << everything << false;
    QTest::newRow("spaces and a newline only") << QStringLiteral("  \n ") << everything << false;
    QTest::newRow("through the detail") << QStringLiteral("descargas") << QStringList{QStringLiteral("REPRODUCCIÓN: Audio")} << true;
    // This passes only if a row matches on its title and detail joined by one space.
    QTest::newRow("title and detail joined by one space")
        << QStringLiteral("cuenta gestiona") << QStringList{QStringLiteral("CUENTA: Cuenta")} << true;
    QTest::newRow("trimmed") << QStringLiteral("  audio \n") << QStringList{QStringLiteral("REPRODUCCIÓN: Audio")} << true;
    QTest::newRow("case-insensitive")
        << QStringLiteral("NOTIFICACIONES") << QStringList{QStringLiteral("NOTIFICACIONES Y PRIVACIDAD: Notificaciones")} << true;
    // Case folding also covers the accented capital, so "VERSIÓN" finds the row whose text holds
    // it in lower case.
    QTest::newRow("accented capitals") << QStringLiteral("VERSIÓN") << QStringList{QStringLiteral("INFORMACIÓN: Acerca de")} << true;
    QTest::newRow("group titles are not searched") << QStringLiteral("INFORMACIÓN") << QStringList() << true;
    QTest::newRow("a row's own title") << QStringLiteral("ALMACENAMIENTO")
                                       << QStringList{QStringLiteral("ALMACENAMIENTO: Almacenamiento")} << true;
    // Accents are not stripped: "version" without its accent finds nothing, while the unaccented
    // "cion" below still matches rows that really spell it that way.
    QTest::newRow("accents count") << QStringLiteral("version") << QStringList() << true;
    QTest::newRow("accented query") << QStringLiteral("ción") << QStringList{QStringLiteral("REPRODUCCIÓN: Audio")} << true;
    // A letter followed by a combining acute accent matches the precomposed letter, so both sides
    // are normalized before comparing.
    QTest::newRow("decomposed accent") << QStringLiteral("cio\u0301n") << QStringList{QStringLiteral("REPRODUCCIÓN: Audio")}
                                       << true;
    QTest::newRow("unaccented query")
        << QStringLiteral("cion")
        << QStringList{QStringLiteral("NOTIFICACIONES Y PRIVACIDAD: Notificaciones"), QStringLiteral("INFORMACIÓN: Actualizaciones")}
        << true;
    // The divider goes once its row's partner is filtered out; a divider only separates two shown
    // rows.
    QTest::newRow("only the second row of a group, no divider")
        << QStringLiteral("privacidad") << QStringList{QStringLiteral("NOTIFICACIONES Y PRIVACIDAD: Privacidad")} << true;
    QTest::newRow("the listening-together row")
        << QStringLiteral("juntos") << QStringList{QStringLiteral("REPRODUCCIÓN: Vedoz Azozuver")} << true;
    // A row's icon name is not part of its searchable text.
    QTest::newRow("icons are not searched") << QStringLiteral("bell") << QStringList() << true;
    QTest::newRow("nothing matches") << QStringLiteral("zzz") << QStringList() << true;
}

void tst_SettingsList::filter()
{
    QFETCH(QString, search);
    QFETCH(QStringList, groups);
    QFETCH(bool, clearButton);

    // A fresh controller per data row, so no search state leaks from row to row.
    SettingsListController list;
    list.setSearch(search);
    QCOMPARE(shown(list), groups);
    QCOMPARE(list.showsClearButton(), clearButton);
    // searchOpen follows any non-empty text, whitespace-only text included, while the filter and
    // clear button ignore blank text.
    QCOMPARE(list.searchOpen(), !search.isEmpty());
}

void tst_SettingsList::routesFromNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("route");

    // The expected value is the route's integer; -1 stands for no route.
    QTest::newRow("account") << QStringLiteral("account") << int(SettingsRoute::Account);
    QTest::newRow("audio") << QStringLiteral("audio") << int(SettingsRoute::Audio);
    QTest::newRow("together") << QStringLiteral("together") << int(SettingsRoute::Together);
    QTest::newRow("appearance") << QStringLiteral("appearance") << int(SettingsRoute::Appearance);
    QTest::newRow("notifications") << QStringLiteral("notifications") << int(SettingsRoute::Notifications);
    QTest::newRow("privacy") << QStringLiteral("privacy") << int(SettingsRoute::Privacy);
    QTest::newRow("storage") << QStringLiteral("storage") << int(SettingsRoute::Storage);
    QTest::newRow("update") << QStringLiteral("update") << int(SettingsRoute::Update);
    QTest::newRow("about") << QStringLiteral("about") << int(SettingsRoute::About);
    // fromName is an exact match: it is case-sensitive, does no trimming and rejects empty or
    // unknown names.
    QTest::newRow("enum name") << QStringLiteral("About") << -1;
    QTest::newRow("padded") << QStringLiteral(" about") << -1;
    QTest::newRow("empty") << QString() << -1;
    QTest::newRow("unknown") << QStringLiteral("equalizer") << -1;
}

void tst_SettingsList::routesFromNames()
{
    QFETCH(QString, text);
    QFETCH(int, route);

    const auto made = SettingsRoute::fromName(text);
    QCOMPARE(made ? int(*made) : -1, route);
    // For each accepted name, name() must give back exactly the text it was made from.
    if (made)
        QCOMPARE(SettingsRoute::name(*made), text);
}

void tst_SettingsList::everyRowOpensItsOwnRoute()
{
    QList<int> routes;
    // allGroups is static and holds the same rows the controller lists, so the routes can be
    // collected without an instance.
    for (const auto &group : SettingsListController::allGroups()) {
        for (const auto &row : group.rows)
            routes.append(int(row.route));
    }
    // Every page once, in route order.
    QCOMPARE(routes, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

void tst_SettingsList::searchBarStates()
{
    SettingsListController list;
    // The spy counts every searchChanged emission across the whole sequence below.
    QSignalSpy changes(&list, &SettingsListController::searchChanged);
    QVERIFY(!list.searchOpen());

    list.openSearch();
    QCOMPARE(list.search(), QStringLiteral(" "));
    QVERIFY(list.searchOpen());
    QVERIFY(!list.showsClearButton());

    list.setSearch(QStringLiteral(" aud"));
    QVERIFY(list.showsClearButton());
    QCOMPARE(shown(list), QStringList{QStringLiteral("REPRODUCCIÓN: Audio")});

    // Clearing the query goes back to the opening space, not to empty text, so the bar stays open.
    list.clearQuery();
    QCOMPARE(list.search(), QStringLiteral(" "));
    QVERIFY(list.searchOpen());
    QCOMPARE(shown(list), everything);

    // Erasing every character, the opening space too, closes the bar.
    list.setSearch(QString());
    QVERIFY(!list.searchOpen());

    list.openSearch();
    list.setSearch(QStringLiteral(" x"));
    // Closing empties the text outright, whatever query was there.
    list.closeSearch();
    QCOMPARE(list.search(), QString());
    QVERIFY(!list.searchOpen());
    // Seven calls change the text (open, " aud", clear, empty, open, " x", close), and each of
    // them is counted once.
    QCOMPARE(changes.count(), 7);
}

ZZ_TEST_MAIN(tst_SettingsList)
#include "tst_SettingsList.moc"
