#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>

// A list model whose owner assigns whole lists. The new list is compared with the old one by each row's
// key and the difference is announced as row removals, insertions and moves, and as changed data for a
// kept row whose value changed, so that a view keeps its scroll position and its delegates. Only where a
// key repeats in either list is the model reset.
class KeyedListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit KeyedListModel(QObject *parent = nullptr);

    int count() const { return rowCount(); }

signals:
    void countChanged();

protected:
    // Turns `rows` into `next`. T needs operator==; keyOf(const T &) gives a hashable key.
    template <typename T, typename KeyOf>
    void assignKeyed(QList<T> &rows, const QList<T> &next, KeyOf keyOf);

private:
    void noteCount();

    int m_shownCount = 0;
};

template <typename T, typename KeyOf>
void KeyedListModel::assignKeyed(QList<T> &rows, const QList<T> &next, KeyOf keyOf)
{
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
