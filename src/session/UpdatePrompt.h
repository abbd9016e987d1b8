#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

class UpdateStore;

// The prompt that offers a newer release found by the background checks: shown while the update store asks
// for it; closing it in any way postpones that release.
class UpdatePrompt : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY changed)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString message READ message NOTIFY changed)

public:
    // The store must outlive this object.
    explicit UpdatePrompt(UpdateStore &updates, QObject *parent = nullptr);

    bool shown() const;
    // Setting it false (the prompt closed in any way) postpones the release; true changes nothing.
    void setShown(bool shown);
    QString title() const;
    QString message() const;
    // "Después".
    Q_INVOKABLE void postpone();
    // "Actualizar": the prompt closes (which postpones that release) and the update starts.
    Q_INVOKABLE void install();

signals:
    void changed();

private:
    QCoro::Task<> download();

    UpdateStore &m_updates;
};
