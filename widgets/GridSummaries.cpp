#include "GridSummaries.h"

#include "DataSetSummary.h"

#include <limits>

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
                            bool *hasBlank, bool *cut)
{
    // One value more than shown tells that there are more. The engine itself reads one more still,
    // for the empty value, hence the room left below the largest int.
    const bool room = limit > 0 && limit < std::numeric_limits<int>::max() - 1;
    QVariantList values =
        DataSetSummary::distinctValues(dataSet, field, view, room ? limit + 1 : limit, hasBlank);
    const bool more = room && values.size() > limit;
    if (more)
        values.resize(limit);
    if (cut)
        *cut = more;
    return values;
}

} // namespace lerk::GridSummaries
