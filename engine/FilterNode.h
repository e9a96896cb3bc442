#pragma once

#include <QString>
#include <memory>
#include <vector>

namespace lerk {

// How deep parentheses and NOT may nest in a filter (FilterExpr::MaxNesting). The bound is the
// database's: SQLite's SQL parser holds at most about a hundred open groups, and a filter within this
// limit is written so that it fits there, beside the statement around it.
inline constexpr int MaxFilterNesting = 64;
// No parsed filter's tree is higher: each level of nesting adds at most an OR, an AND and a NOT. Built
// trees are held to it too, so that everything walking a tree by recursion has a bounded stack.
inline constexpr int MaxFilterTreeHeight = 3 * MaxFilterNesting + 4;

enum class FilterOp { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

// A value as written in a filter. Its meaning (date, number, logical) is only known once the field it
// is compared with has been resolved, so the literal is kept as the person wrote it.
struct FilterValue
{
    enum class Kind {
        Text,    // in apostrophes; text holds it with '' already undone
        Number,  // unquoted number; text holds the literal, e.g. "-1.5" or "01"
        Logical, // unquoted True or False
    };

    Kind kind = Kind::Text;
    QString text;
    bool logical = false;
    int position = 0; // 1-based position in the filter text, for messages
};

// One node of a parsed filter. The tree is immutable once parsed and shared between copies of a
// FilterExpr.
struct FilterNode
{
    enum class Kind {
        And,     // children: two or more
        Or,      // children: two or more
        Not,     // children: one
        Compare, // field op values[0]; field = NULL and field <> NULL become IsNull
        IsNull,  // field IS [NOT] NULL
        Like,    // field [NOT] LIKE values[0]
        Between, // field [NOT] BETWEEN values[0] AND values[1]
        In,      // field [NOT] IN (values...)
    };

    Kind kind = Kind::Compare;
    std::vector<std::unique_ptr<const FilterNode>> children;

    QString field;         // as written, without square brackets
    int fieldPosition = 0; // 1-based
    FilterOp op = FilterOp::Equal;
    bool negated = false; // IS NOT NULL, NOT LIKE, NOT BETWEEN, NOT IN
    std::vector<FilterValue> values;

    bool isCondition() const { return kind != Kind::And && kind != Kind::Or && kind != Kind::Not; }
};

// Building a filter from data instead of text, for callers that keep conditions typed (the grid's column
// filters). Field names are bare, as the filter syntax names them; FilterExpr::fromTree() takes the result.
namespace filter {

FilterValue text(const QString &text);
// The shortest literal that reads back as the same double; 1e20 and -0.5 included. Not for NaN or
// infinity, which no filter can express (callers refuse them first).
FilterValue number(double value);
FilterValue integer(qlonglong value);
FilterValue logical(bool value);

std::unique_ptr<FilterNode> compare(const QString &field, FilterOp op, FilterValue value);
std::unique_ptr<FilterNode> isNull(const QString &field, bool negated = false);
// The pattern as LIKE reads it: % and _ are wildcards, \ escapes them.
std::unique_ptr<FilterNode> like(const QString &field, const QString &pattern, bool negated = false);
std::unique_ptr<FilterNode> between(const QString &field, FilterValue low, FilterValue high,
                                    bool negated = false);
std::unique_ptr<FilterNode> in(const QString &field, std::vector<FilterValue> values, bool negated = false);
std::unique_ptr<FilterNode> negate(std::unique_ptr<const FilterNode> child);
// A node like the given one without its children and values, for copies that rebuild those.
std::unique_ptr<FilterNode> sameHead(const FilterNode &node);
// A whole copy of a tree, e.g. to build a larger filter around a parsed one.
std::unique_ptr<FilterNode> copyOf(const FilterNode &node);
// AND and OR of the parts given: null parts are skipped, a single part is returned as it is, none gives
// null.
std::unique_ptr<const FilterNode> all(std::vector<std::unique_ptr<const FilterNode>> parts);
std::unique_ptr<const FilterNode> any(std::vector<std::unique_ptr<const FilterNode>> parts);

// Text with its LIKE wildcards and escape character escaped, so that LIKE matches it literally.
QString likeEscaped(const QString &text);

// Same structure, fields, operators and values; positions in a text do not count.
bool sameTree(const FilterNode &a, const FilterNode &b);

} // namespace filter

} // namespace lerk
