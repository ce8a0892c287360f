#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Whole counts by name (reactions and the like), in the order the service sent them.
struct Counts {
    QList<QPair<QString, qint64>> entries;

    // 0 when the name has no count.
    qint64 value(const QString &name) const {
        for (const auto &[entry, count] : entries)
            if (entry == name) return count;
        return 0;
    }
    bool isEmpty() const { return entries.isEmpty(); }
    bool operator==(const Counts &) const = default;
};
