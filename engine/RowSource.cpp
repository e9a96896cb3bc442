/*
 * Joins the source's own condition, the dataset filter, the master-link range and the grid's view
 * filter into one AND-ed SQL condition, with the binds in the order of the placeholders.
 */
#include "RowSource.h"

#include "Session.h"

namespace lerk {

SqlFragment RowSource::conditionsSql(const SqlFragment &own, const RowConditions &c, bool withRange) const
{
    QStringList parts;
    SqlFragment out;
    auto add = [&](const SqlFragment &f) {
        parts << QLatin1Char('(') + f.sql + QLatin1Char(')');
        out.binds << f.binds;
    };
    if (!own.isEmpty())
        add(own);
    if (!c.filter.isEmpty())
        add(c.filter.toSql(resolver(), m_session.formats()));
    if (withRange) {
        // Range pairs are added without parentheses, one equality with its own placeholder each,
        // and each value is bound in step.
        for (const auto &[field, value] : c.range) {
            parts << quoteIdentifier(field) + QStringLiteral(" = ?");
            out.binds << value;
        }
    }
    if (!c.view.isEmpty())
        add(c.view.toSql(resolver(), m_session.formats()));
    out.sql = parts.join(QStringLiteral(" AND "));
    return out;
}

} // namespace lerk
