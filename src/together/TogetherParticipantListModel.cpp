#include "together/TogetherParticipantListModel.h"

TogetherParticipantListModel::TogetherParticipantListModel(QObject *parent)
    : KeyedListModel(parent)
{
}

void TogetherParticipantListModel::setParticipants(const QList<TogetherParticipant> &participants)
{
    assignKeyed(m_participants, participants, [](const TogetherParticipant &participant) { return participant.id; });
}

int TogetherParticipantListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_participants.size());
}

QVariant TogetherParticipantListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TogetherParticipant &participant = m_participants.at(index.row());
    switch (role) {
    case ParticipantRole:
        return QVariant::fromValue(participant);
    case IdRole:
        return participant.id;
    case Qt::DisplayRole:
    case NameRole:
        return participant.name;
    case IsHostRole:
        return participant.isHost;
    case IsPendingRole:
        return participant.isPending;
    case IsConnectedRole:
        return participant.isConnected;
    default:
        return {};
    }
}

QHash<int, QByteArray> TogetherParticipantListModel::roleNames() const
{
    return {
        {ParticipantRole, "participant"},
        {IdRole, "id"},
        {NameRole, "name"},
        {IsHostRole, "isHost"},
        {IsPendingRole, "isPending"},
        {IsConnectedRole, "isConnected"},
    };
}
