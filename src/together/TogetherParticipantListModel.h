#pragma once

#include "platform/KeyedListModel.h"
#include "together/TogetherParticipant.h"

#include <QList>

// The room's participants as views show them, in the room's order; rows are matched by participant id.
class TogetherParticipantListModel : public ZZ_KEYED_LIST_MODEL(TogetherParticipant)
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

    const QList<TogetherParticipant> &participants() const { return rows(); }
    void setParticipants(const QList<TogetherParticipant> &participants);
};
