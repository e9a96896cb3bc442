#pragma once

#include "EngineError.h"
#include "TableDef.h"
#include "TextMemo.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

namespace lerk {

// Everything that differs between SQL dialects lives behind this interface: connection set-up, DDL of
// tables, indexes and relations, reading a table definition back, and turning native errors into
// engine errors. Nothing outside engine/ sees a dialect.
class SqlBackend
{
public:
    virtual ~SqlBackend() = default;

    virtual QString driverName() const = 0;       // Qt Sql driver, e.g. "QSQLITE"
    virtual void configure(QSqlDatabase &db) = 0; // after open: timeouts, journal, collations
    // After configure: makes sure the storage is a sound database before anything reads a table (a
    // file of another kind, a cut-off copy); throws a Damaged error that names it.
    virtual void verifyStorage(QSqlDatabase &) {}
    // The file or database that messages name.
    void setStorageName(const QString &name) { m_storageName = name; }
    const QString &storageName() const { return m_storageName; }
    // Starts the outermost transaction. Every transaction of the engine may write, so it takes the write
    // lock at once: a reader that upgrades later could meet another writer with no way to wait.
    virtual QString beginTransactionStatement() const { return QStringLiteral("BEGIN"); }

    virtual QStringList createTableStatements(const TableDef &def) const = 0;
    virtual QStringList createRelationStatements(const RelationDef &rel) const = 0;
    virtual QStringList tableNames(QSqlDatabase &db) const = 0;
    // The definition as stored, with the table's real name; throws UnknownTable.
    virtual TableDef readTableDef(QSqlDatabase &db, const QString &table) const = 0;
    // Name of the column that identifies a row of the table for the engine.
    virtual QString rowIdColumn(const TableDef &def) const = 0;

    // A native error as an engine error with a Czech message; context (a table, a file) and the failed
    // statement are quoted shortened.
    virtual EngineError translateError(const QSqlError &error, const QString &context,
                                       const QString &statement = {}) const = 0;

    // Savepoint statements for nested transactions.
    virtual QString savepoint(const QString &name) const = 0;
    virtual QString releaseSavepoint(const QString &name) const = 0;
    virtual QString rollbackToSavepoint(const QString &name) const = 0;

    // Reads the rows with the given ids of "SELECT <id>, <columns...> FROM ... WHERE <id> IN (?, ...)"
    // (n placeholders) and hands each row to sink as typed values (QString, qlonglong, double, bool,
    // QDate, QTime or null), the id first. This is the path every row a grid shows takes, so a backend
    // may read its native API instead of going through Qt Sql's generic values.
    virtual void readRowsById(QSqlDatabase &db, const QString &sql, const QList<FieldType> &types,
                              const qint64 *ids, int n,
                              const std::function<void(qint64 id, QVariant *values)> &sink);
    // The same read written straight into rows: rowOf(id) names the row that takes the row's values
    // (nullptr skips it; the row already has its full width) and cells[i] the place in it of the i-th
    // typed value. The rows may be reused ones: a cell that holds a value of the type read is overwritten
    // in place, which spares building and destroying a value per cell when a long walk recycles the
    // pages it has left behind. Texts come from (and go into) texts, whose columns are those of types.
    virtual void readRowsById(QSqlDatabase &db, const QString &sql, const QList<FieldType> &types,
                              const QList<int> &cells, const qint64 *ids, int n,
                              const std::function<QVariantList *(qint64 id)> &rowOf, TextMemo &texts);
    // Runs a statement and hands each row to sink as typed values. For bulk reads (recounts, exports)
    // that would otherwise pay for a generic value per cell.
    virtual void readRows(QSqlDatabase &db, const QString &sql, const QVariantList &binds,
                          const QList<FieldType> &types, const std::function<void(QVariant *values)> &sink);
    // A row as the storage holds it, valid only while the sink runs: text as UTF-8 bytes (empty for
    // null), integers as they are. For bulk reads that only compare or hash values (the recount's keys)
    // and would otherwise pay for a QString per cell.
    class RawRow
    {
    public:
        virtual ~RawRow() = default;
        virtual QByteArrayView text(int column) const = 0;
        virtual qint64 integer(int column) const = 0;
        virtual bool isNull(int column) const = 0;
    };
    virtual void readRawRows(QSqlDatabase &db, const QString &sql, const QVariantList &binds,
                             const std::function<void(const RawRow &row)> &sink);
    // Drops whatever the backend keeps per connection; called before the connection closes.
    virtual void releaseConnection(QSqlDatabase &) {}

