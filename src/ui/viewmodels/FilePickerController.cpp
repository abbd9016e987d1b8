/*
 * Runs an in-page file chooser. begin() sets the mode, the starting folder and the proposed name.
 * enter(), goUp() and select() move between folders or fill the name field. accept() turns the
 * field's text into a path through resolve(), and either opens that folder or emits chosen() with
 * a file URL. The folder is kept as a cleaned absolute path, so entering the same folder again
 * emits nothing.
 */
#include "ui/viewmodels/FilePickerController.h"

#include <QDir>
#include <QFileInfo>

FilePickerController::FilePickerController(QObject *parent)
    : QObject(parent)
    , m_folder(QDir::homePath())
{
}

bool FilePickerController::canGoUp() const
{
    // A root folder has no parent, so the up button is disabled there; canGoUp is re-read on each
    // folderChanged.
    return !QDir(m_folder).isRoot();
}

void FilePickerController::setFileName(const QString &name)
{
    if (name == m_fileName)
        return;
    m_fileName = name;
    emit fileNameChanged();
}

QString FilePickerController::acceptLabel() const
{
    return m_saving ? QStringLiteral("Guardar") : QStringLiteral("Abrir");
}

void FilePickerController::begin(bool saving, const QString &folder, const QString &fileName)
{
    m_saving = saving;
    m_offeredName = fileName;
    // started is emitted before the folder and name change, so saving and acceptLabel update
    // first.
    emit started();
    // A folder that does not exist falls back to home instead of leaving the last folder shown.
    if (QFileInfo(folder).isDir())
        enter(folder);
    else
        enter(QDir::homePath());
    setFileName(fileName);
}

void FilePickerController::enter(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.isAbsolute() || !info.isDir())
        return;
    // cleanPath collapses ".", ".." and doubled separators, so "/home/a/../b/" and "/home/b"
    // compare equal below.
    const QString clean = QDir::cleanPath(info.absoluteFilePath());
    if (clean == m_folder)
        return;
    m_folder = clean;
    emit folderChanged();
}

void FilePickerController::goUp()
{
    QDir dir(m_folder);
    // cdUp returns false at the root, leaving the folder as it is.
    if (dir.cdUp())
        enter(dir.absolutePath());
}

void FilePickerController::select(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        enter(path);
    else
        setFileName(info.fileName());
}

QString FilePickerController::resolve(const QString &typed, const QString &folder)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    // Only "~" alone and "~/" expand: "~/Music/a.mp3" becomes home plus "/Music/a.mp3", while "~x"
    // is a relative name.
    if (text == QLatin1String("~"))
        return QDir::homePath();
    if (text.startsWith(QLatin1String("~/")))
        return QDir::cleanPath(QDir::homePath() + text.mid(1));
    if (QDir::isAbsolutePath(text))
        return QDir::cleanPath(text);
    // Relative text joins the shown folder: "../x" typed in "/tmp" resolves to "/x".
    return QDir::cleanPath(QDir(folder).filePath(text));
}

void FilePickerController::accept()
{
    const QString path = resolve(m_fileName, m_folder);
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    if (info.isDir()) {
        enter(path);
        // Typing "Docs" and accepting opens Docs and puts the proposed name from begin() back in
        // the field.
        setFileName(m_offeredName);
        return;
    }
    emit chosen(QUrl::fromLocalFile(path));
}
