/*
 * Computes per-field totals, group totals and distinct values over the rows a dataset shows, as
 * SQL statements built from the dataset's row source. Each public method asks the source for a
 * FROM and WHERE matching the dataset's conditions, then runs an aggregate or DISTINCT statement
 * through the database. Fields with a column go straight into the SQL, while derived fields are
 * filled by reading rows through the dataset or by deriving them from the distinct values of their
 * source columns. Totals from both paths are kept as stored values, so min and max compare the
 * same way in both.
 */
#include "DataSetSummary.h"

#include "DataSet.h"
#include "Database.h"
#include "Value.h"

#include <QSet>
#include <QSqlQuery>
#include <algorithm>

namespace lerk {

namespace {

// Stored values compare as the database does for one column: numbers as numbers, the rest as text.
bool less(const QVariant &a, const QVariant &b)
{
    // A null value is not a QString, so it takes the numeric branch; callers check for null before
    // they compare. For example, 9 and 10 held as numbers give 9 < 10, while "9" and "10" held as
    // text give "10" < "9".
    const bool numeric = a.typeId() != QMetaType::QString && b.typeId() != QMetaType::QString;
    if (numeric)
        return a.toDouble() < b.toDouble();
    return a.toString() < b.toString();
}

QString aggregateColumns(const QStringList &columns)
{
    QStringList cols;
    cols << QStringLiteral("count(*)");
    for (const QString &c : columns)
        cols << QStringLiteral("count(%1), total(%1), min(%1), max(%1)").arg(c);
    return cols.join(QStringLiteral(", "));
}

// Reads the layout that aggregateColumns builds, starting at result column first. Field i's four
// values start at first + 1 + 4i; with two group keys (first = 2), field 1 starts at column 7.
QList<Totals> readTotals(const QSqlQuery &q, int first, int fieldCount)
{
    const qint64 rows = q.value(first).toLongLong();
    QList<Totals> out;
    for (int i = 0; i < fieldCount; ++i) {
        const int c = first + 1 + i * 4;
        Totals t;
        t.rows = rows;
        t.count = q.value(c).toLongLong();
        t.sum = q.value(c + 1).toDouble();
        t.min = q.value(c + 2);
        t.max = q.value(c + 3);
        out << t;
    }
    return out;
}

// An empty condition adds nothing, so the statement reads every row of the source.
QString whereClause(const SqlFragment &w)
{
    return w.isEmpty() ? QString() : QStringLiteral(" WHERE ") + w.sql;
}

// The stored fields among the names as their columns; throws UnknownField for a name the dataset lacks.
struct Columns
{
    QStringList sql;       // per stored field
    // A field asked for twice gets two entries here, and also two columns in sql.
    QList<int> positionOf; // per asked field: index into sql, -1 for a derived field
    // One per asked field, in the asked order, derived fields included, so that derived values can
    // be read from rows by index.
    QList<Field *> fields;
};

Columns columnsOf(DataSet &dataSet, const QStringList &names)
{
    Columns out;
    for (const QString &name : names) {
        // Throws before any SQL runs, so an unknown name yields no partial result.
        Field &f = dataSet.fieldByName(name);
        out.fields << &f;
        if (f.isStored()) {
            out.positionOf << int(out.sql.size());
            out.sql << quoteIdentifier(f.name());
        } else {
            out.positionOf << -1;
        }
    }
    return out;
}

} // namespace

// Merges the totals of another set of rows; a null min or max on either side counts as "no value
// yet".
void Totals::add(const Totals &o)
{
    rows += o.rows;
    count += o.count;
    sum += o.sum;
    if (!o.min.isNull() && (min.isNull() || less(o.min, min)))
        min = o.min;
    if (!o.max.isNull() && (max.isNull() || less(max, o.max)))
        max = o.max;
}

// Every call counts a row, even for a null value. A value that does not convert to a number, such
// as text, still counts and can set min or max, but it adds nothing to sum.
void Totals::addValue(const QVariant &v)
{
    ++rows;
    if (v.isNull())
        return;
    ++count;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok)
        sum += d;
    if (min.isNull() || less(v, min))
        min = v;
    if (max.isNull() || less(max, v))
        max = v;
}

