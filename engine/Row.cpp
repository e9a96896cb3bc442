#include "Row.h"

#include <QDate>
#include <QTime>

namespace lerk {

int compareFieldValues(const QVariant &a, const QVariant &b, FieldType type, bool caseInsensitive)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    switch (type) {
    case FieldType::Text: {
        const QString x = a.toString();
        const QString y = b.toString();
        if (caseInsensitive) {
            // NOCASE folds ASCII letters only.
            auto fold = [](QString s) {
                for (QChar &c : s)
                    if (c.unicode() < 128)
                        c = c.toLower();
                return s;
            };
            const QByteArray fx = fold(x).toUtf8();
            const QByteArray fy = fold(y).toUtf8();
            return fx < fy ? -1 : (fy < fx ? 1 : 0);
        }
        const QByteArray ux = x.toUtf8();
        const QByteArray uy = y.toUtf8();
        return ux < uy ? -1 : (uy < ux ? 1 : 0);
    }
    case FieldType::Date:
        return a.toDate() < b.toDate() ? -1 : (b.toDate() < a.toDate() ? 1 : 0);
    case FieldType::Time:
        return a.toTime() < b.toTime() ? -1 : (b.toTime() < a.toTime() ? 1 : 0);
    case FieldType::Number: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    default: {
        const qlonglong x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    }
}

int RowOrder::compare(const Row &a, qint64 aId, const Row &b, qint64 bId) const
{
    for (const OrderTerm &t : m_terms) {
        int c = compareFieldValues(a.value(t.index), b.value(t.index), t.type, m_caseInsensitive);
        if (t.descending)
            c = -c;
        if (c != 0)
            return c;
    }
    return aId < bId ? -1 : (aId > bId ? 1 : 0);
}

} // namespace lerk
