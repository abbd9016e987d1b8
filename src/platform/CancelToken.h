#pragma once

#include <QObject>

// A switch shared between whoever starts work and whoever may call it off: work handed the token checks
// it before it starts and stops when it flips (an HTTP request is aborted). It flips once and stays so.
class CancelToken : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool isCancelled() const { return m_cancelled; }
    void cancel();

signals:
    void cancelled();

private:
    bool m_cancelled = false;
};
