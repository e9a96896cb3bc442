/*
 * Implements the engine's SQL backend for SQLite. It prepares each connection, writes tables,
 * indexes and master-detail triggers, reads a table's definition back from the schema, and turns
 * SQLite errors into Czech EngineError messages. Row reads and bulk inserts use the sqlite3 handle
 * taken from the Qt driver directly, and fall back to SqlBackend when a connection has no such
 * handle. Statements read by id stay prepared in m_statements until releaseConnection finalises
 * them. The schema names follow conventions that are written and read back: indexes are stored as
 * table_index, check constraints as field_max<n>, _date, _time or _logical, and code text columns
 * carry COLLATE BINARY.
 */
#include "SqliteBackend.h"

#include "ColumnInfo.h"
#include "CzechCollation.h"
#include "DataSet.h"
#include "SystemReason.h"

#include <QDate>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTime>
#include <cstring>
#include <sqlite3.h>
#include <string>

namespace lerk {

namespace {

// Joins the table name and the index name in the stored index name. For example, index ByDate on
// table Orders is stored as Orders_ByDate. readTableDef strips that prefix to get ByDate back, and
// it skips indexes whose names lack the prefix.
const QString IndexSeparator = QStringLiteral("_");
// The delete trigger of createRelationStatements puts this marker at the start of its RAISE
// message, followed directly by the detail table's name. translateNative looks for the marker in
// SQLite's error text and takes the word that follows it as the table to name.
const QString DetailRecordsTag = QStringLiteral("LERK9734:");

// Maps a field type to the declared SQL type. fieldFromDeclaredType reads these declarations back,
// and readBinaryMark rebuilds them word for word, so all three must stay in step. A Text field of
// size 40 becomes VARCHAR(40); one of size 0 becomes TEXT.
QString columnType(const FieldDef &f)
{
    switch (f.type) {
    case FieldType::Text:
        return f.size > 0 ? QStringLiteral("VARCHAR(%1)").arg(f.size) : QStringLiteral("TEXT");
    case FieldType::Short:
        return QStringLiteral("SMALLINT");
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::AutoInc:
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case FieldType::Number:
        return QStringLiteral("DOUBLE");
    case FieldType::Logical:
        return QStringLiteral("BOOLEAN");
    case FieldType::Date:
        return QStringLiteral("DATE");
    case FieldType::Time:
        return QStringLiteral("TIME");
    }
    // Reached only for a value outside the listed enumerators; such a field is declared as plain
    // text.
    return QStringLiteral("TEXT");
}

// Constraints that keep a value in its type whoever writes it (a statement, another tool); their
// names let translateError name the field.
QString columnChecks(const FieldDef &f)
{
    const QString c = quoteIdentifier(f.name);
    switch (f.type) {
    case FieldType::Text:
        // For a field Name of size 30 this gives a constraint named Name_max30 that checks
        // length("Name") <= 30. translateNative's pattern reads Name and 30 back out of SQLite's
        // message.
        if (f.size > 0)
            return QStringLiteral(" CONSTRAINT %1 CHECK (length(%2) <= %3)")
                .arg(quoteIdentifier(f.name + QStringLiteral("_max") + QString::number(f.size)), c)
                .arg(f.size);
        return {};
    case FieldType::Date:
        // date(x) = x holds only for text that SQLite reads as a date and writes back unchanged,
        // that is YYYY-MM-DD. When date() cannot parse the value it returns NULL, and a CHECK that
        // yields NULL passes, so ifnull turns that NULL into 0 and the check fails.
        return QStringLiteral(" CONSTRAINT %1 CHECK (%2 IS NULL OR ifnull(date(%2) = %2, 0))")
            .arg(quoteIdentifier(f.name + QStringLiteral("_date")), c);
    case FieldType::Time:
        // The same test as for dates, applied with time(), so only text that time() writes back
        // unchanged passes.
        return QStringLiteral(" CONSTRAINT %1 CHECK (%2 IS NULL OR ifnull(time(%2) = %2, 0))")
            .arg(quoteIdentifier(f.name + QStringLiteral("_time")), c);
    case FieldType::Logical:
        // Logical columns may hold only 0, 1 or NULL, the values putTyped reads back as false,
        // true or null.
        return QStringLiteral(" CONSTRAINT %1 CHECK (%2 IS NULL OR %2 IN (0, 1))")
            .arg(quoteIdentifier(f.name + QStringLiteral("_logical")), c);
    default:
        return {};
    }
}

FieldDef fieldFromDeclaredType(const QString &name, const QString &declared, bool autoInc)
{
    FieldDef f;
    f.name = name;
    // Trimming and upper-casing let "varchar(40)" or " Date " from a file written elsewhere match
    // the same branches.
    const QString t = declared.trimmed().toUpper();
    static const QRegularExpression sized(
        QStringLiteral("^(?:VARCHAR|CHAR|CHARACTER|TEXT)\\s*\\((\\d+)\\)$"));
    if (const auto m = sized.match(t); m.hasMatch()) {
        f.type = FieldType::Text;
        f.size = m.captured(1).toInt();
    } else if (t == QLatin1String("SMALLINT")) {
        f.type = FieldType::Short;
    } else if (t.startsWith(QLatin1String("INT"))) {
        f.type = autoInc ? FieldType::AutoInc : FieldType::Integer;
    } else if (t == QLatin1String("DOUBLE") || t == QLatin1String("REAL") || t == QLatin1String("FLOAT") ||
               t == QLatin1String("NUMERIC")) {
        f.type = FieldType::Number;
    } else if (t == QLatin1String("BOOLEAN") || t == QLatin1String("LOGICAL")) {
        f.type = FieldType::Logical;
    } else if (t == QLatin1String("DATE")) {
        f.type = FieldType::Date;
    } else if (t == QLatin1String("TIME")) {
        f.type = FieldType::Time;
    } else {
        f.type = FieldType::Text;
    }
    return f;
}

// Lists quoted column names separated by commas, each with an optional prefix such as "NEW.". An
// empty list gives an empty string.
QString joinedColumns(const QStringList &fields, const QString &prefix = {})
{
    QStringList out;
    for (const QString &f : fields)
        out << prefix + quoteIdentifier(f);
    return out.join(QStringLiteral(", "));
}

// "d1 = OLD.m1 AND d2 = OLD.m2"
QString pairedCondition(const QStringList &left, const QString &leftPrefix, const QStringList &right,
                        const QString &rightPrefix)
{
    QStringList terms;
    // Pairs the fields by position and stops at the shorter list, so extra fields on either side
    // take no part in the condition.
    for (int i = 0; i < left.size() && i < right.size(); ++i)
        terms << leftPrefix + quoteIdentifier(left[i]) + QStringLiteral(" = ") + rightPrefix +
                     quoteIdentifier(right[i]);
    return terms.join(QStringLiteral(" AND "));
}

// Qt's SQLite driver exposes its connection as a QVariant that holds a sqlite3 pointer. The
// type-name test returns nullptr for any other driver. On nullptr, configure throws, the read
// methods hand over to SqlBackend and prepareBulkInsert returns nullptr.
sqlite3 *nativeHandle(QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

} // namespace

void SqliteBackend::configure(QSqlDatabase &db)
{
    sqlite3 *handle = nativeHandle(db);
    if (!handle)
        throw EngineError(
            ErrorCode::General,
            QStringLiteral("Spojení s databází \"%1\" nemá ovladač SQLite.").arg(storageName()));
    // A double-quoted name that matches no column must be an error, not a text literal: otherwise a
    // file without a column the program expects gives wrong results instead of a message.
    for (const int option : {SQLITE_DBCONFIG_DQS_DML, SQLITE_DBCONFIG_DQS_DDL})
        if (const int rc = sqlite3_db_config(handle, option, 0, nullptr); rc != SQLITE_OK)
            throw translateNative(rc, QString::fromUtf8(sqlite3_errstr(rc)), {}, {});
    // Rollback journal rather than WAL: WAL needs shared memory that network shares do not give. The
    // busy timeout comes first, so that even the journal pragma waits for another workstation.
    for (const QString &pragma :
         {QStringLiteral("PRAGMA busy_timeout = %1").arg(BusyTimeoutMs),
          QStringLiteral("PRAGMA journal_mode = DELETE"), QStringLiteral("PRAGMA synchronous = FULL"),
          QStringLiteral("PRAGMA foreign_keys = OFF"), QStringLiteral("PRAGMA recursive_triggers = OFF"),
          QStringLiteral("PRAGMA cache_size = -32000")}) {
        QSqlQuery q(db);
        if (!q.exec(pragma))
            throw translateError(q.lastError(), {}, pragma);
    }
    // Views and statements order readable text by it: a connection without it would fail every such
    // statement later with SQLite's English "no such collation sequence".
    if (!CzechCollation::registerWith(handle))
        throw EngineError(ErrorCode::General,
                          QStringLiteral("Spojení s databází \"%1\" nelze připravit: chybí české řazení.")
                              .arg(storageName()));
}

void SqliteBackend::verifyStorage(QSqlDatabase &db)
{
    // Reading the schema makes SQLite look at the file: a text or another kind of file fails here, and
    // so does a copy that was cut off (its header counts more pages than the file holds).
    QSqlQuery q(db);
    const QString sql = QStringLiteral("SELECT count(*) FROM sqlite_master");
    // A statement can prepare and execute and still fail on its first step, so a missing first row
    // counts as a failure too.
    if (!q.exec(sql) || !q.next())
        throw translateError(q.lastError(), {}, sql);
}

// A code field's collation is kept in the table's own definition (defined at the end of this file).
QString binaryMark(const FieldDef &f);
void readBinaryMark(FieldDef &f, const QString &createSql);

// Builds the CREATE TABLE statement and one CREATE INDEX statement per index. Without an
// autoincrement field, a hidden RowIdColumn comes first as the table's key, and rowIdColumn
// returns whichever of the two applies. RowVersionColumn always comes last. readTableDef skips
// both hidden columns when it reads the definition back.
QStringList SqliteBackend::createTableStatements(const TableDef &def) const
{
    QStringList columns;
    const bool hasAutoInc = !def.autoIncField().isEmpty();
    if (!hasAutoInc)
        columns << quoteIdentifier(RowIdColumn) + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    for (const FieldDef &f : def.fields)
        columns << quoteIdentifier(f.name) + QLatin1Char(' ') + columnType(f) + binaryMark(f) +
                       columnChecks(f);
    columns << quoteIdentifier(RowVersionColumn) + QStringLiteral(" INTEGER NOT NULL DEFAULT 0");

    QStringList statements;
    statements << QStringLiteral("CREATE TABLE %1 (\n  %2\n)")
                      .arg(quoteIdentifier(def.name), columns.join(QStringLiteral(",\n  ")));
    // For example, a unique, case-insensitive index ByName on Name (Text) and Id (Integer) of
    // table T gives CREATE UNIQUE INDEX "T_ByName" ON "T" ("Name" COLLATE NOCASE, "Id").
    for (const IndexDef &idx : def.indexes) {
        QStringList parts;
        for (const QString &f : idx.fields) {
            QString part = quoteIdentifier(f);
            // fd is null when the index names a field that the table does not define; that column
            // then gets no NOCASE.
            const FieldDef *fd = def.field(f);
            if (idx.caseInsensitive && fd && fd->type == FieldType::Text)
                part += QStringLiteral(" COLLATE NOCASE");
            // A descending index marks every column DESC. readTableDef reads the flag back as true
            // when any key column is descending.
            if (idx.descending)
                part += QStringLiteral(" DESC");
            parts << part;
        }
        statements << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                          .arg(idx.unique ? QStringLiteral("UNIQUE ") : QString(),
                               quoteIdentifier(def.name + IndexSeparator + idx.name),
                               quoteIdentifier(def.name), parts.join(QStringLiteral(", ")));
    }
    return statements;
}

// Writes two triggers on the master table for one relation. The delete trigger aborts when detail
// rows still match the deleted row's key. The update trigger copies a changed key into the
// matching detail rows. Neither trigger acts while another master row keeps the old key, since the
// details still have a master then.
QStringList SqliteBackend::createRelationStatements(const RelationDef &rel) const
{
    const QString master = quoteIdentifier(rel.master);
    const QString detail = quoteIdentifier(rel.detail);
    // m.rowid <> OLD.rowid leaves out the row being deleted or updated, so only a second master
    // row with the same key values counts.
    const QString otherMasterKeepsKey =
        QStringLiteral("EXISTS (SELECT 1 FROM %1 AS m WHERE %2 AND m.rowid <> OLD.rowid)")
            .arg(master, pairedCondition(rel.masterFields, QStringLiteral("m."), rel.masterFields,
                                         QStringLiteral("OLD.")));
    const QString hasDetails = QStringLiteral("EXISTS (SELECT 1 FROM %1 AS d WHERE %2)")
                                   .arg(detail, pairedCondition(rel.detailFields, QStringLiteral("d."),
                                                                rel.masterFields, QStringLiteral("OLD.")));
    QStringList changed;
    QStringList assignments;
    for (int i = 0; i < rel.masterFields.size() && i < rel.detailFields.size(); ++i) {
        // IS NOT treats NULL to NULL as unchanged and NULL to a value as changed, where <> would
        // yield NULL and the WHEN would not fire.
        changed << QStringLiteral("OLD.%1 IS NOT NEW.%1").arg(quoteIdentifier(rel.masterFields[i]));
        assignments << QStringLiteral("%1 = NEW.%2")
                           .arg(quoteIdentifier(rel.detailFields[i]), quoteIdentifier(rel.masterFields[i]));
    }
    // The cascade also raises RowVersionColumn by one in every detail row that it rewrites.
    assignments << QStringLiteral("%1 = %1 + 1").arg(quoteIdentifier(RowVersionColumn));

    QStringList statements;
    // The message is the marker followed directly by the detail table's name; translateNative
    // turns it into a DetailRecordsExist error.
    statements << QStringLiteral("CREATE TRIGGER %1 BEFORE DELETE ON %2 WHEN %3 AND NOT %4 BEGIN "
                                 "SELECT RAISE(ABORT, '%5%6'); END")
                      .arg(quoteIdentifier(rel.name + QStringLiteral("_delete")), master, hasDetails,
                           otherMasterKeepsKey, DetailRecordsTag, rel.detail);
    // UPDATE OF fires only when the key columns appear in the statement's SET list, and the WHEN
    // then checks that a value really changed. For master key Code and detail key MasterCode, the
    // body is UPDATE detail SET MasterCode = NEW.Code, RowVersion = RowVersion + 1 WHERE
    // MasterCode = OLD.Code.
    statements << QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 WHEN (%4) AND NOT %5 BEGIN "
                                 "UPDATE %6 SET %7 WHERE %8; END")
                      .arg(quoteIdentifier(rel.name + QStringLiteral("_update")),
                           joinedColumns(rel.masterFields), master, changed.join(QStringLiteral(" OR ")),
                           otherMasterKeepsKey, detail, assignments.join(QStringLiteral(", ")),
                           pairedCondition(rel.detailFields, QString(), rel.masterFields,
                                           QStringLiteral("OLD.")));
    return statements;
}

QStringList SqliteBackend::tableNames(QSqlDatabase &db) const
{
    QStringList names;
    QSqlQuery q(db);
    // Leaves out SQLite's internal tables, whose names start with sqlite_. The underscore is
    // escaped because LIKE treats _ as a single-character wildcard.
    const QString sql =
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                       "ESCAPE '\\' ORDER BY name");
    if (!q.exec(sql))
        throw translateError(q.lastError(), {}, sql);
    while (q.next())
        names << q.value(0).toString();
    // next() returns false both at the end and on a failed step, so the error is checked after the
    // loop.
    if (q.lastError().isValid())
        throw translateError(q.lastError(), {}, sql);
    return names;
}

