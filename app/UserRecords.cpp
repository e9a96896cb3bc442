/*
 * Checks a user record's data filter against the protocol and defect tables, and builds the
 * access-log filter that selects one user's logins.
 */
#include "UserRecords.h"

#include "DefaultAliases.h"
#include "FilterExpr.h"
#include "Session.h"
#include "Table.h"

namespace lerk::UserRecords {

void checkUserFilter(Session &session, const QString &filter)
{
    if (filter.trimmed().isEmpty())
        return;
    const FilterExpr expr = FilterExpr::parse(filter);
    // The protocol entry puts it on the protocols, the overviews and reports on the defects.
    for (const char *name : {"Protokol", "Zavady"}) {
        Table table(session, DataAlias, QString::fromLatin1(name));
        // The SQL produced is discarded; the check is only whether the filter translates against
        // this table's columns.
        expr.toSql(table.columnResolver(), session.formats());
    }
}

QString nameFilter(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    quoted = QLatin1Char('\'') + quoted + QLatin1Char('\'');
    // For example, ab'c* becomes Jmeno>='ab''c*' AND Jmeno<='ab''c*', a range that holds only that
    // exact value.
    if (name.endsWith(QLatin1Char('*')))
        return QStringLiteral("Jmeno>=") + quoted + QStringLiteral(" AND Jmeno<=") + quoted;
    return QStringLiteral("Jmeno=") + quoted;
}

} // namespace lerk::UserRecords
