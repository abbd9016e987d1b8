#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The system symbol names the screens use, each drawn as a glyph of the bundled Material Icons font by its
// ligature name. Where the font has no such picture the nearest one stands in, chosen here once.
class SymbolTable : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static inline const QString fontFamily = QStringLiteral("Material Icons");

    explicit SymbolTable(QObject *parent = nullptr);

    // The ligature for a symbol name; empty for a name the table does not know (the font would draw that
    // name as plain text). Debug builds warn once per unknown name.
    Q_INVOKABLE QString ligature(const QString &symbolName) const { return lookup(symbolName); }

    static QString lookup(const QString &symbolName);
    // Every symbol name the table knows.
    static QStringList symbolNames();
};