TableDef SqliteBackend::readTableDef(QSqlDatabase &db, const QString &table) const
{
    // Every step of the read is checked: a definition with fields missing would let a statement run
    // against a table it does not know.
    auto run = [&](QSqlQuery &q, const QString &sql, const QVariantList &binds = {}) {
        if (!q.prepare(sql))
            throw translateError(q.lastError(), table, sql);
        for (const QVariant &b : binds)
            q.addBindValue(b);
        if (!q.exec())
            throw translateError(q.lastError(), table, sql);
    };
    auto finished = [&](QSqlQuery &q, const QString &sql) {
        if (q.lastError().isValid())
            throw translateError(q.lastError(), table, sql);
    };
    QSqlQuery q(db);
    const QString master = QStringLiteral(
        "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
    run(q, master, {table});
    if (!q.next()) {
        finished(q, master);
        throw EngineError(ErrorCode::UnknownTable,
                          QStringLiteral("Tabulka \"%1\" neexistuje.").arg(excerpt(table, 80)));
    }
    TableDef def;
    def.name = q.value(0).toString();
    const QString createSql = q.value(1).toString();
    // AUTOINCREMENT is searched for in the whole CREATE text. Only the primary-key column is
    // affected, so a hidden RowIdColumn that carries the word leaves the other fields alone.
    const bool autoIncrement = createSql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
    q.finish();

    QSqlQuery info(db);
    const QString infoSql = QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(def.name));
    run(info, infoSql);
    int columns = 0;
    while (info.next()) {
        ++columns;
        const QString name = info.value(1).toString();
        if (name == RowIdColumn || name == RowVersionColumn)
            continue;
        // Column 5 of table_info is the column's position in the primary key, and it is 0 for
        // columns outside the key.
        const bool pk = info.value(5).toInt() > 0;
        def.fields << fieldFromDeclaredType(name, info.value(2).toString(), pk && autoIncrement);
        // Runs after the field has its type and size, because readBinaryMark rebuilds the
        // declaration from them.
        readBinaryMark(def.fields.last(), createSql);
    }
    finished(info, infoSql);
    if (columns == 0)
        throw EngineError(ErrorCode::Damaged,
                          QStringLiteral("Definici tabulky \"%1\" v souboru \"%2\" nelze přečíst.")
                              .arg(def.name, storageName()));

    QSqlQuery list(db);
    const QString listSql = QStringLiteral("PRAGMA index_list(%1)").arg(quoteIdentifier(def.name));
    run(list, listSql);
    const QString prefix = def.name + IndexSeparator;
    while (list.next()) {
        // In index_list, column 1 is the index name and column 2 its unique flag.
        const QString stored = list.value(1).toString();
        if (!stored.startsWith(prefix, Qt::CaseInsensitive))
            continue; // SQLite's own autoindexes
        IndexDef idx;
        // The prefix is compared without regard to case but cut by length, so T_ByName on a table
        // stored as T gives ByName.
        idx.name = stored.mid(prefix.size());
        idx.unique = list.value(2).toInt() != 0;
        QSqlQuery cols(db);
        const QString colsSql = QStringLiteral("PRAGMA index_xinfo(%1)").arg(quoteIdentifier(stored));
        run(cols, colsSql);
        while (cols.next()) {
            // index_xinfo also lists columns that are not part of the key, such as the row id;
            // column 5 flags the key columns.
            if (cols.value(5).toInt() == 0) // not a key column
                continue;
            idx.fields << cols.value(2).toString();
            // Columns 3 and 4 hold a column's DESC flag and its collation. Both flags become true
            // when any key column has them, because createTableStatements puts NOCASE only on Text
            // columns.
            idx.descending = idx.descending || cols.value(3).toInt() != 0;
            idx.caseInsensitive =
                idx.caseInsensitive ||
                cols.value(4).toString().compare(QLatin1String("NOCASE"), Qt::CaseInsensitive) == 0;
        }
        finished(cols, colsSql);
        // An index left without key columns cannot be recreated, so the table is reported as
        // damaged rather than given an empty index.
        if (idx.fields.isEmpty())
            throw EngineError(ErrorCode::Damaged,
                              QStringLiteral("Definici indexu \"%1\" v souboru \"%2\" nelze přečíst.")
                                  .arg(stored, storageName()));
        def.indexes << idx;
    }
    finished(list, listSql);
    return def;
}

