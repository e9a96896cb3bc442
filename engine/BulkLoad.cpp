/*
 * Loads every row a FileTableReader yields into one table through a single prepared INSERT whose
 * columns follow the Column list. run opens a transaction, checks whether the table is empty, and
 * if so drops its rebuildable indexes and creates them again after the rows, so a broken unique
 * index fails only at the end. A value whose QVariant shape already matches its field's type is
 * bound directly; any other value goes through toStoredValue first. The backend's own bulk insert
 * is used when it offers one and GenericBulkInsert otherwise, while LoadCache enlarges the page
 * cache for the length of the load.
 */
#include "BulkLoad.h"

#include "Database.h"
#include "EngineError.h"
#include "FileTableReader.h"
#include "LocalSqlValues.h"

#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <limits>

namespace lerk {

namespace {

// The same load through Qt Sql, for a backend without a native way.
class GenericBulkInsert : public SqlBackend::BulkInsert
{
public:
    // The statement is prepared once; m_values holds one slot per placeholder, so the bind calls
    // fill the slots by column index and run sends them all.
    GenericBulkInsert(Database &db, const QString &sql, int width, QString context)
        : m_db(db), m_query(db.connection()), m_values(width), m_context(std::move(context))
    {
        // A statement that cannot be prepared throws the backend's translated error, naming the
        // SQL text.
        if (!m_query.prepare(sql))
            throw m_db.backend().translateError(m_query.lastError(), m_context, sql);
    }
    void bindNull(int column) override { m_values[column] = QVariant(); }
    void bindInteger(int column, qint64 value) override { m_values[column] = qlonglong(value); }
    void bindDouble(int column, double value) override { m_values[column] = value; }
    void bindText(int column, QStringView text) override { m_values[column] = text.toString(); }
    void bindAscii(int column, const char *text, int length) override
    {
        m_values[column] = QString::fromLatin1(text, length);
    }
    void run() override
    {
        // Slots keep their value from the previous row, so every column has to be bound again
        // before each run; BulkLoad::run does this for each column of each row.
        for (int i = 0; i < m_values.size(); ++i)
            m_query.bindValue(i, m_values.at(i));
        if (!m_query.exec())
            throw m_db.backend().translateError(m_query.lastError(), m_context);
    }

private:
    Database &m_db;
    QSqlQuery m_query;
    QVariantList m_values;
    QString m_context;
};

// Raises the connection's page cache for the load and puts back what it was, whatever happens.
class LoadCache
{
public:
    LoadCache(SqlBackend &backend, QSqlDatabase connection)
        : m_backend(backend), m_connection(std::move(connection)),
          m_before(backend.cacheSizeKiB(m_connection))
    {
        // The cache is raised only when its current size is positive and below LoadCacheKiB. For
        // example, 2000 KiB becomes 262144 and is put back afterwards, while any other value is
        // left alone and m_before is set to 0, meaning there is nothing to restore.
        if (m_before > 0 && m_before < BulkLoad::LoadCacheKiB)
            m_backend.setCacheSizeKiB(m_connection, BulkLoad::LoadCacheKiB);
        else
            m_before = 0;
    }
    ~LoadCache()
    {
        if (m_before == 0)
            return;
        try {
            m_backend.setCacheSizeKiB(m_connection, m_before);
        } catch (const EngineError &) {
            // Only memory is at stake; the connection works with the larger cache too.
        }
    }
    LoadCache(const LoadCache &) = delete;
    LoadCache &operator=(const LoadCache &) = delete;

private:
    SqlBackend &m_backend;
    QSqlDatabase m_connection;
    qint64 m_before;
};

// Short is checked against the 16-bit range and every other type against the 32-bit range. So
// 40000 passes for Integer, but for Short it falls through to the general conversion.
bool integerInRange(qint64 n, FieldType type)
{
    if (type == FieldType::Short)
        return n >= std::numeric_limits<qint16>::min() && n <= std::numeric_limits<qint16>::max();
    return n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max();
}

// "YYYY-MM-DD" into out (10 characters); false for a date outside the years 1 to 9999.
bool isoDate(const QDate &date, char *out)
{
    const int year = date.year();
    if (year < 1 || year > 9999)
        return false;
    const int parts[3] = {year, date.month(), date.day()};
    const int widths[3] = {4, 2, 2};
    int at = 0;
    for (int k = 0; k < 3; ++k) {
        if (k > 0)
            out[at++] = '-';
        int v = parts[k];
        // Digits are written right to left with zero padding, so year 987, month 3, day 5 becomes
        // "0987-03-05". No terminator is written, and callers pass the length 10 explicitly.
        for (int j = widths[k] - 1; j >= 0; --j) {
            out[at + j] = char('0' + v % 10);
            v /= 10;
        }
        at += widths[k];
    }
    return true;
}

} // namespace

BulkLoad::BulkLoad(Database &db, const TableDef &destination, QList<Column> columns, const Formats &formats,
                   QString context)
    : m_db(db), m_def(destination), m_columns(std::move(columns)), m_formats(formats),
      m_context(std::move(context))
{}

int BulkLoad::run(FileTableReader &reader)
{
    SqlBackend &backend = m_db.backend();
    QSqlDatabase connection = m_db.connection();
    const QString table = quoteIdentifier(m_def.name);
    QStringList names;
    QStringList marks;
    for (const Column &c : std::as_const(m_columns)) {
        names << quoteIdentifier(c.field->name);
        marks << QStringLiteral("?");
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));

