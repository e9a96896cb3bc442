#pragma once

#include "ColumnInfo.h"
#include "FilterNode.h"
#include "Formats.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace lerk {

// A parsed filter in the engine's filter syntax, kept beside the text a person wrote. Parsing checks
// only the syntax; field names and the meaning of values (dates, logical, numbers) are resolved when
// the filter is turned into SQL against a concrete set of columns.
//
// Syntax: comparisons field op value with op one of = <> < <= > >=; value a quoted text ('it''s'),
// a number (12, -0.5, .5, 1e20, 1.5E-3), True or False; AND, OR, NOT and parentheses; a trailing *
// inside quotes is a prefix match (Silnice='I/*'); besides: field IS NULL, field IS NOT NULL,
// field LIKE 'pattern' (% and _), field BETWEEN value AND value, field IN (value, ...). Keywords and
// field names ignore letter case.
//
// Field names: a name of letters, digits and _ that starts with a letter or _ is written bare. Any
// other name, and a name that is a word of the language (AND, OR, NOT, IS, NULL, LIKE, IN, BETWEEN,
// TRUE, FALSE: the defects' IN above all), is written in square brackets: [IN]=5, [Any Name]='x'.
// Inside the brackets a ] is written doubled ([a]]b] is the field a]b); blanks at either end are
// dropped. toText() writes names this way, so what it writes parses back.
//
// Limits: parentheses and NOT nest at most MaxNesting deep, and a LIKE pattern has at most
// MaxLikePattern characters; beyond either the filter is refused with a Czech message, never by a
// crash or by the database's own error. The nesting limit is what the database's SQL parser takes
// (see MaxFilterNesting); the rare filter within it whose SQL would still not fit (groups deep on
// several sides at once) is refused by toSql() with the same message. A chain of ANDs or ORs is no
// nesting: a OR b OR ... of any length is one node with many children, and its SQL stays shallow.
class FilterExpr
{
public:
    FilterExpr(); // empty: no restriction
    ~FilterExpr();
    FilterExpr(const FilterExpr &);
    FilterExpr &operator=(const FilterExpr &);

    static constexpr int MaxNesting = MaxFilterNesting;
    static constexpr int MaxLikePattern = 10000;

    // Throws EngineError(ErrorCode::FilterSyntax) whose Czech message quotes the text (its start, when
    // long) and says what is wrong. A blank text gives an empty filter.
    static FilterExpr parse(const QString &text);

    // A filter built from nodes (see filter:: in FilterNode.h); null gives an empty filter. Its text is
    // toText(). Throws EngineError(FilterSyntax) for a tree nested deeper than a parsed filter can be.
    static FilterExpr fromTree(std::unique_ptr<const FilterNode> root);

    // The filter in the syntax above, such that parse(toText()) has the same tree. Empty when empty.
    QString toText() const;

    // The same tree (see filter::sameTree); the texts may differ in layout.
    bool operator==(const FilterExpr &other) const;

    bool isEmpty() const { return !m_root; }
    const QString &text() const { return m_text; }
    const FilterNode *root() const { return m_root.get(); }

    // Field names the filter refers to, as written, without duplicates.
    QStringList fieldNames() const;

    // A boolean SQL expression with bound values, empty for an empty filter. Throws
    // EngineError(UnknownField) naming the field and the filter, or EngineError(InvalidValue) for a
    // value that does not fit the field's type (a date that is not a date in the short date format).
    // Comparisons with an empty field are neither true nor false.
    SqlFragment toSql(const ColumnResolver &columns, const Formats &formats) const;

private:
    QString m_text;
    std::shared_ptr<const FilterNode> m_root;
};

} // namespace lerk
