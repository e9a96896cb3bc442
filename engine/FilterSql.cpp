#include "FilterSql.h"

#include "EngineError.h"
#include "FilterExpr.h"
#include "FilterNode.h"
#include "Value.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

namespace lerk {

namespace {

// The smallest text above every text that starts with prefix, in code point order (which is the byte
// order SQLite's BINARY collation sees in UTF-8). Bumping the last code point is exact: anything in
// [prefix, bound) has to share the prefix. None when the prefix is made of U+10FFFF only.
std::optional<QString> prefixUpperBound(const QString &prefix)
{
    QList<uint> codePoints = prefix.toUcs4();
    while (!codePoints.isEmpty()) {
        uint &last = codePoints.last();
        if (last < 0x10FFFF) {
            // Surrogates are no characters of their own; nothing sorts between U+D7FF and U+E000.
            last = last == 0xD7FF ? 0xE000 : last + 1;
            return QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.constData()),
                                     codePoints.size());
        }
        codePoints.removeLast();
    }
    return std::nullopt;
}

// Places of the SQL parser's stack left to the statement around a filter (SELECT ... WHERE, the other
// filters it is combined with); the parser has about a hundred in all.
constexpr int SqlDepthReserve = 16;

const char *sqlOperator(FilterOp op)
{
    switch (op) {
    case FilterOp::Equal:
        return "=";
    case FilterOp::NotEqual:
        return "<>";
    case FilterOp::Less:
        return "<";
    case FilterOp::LessEqual:
        return "<=";
    case FilterOp::Greater:
        return ">";
    case FilterOp::GreaterEqual:
        return ">=";
    }
    return "=";
}

bool isPrefixPattern(const ColumnInfo &column, const FilterValue &value)
{
    return column.type == FieldType::Text && value.kind == FilterValue::Kind::Text &&
           value.text.endsWith(QLatin1Char('*'));
}

bool isEmptyText(const FilterValue &value)
{
    return value.kind == FilterValue::Kind::Text && value.text.isEmpty();
}

class SqlWriter
{
public:
    SqlWriter(const QString &text, const ColumnResolver &columns, const Formats &formats)
        : m_text(text), m_columns(columns), m_formats(formats)
    {}

    SqlFragment write(const FilterNode &root)
    {
        m_result.sql = node(root);
        return std::move(m_result);
    }

private:
    [[noreturn]] void tooDeep() const
    {
        throw EngineError(
            ErrorCode::FilterSyntax,
            QStringLiteral("Chybný filtr \"%1\": příliš mnoho vnořených závorek nebo NOT, nejvýše %2 "
                           "úrovní.")
                .arg(excerpt(m_text))
                .arg(MaxFilterNesting));
    }

    // Recursion follows the tree, whose height FilterExpr keeps within MaxFilterTreeHeight; a tree put
    // together some other way is refused here rather than overflowing the stack.
    //
    // NOT is carried down to the conditions (NOT (a AND b) is NOT a OR NOT b, NOT NOT a is a; both hold
    // for unknown too), so that no NOT wraps a group in the SQL.
    QString node(const FilterNode &n, bool negate = false)
    {
        struct Level
        {
            int &depth;
            explicit Level(int &d) : depth(++d) {}
            ~Level() { --depth; }
        } level(m_depth);
        if (m_depth > MaxFilterTreeHeight)
            tooDeep();
        switch (n.kind) {
        case FilterNode::Kind::And:
        case FilterNode::Kind::Or:
            return chain(n, negate);
        case FilterNode::Kind::Not:
            return node(*n.children.front(), !negate);
        default:
            break;
        }
        const QString positive = condition(n);
        return negate ? QStringLiteral("(NOT ") + positive + QLatin1Char(')') : positive;
    }

    // The database's SQL parser holds every group that is still open, and gives up at about a hundred.
    // A group written as the first operand is closed before its siblings are read, so the deepest
    // child goes first: a filter nested n deep then needs about n places instead of 3n. Shallow
    // groups keep the order they were written in. What still would not fit is refused here.
    QString chain(const FilterNode &n, bool negate)
    {
        std::vector<const FilterNode *> children;
        children.reserve(n.children.size());
        for (const auto &child : n.children)
            children.push_back(child.get());
        constexpr int Shallow = 4;
        if (std::any_of(children.begin(), children.end(),
                        [this](const FilterNode *c) { return height(*c) > Shallow; }))
            std::stable_sort(
                children.begin(), children.end(),
                [this](const FilterNode *a, const FilterNode *b) { return height(*a) > height(*b); });
        const bool isAnd = (n.kind == FilterNode::Kind::And) != negate;
        return chain(children, 0, children.size(), isAnd ? QStringLiteral(" AND ") : QStringLiteral(" OR "),
                     negate);
    }

