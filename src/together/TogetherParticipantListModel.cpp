/*
 * Builds the participant list model on the keyed-list base, giving each role the name views use
 * and the way its value is read from a participant.
 */
#include "together/TogetherParticipantListModel.h"

namespace {

using Model = TogetherParticipantListModel;
using Participant = TogetherParticipant;

// One table shared by every instance, built on first use; each entry pairs a role with its view
// name and a function that reads that value.
const QList<Model::Field> &fields()
{
    static const QList<Model::Field> table = {
        {Model::ParticipantRole, "participant", [](const Participant &one) { return QVariant::fromValue(one); }},
        {Model::IdRole, "id", [](const Participant &one) { return QVariant(one.id); }},
        {Model::NameRole, "name", [](const Participant &one) { return QVariant(one.name); }},
        {Model::IsHostRole, "isHost", [](const Participant &one) { return QVariant(one.isHost); }},
        {Model::IsPendingRole, "isPending", [](const Participant &one) { return QVariant(one.isPending); }},
        {Model::IsConnectedRole, "isConnected", [](const Participant &one) { return QVariant(one.isConnected); }},
    };
    return table;
}

} // namespace

TogetherParticipantListModel::TogetherParticipantListModel(QObject *parent)
    : KeyedListModel(fields(), NameRole, parent)
{
}

void TogetherParticipantListModel::setParticipants(const QList<TogetherParticipant> &participants)
{
    // The participant id is the row key, so a participant whose id stays the same is matched to
    // the same row across updates.
    assign(participants, [](const TogetherParticipant &participant) { return participant.id; });
}
