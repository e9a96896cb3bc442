/*
 * Runs SQL through a per-text cache of prepared forward-only queries, preparing each text once and
 * rebinding the positional values on every run.
 */
#include "StatementCache.h"

#include "Database.h"

namespace lerk {

QSqlQuery &StatementCache::run(const QString &sql, const QVariantList &binds)
{
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        QSqlQuery q(m_database.connection());
        q.setForwardOnly(true);
        // A failed prepare is not cached, so a later run of the same text prepares it again.
        if (!q.prepare(sql))
            throw m_database.backend().translateError(q.lastError(), m_context);
        it = m_statements.insert(sql, q);
    }
    QSqlQuery &q = *it;
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds[i]);
    if (!q.exec())
        throw m_database.backend().translateError(q.lastError(), m_context);
    return q;
}

} // namespace lerk