    // SQL reads a OR b OR c ... as a tree that leans one way, one level per term, and the database
    // refuses trees past a height. A long chain is therefore written as halves of halves: a thousand
    // terms are ten levels. Short chains stay flat and readable.
    QString chain(const std::vector<const FilterNode *> &children, size_t from, size_t to,
                  const QString &glue, bool negate)
    {
        constexpr size_t Flat = 8;
        QStringList parts;
        if (to - from <= Flat) {
            for (size_t i = from; i < to; ++i)
                parts.append(operand(i == from, [&] { return node(*children[i], negate); }));
        } else {
            const size_t middle = from + (to - from) / 2;
            parts.append(operand(true, [&] { return chain(children, from, middle, glue, negate); }));
            parts.append(operand(false, [&] { return chain(children, middle, to, glue, negate); }));
        }
        return QLatin1Char('(') + parts.join(glue) + QLatin1Char(')');
    }

    // Writes one operand of a group, counting the places the SQL parser holds meanwhile: the group's
    // parenthesis, and for a later operand also the earlier ones and the operator.
    template <typename Write> QString operand(bool first, Write write)
    {
        const int places = first ? 1 : 3;
        m_sqlDepth += places;
        if (m_sqlDepth > MaxFilterNesting + SqlDepthReserve)
            tooDeep();
        QString out = write();
        m_sqlDepth -= places;
        return out;
    }

    int height(const FilterNode &n)
    {
        if (n.isCondition())
            return 1;
        if (const auto known = m_heights.find(&n); known != m_heights.end())
            return known->second;
        int h = 0;
        for (const auto &child : n.children)
            h = std::max(h, height(*child));
        m_heights.emplace(&n, h + 1);
        return h + 1;
    }

    QString condition(const FilterNode &n)
    {
        switch (n.kind) {
        case FilterNode::Kind::Compare:
            return compare(n);
        case FilterNode::Kind::IsNull:
            return emptiness(column(n), n.negated);
        case FilterNode::Kind::Like: {
            const ColumnInfo c = column(n);
            if (n.values.front().text.size() > FilterExpr::MaxLikePattern)
                throw EngineError(
                    ErrorCode::FilterSyntax,
                    QStringLiteral("Chybný filtr \"%1\": vzor za LIKE je příliš dlouhý, nejvýše %2 znaků.")
                        .arg(excerpt(m_text))
                        .arg(FilterExpr::MaxLikePattern));
            // The pattern is taken as written: % and _ are the person's wildcards, \ escapes them.
            return QStringLiteral("(%1 %2 %3 ESCAPE '\\')")
                .arg(c.sqlName, n.negated ? QStringLiteral("NOT LIKE") : QStringLiteral("LIKE"),
                     bind(n.values.front().text));
        }
        case FilterNode::Kind::Between: {
            const ColumnInfo c = column(n);
            const QString low = bind(convert(c, n.values.at(0), n));
            const QString high = bind(convert(c, n.values.at(1), n));
            return QStringLiteral("(%1 %2 %3 AND %4)")
                .arg(c.sqlName, n.negated ? QStringLiteral("NOT BETWEEN") : QStringLiteral("BETWEEN"), low,
                     high);
        }
        case FilterNode::Kind::In:
            return in(n);
        default:
            break;
        }
        return {};
    }

    QString compare(const FilterNode &n)
    {
        const ColumnInfo c = column(n);
        const FilterValue &value = n.values.front();
        const bool equality = n.op == FilterOp::Equal || n.op == FilterOp::NotEqual;
        const bool negated = n.op == FilterOp::NotEqual;
        if (equality && isEmptyText(value))
            return emptiness(c, negated);
        if (equality && isPrefixPattern(c, value)) {
            const QString positive = prefix(c, value.text.chopped(1));
            return negated ? QStringLiteral("(NOT (%1))").arg(positive)
                           : QLatin1Char('(') + positive + QLatin1Char(')');
        }
        const QString placeholder = bind(convert(c, value, n));
        return QStringLiteral("(%1 %2 %3)").arg(c.sqlName, QLatin1String(sqlOperator(n.op)), placeholder);
    }

    // Stored empty text is NULL, but a text column may still hold '' written by other means; both are
    // empty. These tests are plain true or false, never unknown, so NOT of them behaves.
    QString emptiness(const ColumnInfo &c, bool negated)
    {
        if (c.type != FieldType::Text)
            return QStringLiteral("(%1 %2)").arg(c.sqlName, negated ? QStringLiteral("IS NOT NULL")
                                                                    : QStringLiteral("IS NULL"));
        const QString empty = bind(QString());
        return negated ? QStringLiteral("(%1 IS NOT NULL AND %1 <> %2)").arg(c.sqlName, empty)
                       : QStringLiteral("(%1 IS NULL OR %1 = %2)").arg(c.sqlName, empty);
    }

    // A case-sensitive prefix match as a range, so that an index on the column can serve it. Unparenthesised:
    // callers combine it. An empty field is unknown here, like in every comparison.
    QString prefix(const ColumnInfo &c, const QString &start)
    {
        if (start.isEmpty())
            return QStringLiteral("%1 <> %2").arg(c.sqlName, bind(QString()));
        const QString low = bind(start);
        const std::optional<QString> bound = prefixUpperBound(start);
        if (!bound)
            return QStringLiteral("%1 >= %2").arg(c.sqlName, low);
        return QStringLiteral("%1 >= %2 AND %1 < %3").arg(c.sqlName, low, bind(*bound));
    }

