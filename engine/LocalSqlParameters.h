#pragma once

#include "FilterExpr.h"
#include "Formats.h"

#include <QString>
#include <QVariantList>

// Values given apart from a statement's text: each ? of a WHERE condition stands for the next value of
// a list, so that a key read from the data (a centre, a protocol number with an apostrophe in it) is never
// pasted into the statement and always selects exactly itself.
namespace lerk::localsql {

// The number of ? in a condition in the filter syntax, outside texts in apostrophes and names in square
// brackets.
int countPlaceholders(const QString &where);

// The condition with values[i] in place of its i-th ?. A value compares as itself: a text is never a
// prefix pattern (a trailing * is a character like any other) and an empty text or a null value means
// an empty field, as '' does in the filter syntax. Dates and times take the workstation's formats,
// numbers and logical values their own kinds. The count must match countPlaceholders(); throws
// EngineError(FilterSyntax) as FilterExpr::parse does.
FilterExpr boundFilter(const QString &where, const QVariantList &values, const Formats &formats);

} // namespace lerk::localsql
