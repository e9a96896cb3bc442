#pragma once

#include "FieldType.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace lerk {

// All field values of one record, by field index; the hidden row version last.
using Row = QVector<QVariant>;

// A sort key a view puts before the dataset's own order.
struct SortKey
{
    QString field;
    bool descending = false;
    bool operator==(const SortKey &) const = default;
};

// One term of a dataset's order: a stored field by index.
struct OrderTerm
{
    int index = -1;
    FieldType type = FieldType::Text;
    bool descending = false;
};

// The one comparison of field values: the order the database gives stored values (empty first, then
// numbers, then text). Text compares by its UTF-8 bytes, or with ASCII letters folded when
// caseInsensitive (the database's NOCASE).
int compareFieldValues(const QVariant &a, const QVariant &b, FieldType type, bool caseInsensitive);

// The order of rows a dataset shows: its terms, then the row id, so that no two rows tie.
class RowOrder
{
public:
    RowOrder() = default;
    RowOrder(QList<OrderTerm> terms, bool caseInsensitive)
        : m_terms(std::move(terms)), m_caseInsensitive(caseInsensitive)
    {}
    int compare(const Row &a, qint64 aId, const Row &b, qint64 bId) const;

private:
    QList<OrderTerm> m_terms;
    bool m_caseInsensitive = false;
};

} // namespace lerk
