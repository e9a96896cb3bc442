#include "RowPlacement.h"

#include "RowSet.h"

namespace lerk {

int RowPlacement::compareAt(int row, const Row &probe, qint64 probeId) const
{
    return m_order.compare(m_rowAt(row), m_rows.idAt(row), probe, probeId);
}

int RowPlacement::lowerBound(const Row &probe, qint64 probeId, int skip) const
{
    // Positions among the rows without the skipped one.
    auto compareTo = [&](int at) { return compareAt(skip >= 0 && at >= skip ? at + 1 : at, probe, probeId); };
    int lo = 0;
    int hi = m_rows.count() - (skip >= 0 ? 1 : 0);
    // New rows mostly belong at the end of their order (a new defect, a new protocol): try there first.
    if (hi > 0 && compareTo(hi - 1) < 0)
        return hi;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (compareTo(mid) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool RowPlacement::staysAt(int row, const Row &values, qint64 id) const
{
    const bool afterPrevious = row == 0 || compareAt(row - 1, values, id) < 0;
    const bool beforeNext = row == m_rows.count() - 1 || compareAt(row + 1, values, id) > 0;
    return afterPrevious && beforeNext;
}

} // namespace lerk
