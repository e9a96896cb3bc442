#include "LocalSqlParameters.h"

#include "EngineError.h"

#include <QHash>

namespace lerk::localsql {

namespace {

// Calls at(i) for every ? of the condition (i its index in the text).
template <typename At> void forEachPlaceholder(const QString &where, At at)
{
    const qsizetype n = where.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = where.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('[')) {
            // A doubled closing character stays inside, as the filter syntax reads it.
            const QChar close = c == QLatin1Char('\'') ? QLatin1Char('\'') : QLatin1Char(']');
            for (++i; i < n; ++i) {
                if (where.at(i) != close)
                    continue;
                if (i + 1 < n && where.at(i + 1) == close) {
                    ++i;
                    continue;
                }
                break;
            }
        } else if (c == QLatin1Char('?')) {
            at(i);
        }
    }
}

FilterValue valueOf(const QVariant &v, const Formats &formats)
{
    if (!v.isValid() || v.isNull())
        return filter::text(QString());
    switch (v.typeId()) {
    case QMetaType::Bool:
        return filter::logical(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return filter::integer(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return filter::number(v.toDouble());
    case QMetaType::QDate:
        return filter::text(v.toDate().isValid() ? formats.formatDate(v.toDate()) : QString());
    case QMetaType::QTime:
        return filter::text(v.toTime().isValid() ? formats.formatTime(v.toTime()) : QString());
    default:
        return filter::text(v.toString());
    }
}

class Binder
{
public:
    Binder(const QHash<int, int> &placeholders, const QVariantList &values, const Formats &formats)
        : m_placeholders(placeholders), m_values(values), m_formats(formats)
    {}

    // A copy of the tree with the values in place of the placeholders.
    std::unique_ptr<const FilterNode> copy(const FilterNode &n)
    {
        auto out = filter::sameHead(n);
        for (const auto &child : n.children)
            out->children.push_back(copy(*child));
        QList<bool> exact; // per value: a bound text that = would read as a prefix pattern
        for (const FilterValue &value : n.values) {
            const auto it = m_placeholders.constFind(value.position);
            if (it == m_placeholders.constEnd()) {
                out->values.push_back(value);
                exact << false;
                continue;
            }
            FilterValue bound = valueOf(m_values.at(*it), m_formats);
            bound.position = value.position;
            exact << (bound.kind == FilterValue::Kind::Text && bound.text.endsWith(QLatin1Char('*')));
            out->values.push_back(std::move(bound));
        }
        if (!exact.contains(true))
            return out;
        // x BETWEEN v AND v is x = v with no pattern in v.
        if (n.kind == FilterNode::Kind::Compare && (n.op == FilterOp::Equal || n.op == FilterOp::NotEqual)) {
            const FilterValue v = out->values.front();
            return filter::between(n.field, v, v, n.op == FilterOp::NotEqual);
        }
        if (n.kind == FilterNode::Kind::In) {
            std::vector<std::unique_ptr<const FilterNode>> parts;
            std::vector<FilterValue> rest;
            for (qsizetype i = 0; i < exact.size(); ++i) {
                const FilterValue &v = out->values.at(size_t(i));
                if (exact.at(i))
                    parts.push_back(filter::between(n.field, v, v));
                else
                    rest.push_back(v);
            }
            if (!rest.empty())
                parts.push_back(filter::in(n.field, std::move(rest)));
            std::unique_ptr<const FilterNode> any = filter::any(std::move(parts));
            return n.negated ? filter::negate(std::move(any)) : std::move(any);
        }
        return out;
    }

private:
    const QHash<int, int> &m_placeholders; // 1-based position in the rewritten text -> index of the value
    const QVariantList &m_values;
    const Formats &m_formats;
};

} // namespace

int countPlaceholders(const QString &where)
{
    int count = 0;
    forEachPlaceholder(where, [&count](qsizetype) { ++count; });
    return count;
}

FilterExpr boundFilter(const QString &where, const QVariantList &values, const Formats &formats)
{
    // Each ? becomes an empty text in apostrophes, which parses wherever a value may stand; the values
    // then replace exactly those literals, found by their places in the text.
    QString rewritten;
    rewritten.reserve(where.size() + values.size());
    QHash<int, int> placeholders;
    qsizetype copied = 0;
    forEachPlaceholder(where, [&](qsizetype at) {
        rewritten += QStringView(where).mid(copied, at - copied);
        placeholders.insert(int(rewritten.size()) + 1, int(placeholders.size()));
        rewritten += QStringLiteral("''");
        copied = at + 1;
    });
    rewritten += QStringView(where).mid(copied);
    if (placeholders.size() != values.size())
        throw EngineError(
            ErrorCode::FilterSyntax,
            QStringLiteral("Chybný filtr \"%1\": počet otazníků (%2) se liší od počtu hodnot (%3).")
                .arg(excerpt(where))
                .arg(placeholders.size())
                .arg(values.size()));
    const FilterExpr parsed = FilterExpr::parse(rewritten);
    if (parsed.isEmpty())
        return parsed;
    return FilterExpr::fromTree(Binder(placeholders, values, formats).copy(*parsed.root()));
}

} // namespace lerk::localsql
