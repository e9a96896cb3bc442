#pragma once

#include "DataSet.h"
#include "GroupLayout.h"

#include <QStringList>
#include <vector>

namespace lerk {

// The grid's set-based reads, answered by the engine (DataSetSummary) and shaped for the grid: totals
// for the footer, innermost groups with their totals, and the distinct values of a column for its
// filter list.
namespace GridSummaries {

// One Aggregate per field, over every row the dataset shows.
QList<Aggregate> totals(DataSet &dataSet, const QStringList &fields);

// Innermost groups in the dataset's order, which must start with the group keys.
std::vector<GroupLayout::Leaf> groups(DataSet &dataSet, const QList<SortKey> &groupKeys,
                                      const QStringList &fields);

// Distinct values of a field over the rows that pass the dataset's own conditions and the given view
// filter; see DataSetSummary::distinctValues. cut tells whether the field has more than limit values.
QVariantList distinctValues(DataSet &dataSet, const QString &field, const FilterExpr &view, int limit,
                            bool *hasBlank = nullptr, bool *cut = nullptr);

} // namespace GridSummaries

} // namespace lerk
