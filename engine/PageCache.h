#pragma once

#include "Row.h"

#include <QHash>
#include <QList>
#include <vector>

namespace lerk {

// The rows read for one row set: pages of PageSize consecutive rows, at most MaxPages of them, the
// least recently used dropped first. Row numbers are 0-based; a page covers [page * PageSize,
// (page + 1) * PageSize).
class PageCache
{
public:
    static constexpr int PageSize = 256;
    static constexpr int MaxPages = 32;

    static int pageOf(int row) { return row / PageSize; }
    bool contains(int row) const { return m_pages.contains(pageOf(row)); }
    // The cached row, marking its page as used; nullptr when its page is not cached.
    const Row *row(int row);
    void store(int page, std::vector<Row> rows);
    // When the cache is full, takes out the least recently used page, which the next store would drop,
    // and hands over its rows for reuse; otherwise nothing.
    std::vector<Row> takeOldestIfFull();
    // Replaces a cached row in place; nothing when its page is not cached.
    void replace(int row, const Row &values);
    // Drops the pages from the one holding row onwards (rows there moved).
    void dropFrom(int row);
    void clear();
    int pageCount() const { return int(m_pages.size()); }

private:
    QHash<int, std::vector<Row>> m_pages;
    QList<int> m_age; // least recently used first
};

} // namespace lerk
