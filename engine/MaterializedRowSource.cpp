/*
 * Serves a statement's result from memory. loadIds runs the statement as a subquery with the
 * cursor's conditions and view order, copies the rows into m_rows and hands out each row's
 * position as its id. fetch and readWritten then read that vector by id, and give an empty row of
 * full width for ids outside it. rowsQuery and loadIds build the same FROM and binds, so the
 * statement's own bind values always come before those of the WHERE.
 */
#include "MaterializedRowSource.h"

#include "DataSet.h"
#include "Database.h"
#include "FieldList.h"

namespace lerk {

MaterializedRowSource::MaterializedRowSource(Session &session, const FieldList &fields, QString displayName,
                                             Database &database, SqlFragment statement)
    : RowSource(session, fields, std::move(displayName)), m_database(database),
      m_statement(std::move(statement))
{}

ColumnResolver MaterializedRowSource::resolver() const
{
    // Filters and sort keys can name only stored fields. Each resolves to its quoted name, type,
    // size and collation, and any other name is reported unknown.
    return [this](const QString &name) -> std::optional<ColumnInfo> {
        if (const Field *f = m_fields.findStored(name))
            return ColumnInfo{f->name(), quoteIdentifier(f->name()), f->type(), f->size(), f->collation()};
        return std::nullopt;
    };
}

RowsQuery MaterializedRowSource::rowsQuery(const RowConditions &c)
{
    RowsQuery out;
    out.database = &m_database;
    // The statement becomes a derived table, so the conditions and ORDER BY apply to its result
    // columns by name.
    out.from = QLatin1Char('(') + m_statement.sql + QStringLiteral(") AS q");
    // A statement has no master link; its own values come first: they stand in FROM, before WHERE.
    const SqlFragment where = conditionsSql({}, c, false);
    out.where.sql = where.sql;
    // Placeholders are bound in text order, and the statement's placeholders stand in FROM ahead
    // of the WHERE, so its binds must come first.
    out.where.binds = m_statement.binds + where.binds;
    return out;
}

std::vector<qint64> MaterializedRowSource::loadIds(const RowConditions &c)
{
    const RowsQuery rows = rowsQuery(c);
    QStringList order;
    for (const SortKey &k : c.viewOrder) {
        // The field's collation, as the cursor compares its rows when it places them.
        const Field *f = m_fields.findStored(k.field);
        // A sort key that names no stored field is ordered with Czech collation.
        const Collation collation = f ? f->collation() : Collation::Czech;
        order << quoteIdentifier(k.field) + m_database.backend().collationClause(collation) +
                     (k.descending ? QStringLiteral(" DESC") : QString());
    }
    const QString sql =
        QStringLiteral("SELECT * FROM %1%2%3")
            .arg(rows.from, rows.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + rows.where.sql,
                 order.isEmpty() ? QString()
                                 : QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", ")));
    QSqlQuery q = m_database.exec(sql, rows.where.binds, m_displayName);
    std::vector<Row> loaded;
    const int stored = m_fields.storedCount();
    while (q.next()) {
        // Each row has rowWidth slots, and only the first storedCount are filled, taking result
        // columns by position. The statement's columns must therefore follow the field list's
        // stored order, and the remaining slots stay empty.
        Row row(m_fields.rowWidth());
        for (int i = 0; i < stored; ++i)
            row[i] = DataSet::fromStorage(q.value(i), m_fields.fields()[i]->type());
        loaded.push_back(std::move(row));
    }
    // The swap replaces the previous load whole, so an id from an earlier load now points at the
    // new rows. For example, three result rows get ids 0, 1 and 2.
    m_rows.swap(loaded);
    std::vector<qint64> ids(m_rows.size());
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = qint64(i);
    return ids;
}

std::vector<Row> MaterializedRowSource::fetch(const qint64 *ids, int n)
{
    // Rows are implicitly shared: handing them out copies no values.
    std::vector<Row> out;
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        out.push_back(ids[i] >= 0 && size_t(ids[i]) < m_rows.size() ? m_rows[size_t(ids[i])]
                                                                    : Row(m_fields.rowWidth()));
    return out;
}

Row MaterializedRowSource::readWritten(qint64 id, const RowConditions &, bool *visible)
{
    *visible = id >= 0 && size_t(id) < m_rows.size();
    return *visible ? m_rows[size_t(id)] : Row(m_fields.rowWidth());
}

} // namespace lerk
