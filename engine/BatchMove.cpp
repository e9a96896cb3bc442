/*
 * Moves rows between a Database's tables and standalone SQLite files. copyTableToFile builds a new
 * file through TransferFileWriter, a temporary file beside the target that replaces the target by
 * rename only after every row is written and committed. moveFileToTable reads a file through the
 * session's readers and fills a table in one of two ways. Plain appending goes through BulkLoad.
 * For AppendUpdate with a usable unique key, rows go one at a time in a transaction: the row the
 * key matches is updated and the others are inserted. Errors raised by a move are extended to name
 * the file and table.
 */
#include "BatchMove.h"

#include "BulkLoad.h"
#include "Database.h"
#include "EngineError.h"
#include "LocalSqlValues.h"
#include "Session.h"
#include "SqliteBackend.h"
#include "SystemReason.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <filesystem>

namespace lerk {

namespace {

// Qt registers connections by name for the whole process, so the counter gives every writer a name
// of its own, even across threads.
QAtomicInt connectionCounter;

// Builds the placeholders for a positional statement; marks(3) gives "?, ?, ?".
QString marks(qsizetype count)
{
    QStringList out;
    for (qsizetype i = 0; i < count; ++i)
        out << QStringLiteral("?");
    return out.join(QStringLiteral(", "));
}

// The transfer file under construction: its own connection to a temporary file beside the target. Until
// commit() the temporary file is removed on destruction, whatever happened.
class TransferFileWriter
{
public:
    TransferFileWriter(const QString &target) : m_target(target)
    {
        const QFileInfo info(target);
        // A leading dot hides the temporary file and a UUID makes its name unique. It lies in the
        // target's directory, so the final rename stays within one directory.
        m_temp = QDir(info.absolutePath())
                     .filePath(QStringLiteral(".%1.%2.tmp")
                                   .arg(info.fileName(), QUuid::createUuid().toString(QUuid::WithoutBraces)));
        m_connectionName =
            QStringLiteral("lerk-transfer-out-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        m_db.setDatabaseName(m_temp);
        if (!m_db.open())
            fail(sqlErrorReason(m_db.lastError()));
        // No journal: until the rename nobody but us sees the file, and a failure throws it away. FULL
        // synchronisation still puts the data on disk before the rename makes it the real file.
        exec(QStringLiteral("PRAGMA journal_mode = OFF"));
        exec(QStringLiteral("PRAGMA synchronous = FULL"));
    }

    ~TransferFileWriter()
    {
        closeConnection();
        if (!m_committed) {
            QFile::remove(m_temp);
            QFile::remove(m_temp + QStringLiteral("-journal"));
        }
    }

    QSqlDatabase &connection() { return m_db; }

    void exec(const QString &sql)
    {
        QSqlQuery q(m_db);
        if (!q.exec(sql))
            fail(sqlErrorReason(q.lastError()));
    }

    [[noreturn]] void fail(const QString &reason) const
    {
        throw EngineError(ErrorCode::Io,
                          QStringLiteral("Soubor \"%1\" nelze zapsat: %2").arg(m_target, reason));
    }

    // Call this only after the SQL COMMIT. The connection is closed before the rename. If the
    // rename fails, m_committed stays false and the destructor removes the temporary file.
    void commit()
    {
        closeConnection();
        std::error_code ec;
        // rename() replaces an existing target in one step, so readers see the old file or the new one.
        std::filesystem::rename(std::filesystem::path(m_temp.toStdU16String()),
                                std::filesystem::path(m_target.toStdU16String()), ec);
        if (ec)
            fail(errorCodeReason(ec));
        m_committed = true;
    }

private:
    // Clearing the name makes a second call do nothing, so commit followed by the destructor
    // closes only once. The handle is dropped before removeDatabase so that no object still uses
    // the connection being removed.
    void closeConnection()
    {
        if (m_connectionName.isEmpty())
            return;
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        m_connectionName.clear();
    }

    QString m_target;
    QString m_temp;
    QString m_connectionName;
    QSqlDatabase m_db;
    bool m_committed = false;
};

// The key AppendUpdate matches rows by: the first unique index, without the auto-increment field
// (its values are new in every copy, so they identify nothing).
QList<const FieldDef *> updateKey(const TableDef &def)
{
    // Only the first unique index is examined: the break follows it even when all its fields are
    // auto-increment, which gives an empty key and so plain appending. Example: a unique index on
    // (ID autoinc, KOD) gives the key KOD.
    QList<const FieldDef *> key;
    for (const IndexDef &idx : def.indexes) {
        if (!idx.unique)
            continue;
        for (const QString &name : idx.fields)
            if (const FieldDef *f = def.field(name); f && f->type != FieldType::AutoInc)
                key << f;
        break;
    }
    return key;
}

// Reads the same first unique index as updateKey, so the collation matches the key actually used.
bool keyIsCaseInsensitive(const TableDef &def)
{
    for (const IndexDef &idx : def.indexes)
        if (idx.unique)
            return idx.caseInsensitive;
    return false;
}

class PreparedStatement
{
public:
    PreparedStatement(Database &db, const QString &sql, const QString &context)
        : m_db(db), m_query(db.connection()), m_context(context)
    {
        m_query.setForwardOnly(true);
        if (!m_query.prepare(sql))
            throw m_db.backend().translateError(m_query.lastError(), m_context);
    }
    // Binds by position and hands back the query, so a SELECT's caller reads the result and calls
    // finish before the next run.
    QSqlQuery &run(const QVariantList &binds)
    {
        for (int i = 0; i < binds.size(); ++i)
            m_query.bindValue(i, binds.at(i));
        if (!m_query.exec())
            throw m_db.backend().translateError(m_query.lastError(), m_context);
        return m_query;
    }

private:
    Database &m_db;
    QSqlQuery m_query;
    QString m_context;
};

} // namespace

// Example: the target out/ceny.db gets a table named ceny. Rows go over in row-id order inside one
// transaction, and the number inserted is returned. The target is replaced only after the COMMIT.
int copyTableToFile(Database &db, const QString &table, const QString &filePath)
{
    const QFileInfo info(filePath);
    if (!QFileInfo(info.absolutePath()).isDir())
        throw EngineError(ErrorCode::NoDirectory,
                          QStringLiteral("Adresář \"%1\" neexistuje (soubor \"%2\").")
                              .arg(QDir::toNativeSeparators(info.absolutePath()), filePath));
    const TableDef &source = db.tableDef(table);
    TableDef fileDef = source;
    fileDef.name = info.completeBaseName();

    QStringList columns;
    for (const FieldDef &f : source.fields)
        columns << quoteIdentifier(f.name);
    const QString columnList = columns.join(QStringLiteral(", "));

    TransferFileWriter writer(info.absoluteFilePath());
    for (const QString &sql : SqliteBackend().createTableStatements(fileDef))
        writer.exec(sql);

    int count = 0;
    writer.exec(QStringLiteral("BEGIN"));
    {
        QSqlQuery insert(writer.connection());
        if (!insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(quoteIdentifier(fileDef.name), columnList, marks(columns.size()))))
            writer.fail(sqlErrorReason(insert.lastError()));
        // Stored values go over as they are: the file keeps the same storage conventions.
        QSqlQuery rows = db.exec(
            QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                .arg(columnList, quoteIdentifier(source.name), quoteIdentifier(db.rowIdColumn(source.name))),
            {}, source.name);
        while (rows.next()) {
            for (int i = 0; i < columns.size(); ++i)
                insert.bindValue(i, rows.value(i));
            if (!insert.exec())
                writer.fail(sqlErrorReason(insert.lastError()));
            ++count;
        }
    }
    writer.exec(QStringLiteral("COMMIT"));
    writer.commit();
    return count;
}

namespace {

int moveRows(Session &session, Database &db, const QString &filePath, const QString &table, BatchMode mode)
{
    std::unique_ptr<FileTableReader> reader = session.readers().open(filePath);
    const TableDef fileDef = reader->definition();
    const TableDef dest = db.tableDef(table);
    const Formats &formats = session.formats();

    // Which file column fills which table field.
    struct Mapping
    {
        const FieldDef *field;
        int fileColumn;
    };
    QList<Mapping> mapping;
    // File columns are matched to table fields by name without case. Auto-increment fields are
    // left out, so the table numbers its own rows, and file columns with no matching field are
    // ignored.
    for (const FieldDef &f : dest.fields) {
        if (f.type == FieldType::AutoInc)
            continue;
        for (int i = 0; i < fileDef.fields.size(); ++i)
            if (fileDef.fields.at(i).name.compare(f.name, Qt::CaseInsensitive) == 0)
                mapping << Mapping{&f, i};
    }
    if (mapping.isEmpty())
        throw EngineError(
            ErrorCode::UnknownField,
            QStringLiteral("Soubor \"%1\" nemá žádné pole tabulky %2.").arg(filePath, dest.name));

    QStringList columns;
    QStringList assignments;
    for (const Mapping &m : mapping) {
        columns << quoteIdentifier(m.field->name);
        assignments << quoteIdentifier(m.field->name) + QStringLiteral(" = ?");
    }
    // Every update also raises the row-version column by one.
    assignments << QStringLiteral("%1 = %1 + 1").arg(quoteIdentifier(RowVersionColumn));
    const QString rowId = quoteIdentifier(db.rowIdColumn(dest.name));
    const QString context = QStringLiteral("%1 → %2").arg(filePath, dest.name);

    // Key fields are matched only when the file fills every one of them; otherwise rows are appended.
    QList<int> keyPositions; // into mapping
    QStringList keyTerms;
    // One key field missing from the file clears the whole key, and the move falls back to
    // appending. Text key fields get the collation clause that matches the index's case rule.
    if (mode == BatchMode::AppendUpdate) {
        const QString collate = db.backend().collationClause(Collation::Binary, keyIsCaseInsensitive(dest));
        for (const FieldDef *k : updateKey(dest)) {
            int at = -1;
            for (int i = 0; i < mapping.size(); ++i)
                if (mapping.at(i).field == k)
                    at = i;
            if (at < 0) {
                keyPositions.clear();
                keyTerms.clear();
                break;
            }
            keyPositions << at;
            // IS: an empty key field matches an empty one, as a blank is a value of the key.
            keyTerms << quoteIdentifier(k->name) + QStringLiteral(" IS ?") +
                            (k->type == FieldType::Text ? collate : QString());
        }
    }

    if (keyTerms.isEmpty()) {
        // Only appending: the rows go straight in, the indexes of an empty table built once at the end.
        QList<BulkLoad::Column> load;
        for (const Mapping &m : std::as_const(mapping))
            load << BulkLoad::Column{m.field, m.fileColumn};
        const int moved = BulkLoad(db, dest, load, formats, context).run(*reader);
        if (moved > 0)
            db.notifyChanged(dest.name);
        return moved;
    }

    Transaction tx(db);
    PreparedStatement insert(
        db,
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(quoteIdentifier(dest.name), columns.join(QStringLiteral(", ")), marks(columns.size())),
        context);
    std::optional<PreparedStatement> find;
    std::optional<PreparedStatement> update;
    if (!keyTerms.isEmpty()) {
        find.emplace(db,
                     QStringLiteral("SELECT %1 FROM %2 WHERE %3 LIMIT 1")
                         .arg(rowId, quoteIdentifier(dest.name), keyTerms.join(QStringLiteral(" AND "))),
                     context);
        update.emplace(db,
                       QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                           .arg(quoteIdentifier(dest.name), assignments.join(QStringLiteral(", ")), rowId),
                       context);
    }

    int moved = 0;
    QVariantList values;
    // Each row is converted to stored values and looked up by key with LIMIT 1. A match is updated
    // by its row id; otherwise the row is inserted. Rows written earlier in this move are found
    // too, so two file rows with the same key insert and then update one table row, and moved
    // counts both.
    reader->readRows([&](const QVariantList &row) {
        values.clear();
        for (const Mapping &m : std::as_const(mapping))
            values << toStoredValue(row.value(m.fileColumn), *m.field, formats);
        QVariant existing;
        if (find) {
            QVariantList key;
            for (int at : std::as_const(keyPositions))
                key << values.at(at);
            QSqlQuery &q = find->run(key);
            if (q.next())
                existing = q.value(0);
            q.finish();
        }
        if (existing.isValid())
            update->run(QVariantList(values) << existing);
        else
            insert.run(values);
        ++moved;
    });
    tx.commit();
    if (moved > 0)
        db.notifyChanged(dest.name);
    return moved;
}

} // namespace

int moveFileToTable(Session &session, Database &db, const QString &filePath, const QString &table,
                    BatchMode mode)
{
    // Only EngineError is reworded. A silent one, or one whose message already names the file, is
    // rethrown unchanged. Any other gets the file and table appended and keeps its code, so "X"
    // becomes "X (soubor "f", tabulka T)". Other exceptions pass through untouched.
    try {
        return moveRows(session, db, filePath, table, mode);
    } catch (const EngineError &e) {
        // A value that does not fit names its field; the person also needs to know which file it came from.
        if (e.isSilent() || e.message().contains(filePath))
            throw;
        throw EngineError(e.code(),
                          QStringLiteral("%1 (soubor \"%2\", tabulka %3)").arg(e.message(), filePath, table));
    }
}

} // namespace lerk