// Returns the autoincrement field when the table has one; otherwise returns the hidden RowIdColumn
// that createTableStatements adds.
QString SqliteBackend::rowIdColumn(const TableDef &def) const
{
    const QString autoInc = def.autoIncField();
    return autoInc.isEmpty() ? RowIdColumn : autoInc;
}

EngineError SqliteBackend::translateError(const QSqlError &error, const QString &context,
                                          const QString &statement) const
{
    // Prefers the driver's database text, which is SQLite's own message and what translateNative
    // matches against, over Qt's combined text.
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    bool known = false;
    const int code = error.nativeErrorCode().toInt(&known);
    // A native code that is not a number becomes -1, and translateNative then guesses the code
    // from the message.
    return translateNative(known ? code : -1, text, context, statement);
}

namespace {

// SQLite's result code from the message when the caller had none.
int codeFromText(const QString &text)
{
    static const struct
    {
        const char *text;
        int code;
    } known[] = {
        {"database is locked", SQLITE_BUSY},       {"database table is locked", SQLITE_LOCKED},
        {"file is not a database", SQLITE_NOTADB}, {"database disk image is malformed", SQLITE_CORRUPT},
        {"unable to open", SQLITE_CANTOPEN},       {"disk I/O", SQLITE_IOERR},
        {"database or disk is full", SQLITE_FULL}, {"readonly database", SQLITE_READONLY},
        {"string or blob too big", SQLITE_TOOBIG}, {"statement too long", SQLITE_TOOBIG},
        {"out of memory", SQLITE_NOMEM},           {"constraint failed", SQLITE_CONSTRAINT}};
    // The first entry whose text occurs in the message wins. A message that matches none falls
    // back to SQLITE_ERROR, which goes on to translateNative's checks of the message text.
    for (const auto &k : known)
        if (text.contains(QLatin1String(k.text), Qt::CaseInsensitive))
            return k.code;
    return SQLITE_ERROR;
}

// Limits of SQLite that a long filter or statement meets, by the start of SQLite's message.
QString limitMessage(const QString &text)
{
    static const struct
    {
        const char *english;
        const char *czech;
    } limits[] = {
        {"Expression tree is too large", "Výraz je příliš složitý (příliš mnoho vnořených částí)."},
        {"parser stack overflow", "Příkaz je příliš složitý (příliš mnoho vnořených závorek nebo částí)."},
        {"LIKE or GLOB pattern too complex", "Vzor pro porovnání textu je příliš dlouhý nebo složitý."},
        {"too many SQL variables", "Příkaz obsahuje příliš mnoho hodnot."},
        {"variable number must be between", "Příkaz obsahuje příliš mnoho hodnot."},
        {"too many columns", "Příkaz obsahuje příliš mnoho sloupců."},
        {"too many terms in compound SELECT", "Příkaz spojuje příliš mnoho dotazů."},
        {"too many arguments on function", "Funkce v příkazu má příliš mnoho argumentů."},
        {"tables in a join", "Příkaz spojuje příliš mnoho tabulek."},
        {"too many FROM clause terms", "Příkaz spojuje příliš mnoho tabulek."},
        {"too many terms in", "Příkaz má příliš mnoho položek řazení nebo seskupení."},
        {"too many references to", "Příkaz odkazuje na jeden název příliš mnohokrát."},
        {"too many levels of trigger recursion", "Příkaz vyvolal příliš mnoho vnořených změn."},
        {"too many attached databases", "Je připojeno příliš mnoho souborů."},
        {"statement too long", "Příkaz je příliš dlouhý."},
        {"string or blob too big", "Text nebo hodnota je příliš dlouhá."},
    };
    // The first match wins, so "too many terms in compound SELECT" must stay ahead of the shorter
    // "too many terms in", which it contains. An empty result means no limit was recognised.
    for (const auto &l : limits)
        if (text.contains(QLatin1String(l.english), Qt::CaseInsensitive))
            return QString::fromUtf8(l.czech);
    return {};
}

} // namespace

