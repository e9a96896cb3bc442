/*
 * The constructor converts the search values once, pairing the i-th non-empty field name with
 * values[i]. When every field is stored, first() asks the row source for the matching ids and
 * scans the shown rows for the first of them. Otherwise, or when the source gives no answer, it
 * reads the shown rows one by one and compares each with matches().
 */
#include "RowSearch.h"

#include "DataSet.h"

#include <algorithm>

namespace lerk {

RowSearch::RowSearch(DataSet &dataSet, const QString &fieldNames, const QVariantList &values,
                     bool caseInsensitive)
    : m_dataSet(dataSet), m_caseInsensitive(caseInsensitive)
{
    for (const QString &part : fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (part.trimmed().isEmpty())
            continue;
        Field &f = dataSet.fieldByName(part.trimmed());
        // When there are fewer values than fields, a missing value is taken as an empty QVariant
        // before it is converted.
        m_values << f.convert(values.value(int(m_fields.size())));
        m_fields << &f;
    }
}

int RowSearch::first()
{
    const bool allStored =
        std::all_of(m_fields.begin(), m_fields.end(), [](Field *f) { return f->isStored(); });
    if (allStored) {
        // Ask the database for the matching ids, then take the first in the dataset's order.
        if (auto ids =
                m_dataSet.m_source->idsWhere(m_dataSet.conditions(), m_fields, m_values, m_caseInsensitive)) {
            if (ids->isEmpty())
                return -1;
            const RowSet &rows = *m_dataSet.m_rows;
            // The id set has no order, so the row set's order decides which match comes first.
            for (int i = 0; i < rows.count(); ++i)
                if (ids->contains(rows.idAt(i)))
                    return i;
            return -1;
        }
    }
    // Reads the rows one at a time through rowAt, in display order.
    for (int i = 0; i < m_dataSet.recordCount(); ++i)
        if (matches(m_dataSet.rowAt(i)))
            return i;
    return -1;
}

bool RowSearch::matches(const Row &row) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        // Without case as the database's lower() asks it of stored fields: ASCII letters folded.
        const OrderTerm term{m_fields[i]->index(), m_fields[i]->type(), false, m_fields[i]->collation(),
                             m_caseInsensitive};
        if (term.compare(row.value(term.index), m_values[i]) != 0)
            return false;
    }
    return true;
}

} // namespace lerk
