/*
 * Compares rows for a dataset's order. Each term compares one field through Value::compare, and
 * RowOrder falls back to the row ids when every term ties.
 */
#include "Row.h"

#include "Value.h"

namespace lerk {

QString foldAscii(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c.unicode() < 128)
            c = c.toLower();
    return out;
}

int OrderTerm::compare(const QVariant &a, const QVariant &b) const
{
    int c = 0;
    // Case-insensitive text folds both sides and compares them binary, ignoring the field's
    // collation, so "Abc" and "aBC" give 0. A null on either side takes the field's normal
    // comparison.
    if (caseInsensitive && type == FieldType::Text && !a.isNull() && !b.isNull())
        c = Value::compare(foldAscii(a.toString()), foldAscii(b.toString()), type, Collation::Binary);
    else
        c = Value::compare(a, b, type, collation);
    return descending ? -c : c;
}

int RowOrder::compare(const Row &a, qint64 aId, const Row &b, qint64 bId) const
{
    for (const OrderTerm &t : m_terms)
        if (const int c = t.compare(a.value(t.index), b.value(t.index)))
            return c;
    // The ids make the order total: for equal values with ids 3 and 7, the result is -1.
    return aId < bId ? -1 : (aId > bId ? 1 : 0);
}

} // namespace lerk
