#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqml.h>

// "Abrir ajustes del sistema": the desktop's settings program at its notifications panel, where one is
// installed. The program is looked up on the PATH once, when the page makes this object.
class NotificationSettingsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool available READ available CONSTANT)

public:
    static inline const QString program = QStringLiteral("gnome-control-center");
    static inline const QString panel = QStringLiteral("notifications");

    explicit NotificationSettingsController(QObject *parent = nullptr);

    bool available() const { return !m_path.isEmpty(); }
    // Starts the program on its own, with the fixed panel argument; false when it is not installed or
    // could not be started.
    Q_INVOKABLE bool open() const;

private:
    QString m_path;
};
