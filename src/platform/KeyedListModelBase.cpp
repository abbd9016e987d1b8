/*
 * Every row insertion, removal or reset rechecks the row count and announces it through
 * countChanged.
 */
#include "platform/KeyedListModelBase.h"

KeyedListModelBase::KeyedListModelBase(QObject *parent)
    : QAbstractListModel(parent)
{
    connect(this, &QAbstractItemModel::rowsInserted, this, &KeyedListModelBase::noteCount);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &KeyedListModelBase::noteCount);
    connect(this, &QAbstractItemModel::modelReset, this, &KeyedListModelBase::noteCount);
}

void KeyedListModelBase::noteCount()
{
    const int shown = count();
    // A reset that leaves the same number of rows stays silent.
    if (shown == m_shownCount)
        return;
    m_shownCount = shown;
    emit countChanged();
}
