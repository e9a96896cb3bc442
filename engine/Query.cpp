/*
 * Turns SQL lines into a read-only cursor. plan() parses the lines once through LocalSql and
 * caches the SelectPlan, and both setSql and each createSource discard that cache. A keyed plan
 * becomes a KeyedRowSource that reads its table with the plan's WHERE and ORDER BY. Any other plan
 * becomes a MaterializedRowSource that runs the whole statement. Field definitions and default
 * link fields are read from the same plan, and checkCanModify refuses every change.
 */
#include "Query.h"

#include "Database.h"
#include "KeyedRowSource.h"
#include "MaterializedRowSource.h"
#include "Session.h"

namespace lerk {

Query::Query(Session &session, const QString &alias, QObject *parent)
    : DataSet(session, parent), m_alias(alias)
{}

void Query::setSql(const QStringList &lines)
{
    // The query is closed first so that no open source keeps reading the old statement. The plan
    // and the fields cache are dropped so the next lookup parses the new lines.
    close();
    m_lines = lines;
    m_plan.reset();
    resetFieldsCache();
}

const SelectPlan &Query::plan()
{
    if (!m_plan)
        m_plan = LocalSql(session(), m_alias).planSelect(m_lines);
    return *m_plan;
}

int Query::execSql()
{
    close();
    // Executes through a fresh LocalSql under the same alias and leaves the cached plan as it is.
    return LocalSql(session(), m_alias).execute(m_lines);
}

std::unique_ptr<RowSource> Query::createSource()
{
    m_plan.reset(); // a statement runs anew at every opening
    const SelectPlan &p = plan();
    if (!p.keyed)
        return std::make_unique<MaterializedRowSource>(session(), fieldList(), displayName(), *p.database,
                                                       p.sql);
    KeyedRowSource::Definition d;
    d.database = p.database;
    d.table = p.table;
    d.rowIdColumn = p.database->rowIdColumn(p.table);
    d.where = p.where;
    d.order = p.orderBy;
    // A statement's ORDER BY reads as a person reads: Czech for text, as the grids sort.
    d.collatedOrder = true;
    d.writable = false;
    return std::make_unique<KeyedRowSource>(session(), fieldList(), displayName(), std::move(d));
}

QStringList Query::defaultLinkFields()
{
    const SelectPlan &p = plan();
    QStringList out;
    // Only a keyed plan gives default link fields: its ORDER BY columns, in order. A materialized
    // result gives none, so a link to it has to name its detail fields.
    if (p.keyed)
        for (const auto &o : p.orderBy)
            out << o.first;
    return out;
}

QList<FieldDef> Query::storedFieldDefs()
{
    const SelectPlan &p = plan();
    QList<FieldDef> defs;
    if (p.keyed) {
        // For a keyed plan, definitions come from the table, and a plan field name that the table
        // lacks is skipped.
        const TableDef &def = p.database->tableDef(p.table);
        for (const QString &name : p.fieldNames)
            if (const FieldDef *f = def.field(name))
                defs << *f;
    } else {
        for (const ColumnInfo &c : p.columns)
            defs << FieldDef{c.name, c.type, c.size, c.collation};
    }
    return defs;
}

QString Query::displayName() const
{
    return objectName().isEmpty() ? QStringLiteral("dotazu") : objectName();
}

void Query::checkCanModify() const
{
    throw EngineError(
        ErrorCode::ReadOnly,
        QStringLiteral("Výsledek dotazu %1 je jen pro čtení; změny nejsou povoleny.").arg(displayName()));
}

} // namespace lerk
