/*
 * Turns the value model's optional conversions between a field's typed value and its stored column
 * value into plain results, and throws the value model's error naming the value, field and type
 * whenever a conversion yields nothing.
 */
#include "LocalSqlValues.h"

#include "EngineError.h"
#include "Value.h"

namespace lerk {

QVariant toStoredValue(const QVariant &value, const FieldDef &field, const Formats &formats)
{
    const std::optional<QVariant> stored = Value::toStored(value, field.type, formats);
    // An empty optional means the value has no stored form for this field type.
    if (!stored)
        throw Value::invalid(value, field.name, field.type);
    return *stored;
}

QVariant fromStoredValue(const QVariant &stored, const FieldDef &field)
{
    const std::optional<QVariant> typed = Value::fromStored(stored, field.type);
    if (!typed)
        throw Value::invalid(stored, field.name, field.type);
    return *typed;
}

} // namespace lerk
