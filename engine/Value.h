#pragma once

#include "FieldType.h"
#include "Formats.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>
#include <functional>
#include <optional>

namespace lerk {

class EngineError;
struct FieldDef;

// The one value model: every conversion and every ordering of field values goes through here.
//
// A value has three forms:
//   typed   what fields, grids and reports hold: QString, qlonglong (short, integer, auto-increment),
//           double, bool, QDate, QTime; a null QVariant is an empty field;
//   input   text as a person types it or a filter or statement quotes it, read in the workstation's
//           formats; typed values are accepted as input too (file readers hand those over);
//   stored  what the column holds: text, qlonglong, double, 0/1 for logical, "YYYY-MM-DD" for dates,
//           "HH:MM:SS" for times; NULL is empty.
//
// Accepted input, the same everywhere:
//   empty    an empty text, and for every type but text a text of blanks only;
//   text     kept as typed (blanks included); other typed values in their input form;
//   logical  True/False, Ano/Ne, T/F, A/N, 1/0 in any letter case;
//   integer  a whole number, also written "1.0" or "1,0"; within the type's range;
//   number   a decimal comma or a decimal point (not both), an exponent allowed; finite;
//   date     the short date format (two-digit years mean 1950-2049) or ISO YYYY-MM-DD;
//   time     the long time format, HH:mm:ss, H:mm or HH:mm.
// Anything else is refused: a conversion never turns a bad value into 0 or a default.
namespace Value {

// Typed form of an input; nullopt when refused.
std::optional<QVariant> toTyped(const QVariant &input, FieldType type, const Formats &formats);
// Stored form of an input; nullopt when refused.
std::optional<QVariant> toStored(const QVariant &input, FieldType type, const Formats &formats);
// Typed form of a stored value; nullopt when the column holds something that is no value of the type
// (written by another program).
std::optional<QVariant> fromStored(const QVariant &stored, FieldType type);

// The input form of a typed value, which reads back to the same value: dates and times in the
// workstation's formats, logical True/False, numbers with a decimal point.
QString toText(const QVariant &typed, FieldType type, const Formats &formats);
// As a person reads it: decimal comma, logical Ano/Ne, and the field's display format if any (numbers
// "0.000", "###0", "#,##0.00"; dates a pattern such as "dd.MM.yyyy").
QString toDisplay(const QVariant &typed, FieldType type, const Formats &formats,
                  const QString &displayFormat = {});

// A number through a display format: the digits after the point give the decimals, a comma in the
// whole part groups thousands (by a no-break space), zeros pad; written with a decimal comma.
QString formatNumber(double value, const QString &format);
// A number without a format: whole numbers without decimals, others with a decimal comma.
QString plainNumber(double value);

// Reads exactly YYYY-MM-DD; an invalid QDate otherwise. On the path of every fetched row.
QDate parseIsoDate(QStringView text);

// The refusal of a value as an engine error naming the field and its type.
EngineError invalid(const QVariant &input, const QString &fieldName, FieldType type);

// Orders two values of one type, each typed or stored: empty first, numbers by value, dates and
// times by time, logical false before true, text by the collation. 0 only for equal values.
int compare(const QVariant &a, const QVariant &b, FieldType type, Collation collation);
// A key whose bytewise order is the order of compare(). Keys are self-delimiting, so the keys of
// several fields appended one after another order rows by those fields.
QByteArray sortKey(const QVariant &value, FieldType type, Collation collation);

// The collation a field's values are ordered by (Binary for everything but text).
Collation collationOf(const FieldDef &field);

// A person's incremental search in a text column: does the text start with what was typed? Czech
// columns ignore accents and letter case (as their first level does, so "ch" is one letter); binary
// ones ignore letter case.
bool startsWithTyped(const QString &text, const QString &typed, Collation collation);
// The row (0 .. count-1) whose text starts with what was typed, -1 when none. When the rows are sorted
// ascending by this column in the collation's order, the first such row is found by halving; otherwise,
// or when halving finds nothing because the order is another, rows are walked from start on (wrapping),
// at most walkLimit of them.
int findTyped(int count, int start, const std::function<QString(int)> &textAt, const QString &typed,
              Collation collation, bool sortedByColumn, int walkLimit = 100000);

} // namespace Value

} // namespace lerk
