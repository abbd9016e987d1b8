#pragma once

#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The desktop's general font, as the screens' system text styles use it.
class SystemFont : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)

public:
    explicit SystemFont(QObject *parent = nullptr);

    static QString family();
};