EngineError SqliteBackend::translateNative(int nativeCode, const QString &text, const QString &context,
                                           const QString &statement) const
{
    // Masking with 0xff reduces an extended result code to its primary code. For example,
    // SQLITE_IOERR_READ (266) becomes 10, SQLITE_IOERR, and SQLITE_CONSTRAINT_UNIQUE becomes
    // SQLITE_CONSTRAINT.
    const int code = (nativeCode < 0 ? codeFromText(text) : nativeCode) & 0xff;
    auto withContext = [&](const QString &message) {
        // Adds a shortened context in parentheses, such as the table name, when the caller gave
        // one.
        return context.isEmpty() ? message
                                 : message + QStringLiteral(" (") + excerpt(context) + QLatin1Char(')');
    };
    // Errors a person cannot relate to a table or a file quote the statement instead, shortened; a
    // caller that gives a context (a table, a user's statement) has said what failed already.
    auto withStatement = [&](const QString &message) {
        if (!context.isEmpty() || statement.isEmpty())
            return withContext(message);
        return message + QStringLiteral(" Příkaz: ") + excerpt(statement);
    };
    const QString file = storageName();

    switch (code) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return EngineError(
            ErrorCode::Busy,
            withContext(QStringLiteral("Data jsou právě zamčena jinou stanicí. Zkuste to prosím znovu.")));
    // The file's content is at fault here, not a statement, so the message names only the file.
    case SQLITE_NOTADB:
        return EngineError(ErrorCode::Damaged,
                           QStringLiteral("Soubor \"%1\" není databáze programu (jeho obsah nemá formát "
                                          "databáze SQLite).")
                               .arg(file));
    case SQLITE_CORRUPT:
        return EngineError(ErrorCode::Damaged,
                           withContext(QStringLiteral("Soubor \"%1\" je poškozená databáze (SQLite v něm "
                                                      "našlo porušenou strukturu).")
                                           .arg(file)));
    case SQLITE_CANTOPEN:
        return EngineError(
            ErrorCode::Io,
            withContext(QStringLiteral("Soubor databáze \"%1\" nelze otevřít (chybí soubor nebo "
                                       "oprávnění, nebo to není soubor).")
                            .arg(file)));
    case SQLITE_IOERR:
        return EngineError(
            ErrorCode::Io,
            withContext(QStringLiteral("Chyba při čtení nebo zápisu souboru databáze \"%1\".").arg(file)));
    case SQLITE_FULL:
        return EngineError(
            ErrorCode::Io,
            withContext(QStringLiteral("Disk je plný, do databáze \"%1\" nelze zapsat.").arg(file)));
    case SQLITE_READONLY:
        return EngineError(
            ErrorCode::Io,
            withContext(QStringLiteral("Do databáze \"%1\" nelze zapisovat (soubor nebo adresář "
                                       "je jen pro čtení).")
                            .arg(file)));
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return EngineError(ErrorCode::Io,
                           withContext(QStringLiteral("Přístup k databázi \"%1\" byl odepřen.").arg(file)));
    case SQLITE_NOMEM:
        return EngineError(ErrorCode::General,
                           withStatement(QStringLiteral("Pro práci s databází není dost paměti.")));
    case SQLITE_INTERRUPT:
        return EngineError(ErrorCode::General,
                           withContext(QStringLiteral("Práce s databází byla přerušena.")));
    case SQLITE_TOOBIG:
        return EngineError(ErrorCode::Limit,
                           withStatement(limitMessage(text).isEmpty()
                                             ? QStringLiteral("Text nebo hodnota je příliš dlouhá.")
                                             : limitMessage(text)));
    case SQLITE_RANGE:
        return EngineError(ErrorCode::General, withStatement(QStringLiteral(
                                                   "Příkaz dostal jiný počet hodnot, než kolik jich čeká.")));
    // SQLITE_ERROR, SQLITE_CONSTRAINT and the other remaining codes are told apart by their
    // message text below.
    default:
        break;
    }

    // SQLite's text is "UNIQUE constraint failed: T.A, T.B", and the part after "failed:" names
    // the clashing columns.
    if (text.contains(QLatin1String("UNIQUE constraint failed"))) {
        QString fields = excerpt(text.section(QLatin1String("failed:"), 1).trimmed());
        return EngineError(
            ErrorCode::KeyViolation,
            withContext(QStringLiteral("Porušení klíče: záznam se stejnými hodnotami (%1) už existuje.")
                            .arg(fields)));
    }
    if (const int at = text.indexOf(DetailRecordsTag); at >= 0) {
        // Takes the text after the marker up to the first space, which is the detail table's name
        // as the delete trigger wrote it.
        const QString detail = text.mid(at + DetailRecordsTag.size()).section(QLatin1Char(' '), 0, 0);
        return EngineError(
            ErrorCode::DetailRecordsExist,
            withContext(QStringLiteral("Záznam nelze smazat: existují k němu podřízené záznamy v tabulce %1.")
                            .arg(detail)));
    }
    // Recovers the constraint names that columnChecks writes. \w+ first takes the whole name and
    // then backs off to the last known suffix, so "Due_date_date" gives the field Due_date and the
    // kind date. A name with characters outside \w does not match and falls through.
    static const QRegularExpression check(
        QStringLiteral("CHECK constraint failed: (\\w+)_(max(\\d+)|date|time|logical)"));
    if (const auto m = check.match(text); m.hasMatch()) {
        const QString field = m.captured(1);
        // For "Name_max30", group 2 is max30 and group 3 is 30, the limit quoted in the message.
        if (m.captured(2).startsWith(QLatin1String("max")))
            return EngineError(
                ErrorCode::ValueTooLong,
                withContext(
                    QStringLiteral("Hodnota pole %1 je delší než %2 znaků.").arg(field, m.captured(3))));
        return EngineError(
            ErrorCode::InvalidValue,
            withContext(QStringLiteral("Hodnota pole %1 není platné %2.")
                            .arg(field, m.captured(2) == QLatin1String("date") ? QStringLiteral("datum")
                                        : m.captured(2) == QLatin1String("time")
                                            ? QStringLiteral("čas")
                                            : QStringLiteral("logická hodnota"))));
    }
    if (text.contains(QLatin1String("NOT NULL constraint failed")))
        return EngineError(
            ErrorCode::InvalidValue,
            withContext(QStringLiteral("Pole %1 musí být vyplněno.")
                            .arg(excerpt(text.section(QLatin1String("failed:"), 1).trimmed()))));
    if (text.contains(QLatin1String("Parameter count mismatch"))) // Qt's own check
        return EngineError(ErrorCode::General, withStatement(QStringLiteral(
                                                   "Příkaz dostal jiný počet hodnot, než kolik jich čeká.")));
    // Reaches limits that SQLite reports under codes other than SQLITE_TOOBIG, such as "too many
    // columns" under SQLITE_ERROR.
    if (const QString limit = limitMessage(text); !limit.isEmpty())
        return EngineError(ErrorCode::Limit, withStatement(limit));
    if (text.contains(QLatin1String("no such table")))
        return EngineError(ErrorCode::UnknownTable,
                           withContext(QStringLiteral("Tabulka neexistuje: %1")
                                           .arg(excerpt(text.section(QLatin1Char(':'), 1).trimmed()))));
    if (text.contains(QLatin1String("no such column")))
        return EngineError(ErrorCode::UnknownField,
                           withContext(QStringLiteral("Pole neexistuje: %1")
                                           .arg(excerpt(text.section(QLatin1Char(':'), 1).trimmed()))));
    // SQLite's own text is English: the person reads the Czech reason of its code, the statement says where.
    return EngineError(ErrorCode::General,
                       withStatement(QStringLiteral("Databáze příkaz odmítla (%1).")
                                         .arg(sqliteReason(nativeCode < 0 ? code : nativeCode))));
}

