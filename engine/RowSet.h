#pragma once

#include "PageCache.h"

#include <memory>
#include <vector>

namespace lerk {

// The rows a dataset shows at one moment: their ids in order and the pages read for them, under one
// generation number. Whatever changes which rows show or where (open, filter, view, range, order,
// refresh, a posted row moving, a deletion) builds a new RowSet with a new generation, so a reader that
// remembers the generation it showed can tell its rows are no longer these.
class RowSet
{
public:
    RowSet() : m_generation(nextGeneration()) {}
    explicit RowSet(std::vector<qint64> ids) : m_ids(std::move(ids)), m_generation(nextGeneration()) {}
    RowSet(const RowSet &) = delete;
    RowSet &operator=(const RowSet &) = delete;

    // Unique across every row set of the process, increasing.
    quint64 generation() const { return m_generation; }
    int count() const { return int(m_ids.size()); }
    qint64 idAt(int row) const { return m_ids[size_t(row)]; }
    const qint64 *ids(int from) const { return m_ids.data() + from; }
    int indexOf(qint64 id) const; // -1 when the id is not in the set

    PageCache &pages() { return m_pages; }
    const PageCache &pages() const { return m_pages; }

    // A new row set with the id inserted at row, or the row removed; pages before the change stay valid
    // and move over. This set is left empty.
    std::unique_ptr<RowSet> withInserted(int row, qint64 id);
    std::unique_ptr<RowSet> withRemoved(int row);
    // The row at from (-1: none) taken out and the id put at to (-1: nowhere), to counted in the rows
    // that remain after taking out.
    std::unique_ptr<RowSet> withMoved(int from, int to, qint64 id);

private:
    static quint64 nextGeneration();

    std::vector<qint64> m_ids;
    PageCache m_pages;
    quint64 m_generation;
};

} // namespace lerk
