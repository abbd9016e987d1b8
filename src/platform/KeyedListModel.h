#pragma once

#include "platform/KeyedListModelBase.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QVariant>

#include <algorithm>
#include <functional>

// The base a list model of T names. moc is shown the class that has the meta-object, so that QML's type
// description finds the count and the list model behind it; the compiler gets the template.
#ifdef Q_MOC_RUN
#define ZZ_KEYED_LIST_MODEL(T) KeyedListModelBase
#else
#define ZZ_KEYED_LIST_MODEL(T) KeyedListModel<T>
#endif

// A list model of values of type T whose owner assigns whole lists. The new list is compared with the old
// one by each row's key and the difference is announced as row removals, insertions and moves, and as
// changed data for a kept row whose value changed, so that a view keeps its scroll position and its
// delegates. Only where a key repeats in either list is the model reset.
// A model states its roles once, as a table of fields; the table gives the roles' numbers, their names
// in QML and each row's value.
template <typename T>
class KeyedListModel : public KeyedListModelBase
{
public:
    // One role of a row: its number, its name as views see it, and the row's value for it.
    struct Field
    {
        int role;
        QByteArray name;
        std::function<QVariant(const T &)> value;
    };

    const QList<T> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    // `displayRole` is the field that also answers Qt::DisplayRole.
    KeyedListModel(QList<Field> fields, int displayRole, QObject *parent)
        : KeyedListModelBase(parent)
        , m_fields(std::move(fields))
        , m_displayRole(displayRole)
    {
    }

    // Turns the rows into `next`. T needs operator==; keyOf(const T &) gives a hashable key.
    template <typename KeyOf>
    void assign(const QList<T> &next, KeyOf keyOf);

private:
    QList<Field> m_fields;
    int m_displayRole;
    QList<T> m_rows;
};

template <typename T>
QVariant KeyedListModel<T>::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::DisplayRole)
        role = m_displayRole;
    for (const Field &field : m_fields) {
        if (field.role == role)
            return field.value(m_rows.at(index.row()));
    }
    return {};
}

template <typename T>
QHash<int, QByteArray> KeyedListModel<T>::roleNames() const
{
    QHash<int, QByteArray> names;
    names.reserve(m_fields.size());
    for (const Field &field : m_fields)
        names.insert(field.role, field.name);
    return names;
}

template <typename T>
template <typename KeyOf>
void KeyedListModel<T>::assign(const QList<T> &next, KeyOf keyOf)
{
    QList<T> &rows = m_rows;
    using Key = std::decay_t<decltype(keyOf(next.first()))>;
    if (rows == next)
        return;

    QHash<Key, qsizetype> nextIndex;
    nextIndex.reserve(next.size());
    bool repeats = false;
    for (qsizetype i = 0; i < next.size() && !repeats; ++i) {
        const Key key = keyOf(next.at(i));
        repeats = nextIndex.contains(key);
        nextIndex.insert(key, i);
    }
    QSet<Key> oldKeys;
    oldKeys.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size() && !repeats; ++i) {
        const Key key = keyOf(rows.at(i));
        repeats = oldKeys.contains(key);
        oldKeys.insert(key);
    }
    if (repeats) {
        beginResetModel();
        rows = next;
        endResetModel();
        return;
    }

    // Removals from the back, one signal per run of neighbouring rows.
    for (qsizetype last = rows.size() - 1; last >= 0; --last) {
        if (nextIndex.contains(keyOf(rows.at(last))))
            continue;
        qsizetype first = last;
        while (first > 0 && !nextIndex.contains(keyOf(rows.at(first - 1))))
            --first;
        beginRemoveRows({}, int(first), int(last));
        rows.remove(first, last - first + 1);
        endRemoveRows();
        last = first;
    }

    // The kept rows that stay where they are: a longest run whose order already agrees with the new list.
    // Every other kept row moves once, straight behind its predecessor in the new list.
    QList<bool> stays(next.size(), false);
    {
        QList<qsizetype> order;
        order.reserve(rows.size());
        for (const T &row : std::as_const(rows))
            order.append(nextIndex.value(keyOf(row)));
        QList<qsizetype> tails;       // tails[n]: index in order ending the best run of length n + 1
        QList<qsizetype> before(order.size(), -1);
        for (qsizetype i = 0; i < order.size(); ++i) {
            const auto at = std::lower_bound(tails.cbegin(), tails.cend(), order.at(i),
                                             [&order](qsizetype tail, qsizetype value) { return order.at(tail) < value; });
            const qsizetype length = at - tails.cbegin();
            if (length > 0)
                before[i] = tails.at(length - 1);
            if (length == tails.size())
                tails.append(i);
            else
                tails[length] = i;
        }
        for (qsizetype i = tails.isEmpty() ? -1 : tails.last(); i >= 0; i = before.at(i))
            stays[order.at(i)] = true;
    }

    QHash<Key, qsizetype> position;
    position.reserve(next.size());
    const auto renumber = [&](qsizetype from, qsizetype to) {
        for (qsizetype r = from; r <= to; ++r)
            position.insert(keyOf(rows.at(r)), r);
    };
    renumber(0, rows.size() - 1);

    for (qsizetype i = 0; i < next.size();) {
        if (stays.at(i)) {
            ++i;
            continue;
        }
        const qsizetype target = i == 0 ? 0 : position.value(keyOf(next.at(i - 1))) + 1;
        const auto found = position.constFind(keyOf(next.at(i)));
        if (found == position.cend()) {
            qsizetype end = i + 1;
            while (end < next.size() && !position.contains(keyOf(next.at(end))))
                ++end;
            beginInsertRows({}, int(target), int(target + (end - i) - 1));
            for (qsizetype n = i; n < end; ++n)
                rows.insert(target + (n - i), next.at(n));
            endInsertRows();
            renumber(target, rows.size() - 1);
            i = end;
            continue;
        }
        const qsizetype from = found.value();
        if (from != target) {
            beginMoveRows({}, int(from), int(from), {}, int(target));
            const qsizetype to = from < target ? target - 1 : target;
            rows.move(from, to);
            endMoveRows();
            renumber(std::min(from, to), std::max(from, to));
        }
        ++i;
    }

    // Rows kept with other contents: one signal per run of neighbouring rows.
    for (qsizetype first = 0; first < next.size(); ++first) {
        if (rows.at(first) == next.at(first))
            continue;
        qsizetype last = first;
        while (last + 1 < next.size() && !(rows.at(last + 1) == next.at(last + 1)))
            ++last;
        for (qsizetype r = first; r <= last; ++r)
            rows[r] = next.at(r);
        emit dataChanged(index(int(first)), index(int(last)));
        first = last;
    }
    rows = next; // share the caller's storage
}
