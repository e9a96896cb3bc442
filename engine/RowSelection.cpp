/*
 * Gathers what selects and orders a dataset's rows. conditions() combines the filter, the master
 * link's range and the view. order() builds the RowOrder the rows are read in. checkView validates
 * a view's filter and sort keys against a column resolver before either is used.
 */
#include "RowSelection.h"

#include "DataSet.h"
#include "FieldList.h"
#include "MasterLink.h"

#include <algorithm>

namespace lerk {

RowConditions RowSelection::conditions(const FilterExpr &view) const
{
    RowConditions c;
    if (filter)
        c.filter = *filter;
    if (link.isLinked()) {
        for (int i = 0; i < link.detailFields().size(); ++i) {
            const Field *f = fields.find(link.detailFields()[i]);
            if (!f)
                throw EngineError(ErrorCode::UnknownField,
                                  QStringLiteral("Pole %1 v datové sadě %2 neexistuje.")
                                      .arg(link.detailFields()[i], displayName));
            // Each range pair holds a detail field's name and the master value at the same
            // position, converted to storage. A position past the end of the range gives an empty
            // QVariant.
            c.range << qMakePair(f->name(), DataSet::toStorage(link.range().value(i), f->type()));
        }
    }
    c.view = view;
    c.viewOrder = viewOrder;
    return c;
}

RowOrder RowSelection::order(const RowSource &source) const
{
    QList<OrderTerm> terms;
    // View keys come first, and a key that names no stored field is left out of the order.
    for (const SortKey &k : viewOrder)
        if (const Field *f = fields.findStored(k.field))
            terms << OrderTerm{f->index(), f->type(), k.descending, f->collation(), false};
    const bool caseInsensitive = source.caseInsensitiveOrder();
    for (const auto &[name, descending] : source.order()) {
        // A source key the view already names (compared ignoring case) is skipped, so the view's
        // direction for that field wins.
        const bool taken = std::any_of(viewOrder.begin(), viewOrder.end(), [&](const SortKey &k) {
            return k.field.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (taken)
            continue;
        if (const Field *f = fields.findStored(name))
            terms << OrderTerm{f->index(), f->type(), descending, Collation::Binary,
                               caseInsensitive && f->type() == FieldType::Text};
    }
    return RowOrder(terms);
}

QList<SortKey> RowSelection::checkView(const ColumnResolver &columns, const FilterExpr &filter,
                                       const QList<SortKey> &order, const Formats &formats,
                                       const QString &displayName)
{
    if (!filter.isEmpty())
        filter.toSql(columns, formats);
    QList<SortKey> resolved;
    for (const SortKey &k : order) {
        const auto c = columns(k.field);
        if (!c)
            throw EngineError(
                ErrorCode::UnknownField,
                QStringLiteral("Pole %1 pro třídění datové sady %2 neexistuje.").arg(k.field, displayName));
        // Resolved keys carry the resolver's column name rather than the name as written.
        resolved << SortKey{c->name, k.descending};
    }
    return resolved;
}

} // namespace lerk
