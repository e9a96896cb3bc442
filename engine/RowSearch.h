#pragma once

#include "Row.h"

#include <QList>
#include <QVariantList>

namespace lerk {

class DataSet;
class Field;

// Finds the first row, in a dataset's order, whose fields equal the values (text without regard to
// case when asked). Stored fields are asked of the database; derived ones are compared row by row.
class RowSearch
{
public:
    // fieldNames as a field list ("CISLO;OS"); values are converted to the fields' types (throws
    // UnknownField or InvalidValue).
    RowSearch(DataSet &dataSet, const QString &fieldNames, const QVariantList &values, bool caseInsensitive);
    // The first matching row of the rows shown, -1 when there is none.
    int first();

private:
    bool matches(const Row &row) const;

    DataSet &m_dataSet;
    QList<Field *> m_fields;
    QVariantList m_values;
    bool m_caseInsensitive;
};

} // namespace lerk
