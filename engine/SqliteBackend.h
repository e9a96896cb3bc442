/*
 * Declares the SQLite implementation of the SqlBackend interface. Most members only return SQL
 * text for the caller to run: schema statements, savepoints, scratch tables, attach and detach,
 * and index drops. The read methods run queries on a QSqlDatabase and hand each row to a callback.
 * The id-based reads go through boundById, which keeps one native sqlite3 statement per SQL text
 * in m_statements, so those statements are tied to the connection's raw handle. translateNative
 * gives native SQLite result codes the same EngineError form that translateError gives Qt Sql
 * errors.
 */
#pragma once

#include "SqlBackend.h"

#include <QHash>

// Forward declarations let the header name SQLite's connection and statement types without
// including sqlite3.h.
struct sqlite3;
struct sqlite3_stmt;

namespace lerk {

// SQLite: one file per alias directory, rollback journal (works on network shares), busy timeout,
// hidden auto-increment row id, relations kept by triggers.
class SqliteBackend : public SqlBackend
{
public:
    QString driverName() const override { return QStringLiteral("QSQLITE"); }
    void configure(QSqlDatabase &db) override;
    void verifyStorage(QSqlDatabase &db) override;
    // IMMEDIATE takes SQLite's write lock when the transaction starts rather than at its first
    // write, so a lock conflict shows up at BEGIN.
    QString beginTransactionStatement() const override { return QStringLiteral("BEGIN IMMEDIATE"); }

    QStringList createTableStatements(const TableDef &def) const override;
    QStringList createRelationStatements(const RelationDef &rel) const override;
    QStringList tableNames(QSqlDatabase &db) const override;
    TableDef readTableDef(QSqlDatabase &db, const QString &table) const override;
    QString rowIdColumn(const TableDef &def) const override;

    EngineError translateError(const QSqlError &error, const QString &context,
                               const QString &statement = {}) const override;
    // The same for a result code of SQLite's own API and its message.
    EngineError translateNative(int code, const QString &message, const QString &context,
                                const QString &statement) const;

    QString savepoint(const QString &name) const override;
    QString releaseSavepoint(const QString &name) const override;
    QString rollbackToSavepoint(const QString &name) const override;
    // The first overload hands every row's values to the sink; the second writes only the listed
    // cells into the row list that rowOf returns for each id.
    void readRowsById(QSqlDatabase &db, const QString &sql, const QList<FieldType> &types, const qint64 *ids,
                      int n, const std::function<void(qint64 id, QVariant *values)> &sink) override;
    void readRowsById(QSqlDatabase &db, const QString &sql, const QList<FieldType> &types,
                      const QList<int> &cells, const qint64 *ids, int n,
                      const std::function<QVariantList *(qint64 id)> &rowOf, TextMemo &texts) override;
    void readRows(QSqlDatabase &db, const QString &sql, const QVariantList &binds,
                  const QList<FieldType> &types, const std::function<void(QVariant *values)> &sink) override;
    void readRawRows(QSqlDatabase &db, const QString &sql, const QVariantList &binds,
                     const std::function<void(const RawRow &row)> &sink) override;
    void releaseConnection(QSqlDatabase &db) override;
    // A unary plus turns the column into an expression, so SQLite's planner will not use an index
    // for that term; for example name becomes +name.
    QString withoutIndex(const QString &columnSql) const override { return QLatin1Char('+') + columnSql; }
    bool narrowedIndexGivesOrder(QSqlDatabase &db, const QString &sql, const QVariantList &binds) override;
    QString scratchTable(const QString &name) const override;
    QString createScratchTableStatement(const QString &name, const TableDef &def) const override;
    QStringList scratchTables(QSqlDatabase &db, const QString &prefix) const override;
    QString attachStatement() const override;
    QString detachStatement(const QString &schema) const override;

    std::unique_ptr<BulkInsert> prepareBulkInsert(QSqlDatabase &db, const QString &sql,
                                                  const QString &context) override;
    QList<QPair<QString, QString>> rebuildableIndexes(QSqlDatabase &db, const QString &table) const override;
    QString dropIndexStatement(const QString &index) const override;
    qint64 cacheSizeKiB(QSqlDatabase &db) const override;
    void setCacheSizeKiB(QSqlDatabase &db, qint64 kib) override;

    // 8000 ms, so a locked database is waited on for eight seconds before it reports busy.
    static constexpr int BusyTimeoutMs = 8000;

private:
    // The kept statement of readRowsById for this text, bound to the ids; throws the translated error.
    sqlite3_stmt *boundById(sqlite3 *handle, const QString &sql, const qint64 *ids, int n);

    // Keyed by the exact SQL text, so two texts that differ only in spacing get separate prepared
    // statements; the pointers are raw SQLite handles, not Qt-managed queries.
    QHash<QString, sqlite3_stmt *> m_statements; // readRowsById, prepared once per text

public:
    QString collationClause(Collation collation, bool caseInsensitive = false) const override;
};

} // namespace lerk
