/*
 * Wraps one SQLite connection through QtSql for a data file in a given directory. The constructor
 * checks the directory and file, creates a missing file with restricted permissions, opens a
 * uniquely named connection by URI with an open mode and busy timeout, and has the backend
 * configure and verify it. Table definitions are read lazily and cached by lowercase name, and
 * each is checked against the definitions set with setExpectedTables once, until the table is
 * created or dropped or new expectations are set. exec prepares, binds and runs statements,
 * translating errors through the backend. begin, commit and rollback nest by depth, using
 * savepoints below the outer transaction.
 */
#include "Database.h"

#include "SqliteBackend.h"
#include "WholeFile.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QUrl>

namespace lerk {

namespace {
// QtSql registers connections by name for the whole process, so each Database needs its own name.
// The atomic fetch-and-add gives lerk-0, lerk-1 and so on, even when created from several threads.
QAtomicInt connectionCounter;
}

namespace {

// A database file name as an SQLite URI, so that the open mode is SQLite's own: "rw" never creates the
// file, even if it vanishes between the check and the open.
QString sqliteUri(const QString &filePath, Database::OpenMode mode)
{
    // Percent-encoding keeps "/" but escapes characters such as "?", "#" or spaces, so that a path
    // containing them is not read as a URI query or fragment.
    return QStringLiteral("file:") + QString::fromUtf8(QUrl::toPercentEncoding(filePath, "/")) +
           (mode == Database::OpenMode::Existing ? QStringLiteral("?mode=rw") : QStringLiteral("?mode=rwc"));
}

} // namespace

Database::Database(const QString &directory, const QString &fileName, OpenMode mode, QObject *parent)
    : QObject(parent), m_backend(std::make_unique<SqliteBackend>())
{
    if (directory.isEmpty())
        throw EngineError(ErrorCode::NoDirectory, QStringLiteral("Adresář dat není zadán."));
    const QFileInfo dirInfo(directory);
    if (dirInfo.exists() && !dirInfo.isDir())
        throw EngineError(ErrorCode::NoDirectory,
                          QStringLiteral("\"%1\" není adresář, ale soubor.").arg(directory));
    if (!dirInfo.isDir())
        throw EngineError(ErrorCode::NoDirectory,
                          QStringLiteral("Adresář \"%1\" neexistuje.").arg(directory));
    // Stored absolute, so that the file path and error messages do not depend on the working
    // directory.
    m_directory = dirInfo.absoluteFilePath();
    m_filePath = QDir(m_directory).filePath(fileName);
    const QFileInfo fileInfo(m_filePath);
    if (fileInfo.exists() && !fileInfo.isFile())
        throw EngineError(
            ErrorCode::Damaged,
            QStringLiteral("\"%1\" není soubor databáze, ale adresář nebo jiný objekt.").arg(m_filePath));
    // Existing mode refuses before anything is created; the URI's mode=rw repeats this refusal at
    // open time.
    if (!fileInfo.exists() && mode == OpenMode::Existing)
        throw EngineError(ErrorCode::NoDatabase,
                          QStringLiteral("V adresáři \"%1\" není databáze programu (soubor \"%2\" chybí).")
                              .arg(m_directory, fileName));
    // The register is for the office's users only: the file is made before SQLite opens it, so that it
    // never exists readable by everyone, and SQLite gives its journal the same permissions.
    if (!fileInfo.exists())
        WholeFile::createPrivate(m_filePath, WholeFile::OwnerAndGroup);
    m_backend->setStorageName(m_filePath);
    // Takes the number and increments it in one step, so no two instances share a name.
    m_connectionName = QStringLiteral("lerk-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    m_db = QSqlDatabase::addDatabase(m_backend->driverName(), m_connectionName);
    m_db.setDatabaseName(sqliteUri(m_filePath, mode));
    m_db.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(SqliteBackend::BusyTimeoutMs));
    // A throwing constructor never runs the destructor, so this undoes the registration itself;
    // otherwise the named connection would stay registered.
    auto discard = [this] {
        m_backend->releaseConnection(m_db);
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    };
    if (!m_db.open()) {
        // The error is taken before discard, because closing and removing the connection loses
        // lastError.
        const EngineError e = m_backend->translateError(m_db.lastError(), {});
        discard();
        throw e;
    }
    try {
        m_backend->configure(m_db);
        m_backend->verifyStorage(m_db);
    } catch (...) {
        discard();
        throw;
    }
}

Database::~Database()
{
    // Errors are ignored: an open transaction at destruction is abandoned, and there is no caller
    // left to report to.
    if (m_depth > 0) {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("ROLLBACK")); // nothing to tell anyone any more
    }
    m_backend->releaseConnection(m_db);
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QStringList Database::tableNames() const
{
    // A copy shares the same connection handle, and it lets this const method pass a non-const
    // database to the backend.
    QSqlDatabase db = m_db;
    return m_backend->tableNames(db);
}

bool Database::hasTable(const QString &name) const
{
    // Reads the table list from the database on each call; the match ignores case.
    for (const QString &t : tableNames())
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

const TableDef &Database::tableDef(const QString &name) const
{
    // The cache and the checked set are keyed by lowercase name, so differently cased names share
    // one entry.
    const QString key = name.toLower();
    auto it = m_defs.constFind(key);
    if (it == m_defs.constEnd()) {
        QSqlDatabase db = m_db;
        it = m_defs.insert(key, m_backend->readTableDef(db, name));
    }
    if (!m_matched.contains(key)) {
        if (const auto expected = m_expected.constFind(key); expected != m_expected.constEnd()) {
            // Throws SchemaMismatch. The key then stays out of m_matched, so every later call
            // checks again and refuses again, while the definition stays cached.
            checkExpected(*it, *expected);
            // The program knows which text is a code: a file made before codes were declared as such
            // still orders them by their bytes.
            TableDef &stored = m_defs[key];
            for (const FieldDef &want : expected->fields)
                for (FieldDef &have : stored.fields)
                    if (have.name.compare(want.name, Qt::CaseInsensitive) == 0)
                        have.collation = want.collation;
            // Looked up again because m_defs[key] may have detached the hash and made the old
            // iterator invalid.
            it = m_defs.constFind(key);
        }
        m_matched.insert(key);
    }
    return *it;
}

void Database::checkExpected(const TableDef &stored, const TableDef &expected) const
{
    // Builds the error and does not throw it, so each check below throws it itself.
    auto refuse = [&](const QString &what) {
        return EngineError(ErrorCode::SchemaMismatch,
                           QStringLiteral("Tabulka \"%1\" v souboru \"%2\" neodpovídá programu: %3 Soubor je "
                                          "starší, jiný nebo poškozený; s tabulkou se nepracuje.")
                               .arg(stored.name, m_filePath, what));
    };
    auto typeName = [](const FieldDef &f) {
        if (f.type == FieldType::AutoInc)
            return QStringLiteral("automatické číslo");
        return f.type == FieldType::Text && f.size > 0
                   ? QStringLiteral("%1(%2)").arg(fieldTypeCzechName(f.type)).arg(f.size)
                   : fieldTypeCzechName(f.type);
    };
    // Short and integer are stored alike; everything else must be what the program writes and reads.
    auto sameType = [](const FieldDef &a, const FieldDef &b) {
        // Text must agree in size too: Text(20) against Text(30) is refused. Short against Integer
        // passes, while AutoInc against Integer does not.
        if (a.type == FieldType::Text || b.type == FieldType::Text)
            return a.type == b.type && a.size == b.size;
        const bool aInt = a.type == FieldType::Short || a.type == FieldType::Integer;
        const bool bInt = b.type == FieldType::Short || b.type == FieldType::Integer;
        return a.type == b.type || (aInt && bInt);
    };
    for (const FieldDef &want : expected.fields) {
        const FieldDef *have = stored.field(want.name);
        if (!have)
            throw refuse(QStringLiteral("chybí pole %1.").arg(want.name));
        if (!sameType(*have, want))
            throw refuse(QStringLiteral("pole %1 má typ %2 místo %3.")
                             .arg(want.name, typeName(*have), typeName(want)));
    }
    // Extra stored fields are refused too, so the table must match the expected fields exactly in
    // both directions.
    for (const FieldDef &have : stored.fields)
        if (!expected.field(have.name))
            throw refuse(QStringLiteral("pole %1 program nezná.").arg(have.name));
}

void Database::setExpectedTables(const QList<TableDef> &defs)
{
    m_expected.clear();
    for (const TableDef &def : defs)
        m_expected.insert(def.name.toLower(), def);
    // Clearing the checked set makes the next tableDef of each table check against the new
    // expectations.
    m_matched.clear();
}

QString Database::rowIdColumn(const QString &table) const
{
    return m_backend->rowIdColumn(tableDef(table));
}

QList<ColumnInfo> Database::columns(const QString &table, const QString &qualifier) const
{
    const TableDef &def = tableDef(table);
    QList<ColumnInfo> out;
    for (const FieldDef &f : def.fields) {
        ColumnInfo c;
        c.name = f.name;
        // With a qualifier, the qualifier comes first, then a dot, then the quoted field name.
        c.sqlName = qualifier.isEmpty() ? quoteIdentifier(f.name)
                                        : qualifier + QLatin1Char('.') + quoteIdentifier(f.name);
        c.type = f.type;
        c.size = f.size;
        out << c;
    }
    return out;
}

void Database::createTable(const TableDef &def)
{
    Transaction t(*this);
    for (const QString &sql : m_backend->createTableStatements(def))
        exec(sql, {}, def.name);
    t.commit();
    // Dropped only after the commit, so the next tableDef reads the new table and checks it again.
    m_defs.remove(def.name.toLower());
    m_matched.remove(def.name.toLower());
}

void Database::createRelation(const RelationDef &rel)
{
    Transaction t(*this);
    for (const QString &sql : m_backend->createRelationStatements(rel))
        exec(sql, {}, rel.name);
    t.commit();
}

void Database::dropTable(const QString &name)
{
    // Uses the name as stored in the database, whatever case the caller used.
    exec(QStringLiteral("DROP TABLE ") + quoteIdentifier(tableDef(name).name));
    m_defs.remove(name.toLower());
    m_matched.remove(name.toLower());
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &binds, const QString &context)
{
    QSqlQuery q(m_db);
    // Forward-only queries can be read once, front to back, without Qt keeping the earlier rows.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw m_backend->translateError(q.lastError(), context, sql);
    // Binds are positional, in the order of the "?" marks in the SQL.
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (!q.exec())
        throw m_backend->translateError(q.lastError(), context, sql);
    return q;
}

int Database::execAffected(const QString &sql, const QVariantList &binds, const QString &context)
{
    QSqlQuery q = exec(sql, binds, context);
    return q.numRowsAffected();
}

int Database::deleteMatching(const QString &table, const QStringList &fields, const QVariantList &values)
{
    const TableDef &def = tableDef(table);
    QStringList terms;
    // Every field is checked before the DELETE runs, so an unknown field deletes nothing; values
    // pair with fields by position.
    for (const QString &name : fields) {
        const FieldDef *f = def.field(name);
        if (!f)
            throw EngineError(ErrorCode::UnknownField,
                              QStringLiteral("Pole %1 tabulky %2 neexistuje.").arg(excerpt(name), def.name));
        terms << quoteIdentifier(f->name) + QStringLiteral(" = ?");
    }
    const int deleted = execAffected(QStringLiteral("DELETE FROM %1 WHERE %2")
                                         .arg(quoteIdentifier(def.name), terms.join(QStringLiteral(" AND "))),
                                     values, def.name);
    // Emitted even when no row matched.
    notifyChanged(def.name);
    return deleted;
}

void Database::forEachRow(const QString &sql, const QVariantList &binds, const QList<FieldType> &types,
                          const std::function<void(QVariant *)> &sink)
{
    m_backend->readRows(m_db, sql, binds, types, sink);
}

void Database::forEachRawRow(const QString &sql, const QVariantList &binds,
                             const std::function<void(const SqlBackend::RawRow &)> &sink)
{
    m_backend->readRawRows(m_db, sql, binds, sink);
}

QVariant Database::lastInsertId(const QSqlQuery &query) const
{
    return query.lastInsertId();
}

void Database::begin()
{
    // The outermost level starts a real transaction; deeper levels use savepoints named by depth.
    // Two begins give BEGIN, then savepoint lerk1, leaving depth 2.
    if (m_depth == 0)
        exec(m_backend->beginTransactionStatement());
    else
        exec(m_backend->savepoint(QStringLiteral("lerk%1").arg(m_depth)));
    ++m_depth;
}

void Database::commit()
{
    // A commit with no open transaction is ignored.
    if (m_depth == 0)
        return;
    // A commit that fails (another workstation still reading past the busy timeout) leaves the
    // transaction open, so the caller's rollback still has something to undo.
    if (m_depth == 1)
        exec(QStringLiteral("COMMIT"));
    else
        exec(m_backend->releaseSavepoint(QStringLiteral("lerk%1").arg(m_depth - 1)));
    // Decremented only after the statement succeeds, so a failed commit keeps the depth for the
    // caller's rollback.
    --m_depth;
}

void Database::rollback()
{
    if (m_depth == 0)
        return;
    // At depth 2, this rolls back to savepoint lerk1 and releases it, which matches the name begin
    // used at that level.
    --m_depth;
    if (m_depth == 0) {
        // SQLite rolls back by itself after some failures (a full disk, an I/O error); the ROLLBACK
        // then finds no transaction, and its error must not hide the one that is being handled.
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("ROLLBACK"));
    } else {
        const QString name = QStringLiteral("lerk%1").arg(m_depth);
        exec(m_backend->rollbackToSavepoint(name));
        exec(m_backend->releaseSavepoint(name));
    }
}

// Receivers learn that the rows of this table may have changed.
void Database::notifyChanged(const QString &table)
{
    emit tableChanged(table);
}

} // namespace lerk
