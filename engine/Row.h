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

// One term of a dataset's order: a stored field by index, compared as Value::compare() does with the
// field's collation. A case-insensitive index folds ASCII letters before comparing, as the database's
// NOCASE does, so that a row placed by this order stands where the index puts it.
struct OrderTerm
{
    int index = -1;
    FieldType type = FieldType::Text;
    bool descending = false;
    Collation collation = Collation::Binary;
    bool caseInsensitive = false;

    int compare(const QVariant &a, const QVariant &b) const;
};

// ASCII letters in lower case, every other character kept: the folding of the database's NOCASE.
QString foldAscii(const QString &text);

// The order of rows a dataset shows: its terms, then the row id, so that no two rows tie.
class RowOrder
{
public:
    RowOrder() = default;
    explicit RowOrder(QList<OrderTerm> terms) : m_terms(std::move(terms)) {}
    int compare(const Row &a, qint64 aId, const Row &b, qint64 bId) const;
    const QList<OrderTerm> &terms() const { return m_terms; }

private:
    QList<OrderTerm> m_terms;
};

} // namespace lerk