namespace {

// Turns two ASCII digits into a number, so "07" gives 7. The caller must pass two digit bytes.
int twoDigits(const unsigned char *p)
{
    return (p[0] - '0') * 10 + (p[1] - '0');
}

// Puts a value into a cell, in place when the cell already holds a value of that type: a walk over many
// pages reuses the rows of pages it has left, and most of their cells keep their type from row to row.
template <typename T> void put(QVariant &cell, T &&value)
{
    using V = std::remove_cvref_t<T>;
    // Assigns in place only when the variant holds the value itself rather than a block that
    // another copy may share. This way no other QVariant sees the change, and the old value's
    // memory is reused.
    QVariant::Private &d = cell.data_ptr();
    if (!d.is_shared && d.type() == QMetaType::fromType<V>())
        *static_cast<V *>(const_cast<void *>(d.storage())) = std::forward<T>(value);
    else
        cell = QVariant(std::forward<T>(value));
}

void putNull(QVariant &cell)
{
    // An invalid QVariant is the engine's null; a cell that is already null is left untouched.
    if (cell.isValid())
        cell = QVariant();
}

// A column as the engine's typed value: QString, qlonglong, double, bool, QDate, QTime or null.
void putTyped(QVariant &cell, sqlite3_stmt *st, int col, FieldType type)
{
    // SQLite stores a value in whatever class it was given, so the class it reports is reconciled
    // with the field's type. Integers become bool for Logical, double for Number and qlonglong for
    // the other non-text types. An integer in a Text field goes on to the text path and is read as
    // its digits.
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_NULL:
        putNull(cell);
        return;
    case SQLITE_INTEGER:
        if (type == FieldType::Logical)
            return put(cell, sqlite3_column_int64(st, col) != 0);
        if (type == FieldType::Number)
            return put(cell, double(sqlite3_column_int64(st, col)));
        if (type == FieldType::Text)
            break;
        return put(cell, qlonglong(sqlite3_column_int64(st, col)));
    case SQLITE_FLOAT:
        if (type == FieldType::Number)
            return put(cell, sqlite3_column_double(st, col));
        // A real stored in an integer field is truncated toward zero, so 3.9 reads as 3. A real in
        // any other non-Number field goes on to the text path.
        if (isIntegerType(type))
            return put(cell, qlonglong(sqlite3_column_double(st, col)));
        break;
    default:
        break;
    }
    // Reached for text and blob values, and for numbers the branches above leave; SQLite renders
    // the value as text here.
    const auto *text = sqlite3_column_text(st, col);
    const int bytes = sqlite3_column_bytes(st, col);
    switch (type) {
    case FieldType::Date:
        // Stored as YYYY-MM-DD; a value of another shape was not written by the engine.
        if (bytes == 10 && text[4] == '-' && text[7] == '-') {
            const QDate d((text[0] - '0') * 1000 + (text[1] - '0') * 100 + twoDigits(text + 2),
                          twoDigits(text + 5), twoDigits(text + 8));
            if (d.isValid())
                put(cell, d);
            else
                putNull(cell);
            return;
        }
        // Date text of any other shape is left to DataSet::fromStorage.
        cell = DataSet::fromStorage(QString::fromUtf8(reinterpret_cast<const char *>(text), bytes), type);
        return;
    case FieldType::Text:
        // Empty text reads as null, so an empty string and NULL look the same to the engine.
        if (bytes == 0)
            putNull(cell);
        else
            put(cell, QString::fromUtf8(reinterpret_cast<const char *>(text), bytes));
        return;
    default:
        // Short, Integer, Number, Logical, Time and AutoInc values held as text are converted by
        // DataSet::fromStorage.
        cell = DataSet::fromStorage(QString::fromUtf8(reinterpret_cast<const char *>(text), bytes), type);
        return;
    }
}

// Rows of one protocol lie together, so a text column often repeats the value of the row read before
// it: handing out that value again shares its string instead of decoding and allocating a new one.
class ColumnReader
{
public:
    // Keeps one Last per field. m_types is a reference, so the list passed in must outlive the
    // reader; in this file it is always the caller's types argument.
    explicit ColumnReader(const QList<FieldType> &types) : m_types(types), m_last(size_t(types.size())) {}

    // col is the statement column and field is the index into the types, so a caller whose column
    // 0 holds the row id passes col = field + 1.
    void read(QVariant &cell, sqlite3_stmt *st, int col, int field)
    {
        const FieldType type = m_types[field];
        if (type != FieldType::Text || sqlite3_column_type(st, col) != SQLITE_TEXT)
            return putTyped(cell, st, col, type);
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
        const int bytes = sqlite3_column_bytes(st, col);
        if (bytes == 0)
            return putNull(cell);
        Last &last = m_last[size_t(field)];
        // The cached QString is reused only when the raw bytes match exactly. Any difference
        // decodes the text afresh and replaces the cached value.
        if (!last.valid || last.bytes.size() != size_t(bytes) ||
            std::memcmp(last.bytes.data(), text, size_t(bytes)) != 0) {
            last.bytes.assign(text, size_t(bytes));
            last.value = QString::fromUtf8(text, bytes);
            last.valid = true;
        }
        // Copying last.value shares its string data with the cache instead of allocating a new
        // string.
        put(cell, last.value);
    }

private:
    struct Last
    {
        std::string bytes;
        QString value;
        bool valid = false;
    };
    const QList<FieldType> &m_types;
    std::vector<Last> m_last;
};

} // namespace

