/*
 * Implements a DataSet over one stored table of an alias's Database, which it reaches through the
 * session on each call. The row order comes either from a named index of the table definition or
 * from a semicolon-separated field list; setting one clears the other and then calls reorder.
 * createSource resolves that order into a KeyedRowSource definition together with the table's
 * row-id column. findKey and findNearest search by the leading fields of that order. Changes are
 * refused while the read-only flag is set, and the flag cannot be changed while the table is
 * active.
 */
#include "Table.h"

#include "Database.h"
#include "KeyedRowSource.h"
#include "Session.h"

namespace lerk {

Table::Table(Session &session, const QString &alias, const QString &tableName, QObject *parent)
    : DataSet(session, parent), m_alias(alias), m_tableName(tableName)
{}

Database &Table::database() const
{
    return session().database(m_alias);
}

bool Table::exists() const
{
    return database().hasTable(m_tableName);
}

void Table::setIndexName(const QString &name)
{
    m_indexName = name;
    // Index name and field list exclude each other, so resolveOrder only ever sees one of them.
    m_indexFields.clear();
    reorder();
}

void Table::setIndexFieldNames(const QString &fields)
{
    m_indexFields.clear();
    // For example "a; b;;c" gives a, b and c: empty parts are skipped and the spaces are trimmed.
    for (const QString &f : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        m_indexFields << f.trimmed();
    m_indexName.clear();
    reorder();
}

QString Table::indexFieldNames() const
{
    return m_indexFields.join(QLatin1Char(';'));
}

QList<QPair<QString, bool>> Table::resolveOrder(bool *caseInsensitive) const
{
    QList<QPair<QString, bool>> order;
    *caseInsensitive = false;
    const TableDef &def = database().tableDef(m_tableName);
    if (!m_indexName.isEmpty()) {
        for (const IndexDef &idx : def.indexes) {
            // Index names match case-insensitively. The index's single descending flag applies to
            // every one of its fields, and its case-insensitivity applies to the whole order.
            if (idx.name.compare(m_indexName, Qt::CaseInsensitive) == 0) {
                for (const QString &f : idx.fields)
                    order << qMakePair(f, idx.descending);
                *caseInsensitive = idx.caseInsensitive;
                return order;
            }
        }
        throw EngineError(
            ErrorCode::UnknownField,
            QStringLiteral("Index \"%1\" tabulky %2 neexistuje.").arg(m_indexName, m_tableName));
    }
    // With no index name, each listed field sorts ascending under the name taken from the
    // definition; an empty list gives an empty order.
    for (const QString &f : m_indexFields) {
        const FieldDef *fd = def.field(f);
        if (!fd)
            throw EngineError(
                ErrorCode::UnknownField,
                QStringLiteral("Pole %1 pro třídění tabulky %2 neexistuje.").arg(f, m_tableName));
        order << qMakePair(fd->name, false);
    }
    return order;
}

QStringList Table::orderFields() const
{
    bool ci = false;
    QStringList out;
    for (const auto &o : resolveOrder(&ci))
        out << o.first;
    return out;
}

std::unique_ptr<RowSource> Table::createSource()
{
    KeyedRowSource::Definition d;
    d.database = &database();
    const TableDef &def = d.database->tableDef(m_tableName);
    d.table = def.name;
    d.rowIdColumn = d.database->rowIdColumn(def.name);
    d.order = resolveOrder(&d.caseInsensitiveOrder);
    return std::make_unique<KeyedRowSource>(session(), fieldList(), displayName(), std::move(d));
}

QList<FieldDef> Table::storedFieldDefs()
{
    return database().tableDef(m_tableName).fields;
}

void Table::checkCanModify() const
{
    if (m_readOnly)
        throw EngineError(
            ErrorCode::ReadOnly,
            QStringLiteral("Tabulka %1 je otevřena jen pro čtení; změny nejsou povoleny.").arg(m_tableName));
}

void Table::setReadOnly(bool readOnly)
{
    if (isActive())
        throw EngineError(
            ErrorCode::WrongState,
            QStringLiteral("Tabulku %1 nelze přepnout pouze pro čtení, dokud je otevřená.").arg(m_tableName));
    m_readOnly = readOnly;
}

bool Table::findKey(const QVariantList &values)
{
    const QStringList order = orderFields();
    QStringList names;
    // Only as many values as there are order fields are used; for example, three values over a
    // two-field order search on the first two.
    for (int i = 0; i < values.size() && i < order.size(); ++i)
        names << order[i];
    return locate(names.join(QLatin1Char(';')), values);
}

void Table::findNearest(const QVariantList &values)
{
    if (findKey(values))
        return;
    // Not present: the first record after where the key would stand, in the index's own order.
    bool caseInsensitive = false;
    const QList<QPair<QString, bool>> order = resolveOrder(&caseInsensitive);
    QList<OrderTerm> terms;
    QVariantList wanted;
    // Each value is converted to its field's type, so it compares with row values under the same
    // rules the order uses.
    for (int i = 0; i < values.size() && i < order.size(); ++i) {
        Field &f = fieldByName(order[i].first);
        terms << OrderTerm{f.index(), f.type(), order[i].second, Collation::Binary, caseInsensitive};
        wanted << f.convert(values[i]);
    }
    // Linear scan over the loaded records, where the first field that differs decides. For
    // example, keys 10, 20, 30 and a wanted 25 land on 30. If no row sorts after the wanted key,
    // or no values are given, the cursor moves to the last record.
    for (int r = 0; r < recordCount(); ++r) {
        const Row &row = rowAt(r);
        bool after = false;
        for (int i = 0; i < terms.size(); ++i) {
            const int c = terms[i].compare(row.value(terms[i].index), wanted[i]);
            if (c == 0)
                continue;
            after = c > 0;
            break;
        }
        if (after) {
            goToRow(r);
            return;
        }
    }
    last();
}

void Table::emptyTable()
{
    checkCanModify();
    Database &db = database();
    // DELETE with no WHERE removes every row, using the definition's name for the table. Listeners
    // are notified afterwards, and an open table is then requeried.
    db.execAffected(QStringLiteral("DELETE FROM ") + quoteIdentifier(db.tableDef(m_tableName).name), {},
                    m_tableName);
    db.notifyChanged(m_tableName);
    if (isActive())
        requery(false);
}

void Table::flushBuffers()
{
    // A closed table has nothing to flush.
    if (isActive())
        checkBrowseMode();
}

} // namespace lerk
