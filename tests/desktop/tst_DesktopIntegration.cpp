/*
 * Installs the build into a temporary prefix, then checks what a desktop reads from that install:
 * both validators accept the desktop entry and metainfo, the entry's Exec names an executable
 * under the prefix's bin, the metainfo points back at the entry, and the icon exists as SVG and as
 * a 256-pixel PNG. `run` runs the external tools, and two small readers pull keys out of the entry
 * and element texts out of the metainfo. `initTestCase` must install first, because every other
 * slot reads only from `m_prefix`.
 */
#include "TestMain.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

// Base name shared by the entry, metainfo and icon files; the entry's Icon and the metainfo's id
// must equal it.
const QString appID = QStringLiteral("ziv.idudavore.dovad");

// The defaults stand for a tool that did not finish normally: exitCode -1 fails every `exitCode ==
// 0` check, with empty output.
struct Run
{
    int exitCode = -1;
    QString output;
};

Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    // Merged so that whatever a validator prints, on either stream, reaches `output`, which the
    // tests print on failure and require empty or free of warnings.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A timeout or a crash returns the default Run rather than a partial result.
    if (!process.waitForFinished(90000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

// The keys of the [Desktop Entry] group. Not QSettings: its INI reader takes ";" for a comment.
QMap<QString, QString> desktopEntry(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QMap<QString, QString> keys;
    bool inEntry = false;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // A group header switches collecting on or off, so keys of any later group are ignored.
        // For "Exec=zeduzizuz a=b", the key is "Exec" and the value "zeduzizuz a=b", because
        // section(…, 1) keeps any later '='. A repeated key keeps its last value.
        if (line.startsWith(QLatin1Char('[')))
            inEntry = line == QStringLiteral("[Desktop Entry]");
        else if (inEntry && line.contains(QLatin1Char('=')))
            keys.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    }
    return keys;
}

// The text of each element by its path ("component/provides/binary"), the first one of each path; the
// root's type attribute under "component@type".
QMap<QString, QString> metainfo(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QMap<QString, QString> found;
    // Stack of the open element names; joined with '/', it gives the path used as a key.
    QStringList at;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            at.append(xml.name().toString());
            // Only the root element's type attribute is recorded.
            if (at.size() == 1)
                found.insert(QStringLiteral("component@type"), xml.attributes().value(QStringLiteral("type")).toString());
            break;
        case QXmlStreamReader::EndElement:
            at.removeLast();
            break;
        case QXmlStreamReader::Characters:
            // Whitespace between elements is skipped. A later element on the same path, such as a
            // second name, does not replace the first text.
            if (!xml.isWhitespace() && !found.contains(at.join(QLatin1Char('/'))))
                found.insert(at.join(QLatin1Char('/')), xml.text().toString());
            break;
        default:
            break;
        }
    }
    // On a parse error the map is empty, so every comparison on it fails.
    return xml.hasError() ? QMap<QString, QString>() : found;
}

} // namespace

class tst_DesktopIntegration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void validatorsAccept();
    void entryLaunchesTheInstalledProgram();
    void metainfoNamesTheEntry();
    void iconInBothSizes();

private:
    QString installed(const QString &path) const { return m_prefix.filePath(path); }

    QTemporaryDir m_prefix;
};

void tst_DesktopIntegration::initTestCase()
{
    QVERIFY(m_prefix.isValid());
    // Installs into the temporary prefix, so the tests see the installed layout rather than the
    // build tree.
    const Run install = run(QStringLiteral(ZZ_CMAKE_COMMAND),
                            {QStringLiteral("--install"), QStringLiteral(ZZ_BUILD_DIR), QStringLiteral("--prefix"), m_prefix.path()});
    QVERIFY2(install.exitCode == 0, qPrintable(install.output));
}

void tst_DesktopIntegration::validatorsAccept()
{
    const Run entry = run(QStringLiteral("desktop-file-validate"), {installed("share/applications/" + appID + ".desktop")});
    QVERIFY2(entry.exitCode == 0, qPrintable(entry.output));
    QCOMPARE(entry.output, QString()); // not even a hint

    const Run metainfo = run(QStringLiteral("appstreamcli"),
                             {QStringLiteral("validate"), QStringLiteral("--no-net"),
                              installed("share/metainfo/" + appID + ".metainfo.xml")});
    QVERIFY2(metainfo.exitCode == 0, qPrintable(metainfo.output));
    // A zero exit code alone is not enough: any warning ("W: ") or error ("E: ") line also fails
    // the test.
    QVERIFY2(!metainfo.output.contains(QStringLiteral("W: ")) && !metainfo.output.contains(QStringLiteral("E: ")),
             qPrintable(metainfo.output));
}

void tst_DesktopIntegration::entryLaunchesTheInstalledProgram()
{
    const auto entry = desktopEntry(installed("share/applications/" + appID + ".desktop"));
    QCOMPARE(entry.value("Type"), QStringLiteral("Application"));
    QCOMPARE(entry.value("Name"), QStringLiteral("ZeduZizuz"));
    QCOMPARE(entry.value("Categories"), QStringLiteral("AudioVideo;Audio;Player;"));
    // The first word of Exec, leaving out any arguments after it.
    const QString program = entry.value("Exec").section(QLatin1Char(' '), 0, 0);
    QCOMPARE(program, QStringLiteral("zeduzizuz"));
    const QFileInfo binary(installed("bin/" + program));
    QVERIFY(binary.isFile());
    QVERIFY(binary.isExecutable());
    QCOMPARE(entry.value("Icon"), appID);
}

void tst_DesktopIntegration::metainfoNamesTheEntry()
{
    const auto component = metainfo(installed("share/metainfo/" + appID + ".metainfo.xml"));
    QCOMPARE(component.value("component@type"), QStringLiteral("desktop-application"));
    QCOMPARE(component.value("component/id"), appID);
    QCOMPARE(component.value("component/name"), QStringLiteral("ZeduZizuz"));
    QCOMPARE(component.value("component/launchable"), appID + ".desktop");
    QCOMPARE(component.value("component/provides/binary"), QStringLiteral("zeduzizuz"));
}

void tst_DesktopIntegration::iconInBothSizes()
{
    QVERIFY(QFileInfo(installed("share/icons/hicolor/scalable/apps/" + appID + ".svg")).isFile());
    // A file that is missing or cannot be read gives a null image of size 0×0, which fails the
    // size check.
    const QImage icon(installed("share/icons/hicolor/256x256/apps/" + appID + ".png"));
    QCOMPARE(icon.size(), QSize(256, 256));
    // Drawn from the vector icon: the brand orange around a black note, transparent past the rounded corners.
    QCOMPARE(icon.pixelColor(128, 16), QColor(0xF5, 0x79, 0x1F));
    QCOMPARE(icon.pixelColor(134, 120), QColor(Qt::black));
    // The pixel at (1, 1) lies past the rounded corner, so it must be fully transparent.
    QCOMPARE(icon.pixelColor(1, 1).alpha(), 0);
}

ZZ_TEST_MAIN(tst_DesktopIntegration)
#include "tst_DesktopIntegration.moc"