namespace {

// Binds one value at a 1-based index and reports SQLite's result in rc. Doubles are bound as
// reals, and the integer types and bool as 64-bit integers, so true becomes 1. Every other type is
// bound as its toString() text, so a QDate becomes the ISO YYYY-MM-DD that the date check and
// putTyped expect.
void bindValue(sqlite3_stmt *st, int index, const QVariant &b, int &rc)
{
    if (b.isNull()) {
        rc = sqlite3_bind_null(st, index);
    } else if (b.typeId() == QMetaType::Double) {
        rc = sqlite3_bind_double(st, index, b.toDouble());
    } else if (b.typeId() == QMetaType::LongLong || b.typeId() == QMetaType::Int ||
               b.typeId() == QMetaType::Bool || b.typeId() == QMetaType::UInt ||
               b.typeId() == QMetaType::Short || b.typeId() == QMetaType::ULongLong) {
        rc = sqlite3_bind_int64(st, index, b.toLongLong());
    } else {
        const QByteArray text = b.toString().toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because the temporary QByteArray is gone
        // when this function returns.
        rc = sqlite3_bind_text64(st, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
    }
}

// A statement prepared and bound for one run, finalised when it goes out of scope.
struct OneShotStatement
{
    // Prepares the statement, checks that the number of values equals the number of placeholders,
    // and binds the values. Any failure finalises the statement and throws whatever fail returns
    // for the SQLite code.
    template <typename Fail>
    OneShotStatement(sqlite3 *handle, const QString &sql, const QVariantList &binds, const Fail &fail)
    {
        const QByteArray utf8 = sql.toUtf8();
        if (const int rc = sqlite3_prepare_v2(handle, utf8.constData(), int(utf8.size()), &st, nullptr);
            rc != SQLITE_OK) {
            // A failed prepare leaves st null, and finalising a null statement does nothing.
            sqlite3_finalize(st);
            st = nullptr;
            throw fail(rc);
        }
        // Too few values would leave placeholders NULL without a word; too many would be dropped.
        if (binds.size() != sqlite3_bind_parameter_count(st)) {
            sqlite3_finalize(st);
            // SQLITE_RANGE makes translateNative report that the statement received a different
            // number of values than it expects.
            throw fail(SQLITE_RANGE);
        }
        for (int i = 0; i < binds.size(); ++i) {
            int rc = SQLITE_OK;
            // SQLite numbers its parameters from 1, so value i goes to parameter i + 1.
            bindValue(st, i + 1, binds[i], rc);
            if (rc != SQLITE_OK) {
                sqlite3_finalize(st);
                throw fail(rc);
            }
        }
    }
    ~OneShotStatement() { sqlite3_finalize(st); }
    // Copying is deleted so that each statement is finalised exactly once.
    OneShotStatement(const OneShotStatement &) = delete;
    OneShotStatement &operator=(const OneShotStatement &) = delete;

    sqlite3_stmt *st = nullptr;
};

} // namespace

// Returns the statement cached for this SQL text, preparing and caching it on first use, with
// ids[0..n-1] bound to parameters 1..n. The statement stays in m_statements until
// releaseConnection. The caller must reset it after stepping, which readRowsById does through
// ResetAfter.
sqlite3_stmt *SqliteBackend::boundById(sqlite3 *handle, const QString &sql, const qint64 *ids, int n)
{
    auto fail = [&](int rc) {
        return translateNative(rc, QString::fromUtf8(sqlite3_errmsg(handle)), {}, sql);
    };
    sqlite3_stmt *st = m_statements.value(sql);
    if (!st) {
        const QByteArray utf8 = sql.toUtf8();
        if (const int rc = sqlite3_prepare_v2(handle, utf8.constData(), int(utf8.size()), &st, nullptr);
            rc != SQLITE_OK) {
            sqlite3_finalize(st);
            throw fail(rc);
        }
        m_statements.insert(sql, st);
    }
    // The SQL must have exactly n placeholders; any other count throws with SQLITE_RANGE before
    // anything is bound.
    if (n != sqlite3_bind_parameter_count(st))
        throw fail(SQLITE_RANGE);
    for (int i = 0; i < n; ++i)
        if (const int rc = sqlite3_bind_int64(st, i + 1, ids[i]); rc != SQLITE_OK) {
            // Clearing the bindings keeps values bound before the failure out of the next use of
            // the cached statement.
            sqlite3_clear_bindings(st);
            throw fail(rc);
        }
    return st;
}

namespace {

// A statement kept for the next call must leave this one clean whatever happens; reset also drops the
// read lock, so that other workstations may write between two pages.
struct ResetAfter
{
    sqlite3_stmt *st;
    ~ResetAfter()
    {
        // Reset runs first and ends the read; clearing the bindings then leaves all parameters
        // NULL for the next bind.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
};

} // namespace

// Column 0 of each row is the row id, and columns 1 to types.size() hold the fields. sink gets the
// id and a pointer to one values array that is reused for every row, so it must copy whatever it
// keeps.
void SqliteBackend::readRowsById(QSqlDatabase &db, const QString &sql, const QList<FieldType> &types,
                                 const qint64 *ids, int n,
                                 const std::function<void(qint64, QVariant *)> &sink)
{
    sqlite3 *handle = nativeHandle(db);
    if (!handle) {
        SqlBackend::readRowsById(db, sql, types, ids, n, sink);
        return;
    }
    sqlite3_stmt *st = boundById(handle, sql, ids, n);
    // Declared right after binding, so that a throw from sink or from a failed step still resets
    // the cached statement.
    const ResetAfter reset{st};
    QVarLengthArray<QVariant, 32> values(types.size());
    ColumnReader reader(types);
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int i = 0; i < types.size(); ++i)
            reader.read(values[i], st, i + 1, i);
        sink(sqlite3_column_int64(st, 0), values.data());
    }
    // Any result other than SQLITE_DONE, such as SQLITE_BUSY from another workstation's lock, ends
    // the read with a translated error.
    if (rc != SQLITE_DONE)
        throw translateNative(rc, QString::fromUtf8(sqlite3_errmsg(handle)), {}, sql);
}

// Writes each row's fields straight into the row that rowOf returns for its id, and skips ids that
// rowOf answers with null. Field i goes to position cells[i] of that row. Text is taken from
// texts, which keeps one memo per field column.
void SqliteBackend::readRowsById(QSqlDatabase &db, const QString &sql, const QList<FieldType> &types,
                                 const QList<int> &cells, const qint64 *ids, int n,
                                 const std::function<QVariantList *(qint64)> &rowOf, TextMemo &texts)
{
    sqlite3 *handle = nativeHandle(db);
    if (!handle) {
        SqlBackend::readRowsById(db, sql, types, cells, ids, n, rowOf, texts);
        return;
    }
    if (texts.columns() != types.size())
        texts.resize(int(types.size()));
    sqlite3_stmt *st = boundById(handle, sql, ids, n);
    const ResetAfter reset{st};
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QVariantList *row = rowOf(sqlite3_column_int64(st, 0));
        if (!row)
            continue;
        QVariant *out = row->data(); // detaches a row someone still shares
        for (int i = 0; i < types.size(); ++i) {
            QVariant &cell = out[cells[i]];
            const int col = i + 1;
            // Values that are not text, or text in a non-Text field, take the same conversion as
            // putTyped.
            if (types[i] != FieldType::Text || sqlite3_column_type(st, col) != SQLITE_TEXT) {
                putTyped(cell, st, col, types[i]);
                continue;
            }
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
            const int bytes = sqlite3_column_bytes(st, col);
            if (bytes == 0) {
                putNull(cell);
                continue;
            }
            const QString &value = texts.text(i, text, size_t(bytes));
            // A reused cell often holds this very string already: leave it, and the string's count, alone.
            QVariant::Private &d = cell.data_ptr();
            if (!d.is_shared && d.type() == QMetaType::fromType<QString>()) {
                QString &held = *static_cast<QString *>(const_cast<void *>(d.storage()));
                // isSharedWith compares the string data, so the assignment happens only when the
                // cell holds some other text.
                if (!held.isSharedWith(value))
                    held = value;
            } else {
                cell = QVariant(value);
            }
        }
    }
    if (rc != SQLITE_DONE)
        throw translateNative(rc, QString::fromUtf8(sqlite3_errmsg(handle)), {}, sql);
}

