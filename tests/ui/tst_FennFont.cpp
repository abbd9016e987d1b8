#include "ui/FennFont.h"
#include "ui/SymbolTable.h"

#include "TestMain.h"

#include <QFontInfo>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QTextLayout>

class tst_FennFont : public QObject
{
    Q_OBJECT

private slots:
    void registeredOnAWorker();
};

// The program fills the font database on a worker while its start goes on: the faces the views then ask for
// are the bundled ones, as when they are registered in line.
void tst_FennFont::registeredOnAWorker()
{
    FennFont::startRegistering();
    FennFont::registerBrandFont();

    const QFont body = QGuiApplication::font();
    QCOMPARE(body.family(), FennFont::family);
    QCOMPARE(body.pixelSize(), 16);
    QCOMPARE(QFontInfo(body).family(), QStringLiteral("Quicksand"));

    QFont icons(SymbolTable::fontFamily);
    icons.setPixelSize(24);
    QCOMPARE(QFontInfo(icons).family(), SymbolTable::fontFamily);
    // A symbol's ligature is drawn as the one glyph of the symbol font.
    QTextLayout layout(SymbolTable::lookup(QStringLiteral("play.fill")), icons);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.first().glyphIndexes().size(), 1);
}

ZZ_GUI_TEST_MAIN(tst_FennFont)
#include "tst_FennFont.moc"
