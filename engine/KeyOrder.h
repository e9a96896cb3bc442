#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

namespace lerk {

// Sorts many rows by precomputed keys (Value::sortKey() of one or more fields, appended). The keys live in
// one buffer and are compared by their first eight bytes as a number before the rest, so a sort of a
// million rows stays in the processor's cache. Equal keys keep the order they were added in.
class KeyOrder
{
public:
    void reserve(int rows, qsizetype keyBytes);
    // Keys are numbered from 0 in the order they are added.
    void add(QByteArrayView key);
    int size() const { return int(m_entries.size()); }
    // The key numbers in the order of their keys (bytewise, shorter first on a common beginning).
    std::vector<int> sorted() const;

private:
    struct Entry
    {
        quint64 head; // the first eight bytes, big-endian, zero-padded
        qsizetype offset;
        qsizetype length;
        int index;
    };
    QByteArray m_bytes;
    std::vector<Entry> m_entries;
};

} // namespace lerk
