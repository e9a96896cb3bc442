#pragma once

#include "Row.h"

#include <functional>

namespace lerk {

class RowSet;

// Where a written row stands among the rows shown, by halving the row set with the dataset's order
// instead of reading every id again. The order must be the one the rows were read in (the view's keys
// by their collations, then the index's own order), or a posted row lands among the wrong neighbours.
class RowPlacement
{
public:
    // rowAt gives the stored values of a shown row (a cached page's, or read alone).
    RowPlacement(RowOrder order, const RowSet &rows, std::function<Row(int)> rowAt)
        : m_order(std::move(order)), m_rows(rows), m_rowAt(std::move(rowAt))
    {}

    // The first row that does not come before the probe: where it is inserted. With skip, the row
    // there (the probe's old place) is left out and the answer counts the rows without it.
    int lowerBound(const Row &probe, qint64 probeId, int skip = -1) const;
    // Whether a row written in place at row still stands between its neighbours.
    bool staysAt(int row, const Row &values, qint64 id) const;

private:
    int compareAt(int row, const Row &probe, qint64 probeId) const;

    RowOrder m_order;
    const RowSet &m_rows;
    std::function<Row(int)> m_rowAt;
};

} // namespace lerk
