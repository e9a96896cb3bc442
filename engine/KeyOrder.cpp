#include "KeyOrder.h"

#include <algorithm>
#include <cstring>

namespace lerk {

void KeyOrder::reserve(int rows, qsizetype keyBytes)
{
    m_entries.reserve(size_t(rows));
    m_bytes.reserve(keyBytes);
}

void KeyOrder::add(QByteArrayView key)
{
    quint64 head = 0;
    for (qsizetype i = 0; i < 8; ++i)
        head = head << 8 | (i < key.size() ? quint8(key[i]) : 0);
    m_entries.push_back(Entry{head, m_bytes.size(), key.size(), int(m_entries.size())});
    m_bytes.append(key.data(), key.size());
}

std::vector<int> KeyOrder::sorted() const
{
    std::vector<Entry> entries = m_entries;
    const char *bytes = m_bytes.constData();
    std::sort(entries.begin(), entries.end(), [bytes](const Entry &a, const Entry &b) {
        if (a.head != b.head)
            return a.head < b.head;
        // Equal heads: the rest decides. Zero padding makes "ab" and "ab\0" share a head, so the
        // comparison starts at the beginning when either key is that short.
        const qsizetype from = std::min<qsizetype>({8, a.length, b.length});
        const qsizetype n = std::min(a.length, b.length) - from;
        const int c = n > 0 ? std::memcmp(bytes + a.offset + from, bytes + b.offset + from, size_t(n)) : 0;
        if (c != 0)
            return c < 0;
        if (a.length != b.length)
            return a.length < b.length;
        return a.index < b.index;
    });
    std::vector<int> out;
    out.reserve(entries.size());
    for (const Entry &e : entries)
        out.push_back(e.index);
    return out;
}

} // namespace lerk
