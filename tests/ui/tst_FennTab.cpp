/*
 * Checks that FennTab::all() lists the tabs in order and that each tab's name gives the expected
 * label.
 */
#include "ui/FennTab.h"

#include "TestMain.h"


class tst_FennTab : public QObject
{
    Q_OBJECT

private slots:
    void namesInOrder();
};

void tst_FennTab::namesInOrder()
{
    QStringList texts;
    // all() yields QVariants holding ints, converted back to Tab here.
    for (const QVariant &tab : FennTab::all())
        texts.append(FennTab::name(FennTab::Tab(tab.toInt())));
    QCOMPARE(texts, (QStringList{"Inicio", "Buscar", "Biblioteca", "Ajustes"}));
}

ZZ_TEST_MAIN(tst_FennTab)
#include "tst_FennTab.moc"
