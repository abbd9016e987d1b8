#include "ui/FennTab.h"

#include "TestMain.h"


class tst_FennTab : public QObject
{
    Q_OBJECT

private slots:
    void rawValuesInOrder();
    void fromRawValue_data();
    void fromRawValue();
};

void tst_FennTab::rawValuesInOrder()
{
    QStringList texts;
    for (const int tab : FennTab::allCases())
        texts.append(FennTab::rawValue(FennTab::Tab(tab)));
    QCOMPARE(texts, (QStringList{"Inicio", "Buscar", "Biblioteca", "Ajustes"}));
}

void tst_FennTab::fromRawValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("tab"); // -1: none

    QTest::newRow("Inicio") << "Inicio" << int(FennTab::Home);
    QTest::newRow("Buscar") << "Buscar" << int(FennTab::Search);
    QTest::newRow("Biblioteca") << "Biblioteca" << int(FennTab::Library);
    QTest::newRow("Ajustes") << "Ajustes" << int(FennTab::Settings);
    QTest::newRow("lower case") << "inicio" << -1;
    QTest::newRow("trailing space") << "Buscar " << -1;
    QTest::newRow("case name") << "home" << -1;
    QTest::newRow("empty") << "" << -1;
}

void tst_FennTab::fromRawValue()
{
    QFETCH(QString, text);
    QFETCH(int, tab);
    const std::optional<FennTab::Tab> found = FennTab::fromRawValue(text);
    QCOMPARE(found.has_value(), tab >= 0);
    if (found)
        QCOMPARE(int(*found), tab);
    QCOMPARE(FennTab::tabFromRawValue(text), tab);
}

ZZ_TEST_MAIN(tst_FennTab)
#include "tst_FennTab.moc"