QList<Totals> DataSetSummary::totals(DataSet &dataSet, const QStringList &fields)
{
    // Inactive returns one empty Totals per asked field, so callers can index the result by field
    // position.
    QList<Totals> out(fields.size());
    if (!dataSet.isActive())
        return out;
    const Columns columns = columnsOf(dataSet, fields);
    // The dataset's own conditions (filter, range and view) make the totals match the rows a grid
    // shows.
    const RowsQuery rows = dataSet.m_source->rowsQuery(dataSet.conditions());
    QSqlQuery q =
        rows.database->exec(QStringLiteral("SELECT %1 FROM %2%3")
                                .arg(aggregateColumns(columns.sql), rows.from, whereClause(rows.where)),
                            rows.where.binds, dataSet.displayName());
    QList<Totals> stored;
    // An aggregate without GROUP BY returns one row; if none comes, stored.value() below gives
    // empty Totals.
    if (q.next())
        stored = readTotals(q, 0, int(columns.sql.size()));
    bool anyDerived = false;
    for (int i = 0; i < fields.size(); ++i) {
        if (columns.positionOf[i] >= 0)
            out[i] = stored.value(columns.positionOf[i]);
        else
            anyDerived = true;
    }
    // Derived fields have no column, so every shown row is loaded through rowAt. Each value is
    // converted to its stored form, so that min and max compare as the database would.
    if (anyDerived) {
        for (int r = 0; r < dataSet.recordCount(); ++r) {
            const Row &row = dataSet.rowAt(r);
            for (int i = 0; i < fields.size(); ++i)
                if (columns.positionOf[i] < 0)
                    out[i].addValue(
                        DataSet::toStorage(row.value(columns.fields[i]->index()), columns.fields[i]->type()));
        }
    }
    return out;
}

std::vector<GroupTotals> DataSetSummary::groups(DataSet &dataSet, const QList<SortKey> &groupKeys,
                                                const QStringList &fields)
{
    std::vector<GroupTotals> out;
    // No group keys means no groups. A caller that wants a single total should use totals().
    if (!dataSet.isActive() || groupKeys.isEmpty())
        return out;
    const Columns columns = columnsOf(dataSet, fields);
    // GROUP BY can only use columns, so any derived field among the totals is refused before the
    // statement is built.
    if (columns.positionOf.contains(-1))
        throw EngineError(ErrorCode::UnknownField,
                          QStringLiteral("Součty skupin datové sady %1 lze počítat jen z uložených polí.")
                              .arg(dataSet.displayName()));
    const RowsQuery rows = dataSet.m_source->rowsQuery(dataSet.conditions());
    // With totals to compute every row is read anyway: a scan and a sort beat walking an index and
    // fetching each row by it. Without totals, an index on the group field answers alone.
    const bool scan = !fields.isEmpty();
    // Group keys are resolved like view sort keys, so they can name any column the view knows,
    // including ones that are not stored fields of the dataset.
    const ColumnResolver resolve = dataSet.columnResolver();
    QStringList keys, group, order;
    for (const SortKey &k : groupKeys) {
        const auto c = resolve(k.field);
        if (!c)
            throw EngineError(ErrorCode::UnknownField,
                              QStringLiteral("Pole %1 pro seskupení datové sady %2 neexistuje.")
                                  .arg(k.field, dataSet.displayName()));
        // The collation the view sorts this field by, so that groups come in the order of the rows.
        const Field *f = dataSet.m_fields.findStored(c->name);
        const QString collate = rows.database->backend().collationClause(
            f ? f->collation() : (c->type == FieldType::Text ? Collation::Czech : Collation::Binary));
        keys << c->sqlName;
        // When scanning, only GROUP BY is kept off the index; the selected keys carry no
        // collation, so g.keys holds the plain stored values.
        group << (scan ? rows.database->backend().withoutIndex(c->sqlName) : c->sqlName) + collate;
        order << c->sqlName + collate + (k.descending ? QStringLiteral(" DESC") : QString());
    }
    QSqlQuery q = rows.database->exec(
        QStringLiteral("SELECT %1, %2 FROM %3%4 GROUP BY %5 ORDER BY %6")
            .arg(keys.join(QStringLiteral(", ")), aggregateColumns(columns.sql), rows.from,
                 whereClause(rows.where), group.join(QStringLiteral(", ")), order.join(QStringLiteral(", "))),
        rows.where.binds, dataSet.displayName());
    const int n = int(groupKeys.size());
    while (q.next()) {
        GroupTotals g;
        for (int i = 0; i < n; ++i)
            g.keys << q.value(i);
        g.totals = readTotals(q, n, int(fields.size()));
        // Column n is the count(*) that aggregateColumns puts right after the keys.
        g.rows = q.value(n).toLongLong();
        out.push_back(std::move(g));
    }
    return out;
}

