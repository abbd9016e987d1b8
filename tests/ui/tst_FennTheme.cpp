#include "ui/FennTheme.h"

#include "TestMain.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

// The screens take their text styles whole from the theme's table: a size, family or weight put together in
// QML drifts from the table unnoticed. Icons keep exact glyph sizes, each with its reason beside it.
class tst_FennTheme : public QObject
{
    Q_OBJECT

private slots:
    void qmlTakesTextStylesWhole_data();
    void qmlTakesTextStylesWhole();
    void everyStyleIsItsOwnRow();
};

void tst_FennTheme::qmlTakesTextStylesWhole_data()
{
    QTest::addColumn<QString>("file");
    QDirIterator files(QStringLiteral(ZZ_SOURCE_DIR "/src/ui"), {QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    int count = 0;
    while (files.hasNext()) {
        const QString file = files.next();
        QTest::newRow(qPrintable(file.mid(file.indexOf(QLatin1String("/src/ui/")) + 8))) << file;
        ++count;
    }
    QVERIFY(count > 50);
}

void tst_FennTheme::qmlTakesTextStylesWhole()
{
    QFETCH(QString, file);
    QFile qml(file);
    QVERIFY(qml.open(QIODevice::ReadOnly | QIODevice::Text));
    // A literal size, or a choice between literal sizes, without a comment saying why.
    static const QRegularExpression literalSize(
        QStringLiteral(R"(^\s*font\.pixelSize:\s*([\w.]+\s*\?\s*)?\d+(\s*:\s*\d+)?\s*$)"));
    // A family spelt out, other than the icon font's.
    static const QRegularExpression family(QStringLiteral(R"(^\s*font\.family:(?!\s*"Material Icons"))"));
    static const QRegularExpression builtFont(QStringLiteral(R"(Qt\.font\s*\()"));
    int number = 0;
    while (!qml.atEnd()) {
        const QString line = QString::fromUtf8(qml.readLine()).chopped(1);
        ++number;
        const QString where = QStringLiteral("line %1: %2").arg(number).arg(line.trimmed());
        QVERIFY2(!literalSize.match(line).hasMatch(), qPrintable(where));
        QVERIFY2(!family.match(line).hasMatch(), qPrintable(where));
        QVERIFY2(!builtFont.match(line).hasMatch(), qPrintable(where));
    }
}

void tst_FennTheme::everyStyleIsItsOwnRow()
{
    // Two names for one look would let the screens drift apart where they mean the same style.
    const QMetaEnum styles = QMetaEnum::fromType<FennTheme::TextStyle>();
    QVERIFY(styles.keyCount() > 30);
    for (int i = 0; i < styles.keyCount(); ++i) {
        const auto style = FennTheme::TextStyle(styles.value(i));
        const QFont font = FennTheme::font(style);
        QVERIFY2(font.pixelSize() > 0, styles.key(i));
        QVERIFY2(!font.family().isEmpty(), styles.key(i));
        for (int j = 0; j < i; ++j) {
            const QFont other = FennTheme::font(FennTheme::TextStyle(styles.value(j)));
            const bool same = other.family() == font.family() && other.pixelSize() == font.pixelSize()
                && other.weight() == font.weight();
            // The system scale names its footnote and caption apart though the desktop draws them alike.
            if (styles.key(i) == QByteArrayLiteral("Caption") && styles.key(j) == QByteArrayLiteral("Footnote"))
                continue;
            QVERIFY2(!same, qPrintable(QStringLiteral("%1 repeats %2").arg(styles.key(i), styles.key(j))));
        }
    }
}

ZZ_GUI_TEST_MAIN(tst_FennTheme)
#include "tst_FennTheme.moc"
