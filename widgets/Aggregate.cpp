/*
 * Turns a column's aggregate into footer text. Aggregate::value picks the result for a summary
 * kind. formatSummary renders it with Czech number formatting, or as the column's date, time or
 * yes/no text. summaryText puts the kind's label in front, and fitSummaryText shortens the whole
 * to a pixel width. Count, sum and average are always formatted as numbers; min and max follow the
 * column's type and display format.
 */
#include "Aggregate.h"

#include "GridTexts.h"
#include "Value.h"

#include <QDate>
#include <QFontMetrics>
#include <QLocale>
#include <QTime>
#include <cmath>

namespace lerk {

// Count answers rows, while Average divides sum by the separate count. An average with count zero
// is null, and formatSummary turns null into empty text.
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
        // Converts the stored min to the column's type; if that fails, the raw value is returned.
        return Value::fromStored(min, type).value_or(min);
    case SummaryKind::Max:
        return Value::fromStored(max, type).value_or(max);
    }
    return {};
}

namespace {

// Digits after the point of a display format ("#,##0.00" has two); -1 when the format is empty.
int formatDecimals(const QString &format)
{
    if (format.isEmpty())
        return -1;
    const qsizetype point = format.indexOf(QLatin1Char('.'));
    // A format without a point, such as "#,##0", asks for whole numbers.
    if (point < 0)
        return 0;
    int digits = 0;
    for (qsizetype i = point + 1; i < format.size(); ++i) {
        // Counting stops at the first character other than 0 or #, so "0.00 Kč" gives 2.
        if (format[i] != QLatin1Char('0') && format[i] != QLatin1Char('#'))
            break;
        ++digits;
    }
    return digits;
}

} // namespace

QString formatSummary(const QVariant &value, SummaryKind kind, FieldType type, const QString &format,
                      const Formats &formats)
{
    if (value.isNull() || kind == SummaryKind::None)
        return {};
    const bool total = kind == SummaryKind::Count || kind == SummaryKind::Sum || kind == SummaryKind::Average;
    if (!total && !isNumericType(type)) {
        switch (value.typeId()) {
        case QMetaType::QDate:
            return format.isEmpty() ? formats.formatDate(value.toDate()) : value.toDate().toString(format);
        case QMetaType::QTime:
            return format.isEmpty() ? formats.formatTime(value.toTime()) : value.toTime().toString(format);
        case QMetaType::Bool:
            return value.toBool() ? GridTexts::Yes : GridTexts::No;
        default:
            return value.toString();
        }
    }
    bool ok = false;
    const double d = value.toDouble(&ok);
    // Text that is not a number, as well as infinity or NaN, is shown as its plain string.
    if (!ok || !std::isfinite(d))
        return value.toString();
    const int fixed = formatDecimals(format);
    int decimals = 0;
    bool trim = false;
    switch (kind) {
    case SummaryKind::Count:
        decimals = 0;
        break;
    case SummaryKind::Average:
        // An average of whole numbers is rarely whole: "20" for 20.35 hides what the footer is for.
        decimals = std::max(2, fixed);
        break;
    default:
        if (fixed >= 0) {
            decimals = fixed;
        } else {
            // No format: as many decimals as the value has, up to two.
            decimals = isIntegerType(type) ? 0 : 2;
            trim = true;
        }
        break;
    }
    QLocale locale(QLocale::Czech);
    // A min or max reads as the column's values do: grouped only where the format asks for it.
    if (!total && !format.contains(QLatin1Char(',')))
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = locale.toString(d, 'f', decimals);
    if (trim && decimals > 0) {
        const QString point = locale.decimalPoint();
        // Trailing zeros and then a bare decimal comma are removed; this runs only when decimals
        // were requested, so whole integers are never chopped.
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

QString summaryLabel(SummaryKind kind)
{
    switch (kind) {
    case SummaryKind::None:
        return {};
    case SummaryKind::Count:
        return GridTexts::LabelCount;
    case SummaryKind::Sum:
        return GridTexts::LabelSum;
    case SummaryKind::Average:
        return GridTexts::LabelAverage;
    case SummaryKind::Min:
        return GridTexts::LabelMin;
    case SummaryKind::Max:
        return GridTexts::LabelMax;
    }
    return {};
}

QString summaryText(const QVariant &value, SummaryKind kind, FieldType type, const QString &format,
                    const Formats &formats)
{
    const QString text = formatSummary(value, kind, type, format, formats);
    return text.isEmpty() ? text : GridTexts::SummaryLabel.arg(summaryLabel(kind), text);
}

QString fitSummaryText(const QString &text, const QFontMetrics &metrics, int width)
{
    // Text that already fits is returned unchanged, label included.
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    QString value = text;
    for (SummaryKind kind :
         {SummaryKind::Count, SummaryKind::Sum, SummaryKind::Average, SummaryKind::Min, SummaryKind::Max}) {
        // The label with an empty value is the prefix to strip. When the text starts with a known
        // label, the label is dropped and only the value is elided.
        const QString prefix = GridTexts::SummaryLabel.arg(summaryLabel(kind), QString());
        if (text.startsWith(prefix)) {
            value = text.mid(prefix.size());
            break;
        }
    }
    // A negative width is clamped to zero, which elides the whole value.
    return metrics.elidedText(value, Qt::ElideRight, std::max(0, width));
}

} // namespace lerk
