#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqml.h>

// The audio page's texts: the quality picker's rows and stored tags, and the crossfade label. The page
// writes its settings itself, and only on user action.
class AudioSettingsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList qualityTexts READ qualityTexts CONSTANT)
    Q_PROPERTY(QStringList qualityTags READ qualityTags CONSTANT)

public:
    explicit AudioSettingsController(QObject *parent = nullptr);

    static QStringList qualityTexts();
    static QStringList qualityTags();
    // The picker row of a stored tag; -1 for a value that is none of them.
    Q_INVOKABLE static int qualityIndex(const QString &tag);
    // "Desactivado" for 0, −0, a non-finite value or one beyond the whole-number range; else the value
    // truncated toward zero and " s".
    Q_INVOKABLE static QString crossfadeLabel(double seconds);
};
