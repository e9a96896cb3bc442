#pragma once

#include "Formats.h"
#include "TableDef.h"

#include <QVariant>

namespace lerk {

// What a statement or a file reader writes into a column of the field: the value model's stored form
// (see Value.h). Throws EngineError(InvalidValue) naming the value and the field when the value does
// not fit; a too-long text is left to the table's own check so that every writer reports it the same
// way.
QVariant toStoredValue(const QVariant &value, const FieldDef &field, const Formats &formats);

// The typed value of a stored one; throws EngineError(InvalidValue) naming the field when the column
// holds something that is no value of its type.
QVariant fromStoredValue(const QVariant &stored, const FieldDef &field);

} // namespace lerk