// Runs a statement once with its bound values. Field i is read from column i, with no id column.
// sink receives the same reused values array for every row.
void SqliteBackend::readRows(QSqlDatabase &db, const QString &sql, const QVariantList &binds,
                             const QList<FieldType> &types, const std::function<void(QVariant *)> &sink)
{
    sqlite3 *handle = nativeHandle(db);
    if (!handle) {
        SqlBackend::readRows(db, sql, binds, types, sink);
        return;
    }
    auto fail = [&](int rc) {
        return translateNative(rc, QString::fromUtf8(sqlite3_errmsg(handle)), {}, sql);
    };
    const OneShotStatement statement(handle, sql, binds, fail);
    sqlite3_stmt *st = statement.st;
    QVarLengthArray<QVariant, 32> values(types.size());
    ColumnReader reader(types);
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int i = 0; i < types.size(); ++i)
            reader.read(values[i], st, i, i);
        sink(values.data());
    }
    if (rc != SQLITE_DONE)
        throw fail(rc);
}

// Hands sink a view of the current row that reads columns on demand. The view is valid only during
// that call, because the next step replaces the statement's row.
void SqliteBackend::readRawRows(QSqlDatabase &db, const QString &sql, const QVariantList &binds,
                                const std::function<void(const RawRow &)> &sink)
{
    sqlite3 *handle = nativeHandle(db);
    if (!handle) {
        SqlBackend::readRawRows(db, sql, binds, sink);
        return;
    }
    auto fail = [&](int rc) {
        return translateNative(rc, QString::fromUtf8(sqlite3_errmsg(handle)), {}, sql);
    };
    const OneShotStatement statement(handle, sql, binds, fail);
    sqlite3_stmt *st = statement.st;
    struct Row : RawRow
    {
        sqlite3_stmt *st;
        QByteArrayView text(int c) const override
        {
            const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
            // A NULL column gives a null pointer from sqlite3_column_text, and the view is then
            // empty.
            return p ? QByteArrayView(p, sqlite3_column_bytes(st, c)) : QByteArrayView();
        }
        qint64 integer(int c) const override { return sqlite3_column_int64(st, c); }
        bool isNull(int c) const override { return sqlite3_column_type(st, c) == SQLITE_NULL; }
    } row;
    row.st = st;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        sink(row);
    if (rc != SQLITE_DONE)
        throw fail(rc);
}

bool SqliteBackend::narrowedIndexGivesOrder(QSqlDatabase &db, const QString &sql, const QVariantList &binds)
{
    // The plan's lines name each table's access ("SEARCH t USING [COVERING] INDEX i (col=?)") and a sort
    // the order still needs ("USE TEMP B-TREE FOR ORDER BY", or "... FOR RIGHT PART OF ORDER BY").
    bool searchesIndex = false;
    bool sorts = false;
    // Column 3 of each EXPLAIN QUERY PLAN row is the line of text describing one step.
    readRawRows(db, QStringLiteral("EXPLAIN QUERY PLAN ") + sql, binds, [&](const RawRow &row) {
        const QByteArrayView detail = row.text(3);
        // The line must search an index with an equality, such as "SEARCH T USING INDEX T_ByDate
        // (Kind=?)"; a range-only search has no "=" and does not count.
        if (detail.startsWith("SEARCH ") && detail.contains(" INDEX ") && detail.contains("="))
            searchesIndex = true;
        // A sort of the right part only orders the short runs that the index leaves equal.
        if (detail.contains("TEMP B-TREE") && !detail.contains("RIGHT PART") && !detail.contains("LAST TERM"))
            sorts = true;
    });
    // For example, a plan that searches an index with an equality and has no TEMP B-TREE line
    // gives true; adding "USE TEMP B-TREE FOR ORDER BY" gives false.
    return searchesIndex && !sorts;
}

void SqliteBackend::releaseConnection(QSqlDatabase &)
{
    // Finalises every statement cached by boundById, because each one belongs to the handle it was
    // prepared on. The next connection then prepares its own.
    for (sqlite3_stmt *st : std::as_const(m_statements))
        sqlite3_finalize(st);
    m_statements.clear();
}

QString SqliteBackend::savepoint(const QString &name) const
{
    // Savepoints nest inside a transaction, and the name is quoted so that any text can serve as
    // one.
    return QStringLiteral("SAVEPOINT ") + quoteIdentifier(name);
}

QString SqliteBackend::releaseSavepoint(const QString &name) const
{
    return QStringLiteral("RELEASE SAVEPOINT ") + quoteIdentifier(name);
}

QString SqliteBackend::rollbackToSavepoint(const QString &name) const
{
    return QStringLiteral("ROLLBACK TO SAVEPOINT ") + quoteIdentifier(name);
}

QString SqliteBackend::scratchTable(const QString &name) const
{
    // Qualifies the name with SQLite's temp schema, which belongs to this connection alone and
    // goes when the connection closes.
    return quoteIdentifier(QStringLiteral("temp")) + QLatin1Char('.') + quoteIdentifier(name);
}

