#pragma once

#include "FilterExpr.h"
#include "Row.h"
#include "RowSource.h"

#include <QList>
#include <QString>

namespace lerk {

class FieldList;
class MasterLink;

// Which rows a dataset shows and in what order, assembled from what the windows and the grid set: the
// dataset's filter (while switched on), the master link's range, the grid's own filter and sort, and
// the source's own order. The cursor keeps the settings; this part turns them into what the row source
// and the row placement take.
struct RowSelection
{
    const FieldList &fields;
    QString displayName;
    const FilterExpr *filter = nullptr; // null while the filter is switched off
    const MasterLink &link;
    const QList<SortKey> &viewOrder;

    // The conditions with this view filter; throws UnknownField for a link field the dataset lacks and
    // InvalidValue for a master value that does not fit the detail field.
    RowConditions conditions(const FilterExpr &view) const;
    // The order rows stand in: the view's keys, each by its field's collation, then the source's own
    // order as its index gives it (binary, or ASCII letters folded for a case-insensitive index). Keys
    // the source repeats after the view are left out: the view's direction and collation win.
    RowOrder order(const RowSource &source) const;

    // A grid's view checked before it replaces the previous one: the filter must read (FilterSyntax,
    // InvalidValue) and the sort keys name columns (UnknownField). Returns the keys by their columns'
    // own names.
    static QList<SortKey> checkView(const ColumnResolver &columns, const FilterExpr &filter,
                                    const QList<SortKey> &order, const Formats &formats,
                                    const QString &displayName);
};

} // namespace lerk
