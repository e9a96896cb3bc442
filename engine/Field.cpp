/*
 * Reads and writes of a field go through its dataset, which holds the current record, while the
 * field adds typing and formatting. Text forms follow the session's formats, and convert types a
 * value through the value model and refuses what cannot be converted.
 */
#include "Field.h"

#include "DataSet.h"
#include "EngineError.h"
#include "Session.h"
#include "Value.h"

#include <cmath>

namespace lerk {

Field::Field(DataSet &dataSet, int index, Kind kind, QString name, FieldType type, int size)
    : m_dataSet(dataSet), m_index(index), m_kind(kind), m_name(std::move(name)), m_type(type), m_size(size)
{}

QVariant Field::value() const
{
    return m_dataSet.fieldValue(*this);
}

QVariant Field::oldValue() const
{
    return m_dataSet.oldFieldValue(*this);
}

QString Field::asString() const
{
    return format(value(), false);
}

QString Field::displayText() const
{
    return format(value(), true);
}

QString Field::format(const QVariant &v, bool useDisplayFormat) const
{
    const Formats &fmt = m_dataSet.session().formats();
    return useDisplayFormat ? Value::toDisplay(v, m_type, fmt, m_displayFormat)
                            : Value::toText(v, m_type, fmt);
}

qlonglong Field::asInteger() const
{
    const QVariant v = value();
    // Numbers are truncated toward zero: 2.7 gives 2, and -2.7 gives -2.
    if (m_type == FieldType::Number)
        return qlonglong(std::trunc(v.toDouble()));
    return v.toLongLong();
}

double Field::asFloat() const
{
    return value().toDouble();
}

bool Field::asBoolean() const
{
    return value().toBool();
}

QDate Field::asDate() const
{
    return value().toDate();
}

QTime Field::asTime() const
{
    return value().toTime();
}

QVariant Field::convert(const QVariant &v) const
{
    const std::optional<QVariant> typed = Value::toTyped(v, m_type, m_dataSet.session().formats());
    if (!typed)
        throw Value::invalid(v, m_name, m_type);
    // A text longer than the size is cut, not refused: size 5 turns "Praha 1" into "Praha". A size
    // of 0 means no limit.
    if (m_type == FieldType::Text && m_size > 0 && typed->toString().size() > m_size)
        return typed->toString().left(m_size);
    return *typed;
}

void Field::setValue(const QVariant &v)
{
    m_dataSet.setFieldValue(*this, v);
}

void Field::setAsString(const QString &text)
{
    // An empty text clears the field rather than storing an empty string.
    setValue(text.isEmpty() ? QVariant() : QVariant(text));
}

} // namespace lerk
