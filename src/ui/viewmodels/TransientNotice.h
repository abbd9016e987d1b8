#pragma once

#include "platform/Clock.h"

#include <QObject>
#include <QString>
#include <QtQml/qqml.h>

#include <chrono>
#include <memory>

// A short message shown where the user acted, which goes away by itself. Each show() counts the time
// afresh, so the same message given again (a second tap that failed as the first) stays up or comes back.
class TransientNotice : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A notice belongs to the view-model that shows it.")
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    static constexpr std::chrono::milliseconds shownFor{3500};

    // `clock` measures the time; none: the computer's.
    explicit TransientNotice(std::shared_ptr<Clock> clock = {}, QObject *parent = nullptr);

    // The last text shown, kept after the notice has gone.
    QString text() const { return m_text; }
    bool shown() const { return m_shown; }

    // An empty text hides the notice.
    void show(const QString &text);
    void hide();

signals:
    void textChanged();
    void shownChanged();

private:
    void setShown(bool shown);

    std::shared_ptr<Clock> m_clock;
    QString m_text;
    bool m_shown = false;
    // Moves with every show() and hide(): only the latest show's alarm hides the notice.
    quint64 m_generation = 0;
};