    // IN is a row of equalities, so its values get what = gives them: '' means empty and 'I/*' a prefix.
    QString in(const FilterNode &n)
    {
        const ColumnInfo c = column(n);
        QStringList placeholders;
        QStringList prefixes;
        bool empty = false;
        for (const FilterValue &value : n.values) {
            if (isPrefixPattern(c, value)) {
                prefixes.append(value.text.chopped(1));
            } else if (isEmptyText(value)) {
                empty = true;
                if (c.type == FieldType::Text)
                    placeholders.append(bind(value.text));
            } else {
                placeholders.append(bind(convert(c, value, n)));
            }
        }
        const QString list = QStringLiteral("(%1)").arg(placeholders.join(QStringLiteral(", ")));
        if (prefixes.isEmpty() && !empty)
            return QStringLiteral("(%1 %2 %3)")
                .arg(c.sqlName, n.negated ? QStringLiteral("NOT IN") : QStringLiteral("IN"), list);

        QStringList alternatives;
        if (!placeholders.isEmpty())
            alternatives.append(QStringLiteral("%1 IN %2").arg(c.sqlName, list));
        for (const QString &start : std::as_const(prefixes))
            alternatives.append(QLatin1Char('(') + prefix(c, start) + QLatin1Char(')'));
        if (empty)
            alternatives.append(QStringLiteral("%1 IS NULL").arg(c.sqlName));
        const QString positive = alternatives.join(QStringLiteral(" OR "));
        return n.negated ? QStringLiteral("(NOT (%1))").arg(positive)
                         : QLatin1Char('(') + positive + QLatin1Char(')');
    }

    ColumnInfo column(const FilterNode &n) const
    {
        std::optional<ColumnInfo> c = m_columns ? m_columns(n.field) : std::nullopt;
        if (!c)
            throw EngineError(ErrorCode::UnknownField, QStringLiteral("Neznámé pole \"%1\" ve filtru \"%2\".")
                                                           .arg(excerpt(n.field), excerpt(m_text)));
        if (c->sqlName.isEmpty())
            c->sqlName = quoteIdentifier(c->name.isEmpty() ? n.field : c->name);
        return *c;
    }

    QString bind(const QVariant &value)
    {
        // The SQL driver binds a null QString as NULL, which would turn '' into "unknown".
        if (value.typeId() == QMetaType::QString && value.toString().isNull())
            m_result.binds.append(QString(QLatin1String("")));
        else
            m_result.binds.append(value);
        return QStringLiteral("?");
    }

    [[noreturn]] void invalid(const FilterValue &value, const FilterNode &n, const QString &expected) const
    {
        throw EngineError(ErrorCode::InvalidValue,
                          QStringLiteral("Chybný filtr \"%1\": hodnota \"%2\" není %3 pro pole \"%4\".")
                              .arg(excerpt(m_text), excerpt(value.text), expected, excerpt(n.field)));
    }

    // A value compared with a column gets the column's stored form, read by the same rules as what a
    // person types into the field.
    QVariant convert(const ColumnInfo &c, const FilterValue &value, const FilterNode &n) const
    {
        if (c.type == FieldType::Text) {
            if (value.kind == FilterValue::Kind::Logical)
                invalid(value, n, QStringLiteral("text (text se píše do apostrofů)"));
            return value.text;
        }
        std::optional<QVariant> stored;
        if (value.kind == FilterValue::Kind::Logical) {
            if (c.type == FieldType::Logical)
                stored = Value::toStored(value.logical, c.type, m_formats);
        } else {
            stored = Value::toStored(value.text, c.type, m_formats);
        }
        if (stored && !stored->isNull())
            return *stored;
        invalid(value, n, expected(c.type));
    }

    QString expected(FieldType type) const
    {
        switch (type) {
        case FieldType::Short:
        case FieldType::Integer:
        case FieldType::AutoInc:
            return QStringLiteral("celé číslo");
        case FieldType::Number:
            return QStringLiteral("číslo");
        case FieldType::Logical:
            return QStringLiteral("logická hodnota (True nebo False)");
        case FieldType::Date:
            return QStringLiteral("platné datum (%1)").arg(m_formats.shortDate);
        case FieldType::Time:
            return QStringLiteral("platný čas");
        case FieldType::Text:
            break;
        }
        return QStringLiteral("text");
    }

    const QString &m_text;
    const ColumnResolver &m_columns;
    const Formats &m_formats;
    SqlFragment m_result;
    int m_depth = 0;    // tree levels being written
    int m_sqlDepth = 0; // places the SQL parser holds for the groups being written
    std::unordered_map<const FilterNode *, int> m_heights;
};

} // namespace

SqlFragment filterToSql(const FilterNode &root, const QString &text, const ColumnResolver &columns,
                        const Formats &formats)
{
    return SqlWriter(text, columns, formats).write(root);
}

} // namespace lerk
