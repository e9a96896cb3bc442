#include "KeyedRowSource.h"

#include "DataSet.h"
#include "Database.h"
#include "FieldList.h"
#include "KeyOrder.h"
#include "Value.h"

#include <algorithm>

namespace lerk {

namespace {

// The view's keys of every row, by distinct tuple.
struct ViewKeys
{
    explicit ViewKeys(int width) : width(width) {}
    void add(const QVariant *values, FieldType firstType);
    int width;
    std::vector<QVariantList> tuples;
    QHash<QString, int> tupleOf;
    std::vector<int> rowTuple; // per row, in the order rows came
};

void ViewKeys::add(const QVariant *v, FieldType firstType)
{
    // One key text per row; a lone text key is its own key (an empty field gets a mark no text has).
    QString key;
    if (width == 1 && firstType == FieldType::Text) {
        key = v[0].isNull() ? QStringLiteral("\x01") : v[0].toString();
    } else {
        for (int i = 0; i < width; ++i) {
            key += v[i].isNull() ? QStringLiteral("\x01") : QStringLiteral("\x02") + v[i].toString();
            key += QChar(0x1f);
        }
    }
    auto it = tupleOf.find(key);
    if (it == tupleOf.end()) {
        it = tupleOf.insert(key, int(tuples.size()));
        tuples.emplace_back(v, v + width);
    }
    rowTuple.push_back(*it);
}

// Beyond this many distinct tuples they are sorted by precomputed keys: each tuple's key is computed
// once instead of at every one of the n log n comparisons.
constexpr size_t TuplesSortedByKeys = 4096;

// The distinct tuples' ranks in the view's order: equal tuples share a rank.
std::vector<int> rankTuples(const ViewKeys &keys, const QList<OrderTerm> &terms)
{
    const size_t n = keys.tuples.size();
    std::vector<int> rank(n);
    if (n > TuplesSortedByKeys) {
        KeyOrder order;
        QList<QByteArray> tupleKeys;
        tupleKeys.reserve(qsizetype(n));
        for (const QVariantList &tuple : keys.tuples) {
            QByteArray key;
            for (int i = 0; i < keys.width; ++i) {
                QByteArray part = Value::sortKey(tuple[i], terms[i].type, terms[i].collation);
                // Keys are self-delimiting, so inverting a key's bytes inverts its order alone.
                if (terms[i].descending)
                    for (char &b : part)
                        b = char(~uchar(b));
                key += part;
            }
            tupleKeys << key;
        }
        order.reserve(int(n), 0);
        for (const QByteArray &k : std::as_const(tupleKeys))
            order.add(k);
        const std::vector<int> sorted = order.sorted();
        for (size_t i = 0; i < n; ++i)
            rank[size_t(sorted[i])] =
                i == 0 ? 0 : rank[size_t(sorted[i - 1])] + (tupleKeys[sorted[i - 1]] != tupleKeys[sorted[i]]);
        return rank;
    }
    std::vector<int> byOrder(n);
    for (size_t i = 0; i < n; ++i)
        byOrder[i] = int(i);
    auto compareTuples = [&](int a, int b) {
        for (int i = 0; i < keys.width; ++i)
            if (const int c = terms[i].compare(keys.tuples[size_t(a)][i], keys.tuples[size_t(b)][i]))
                return c;
        return 0;
    };
    std::sort(byOrder.begin(), byOrder.end(), [&](int a, int b) { return compareTuples(a, b) < 0; });
    for (size_t i = 0; i < n; ++i)
        rank[size_t(byOrder[i])] =
            i == 0 ? 0 : rank[size_t(byOrder[i - 1])] + (compareTuples(byOrder[i - 1], byOrder[i]) != 0);
    return rank;
}

// The rows are already in the table's own order; a stable sort by the view's keys alone gives the order
// "view keys, then the table's order". Asking SQL for that order instead makes it sort every row by
// every key (seconds on a million rows, where grouping by a district needs only a bucket per district).
void sortByView(std::vector<qint64> &ids, const ViewKeys &keys, const QList<OrderTerm> &terms)
{
    const std::vector<int> rank = rankTuples(keys, terms);
    std::vector<size_t> start(keys.tuples.size() + 1, 0);
    for (int t : keys.rowTuple)
        ++start[size_t(rank[size_t(t)]) + 1];
    for (size_t i = 1; i < start.size(); ++i)
        start[i] += start[i - 1];
    std::vector<qint64> sorted(ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
        sorted[start[size_t(rank[size_t(keys.rowTuple[i])])]++] = ids[i];
    ids.swap(sorted);
}

QString whereClause(const SqlFragment &where)
{
    return where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.sql;
}

// Asks for the string data that the text cells of a reused row hold.
void prefetchStrings(const Row &row)
{
    for (const QVariant &cell : row) {
        const QVariant::Private &d = cell.data_ptr();
        if (!d.is_shared && d.type() == QMetaType::fromType<QString>())
            __builtin_prefetch(static_cast<const QString *>(d.storage())->constData(), 1);
    }
}

} // namespace

KeyedRowSource::KeyedRowSource(Session &session, const FieldList &fields, QString displayName,
                               Definition definition)
    : RowSource(session, fields, displayName), m_def(std::move(definition)),
      m_tableColumns(m_def.database->columns(m_def.table)), m_statements(*m_def.database, displayName),
      m_writer(*m_def.database, m_def.table, m_def.rowIdColumn, fields, m_statements, displayName)
{}

ColumnResolver KeyedRowSource::resolver() const
{
    return [this](const QString &name) -> std::optional<ColumnInfo> {
        if (const Field *f = m_fields.findStored(name))
            return ColumnInfo{f->name(), quoteIdentifier(f->name()), f->type(), f->size(), f->collation()};
        // Filters may name stored fields the dataset does not show (a key left out of the field list).
        for (const ColumnInfo &c : m_tableColumns)
            if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                return c;
        return std::nullopt;
    };
}

Collation KeyedRowSource::collationOf(const QString &column) const
{
    if (const Field *f = m_fields.findStored(column))
        return f->collation();
    if (const FieldDef *d = m_def.database->tableDef(m_def.table).field(column))
        return Value::collationOf(*d);
    return Collation::Czech;
}

std::vector<qint64> KeyedRowSource::loadIds(const RowConditions &c)
{
    const SqlFragment where = conditionsSql(m_def.where, c, true);
    // With a view the rows come with its keys, still in the table's own order; see sortByView.
    QStringList columns{quoteIdentifier(m_def.rowIdColumn)};
    QList<FieldType> types{FieldType::Integer};
    QList<OrderTerm> viewTerms;
    const ColumnResolver columnOf = resolver();
    for (const SortKey &k : c.viewOrder) {
        const auto column = columnOf(k.field);
        if (!column)
            throw EngineError(
                ErrorCode::UnknownField,
                QStringLiteral("Pole %1 pro třídění datové sady %2 neexistuje.").arg(k.field, m_displayName));
        columns << column->sqlName;
        types << column->type;
        viewTerms << OrderTerm{-1, column->type, k.descending, collationOf(column->name), false};
    }
    const QString sql = idsStatement(columns, where, c);
    std::vector<qint64> ids;
    if (c.viewOrder.isEmpty()) {
        // Ids alone are read as the integers they are stored as, without a typed value per row.
        m_def.database->forEachRawRow(sql, where.binds,
                                      [&](const SqlBackend::RawRow &row) { ids.push_back(row.integer(0)); });
        return ids;
    }
    ViewKeys keys(int(c.viewOrder.size()));
    const FieldType firstKeyType = types.value(1, FieldType::Integer);
    m_def.database->forEachRow(sql, where.binds, types, [&](QVariant *v) {
        ids.push_back(v[0].toLongLong());
        keys.add(v + 1, firstKeyType);
    });
    sortByView(ids, keys, viewTerms);
    return ids;
}

QString KeyedRowSource::idsStatement(const QStringList &columns, const SqlFragment &where,
                                     const RowConditions &c) const
{
    auto statement = [&](bool scan) {
        QStringList order;
        for (const auto &[field, desc] : std::as_const(m_def.order)) {
            QString term = quoteIdentifier(field);
            if (scan)
                term = m_def.database->backend().withoutIndex(term);
            term += m_def.database->backend().collationClause(
                m_def.collatedOrder ? collationOf(field) : Collation::Binary, m_def.caseInsensitiveOrder);
            if (desc)
                term += QStringLiteral(" DESC");
            order << term;
        }
        order << quoteIdentifier(m_def.rowIdColumn);
        return QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4")
            .arg(columns.join(QStringLiteral(", ")), quoteIdentifier(m_def.table), whereClause(where),
                 order.join(QStringLiteral(", ")));
    };
    // A filter over a table picks rows from all over its order: scanning the table and sorting what
    // passes beats walking the order's index and fetching every row it names to test it. A range (a
    // master link) is the index's own business, and without any condition the index alone answers. So
    // does an index that the condition narrows and that holds the order after it (the removed defects
    // in protocol order): it reads only the rows that pass, already sorted.
    const bool filtered =
        c.range.isEmpty() && (!c.filter.isEmpty() || !c.view.isEmpty() || !m_def.where.isEmpty());
    const QString byIndex = statement(false);
    if (!filtered)
        return byIndex;
    QSqlDatabase db = m_def.database->connection();
    if (m_def.database->backend().narrowedIndexGivesOrder(db, byIndex, where.binds))
        return byIndex;
    return statement(true);
}

std::vector<Row> KeyedRowSource::fetch(const qint64 *ids, int n)
{
    std::vector<Row> rows;
    fetchInto(ids, n, rows);
    return rows;
}

void KeyedRowSource::fetchInto(const qint64 *ids, int n, std::vector<Row> &rows)
{
    const int stored = m_fields.storedCount();
    const int width = m_fields.rowWidth();
    QString &sql = m_fetchSql[n];
    if (sql.isEmpty()) {
        QStringList cols;
        cols << quoteIdentifier(m_def.rowIdColumn);
        for (int i = 0; i < stored; ++i)
            cols << quoteIdentifier(m_fields.fields()[i]->name());
        cols << quoteIdentifier(RowVersionColumn);
        QStringList marks(n, QStringLiteral("?"));
        sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (%4)")
                  .arg(cols.join(QStringLiteral(", ")), quoteIdentifier(m_def.table),
                       quoteIdentifier(m_def.rowIdColumn), marks.join(QStringLiteral(", ")));
    }
    if (m_fetchTypes.isEmpty()) {
        for (int i = 0; i < stored; ++i) {
            m_fetchTypes << m_fields.fields()[i]->type();
            m_fetchCells << i;
        }
        m_fetchTypes << FieldType::Integer; // row version, the row's last cell
        m_fetchCells << width - 1;
    }
    rows.resize(static_cast<size_t>(n));
    // Reused rows were last touched a cache's worth of pages ago: asking for all of their memory at
    // once lets the loads overlap instead of stalling one by one as the rows come back.
    for (const Row &row : rows) {
        const char *cells = reinterpret_cast<const char *>(row.constData());
        const size_t bytes = size_t(row.size()) * sizeof(QVariant);
        for (size_t at = 0; at < bytes; at += 64)
            __builtin_prefetch(cells + at, 1);
    }
    // Ids come in the set's order, rows come back in the order the database finds them (by row id for
    // SQLite): a slot table sorted by id finds each row's place by binary search, where a linear probe
    // walked half the page for every row of a page whose ids are scattered.
    std::vector<std::pair<qint64, int>> places(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        places[size_t(k)] = {ids[k], k};
    std::sort(places.begin(), places.end());
    std::vector<bool> found(static_cast<size_t>(n));
    QSqlDatabase db = m_def.database->connection();
    m_def.database->backend().readRowsById(
        db, sql, m_fetchTypes, m_fetchCells, ids, n,
        [&](qint64 id) -> Row * {
            const auto place = std::lower_bound(places.begin(), places.end(), std::make_pair(id, 0));
            if (place == places.end() || place->first != id)
                return nullptr;
            found[size_t(place->second)] = true;
            // Rows come back in the order of their ids: the strings that rows a few places further on
            // still hold are asked for now, so that replacing them does not stall.
            if (const auto ahead = place + 4; ahead < places.end())
                prefetchStrings(rows[size_t(ahead->second)]);
            Row &row = rows[size_t(place->second)];
            if (row.size() != width)
                row.resize(width);
            return &row;
        },
        m_texts);
    for (int k = 0; k < n; ++k) {
        Row &row = rows[size_t(k)];
        if (!found[size_t(k)]) {
            // A row deleted by another workstation since the ids were read shows as an empty row until
            // refresh.
            row = Row(width);
        } else {
            // Derived fields of a reused row are the cursor's to fill afresh.
            for (int i = stored; i < width - 1; ++i)
                if (!row.at(i).isNull())
                    row[i] = QVariant();
        }
    }
}

RowsQuery KeyedRowSource::rowsQuery(const RowConditions &c)
{
    return {m_def.database, quoteIdentifier(m_def.table), conditionsSql(m_def.where, c, true)};
}

std::optional<QSet<qint64>> KeyedRowSource::idsWhere(const RowConditions &c, const QList<Field *> &keys,
                                                     const QVariantList &values, bool caseInsensitive)
{
    SqlFragment where = conditionsSql(m_def.where, c, true);
    QStringList terms;
    if (!where.isEmpty())
        terms << QLatin1Char('(') + where.sql + QLatin1Char(')');
    for (int i = 0; i < keys.size(); ++i) {
        if (values[i].isNull()) {
            terms << quoteIdentifier(keys[i]->name()) + QStringLiteral(" IS NULL");
            continue;
        }
        const bool ci = caseInsensitive && keys[i]->type() == FieldType::Text;
        terms << (ci ? QStringLiteral("lower(%1) = lower(?)") : QStringLiteral("%1 = ?"))
                     .arg(quoteIdentifier(keys[i]->name()));
        where.binds << DataSet::toStorage(values[i], keys[i]->type());
    }
    QSqlQuery q = m_def.database->exec(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3")
            .arg(quoteIdentifier(m_def.rowIdColumn), quoteIdentifier(m_def.table),
                 terms.isEmpty() ? QStringLiteral("1") : terms.join(QStringLiteral(" AND "))),
        where.binds, m_displayName);
    QSet<qint64> found;
    while (q.next())
        found.insert(q.value(0).toLongLong());
    return found;
}

Row KeyedRowSource::readWritten(qint64 id, const RowConditions &c, bool *visible)
{
    const SqlFragment where = conditionsSql(m_def.where, c, true);
    const int stored = m_fields.storedCount();
    QStringList cols;
    for (int i = 0; i < stored; ++i)
        cols << quoteIdentifier(m_fields.fields()[i]->name());
    cols << quoteIdentifier(RowVersionColumn);
    QSqlQuery &q = m_statements.run(
        QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
            .arg(cols.join(QStringLiteral(", ")),
                 where.isEmpty() ? QStringLiteral("1") : QLatin1Char('(') + where.sql + QLatin1Char(')'),
                 quoteIdentifier(m_def.table), quoteIdentifier(m_def.rowIdColumn)),
        where.binds + QVariantList{id});
    Row row(m_fields.rowWidth());
    *visible = false;
    if (q.next()) {
        for (int i = 0; i < stored; ++i)
            row[i] = DataSet::fromStorage(q.value(i), m_fields.fields()[i]->type());
        row.last() = q.value(stored);
        *visible = q.value(stored + 1).toLongLong() != 0;
    }
    q.finish();
    return row;
}

} // namespace lerk
