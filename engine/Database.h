#pragma once

#include "ColumnInfo.h"
#include "SqlBackend.h"
#include "TableDef.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <memory>

namespace lerk {

// One connection to the database file of an alias directory. Tables and queries of one process share
// it; a second Database on the same file is a second connection (another workstation, as far as
// locking and stale-row checks go). Every failure surfaces as an EngineError with a Czech message.
class Database : public QObject
{
    Q_OBJECT
public:
    // Whether opening may create the database file. Only setting up a directory creates one (lerk-tool
    // init, gen-data, the program's first start); every other open of a directory without the file
    // says so, so that a mistyped path never turns into an empty register.
    enum class OpenMode { Existing, CreateIfMissing };

    // Opens fileName inside directory. Throws NoDirectory (no such directory, or a file in its place),
    // NoDatabase (no file and mode Existing), Damaged (not a database, or a damaged one) or Io.
    Database(const QString &directory, const QString &fileName, OpenMode mode = OpenMode::Existing,
             QObject *parent = nullptr);
    ~Database() override;

    QString directory() const { return m_directory; }
    QString filePath() const { return m_filePath; }
    QSqlDatabase connection() const { return m_db; }
    SqlBackend &backend() const { return *m_backend; }

    QStringList tableNames() const;
    bool hasTable(const QString &name) const;
    // The stored definition; name compared without case. Throws UnknownTable, and SchemaMismatch when the
    // stored columns differ from the expected definition of the table (see setExpectedTables). Cursors
    // and statements ask for it before they run anything on a table.
    const TableDef &tableDef(const QString &name) const;
    // The definitions the program works with. A table among them whose stored columns differ (one
    // missing, one more, another type or size) is refused by tableDef with a message that names the
    // table and the column: an older or damaged file must not be read as if it were right.
    void setExpectedTables(const QList<TableDef> &defs);
    QString rowIdColumn(const QString &table) const;
    // Columns of a table for SQL generation, hidden columns excluded.
    QList<ColumnInfo> columns(const QString &table, const QString &qualifier = {}) const;

    void createTable(const TableDef &def);
    void createRelation(const RelationDef &rel);
    void dropTable(const QString &name);

    // Runs a statement with bound values; throws the translated error. A returned query is positioned
    // before its first row. Hot paths keep their own prepared QSqlQuery instead.
    QSqlQuery exec(const QString &sql, const QVariantList &binds = {}, const QString &context = {});
    int execAffected(const QString &sql, const QVariantList &binds = {}, const QString &context = {});
    QVariant lastInsertId(const QSqlQuery &query) const;
    // Deletes the rows of a table whose fields equal the values (stored form) and tells the readers of
    // the table; returns how many went.
    int deleteMatching(const QString &table, const QStringList &fields, const QVariantList &values);
    // Runs a statement and hands each row to sink as typed values, in the order of types. The fast way
    // to read many rows; throws the translated error.
    void forEachRow(const QString &sql, const QVariantList &binds, const QList<FieldType> &types,
                    const std::function<void(QVariant *values)> &sink);

    // The same with the values as the storage holds them, for reads that only compare or hash them.
    void forEachRawRow(const QString &sql, const QVariantList &binds,
                       const std::function<void(const SqlBackend::RawRow &row)> &sink);

    // Nested transactions; the outermost is a real transaction, inner ones are savepoints.
    void begin();
    void commit();
    void rollback();
    int transactionDepth() const { return m_depth; }

    // Tells tables and caches that rows of a table changed through this connection.
    void notifyChanged(const QString &table);

signals:
    void tableChanged(const QString &table);

private:
    void checkExpected(const TableDef &stored, const TableDef &expected) const;

    QString m_directory;
    QString m_filePath;
    QString m_connectionName;
    QSqlDatabase m_db;
    std::unique_ptr<SqlBackend> m_backend;
    mutable QHash<QString, TableDef> m_defs; // by lower-case name
    QHash<QString, TableDef> m_expected;     // by lower-case name
    mutable QSet<QString> m_matched;         // stored definitions found equal to the expected ones
    int m_depth = 0;
};

// Commits on commit(); rolls back when destroyed without it (an exception unwinding).
class Transaction
{
public:
    explicit Transaction(Database &db) : m_db(db) { m_db.begin(); }
    ~Transaction()
    {
        if (!m_done) {
            try {
                m_db.rollback();
            } catch (...) {
            }
        }
    }
    void commit()
    {
        m_db.commit();
        m_done = true;
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Database &m_db;
    bool m_done = false;
};

} // namespace lerk
