/*
 * Keeps a notice's text and shown flag for the view: show() raises the flag and sets an alarm, and
 * hide() or the latest show's alarm lowers it.
 */
#include "ui/viewmodels/TransientNotice.h"

#include "platform/SystemClock.h"

TransientNotice::TransientNotice(std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock ? std::move(clock) : std::make_shared<SystemClock>())
{
}

void TransientNotice::show(const QString &text)
{
    if (text.isEmpty()) {
        hide();
        return;
    }
    const quint64 generation = ++m_generation;
    if (text != m_text) {
        m_text = text;
        emit textChanged();
    }
    setShown(true);
    // A later show() or hide() bumps m_generation, so this alarm's captured number no longer
    // matches and it leaves the notice alone.
    m_clock->wakeAt(m_clock->now() + shownFor, this, [this, generation] {
        if (generation == m_generation)
            setShown(false);
    });
}

void TransientNotice::hide()
{
    ++m_generation;
    setShown(false);
}

void TransientNotice::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    emit shownChanged();
}