    Transaction tx(m_db);
    bool empty = false;
    {
        // Emptiness is checked inside the transaction, so rows the caller deleted earlier in it
        // already count as gone.
        QSqlQuery q = m_db.exec(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(table), {}, m_def.name);
        empty = !q.next();
    }
    const LoadCache cache(backend, connection);

    // Dropped indexes come back before the commit; a rollback brings them back by itself.
    QList<QPair<QString, QString>> dropped;
    if (empty) {
        // Each pair holds the index name, which is used to drop it, and the statement that creates
        // it again.
        const QList<QPair<QString, QString>> indexes = backend.rebuildableIndexes(connection, m_def.name);
        try {
            for (const auto &index : indexes) {
                m_db.exec(backend.dropIndexStatement(index.first), {}, m_def.name);
                dropped << index;
            }
        } catch (const EngineError &e) {
            // Silent errors propagate unchanged. Any other failure recreates the indexes already
            // dropped, and the load then goes on with every index in place.
            if (e.isSilent())
                throw;
            // Another statement of this connection still reads (SQLite then refuses to drop): the rows
            // go in with the indexes kept.
            for (const auto &index : std::as_const(dropped))
                m_db.exec(index.second, {}, m_context);
            dropped.clear();
        }
    }

    // A null result means the backend has no native bulk insert for this statement.
    std::unique_ptr<SqlBackend::BulkInsert> insert = backend.prepareBulkInsert(connection, sql, m_context);
    if (!insert)
        insert = std::make_unique<GenericBulkInsert>(m_db, sql, int(m_columns.size()), m_context);
    const int width = int(m_columns.size());
    // bindText receives a view, so the converted QString must live on in this list until run has
    // used it; each column reuses its own slot on every row.
    QVariantList converted(width); // values that needed the general conversion, alive until run()
    int rows = 0;
    reader.readRows([&](const QVariantList &row) {
        for (int i = 0; i < width; ++i) {
            const Column &c = m_columns.at(i);
            const FieldDef &f = *c.field;
            static const QVariant none;
            // A row shorter than the column's source index binds null to that column.
            const QVariant &v = c.source < row.size() ? row.at(c.source) : none;
            // The shapes file readers hand over for the field's own type go in as they are; everything
            // else takes the general conversion, which refuses what does not fit.
            switch (v.typeId()) {
            case QMetaType::UnknownType:
                insert->bindNull(i);
                continue;
            case QMetaType::QString:
                if (f.type == FieldType::Text) {
                    const QString &text = *static_cast<const QString *>(v.constData());
                    // An empty text is stored as null, both here and after the general conversion.
                    if (text.isEmpty())
                        insert->bindNull(i);
                    else
                        insert->bindText(i, text);
                    continue;
                }
                break;
            case QMetaType::LongLong:
                if ((f.type == FieldType::Integer || f.type == FieldType::Short) &&
                    integerInRange(v.toLongLong(), f.type)) {
                    insert->bindInteger(i, v.toLongLong());
                    continue;
                }
                break;
            case QMetaType::Double:
                // NaN and infinities are left to the general conversion to accept or refuse.
                if (f.type == FieldType::Number && std::isfinite(v.toDouble())) {
                    insert->bindDouble(i, v.toDouble());
                    continue;
                }
                break;
            case QMetaType::Bool:
                if (f.type == FieldType::Logical) {
                    insert->bindInteger(i, v.toBool() ? 1 : 0);
                    continue;
                }
                break;
            case QMetaType::QDate:
                if (f.type == FieldType::Date) {
                    const QDate date = v.toDate();
                    char text[10];
                    // An invalid date binds null. A valid date outside the years 1 to 9999 fails
                    // isoDate and takes the general conversion.
                    if (!date.isValid()) {
                        insert->bindNull(i);
                        continue;
                    }
                    if (isoDate(date, text)) {
                        insert->bindAscii(i, text, 10);
                        continue;
                    }
                }
                break;
            default:
                break;
            }
            QVariant &stored = converted[i];
            stored = toStoredValue(v, f, m_formats);
            switch (stored.typeId()) {
            case QMetaType::UnknownType:
                insert->bindNull(i);
                break;
            case QMetaType::QString:
                if (stored.toString().isEmpty())
                    insert->bindNull(i);
                else
                    insert->bindText(i, *static_cast<const QString *>(stored.constData()));
                break;
            case QMetaType::Double:
                insert->bindDouble(i, stored.toDouble());
                break;
            case QMetaType::Bool:
                insert->bindInteger(i, stored.toBool() ? 1 : 0);
                break;
            // Any other stored shape is bound as an integer through toLongLong, or as null when
            // the variant is null.
            default:
                if (stored.isNull())
                    insert->bindNull(i);
                else
                    insert->bindInteger(i, stored.toLongLong());
                break;
            }
        }
        // One execution per row; an error thrown here leaves readRows and the transaction without
        // committing, so nothing of the load remains.
        insert->run();
        ++rows;
    });
    // The insert is released before the indexes are created again and the transaction commits.
    insert.reset();

    // A unique index the rows break refuses them here, with the message of a single insert.
    for (const auto &index : std::as_const(dropped))
        m_db.exec(index.second, {}, m_context);
    // The commit comes only after every dropped index has been created again.
    tx.commit();
    return rows;
}

} // namespace lerk
