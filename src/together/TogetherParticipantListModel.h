#pragma once

#include "platform/KeyedListModel.h"
#include "together/TogetherParticipant.h"

#include <QList>

// The room's participants as views show them, in the room's order; rows are matched by participant id.
class TogetherParticipantListModel : public KeyedListModel
{
    Q_OBJECT

public:
    enum Role {
        ParticipantRole = Qt::UserRole + 1,
        IdRole,
        NameRole,
        IsHostRole,
        IsPendingRole,
        IsConnectedRole,
    };
    Q_ENUM(Role)

    explicit TogetherParticipantListModel(QObject *parent = nullptr);

    const QList<TogetherParticipant> &participants() const { return m_participants; }
    void setParticipants(const QList<TogetherParticipant> &participants);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<TogetherParticipant> m_participants;
};
