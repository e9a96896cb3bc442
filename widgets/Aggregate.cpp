#include "Aggregate.h"

#include "Value.h"

#include <QLocale>

namespace lerk {

QVariant Aggregate::value(SummaryKind kind, FieldType type) const
{
    switch (kind) {
    case SummaryKind::None:
        return {};
    case SummaryKind::Count:
        return rows;
    case SummaryKind::Sum:
        return sum;
    case SummaryKind::Average:
        return count > 0 ? QVariant(sum / double(count)) : QVariant();
    // A footer is painted: a stored value of another shape is shown as it is rather than thrown.
    case SummaryKind::Min:
        return Value::fromStored(min, type).value_or(min);
    case SummaryKind::Max:
        return Value::fromStored(max, type).value_or(max);
    }
    return {};
}

QString formatSummary(const QVariant &value, SummaryKind kind, FieldType type, const QString &format)
{
    if (value.isNull())
        return {};
    const bool numeric = kind == SummaryKind::Count || kind == SummaryKind::Sum ||
                         kind == SummaryKind::Average || isNumericType(type);
    if (!numeric) {
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().toString(format.isEmpty() ? QStringLiteral("d.M.yyyy") : format);
        return value.toString();
    }
    const double d = value.toDouble();
    int decimals = 0;
    bool grouping = false;
    if (format.isEmpty()) {
        decimals = (kind == SummaryKind::Average || type == FieldType::Number) && d != std::floor(d) ? 2 : 0;
    } else {
        const int point = format.indexOf(QLatin1Char('.'));
        decimals = point < 0 ? 0 : int(format.size() - point - 1);
        grouping = format.contains(QLatin1Char(','));
    }
    QLocale locale(QLocale::Czech);
    if (!grouping)
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(d, 'f', decimals);
}

} // namespace lerk
