#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// A text cut to fit its lines with "…" after the last letter that shows. Text's own ElideRight puts the
// ellipsis where the cut falls, so a cut just after a space, or a wrapped line that ends in its space,
// read "Norte …"; here the spaces before the ellipsis go.
class TextElision : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit TextElision(QObject *parent = nullptr);

    // `text` as it shows `width` wide in `font`, wrapped at word boundaries (inside a word only when it is
    // longer than a line) on at most `maximumLineCount` lines; unchanged when it fits.
    Q_INVOKABLE static QString elided(const QString &text, const QFont &font, qreal width, int maximumLineCount = 1);
};
