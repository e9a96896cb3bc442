/*
 * Turns a field value into display text according to its type and a format string, with Formats
 * supplying the default date and time formats.
 */
#include "ValueFormat.h"

#include "Formats.h"
#include "Value.h"

#include <QDate>
#include <QTime>

namespace lerk {

namespace {

// A format is numeric only when it is non-empty and consists solely of 0, #, period and comma; for
// example "#,##0.00" qualifies, but "0 Kč" does not.
bool isNumericFormat(const QString &format)
{
    if (format.isEmpty())
        return false;
    for (const QChar c : format)
        if (c != QLatin1Char('0') && c != QLatin1Char('#') && c != QLatin1Char('.') && c != QLatin1Char(','))
            return false;
    return true;
}

} // namespace

QString formatValue(const QVariant &value, const QString &format, const Formats &formats)
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool: {
        // A format with a semicolon chooses section 0 for true and section 1 for false; for
        // example "X;Y" with false gives "Y".
        if (format.contains(QLatin1Char(';')))
            return format.section(QLatin1Char(';'), value.toBool() ? 0 : 1, value.toBool() ? 0 : 1);
        return value.toBool() ? QStringLiteral("Ano") : QStringLiteral("Ne");
    }
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        // An empty format or "short" in any case uses the session's date format; anything else is
        // a QDate pattern.
        if (format.isEmpty() || format.compare(QLatin1String("short"), Qt::CaseInsensitive) == 0)
            return formats.formatDate(d);
        return d.toString(format);
    }
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        return format.isEmpty() ? formats.formatTime(t) : t.toString(format);
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        if (isNumericFormat(format))
            return Value::formatNumber(value.toDouble(), format);
        // Without a numeric format, integer types print as whole numbers through toLongLong, and
        // doubles print through plainNumber.
        if (value.typeId() != QMetaType::Double)
            return QString::number(value.toLongLong());
        return Value::plainNumber(value.toDouble());
    default:
        return value.toString();
    }
}

} // namespace lerk
