/*
 * Each change moves the id vector and page cache out of this set into a new one, applies one
 * insertion, removal or move, and drops cached pages from the first changed row on. This set is
 * left empty, and the new set takes the next value of a process-wide counter as its generation.
 */
#include "RowSet.h"

#include <algorithm>
#include <atomic>

namespace lerk {

quint64 RowSet::nextGeneration()
{
    // Atomic, so sets built on different threads still get distinct, increasing numbers; the first
    // generation is 1.
    static std::atomic<quint64> counter{0};
    return ++counter;
}

int RowSet::indexOf(qint64 id) const
{
    const auto it = std::find(m_ids.begin(), m_ids.end(), id);
    return it == m_ids.end() ? -1 : int(it - m_ids.begin());
}

std::unique_ptr<RowSet> RowSet::withInserted(int row, qint64 id)
{
    auto out = std::make_unique<RowSet>(std::move(m_ids));
    out->m_ids.insert(out->m_ids.begin() + row, id);
    out->m_pages = std::move(m_pages);
    out->m_pages.dropFrom(row);
    m_ids.clear();
    m_pages.clear();
    return out;
}

std::unique_ptr<RowSet> RowSet::withRemoved(int row)
{
    auto out = std::make_unique<RowSet>(std::move(m_ids));
    out->m_ids.erase(out->m_ids.begin() + row);
    out->m_pages = std::move(m_pages);
    out->m_pages.dropFrom(row);
    m_ids.clear();
    m_pages.clear();
    return out;
}

std::unique_ptr<RowSet> RowSet::withMoved(int from, int to, qint64 id)
{
    auto out = std::make_unique<RowSet>(std::move(m_ids));
    if (from >= 0)
        out->m_ids.erase(out->m_ids.begin() + from);
    if (to >= 0)
        out->m_ids.insert(out->m_ids.begin() + to, id);
    out->m_pages = std::move(m_pages);
    // Drops from the lowest row whose place changed: a move from 7 to 3 drops from 3, a removal
    // only (to -1) drops from from, and an insertion only (from -1) drops from to.
    out->m_pages.dropFrom(from < 0 ? to : (to < 0 ? from : std::min(from, to)));
    m_ids.clear();
    m_pages.clear();
    return out;
}

} // namespace lerk
