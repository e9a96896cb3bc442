#include "GridSummaries.h"

#include "DataSetSummary.h"

namespace lerk::GridSummaries {

namespace {
QList<Aggregate> aggregates(const QList<Totals> &totals)
{
    QList<Aggregate> out;
    out.reserve(totals.size());
    for (const Totals &t : totals)
        out << Aggregate(t);
    return out;
}
} // namespace

QList<Aggregate> totals(DataSet &dataSet, const QStringList &fields)
{
    return aggregates(DataSetSummary::totals(dataSet, fields));
}

std::vector<GroupLayout::Leaf> groups(DataSet &dataSet, const QList<SortKey> &groupKeys,
                                      const QStringList &fields)
{
    std::vector<GroupLayout::Leaf> leaves;
    std::vector<GroupTotals> groups = DataSetSummary::groups(dataSet, groupKeys, fields);
    leaves.reserve(groups.size());
    for (GroupTotals &g : groups)
        leaves.push_back(GroupLayout::Leaf{std::move(g.keys), g.rows, aggregates(g.totals)});
    return leaves;
}

QVariantList distinctValues(DataSet &dataSet, const QString &field, const FilterExpr &view, int limit,
                            bool *hasBlank)
{
    return DataSetSummary::distinctValues(dataSet, field, view, limit, hasBlank);
}

} // namespace lerk::GridSummaries