    // A column term that the planner should not answer through an index (when every row is read anyway,
    // a scan and a sort beat walking an index and fetching each row by it).
    virtual QString withoutIndex(const QString &columnSql) const { return columnSql; }
    // Whether the planner answers this statement by walking an index that the condition narrows, in the
    // statement's order: then that walk reads only the rows that pass, already ordered, and beats the
    // scan and sort that withoutIndex asks for.
    virtual bool narrowedIndexGivesOrder(QSqlDatabase &, const QString &, const QVariantList &)
    {
        return false;
    }

    // Scratch tables: private to the connection, gone when it closes. They hold rows in stored form
    // so that a file or another connection's table can take part in one statement.
    virtual QString scratchTable(const QString &name) const = 0; // how SQL refers to it
    virtual QString createScratchTableStatement(const QString &name, const TableDef &def) const = 0;
    virtual QStringList scratchTables(QSqlDatabase &db, const QString &prefix) const = 0;

    // Makes another database file reachable under a schema name (for transfer files).
    virtual QString attachStatement() const = 0; // binds: file path, then the schema name is inlined
    virtual QString detachStatement(const QString &schema) const = 0;

    // Bulk loading: many rows moved into one table through one prepared INSERT, bound straight from the
    // values the caller already has in stored form. The characters given to bindText must stay valid
    // until run(). run() executes the statement for the bound row and makes it ready for the next one;
    // it throws the translated error (with context), so a key or a field length is refused exactly as a
    // single insert is.
    class BulkInsert
    {
    public:
        virtual ~BulkInsert() = default;
        virtual void bindNull(int column) = 0;
        virtual void bindInteger(int column, qint64 value) = 0;
        virtual void bindDouble(int column, double value) = 0;
        virtual void bindText(int column, QStringView text) = 0;
        virtual void bindAscii(int column, const char *text, int length) = 0; // copied at once
        virtual void run() = 0;
    };
    // nullptr when the backend has no native way; callers then bind through Qt Sql.
    virtual std::unique_ptr<BulkInsert> prepareBulkInsert(QSqlDatabase &, const QString & /*sql*/,
                                                          const QString & /*context*/)
    {
        return nullptr;
    }
    // The indexes of a table that a bulk load into the empty table may drop and create again afterwards
    // (building an index over the loaded rows beats keeping it row by row), each as its name and the
    // statement that creates it as it was. None when the backend keeps no such indexes.
    virtual QList<QPair<QString, QString>> rebuildableIndexes(QSqlDatabase &, const QString & /*table*/) const
    {
        return {};
    }
    virtual QString dropIndexStatement(const QString & /*index*/) const { return {}; }
    // The connection's page cache in KiB, and setting it; for the length of a bulk load. 0: not known.
    virtual qint64 cacheSizeKiB(QSqlDatabase &) const { return 0; }
    virtual void setCacheSizeKiB(QSqlDatabase &, qint64) {}

    // What follows a column term so that it orders, groups and compares text by the collation (with a
    // leading blank; empty for the byte order). caseInsensitive asks for the order of a case-insensitive
    // index instead: the byte order with ASCII letters folded.
    virtual QString collationClause(Collation collation, bool caseInsensitive = false) const = 0;

protected:
    // Prepares, binds and runs a statement for one forward pass; throws the translated error.
    QSqlQuery runForward(QSqlDatabase &db, const QString &sql, const QVariantList &binds) const;

private:
    QString m_storageName;
};

} // namespace lerk
