/*
 * Checks that CountLabel writes the count, a space and a word. The singular appears only for
 * exactly 1, and the plural for 0, 21 and every other count. The digits are not grouped, and
 * counts beyond 32 bits stay intact.
 */
#include "ui/viewmodels/CountLabel.h"

#include "TestMain.h"

#include <QTest>

class tst_CountLabel : public QObject
{
    Q_OBJECT

private slots:
    void label_data();
    void label();
};

void tst_CountLabel::label_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("singular");
    QTest::addColumn<QString>("plural");
    QTest::addColumn<QString>("text");

    QTest::newRow("one song") << qint64(1) << "canción" << "canciones" << "1 canción";
    QTest::newRow("one contribution") << qint64(1) << "contribución" << "contribuciones" << "1 contribución";
    QTest::newRow("zero is plural") << qint64(0) << "canción" << "canciones" << "0 canciones";
    QTest::newRow("two") << qint64(2) << "canción" << "canciones" << "2 canciones";
    QTest::newRow("ends in one, still plural") << qint64(21) << "canción" << "canciones" << "21 canciones";
    QTest::newRow("no digit grouping") << qint64(12340) << "contribución" << "contribuciones" << "12340 contribuciones";
    QTest::newRow("beyond 32 bits") << qint64(5000000000) << "canción" << "canciones" << "5000000000 canciones";
}

void tst_CountLabel::label()
{
    QFETCH(qint64, count);
    QFETCH(QString, singular);
    QFETCH(QString, plural);
    QFETCH(QString, text);
    // A locale with digit grouping must not reach the count.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
    QCOMPARE(CountLabel(count, singular, plural), text);
    // The C locale is restored so that later rows and tests do not inherit the grouping locale.
    QLocale::setDefault(QLocale::c());
}

ZZ_TEST_MAIN(tst_CountLabel)
#include "tst_CountLabel.moc"
