#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqml.h>

// The logic of the page's own file dialog, used where the desktop has no chooser: the folder shown, going
// into and out of folders, and what the name field's text means. A typed absolute path (or one from "~")
// is taken as it is, anything else is a name in the folder shown; a path naming a folder opens it.
class FilePickerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool saving READ saving NOTIFY started)
    // The folder shown, an absolute path, and as a URL for a folder model.
    Q_PROPERTY(QString folder READ folder NOTIFY folderChanged)
    Q_PROPERTY(QUrl folderUrl READ folderUrl NOTIFY folderChanged)
    Q_PROPERTY(bool canGoUp READ canGoUp NOTIFY folderChanged)
    // The name field's text.
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY fileNameChanged)
    Q_PROPERTY(QString acceptLabel READ acceptLabel NOTIFY started)

public:
    explicit FilePickerController(QObject *parent = nullptr);

    bool saving() const { return m_saving; }
    QString folder() const { return m_folder; }
    QUrl folderUrl() const { return QUrl::fromLocalFile(m_folder); }
    bool canGoUp() const;
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &name);
    QString acceptLabel() const;

    // A new question: saving or opening, starting in `folder` with `fileName` in the field.
    Q_INVOKABLE void begin(bool saving, const QString &folder, const QString &fileName);
    // Shows `folder`; anything that is no folder is ignored.
    Q_INVOKABLE void enter(const QString &folder);
    Q_INVOKABLE void goUp();
    // A row of the list: a folder is entered, a file's name goes into the field.
    Q_INVOKABLE void select(const QString &path);
    // The field's text as a file: a folder is entered (the field goes back to the offered name), anything
    // else is chosen (chosen()); an empty field does nothing.
    Q_INVOKABLE void accept();

    // The absolute path `typed` means while `folder` is shown; empty for an empty text.
    static QString resolve(const QString &typed, const QString &folder);

signals:
    void started();
    void folderChanged();
    void fileNameChanged();
    void chosen(const QUrl &file);

private:
    bool m_saving = false;
    QString m_folder;
    QString m_fileName;
    QString m_offeredName;
};
