#pragma once

#include "Row.h"

#include <QStringList>
#include <QVariantList>
#include <functional>
#include <vector>

namespace lerk {

class DataSet;
class Field;
class FilterExpr;

// Running totals of one field over a set of rows, composable so that group totals add up to their
// parent's. Values are stored values (dates as ISO text), as the database compares them.
struct Totals
{
    qint64 rows = 0;  // every row
    qint64 count = 0; // rows with a value
    double sum = 0;
    QVariant min;
    QVariant max;

    void add(const Totals &other);
    void addValue(const QVariant &storedValue);
};

// One group of rows with equal group keys, with the totals of the asked fields.
struct GroupTotals
{
    QVariantList keys; // stored values, one per group key
    qint64 rows = 0;
    QList<Totals> totals; // one per field
};

// Set-based reads over the rows a dataset shows (its filter, range and view): totals per field,
// groups with their totals, and the distinct values of a field. Stored fields are answered by one
// statement; derived fields, which have no column, by reading the dataset's rows.
class DataSetSummary
{
public:
    // One Totals per field over every row shown.
    static QList<Totals> totals(DataSet &dataSet, const QStringList &fields);
    // Groups by the keys (stored fields), in the order of the keys (descending where asked), each by its
    // field's collation as a view sorts it, so that they come in the order of the rows.
    static std::vector<GroupTotals> groups(DataSet &dataSet, const QList<SortKey> &groupKeys,
                                           const QStringList &fields);
    // Distinct values of a field (as field values) over the rows that pass the dataset's own conditions
    // and the given view filter instead of its view; at most limit values in ascending order (the
    // field's collation), empty values left out; hasBlank tells whether some row has no value.
    static QVariantList distinctValues(DataSet &dataSet, const QString &field, const FilterExpr &view,
                                       int limit, bool *hasBlank = nullptr);

private:
    // Hands take the derived field's value for each distinct combination of the stored fields it
    // follows from; false when those are not known (the caller then reads every row).
    static bool derivedFromDistinctSources(DataSet &dataSet, const Field &field, const FilterExpr &view,
                                           const std::function<void(const QVariant &)> &take);
};

} // namespace lerk