// Declares scratch columns with only TEXT, INTEGER or REAL. There are no size or value checks and
// no hidden row id or version columns. Logical values go in as INTEGER, while dates and times go
// in as TEXT.
QString SqliteBackend::createScratchTableStatement(const QString &name, const TableDef &def) const
{
    QStringList columns;
    for (const FieldDef &f : def.fields) {
        QString type = QStringLiteral("TEXT");
        if (isIntegerType(f.type) || f.type == FieldType::Logical)
            type = QStringLiteral("INTEGER");
        else if (f.type == FieldType::Number)
            type = QStringLiteral("REAL");
        columns << quoteIdentifier(f.name) + QLatin1Char(' ') + type;
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(scratchTable(name), columns.join(QStringLiteral(", ")));
}

QStringList SqliteBackend::scratchTables(QSqlDatabase &db, const QString &prefix) const
{
    QStringList names;
    QSqlQuery q(db);
    // Compares the leading substr rather than using LIKE, so "_" and "%" in the prefix match only
    // themselves.
    q.prepare(QStringLiteral(
        "SELECT name FROM sqlite_temp_master WHERE type = 'table' AND substr(name, 1, ?) = ?"));
    q.addBindValue(prefix.size());
    q.addBindValue(prefix);
    if (!q.exec())
        throw translateError(q.lastError(), {});
    while (q.next())
        names << q.value(0).toString();
    if (q.lastError().isValid())
        throw translateError(q.lastError(), {});
    return names;
}

QString SqliteBackend::attachStatement() const
{
    // The ? takes the file name as a bound value. %1 remains in the text for the schema name that
    // the caller fills in.
    return QStringLiteral("ATTACH DATABASE ? AS %1");
}

QString SqliteBackend::detachStatement(const QString &schema) const
{
    return QStringLiteral("DETACH DATABASE ") + quoteIdentifier(schema);
}

QString SqliteBackend::collationClause(Collation collation, bool caseInsensitive) const
{
    // Case-insensitive ordering takes precedence over the Czech collation. Binary gives no clause,
    // because SQLite orders by BINARY by default.
    if (caseInsensitive)
        return QStringLiteral(" COLLATE NOCASE");
    if (collation == Collation::Czech)
        return QStringLiteral(" COLLATE ") + QLatin1String(CzechCollation::SqlName);
    return {};
}

// Code fields (Binary) are declared with an explicit COLLATE BINARY, which orders as the column would
// anyway, so that reading the definition back tells them from readable text.
QString binaryMark(const FieldDef &f)
{
    // Only Text fields with Binary collation get the mark; any other field gets an empty string.
    return f.type == FieldType::Text && f.collation == Collation::Binary ? QStringLiteral(" COLLATE BINARY")
                                                                         : QString();
}

// Rebuilds the column's declaration as createTableStatements writes it, mark included, and looks
// for it in the table's CREATE text without regard to case. If the declaration is found the field
// is Binary, otherwise Czech. For example, field Code of size 10 is Binary when "Code" VARCHAR(10)
// COLLATE BINARY occurs. A column declared as CHAR(10) COLLATE BINARY does not match and reads as
// Czech.
void readBinaryMark(FieldDef &f, const QString &createSql)
{
    if (f.type != FieldType::Text)
        return;
    // Set to Binary first so that binaryMark adds the mark to the declaration being searched for.
    f.collation = Collation::Binary;
    const QString declared = quoteIdentifier(f.name) + QLatin1Char(' ') + columnType(f) + binaryMark(f);
    f.collation = createSql.contains(declared, Qt::CaseInsensitive) ? Collation::Binary : Collation::Czech;
}

} // namespace lerk

namespace lerk {

namespace {

// One INSERT kept prepared on the connection's own handle for the whole load: values go in as SQLite
// takes them, without a QVariant per cell.
class SqliteBulkInsert : public SqlBackend::BulkInsert
{
public:
    // Owns the prepared INSERT and finalises it when destroyed. Column numbers are 0-based, and
    // each bind call adds 1 for SQLite's 1-based parameters.
    SqliteBulkInsert(const SqliteBackend &backend, sqlite3 *handle, sqlite3_stmt *statement, QString sql,
                     QString context)
        : m_backend(backend), m_handle(handle), m_statement(statement), m_sql(std::move(sql)),
          m_context(std::move(context))
    {}
    ~SqliteBulkInsert() override { sqlite3_finalize(m_statement); }

    void bindNull(int column) override { sqlite3_bind_null(m_statement, column + 1); }
    void bindInteger(int column, qint64 value) override
    {
        sqlite3_bind_int64(m_statement, column + 1, value);
    }
    void bindDouble(int column, double value) override
    {
        sqlite3_bind_double(m_statement, column + 1, value);
    }
    void bindText(int column, QStringView text) override
    {
        // SQLITE_STATIC means SQLite keeps the pointer without copying, so the text must stay
        // alive until run() has stepped. The length is in bytes, two per UTF-16 unit.
        sqlite3_bind_text16(m_statement, column + 1, text.utf16(), int(text.size() * 2), SQLITE_STATIC);
    }
    void bindAscii(int column, const char *text, int length) override
    {
        // SQLITE_TRANSIENT copies the bytes at once, so the caller's buffer may change right after
        // this call.
        sqlite3_bind_text(m_statement, column + 1, text, length, SQLITE_TRANSIENT);
    }
    // Inserts one row from the current bindings. Reset keeps the bindings, so a column that is not
    // rebound before the next run inserts its previous value again.
    void run() override
    {
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_DONE) {
            sqlite3_reset(m_statement);
            return;
        }
        // The message is read before the reset, because resetting the statement can change what
        // sqlite3_errmsg reports.
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_handle));
        sqlite3_reset(m_statement);
        throw m_backend.translateNative(rc, message, m_context, m_sql);
    }

private:
    const SqliteBackend &m_backend;
    sqlite3 *m_handle;
    sqlite3_stmt *m_statement;
    QString m_sql;
    QString m_context;
};

} // namespace

// Prepares the INSERT on the native handle and hands ownership to a SqliteBulkInsert. When the
// connection has no SQLite handle, it returns nullptr instead.
std::unique_ptr<SqlBackend::BulkInsert> SqliteBackend::prepareBulkInsert(QSqlDatabase &db, const QString &sql,
                                                                         const QString &context)
{
    sqlite3 *handle = nativeHandle(db);
    if (!handle)
        return nullptr;
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *st = nullptr;
    if (const int rc = sqlite3_prepare_v2(handle, utf8.constData(), int(utf8.size()), &st, nullptr);
        rc != SQLITE_OK) {
        // The message is taken before the finalize, which could replace the connection's error
        // state.
        const QString message = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_finalize(st);
        throw translateNative(rc, message, context, sql);
    }
    return std::make_unique<SqliteBulkInsert>(*this, handle, st, sql, context);
}

QList<QPair<QString, QString>> SqliteBackend::rebuildableIndexes(QSqlDatabase &db, const QString &table) const
{
    // Indexes SQLite makes for constraints of the table itself have no statement and cannot be dropped;
    // the engine makes none, but a file from elsewhere may.
    const QString sql = QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND "
                                       "tbl_name = ? COLLATE NOCASE AND sql IS NOT NULL ORDER BY name");
    // Returns pairs of index name and stored CREATE INDEX text. With dropIndexStatement, these let
    // a table's indexes be dropped and written again from their own statements.
    QSqlQuery q = runForward(db, sql, {table});
    QList<QPair<QString, QString>> out;
    while (q.next())
        out << qMakePair(q.value(0).toString(), q.value(1).toString());
    // As in tableNames, a failed step ends the loop quietly and is caught only by this check.
    if (q.lastError().isValid())
        throw translateError(q.lastError(), table, sql);
    return out;
}

QString SqliteBackend::dropIndexStatement(const QString &index) const
{
    return QStringLiteral("DROP INDEX ") + quoteIdentifier(index);
}

qint64 SqliteBackend::cacheSizeKiB(QSqlDatabase &db) const
{
    const QString sql = QStringLiteral("PRAGMA cache_size");
    QSqlQuery q = runForward(db, sql, {});
    if (!q.next())
        return 0;
    const qint64 value = q.value(0).toLongLong();
    q.finish();
    if (value < 0)
        return -value;
    // A positive size counts pages.
    QSqlQuery pageSize = runForward(db, QStringLiteral("PRAGMA page_size"), {});
    // When the page size cannot be read, 4096 bytes are assumed.
    const qint64 page = pageSize.next() ? pageSize.value(0).toLongLong() : 4096;
    return value * page / 1024;
}

void SqliteBackend::setCacheSizeKiB(QSqlDatabase &db, qint64 kib)
{
    // A negative size is KiB, whatever the page size.
    runForward(db, QStringLiteral("PRAGMA cache_size = %1").arg(-kib), {}).finish();
}

} // namespace lerk
