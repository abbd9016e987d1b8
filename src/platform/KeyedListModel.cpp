/*
 * Announces count changes: after row insertions, removals or a reset, countChanged is emitted only
 * when count() differs from the last value noted.
 */
#include "platform/KeyedListModel.h"

KeyedListModel::KeyedListModel(QObject *parent)
    : QAbstractListModel(parent)
{
    connect(this, &QAbstractItemModel::rowsInserted, this, &KeyedListModel::noteCount);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &KeyedListModel::noteCount);
    connect(this, &QAbstractItemModel::modelReset, this, &KeyedListModel::noteCount);
}

void KeyedListModel::noteCount()
{
    const int shown = count();
    if (shown == m_shownCount)
        return;
    m_shownCount = shown;
    emit countChanged();
}
