/*
 * Reports the family of Qt's general system font to QML.
 */
#include "ui/SystemFont.h"

#include <QFontDatabase>

SystemFont::SystemFont(QObject *parent)
    : QObject(parent)
{
}

QString SystemFont::family()
{
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}