bool DataSetSummary::derivedFromDistinctSources(DataSet &dataSet, const Field &field, const FilterExpr &view,
                                                const std::function<void(const QVariant &)> &take)
{
    // A derived field's values are those of the distinct combinations of the stored fields it follows
    // from: a few thousand at most where a walk would read and derive every row (half a minute over a
    // million defects).
    QList<Field *> sources;
    // Gives up when any dependency is unknown or is itself derived, since the value could then
    // follow from something the SELECT does not read.
    for (const QString &name : field.dependsOn()) {
        Field *source = dataSet.findField(name);
        if (!source || !source->isStored())
            return false;
        sources << source;
    }
    if (sources.isEmpty())
        return false;
    QStringList columns;
    QList<FieldType> types;
    for (const Field *source : std::as_const(sources)) {
        columns << quoteIdentifier(source->name());
        types << source->type();
    }
    // Uses the given view in place of the dataset's own view, as distinctValues promises.
    const RowsQuery rows = dataSet.m_source->rowsQuery(dataSet.conditions(view));
    const int width = dataSet.m_fields.rowWidth();
    constexpr size_t Batch = 256;
    std::vector<Row> batch;
    // Each row holds only the source columns, placed at their field indexes. The same derived
    // value can come from several combinations, so take may see duplicates.
    auto derive = [&] {
        dataSet.computeDerived(batch);
        for (const Row &row : batch)
            take(row.value(field.index()));
        batch.clear();
    };
    rows.database->forEachRow(
        QStringLiteral("SELECT DISTINCT %1 FROM %2%3")
            .arg(columns.join(QStringLiteral(", ")), rows.from, whereClause(rows.where)),
        rows.where.binds, types, [&](QVariant *values) {
            Row row(width);
            for (int i = 0; i < sources.size(); ++i)
                row[sources[i]->index()] = values[i];
            batch.push_back(std::move(row));
            // Deriving in batches of 256 keeps the memory used bounded while still calling
            // computeDerived on many rows at once.
            if (batch.size() == Batch)
                derive();
        });
    // Flushes the last, partly filled batch; an empty batch calls take nothing.
    derive();
    return true;
}

QVariantList DataSetSummary::distinctValues(DataSet &dataSet, const QString &fieldName,
                                            const FilterExpr &view, int limit, bool *hasBlank)
{
    QVariantList out;
    // Cleared before any early return, so the caller never reads a stale flag.
    if (hasBlank)
        *hasBlank = false;
    Field *f = dataSet.findField(fieldName);
    if (!f || !dataSet.isActive() || limit <= 0)
        return out;
    if (f->isStored()) {
        const RowsQuery rows = dataSet.m_source->rowsQuery(dataSet.conditions(view));
        const QString col = quoteIdentifier(f->name());
        // The empty value sorts first; one more than the limit leaves room for it.
        QSqlQuery q =
            rows.database->exec(QStringLiteral("SELECT DISTINCT %1 FROM %2%3 ORDER BY %1%4 LIMIT ?")
                                    .arg(col, rows.from, whereClause(rows.where),
                                         rows.database->backend().collationClause(f->collation())),
                                rows.where.binds + QVariantList{qint64(limit) + 1}, dataSet.displayName());
        while (q.next()) {
            if (q.value(0).isNull()) {
                if (hasBlank)
                    *hasBlank = true;
                continue;
            }
            if (out.size() < limit)
                out << DataSet::fromStorage(q.value(0), f->type());
        }
        return out;
    }
    // Duplicates are recognised by the text of their stored form, so two field values with the
    // same stored form count as one.
    QSet<QString> seen;
    QList<QPair<QVariant, QVariant>> values; // stored, field value
    auto take = [&](const QVariant &v) {
        if (v.isNull()) {
            if (hasBlank)
                *hasBlank = true;
            return;
        }
        const QVariant stored = DataSet::toStorage(v, f->type());
        if (seen.contains(stored.toString()))
            return;
        seen.insert(stored.toString());
        values << qMakePair(stored, v);
    };
    if (!derivedFromDistinctSources(dataSet, *f, view, take)) {
        // Read through the dataset: nothing tells what else its value follows from.
        for (int r = 0; r < dataSet.recordCount(); ++r)
            take(dataSet.rowAt(r).value(f->index()));
    }
    // Sorts by field value with the field's type and collation, matching the order of the stored
    // path above.
    std::sort(values.begin(), values.end(), [&](const auto &a, const auto &b) {
        return Value::compare(a.second, b.second, f->type(), f->collation()) < 0;
    });
    for (int i = 0; i < values.size() && i < limit; ++i)
        out << values[i].second;
    return out;
}

} // namespace lerk
