#pragma once

#include <QAbstractListModel>

// What the keyed list models share beyond their row type: the row count as a property that views bind to.
// Separate from KeyedListModel because a class template cannot carry its own meta-object.
class KeyedListModelBase : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    int count() const { return rowCount(); }

signals:
    void countChanged();

protected:
    explicit KeyedListModelBase(QObject *parent = nullptr);

private:
    void noteCount();

    int m_shownCount = 0;
};
