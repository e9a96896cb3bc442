/*
 * Runs the program's local SQL statements, as parsed by the localsql parser, on the session's
 * databases. execute parses the text, checks that the WHERE placeholders match the values given,
 * and lets a Translator handle the statement by its kind. DELETE and UPDATE each become one
 * statement in a transaction. INSERT writes VALUES rows, bulk-loads a file, or runs INSERT …
 * SELECT from the same table, an attached database or a staged scratch table. planSelect turns a
 * SELECT into a SelectPlan: either a keyed plan naming a table's stored fields, or SQL built by
 * buildSelect, with a file's rows first copied into a scratch table. guarded adds the statement's
 * text to most errors.
 */
#include "LocalSql.h"

#include "BulkLoad.h"
#include "Database.h"
#include "EngineError.h"
#include "FilterExpr.h"
#include "LocalSqlParameters.h"
#include "LocalSqlParser.h"
#include "LocalSqlValues.h"
#include "Session.h"
#include "SqlBackend.h"
#include "Value.h"

#include <QAtomicInt>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace lerk {

using namespace localsql;

namespace {

// Shared by all callers in the process; only uniqueness of the returned numbers matters, so
// relaxed ordering is enough.
QAtomicInt nameCounter;

// A unique name for a scratch table or an attached schema; never derived from user text.
QString scratchName(const QString &prefix)
{
    // fetchAndAddRelaxed returns the value before the increment. With prefix "lerk_stage_" and the
    // counter at 7, this gives lerk_stage_7 and leaves the counter at 8.
    return prefix + QString::number(nameCounter.fetchAndAddRelaxed(1));
}

// Marked noreturn so that a function returning int can end with this call, as run(const
// SelectStatement &) does.
[[noreturn]] void syntaxError(const QString &statement, const QString &what)
{
    throw EngineError(ErrorCode::SqlSyntax, syntaxMessage(statement, what));
}

// Covers every field of the definition, so a condition can name fields that a statement does not
// select.
QList<ColumnInfo> columnsOf(const TableDef &def)
{
    QList<ColumnInfo> out;
    for (const FieldDef &f : def.fields)
        out << ColumnInfo{f.name, quoteIdentifier(f.name), f.type, f.size, f.collation};
    return out;
}

// Callers take the returned definition's name from here on, rather than the spelling written in
// the statement.
const FieldDef &fieldOf(const TableDef &def, const QString &name)
{
    if (const FieldDef *f = def.field(name))
        return *f;
    throw EngineError(ErrorCode::UnknownField,
                      QStringLiteral("Pole \"%1\" v tabulce %2 neexistuje.").arg(name, def.name));
}

using RowSink = std::function<void(const QVariantList &row)>;
using RowSource = std::function<void(const RowSink &sink)>;

// Copies rows (already in stored form) into a TEMP table of the connection, so that a file or a table
// another connection owns can take part in one SQL statement. Returns the table as SQL refers to it.
QString stageRows(Database &db, const TableDef &def, const QString &name, const RowSource &rows)
{
    // One placeholder per field: each row must hold the fields in definition order, already
    // converted to stored form.
    const QStringList marks(def.fields.size(), QStringLiteral("?"));
    const QString table = db.backend().scratchTable(name);
    // The creating statement gets the bare name; inserts and later queries use the reference from
    // scratchTable.
    db.exec(db.backend().createScratchTableStatement(name, def), {}, name);

    // Prepared once and rebound for each row, so a large file costs a single prepare.
    QSqlQuery insert(db.connection());
    if (!insert.prepare(
            QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, marks.join(QLatin1Char(',')))))
        throw db.backend().translateError(insert.lastError(), name);
    const int width = int(def.fields.size());
    // A failed insert throws out of the row callback, so the caller's commit is never reached.
    rows([&](const QVariantList &row) {
        for (int i = 0; i < width; ++i)
            insert.bindValue(i, row.value(i));
        if (!insert.exec())
            throw db.backend().translateError(insert.lastError(), name);
    });
    return table;
}

// Keeps another database file reachable from a connection for one statement. SQLite refuses ATTACH
// inside a transaction, so the attachment is made before the statement's transaction and outlives it.
class Attachment
{
public:
    // The schema name comes from the counter and is quoted into ATTACH; the file path goes in only
    // as a bound value.
    Attachment(Database &db, const QString &filePath)
        : m_db(db), m_schema(scratchName(QStringLiteral("lerk_src")))
    {
        m_db.exec(m_db.backend().attachStatement().arg(quoteIdentifier(m_schema)), {filePath}, filePath);
    }
    ~Attachment()
    {
        // A destructor must not throw, so a failed detach is dropped here.
        try {
            m_db.exec(m_db.backend().detachStatement(m_schema));
        } catch (const EngineError &) {
            // The connection stays usable; the schema goes when the connection closes.
        }
    }
    // Copying is deleted because two copies would both detach the same schema.
    Attachment(const Attachment &) = delete;
    Attachment &operator=(const Attachment &) = delete;

    // For schema lerk_src3 and table Orders this gives the two quoted identifiers joined by a dot.
    QString table(const QString &name) const
    {
        return quoteIdentifier(m_schema) + QLatin1Char('.') + quoteIdentifier(name);
    }

private:
    Database &m_db;
    QString m_schema;
};

// A table a statement names, resolved: an alias table (db set) or a file (reader set).
struct Target
{
    // resolve sets exactly one of db and reader, depending on whether the reference is a file.
    Database *db = nullptr;
    TableDef def;
    std::unique_ptr<FileTableReader> reader;
};

struct BuiltSelect
{
    SqlFragment sql;
    QList<ColumnInfo> columns;
};

// Translates one parsed statement over the session's tables.
class Translator
{
public:
    // values is kept by reference, so the Translator must not outlive the list passed to execute
    // or planSelect.
    Translator(Session &session, const QString &defaultAlias, const QString &statement,
               const QVariantList &values)
        : m_session(session), m_defaultAlias(defaultAlias), m_statement(statement), m_values(values)
    {}

    // Every error but a syntax error (which quotes the statement already) gets told which statement
    // failed: the same message may come from any of a procedure's statements.
    template <typename F> auto guarded(F &&run)
    {
        try {
            return run();
        } catch (const EngineError &e) {
            // Syntax errors already quote the statement, and silent errors pass on unchanged;
            // every other error is rethrown with the same code and an excerpt of the statement.
            if (e.code() == ErrorCode::SqlSyntax || e.isSilent())
                throw;
            throw EngineError(e.code(),
                              QStringLiteral("%1 Příkaz: %2").arg(e.message(), excerpt(m_statement)));
        }
    }

    int run(const SelectStatement &)
    {
        // A SELECT is refused here; planSelect is its way in.
        syntaxError(m_statement, QStringLiteral("příkaz SELECT nemění data, spouští se jako dotaz"));
    }

    int run(const DeleteStatement &del)
    {
        Target t = resolveWritable(del.from);
        const SqlFragment where = whereSql(del.where, t.def);
        QString sql = QStringLiteral("DELETE FROM ") + quoteIdentifier(t.def.name);
        if (!where.isEmpty())
            sql += QStringLiteral(" WHERE ") + where.sql;
        // The commit is reached only when execAffected returns without throwing.
        Transaction tx(*t.db);
        const int n = t.db->execAffected(sql, where.binds, t.def.name);
        tx.commit();
        // Open views are told of a change only when at least one row was deleted.
        if (n > 0)
            t.db->notifyChanged(t.def.name);
        return n;
    }

    int run(const UpdateStatement &upd)
    {
        Target t = resolveWritable(upd.table);
        QStringList sets;
        QVariantList binds;
        QStringList assigned;
        for (const Assignment &a : upd.assignments) {
            const FieldDef &f = fieldOf(t.def, a.field);
            // Duplicates are found by the resolved field name, so the same field written twice in
            // different spellings is still refused.
            if (assigned.contains(f.name))
                syntaxError(m_statement, QStringLiteral("pole %1 je za SET uvedeno dvakrát").arg(f.name));
            assigned << f.name;
            sets << quoteIdentifier(f.name) + QStringLiteral(" = ?");
            // SET binds come first and the WHERE binds are appended later, matching the order of
            // the ? marks in the SQL text.
            binds << literalValue(a.value, f);
        }
        // Open tables notice that a row changed under them by its version.
        sets << QStringLiteral("%1 = %1 + 1").arg(quoteIdentifier(RowVersionColumn));
        const SqlFragment where = whereSql(upd.where, t.def);
        QString sql = QStringLiteral("UPDATE %1 SET %2")
                          .arg(quoteIdentifier(t.def.name), sets.join(QStringLiteral(", ")));
        if (!where.isEmpty())
            sql += QStringLiteral(" WHERE ") + where.sql;
        binds << where.binds;
        Transaction tx(*t.db);
        const int n = t.db->execAffected(sql, binds, t.def.name);
        tx.commit();
        if (n > 0)
            t.db->notifyChanged(t.def.name);
        return n;
    }

    int run(const InsertStatement &ins)
    {
        Target dest = resolveWritable(ins.into);
        const QList<const FieldDef *> columns = insertColumns(ins, dest.def);
        QStringList names;
        for (const FieldDef *f : columns)
            names << quoteIdentifier(f->name);
        // The head ends with a space, so either VALUES or a SELECT can follow it directly.
        const QString head = QStringLiteral("INSERT INTO %1 (%2) ")
                                 .arg(quoteIdentifier(dest.def.name), names.join(QStringLiteral(", ")));
        const int n =
            ins.select ? insertSelect(ins, dest, columns, head) : insertValues(ins, dest, columns, head);
        if (n > 0)
            dest.db->notifyChanged(dest.def.name);
        return n;
    }

    SelectPlan plan(const SelectStatement &sel)
    {
        Target src = resolve(sel.from);
        SelectPlan plan;
        // A plain projection of a database table becomes a keyed plan: table, condition, field
        // names and order, with no SQL text.
        if (src.db && isKeyedShape(sel)) {
            plan.database = src.db;
            plan.keyed = true;
            plan.table = src.def.name;
            plan.where = whereSql(sel.where, src.def);
            for (const SelectItem &item : sel.items) {
                // A star expands to every field, AutoInc included, unlike the default column list
                // of an INSERT.
                const QStringList fields = item.kind == SelectItem::Kind::Star
                                               ? fieldNames(src.def)
                                               : QStringList{fieldOf(src.def, item.field).name};
                for (const QString &f : fields) {
                    // Checked against fields already collected, so "*, Name" is refused as listing
                    // Name twice.
                    if (plan.fieldNames.contains(f))
                        syntaxError(m_statement, QStringLiteral("pole %1 je v seznamu polí dvakrát").arg(f));
                    plan.fieldNames << f;
                }
            }
            for (const OrderTerm &term : sel.orderBy)
                plan.orderBy << qMakePair(fieldOf(src.def, term.field).name, term.descending);
            return plan;
        }

        if (src.db) {
            const BuiltSelect built =
                buildSelect(*src.db, sel, src.def, quoteIdentifier(src.def.name), false);
            plan.database = src.db;
            plan.sql = built.sql;
            plan.columns = built.columns;
            return plan;
        }

        // A file: its rows are loaded into a scratch table of the default alias's connection, where the
        // query reads them. The scratch table outlives this call (the query runs it later); the ones a
        // previous opening of the same file left behind are dropped first.
        Database &db = m_session.database(m_defaultAlias);
        // The first 12 hex digits of an MD5 over table name plus file path. Reopening the same
        // file gives the same prefix, so dropScratchTables can find earlier copies, and no user
        // text becomes part of the identifier.
        const QString prefix =
            QStringLiteral("lerk_file_%1_")
                .arg(QString::fromLatin1(QCryptographicHash::hash(src.def.name.toUtf8() + m_filePath.toUtf8(),
                                                                  QCryptographicHash::Md5)
                                             .toHex()
                                             .left(12)));
        const QString name = scratchName(prefix);
        const QString table = db.backend().scratchTable(name);
        // Building the SQL first rejects bad field names and duplicate columns before any rows are
        // copied.
        const BuiltSelect built = buildSelect(db, sel, src.def, table, false);
        // The new table's name carries a fresh counter value and does not exist yet, so only
        // earlier copies are dropped.
        dropScratchTables(db, prefix);
        // All the file's rows are inserted in one transaction and committed together.
        Transaction tx(db);
        stageRows(db, src.def, name, fileRows(src));
        tx.commit();
        plan.database = &db;
        plan.sql = built.sql;
        plan.columns = built.columns;
        return plan;
    }

private:
    Target resolve(const TableRef &ref)
    {
        Target t;
        if (ref.kind == TableRef::Kind::FilePath) {
            // Remembered so that plan can name the scratch table after this file.
            m_filePath = ref.filePath;
            t.reader = m_session.readers().open(ref.filePath);
            t.def = t.reader->definition();
            return t;
        }
        // A reference without an alias reads from the default alias's database.
        const QString alias = ref.kind == TableRef::Kind::AliasPath ? ref.alias : m_defaultAlias;
        t.db = &m_session.database(alias);
        if (!t.db->hasTable(ref.table))
            throw EngineError(ErrorCode::UnknownTable,
                              QStringLiteral("Tabulka \"%1\" v aliasu %2 neexistuje.").arg(ref.table, alias));
        t.def = t.db->tableDef(ref.table);
        return t;
    }

    Target resolveWritable(const TableRef &ref)
    {
        // Writing to a file is refused before the file is opened.
        if (ref.kind == TableRef::Kind::FilePath)
            throw EngineError(
                ErrorCode::ReadOnly,
                QStringLiteral("Do souboru \"%1\" nelze zapisovat, soubory lze jen číst.").arg(ref.filePath));
        return resolve(ref);
    }

    static QStringList fieldNames(const TableDef &def)
    {
        QStringList names;
        for (const FieldDef &f : def.fields)
            names << f.name;
        return names;
    }

    // The condition is in the filter syntax; its own errors become errors of the statement.
    SqlFragment whereSql(const QString &where, const TableDef &def) const
    {
        // An empty fragment means no condition; callers test isEmpty before adding WHERE.
        if (where.isEmpty())
            return {};
        FilterExpr filter;
        try {
            // With values, boundFilter fills the ? marks using the session formats;
            // checkValueCount has already matched their number.
            filter = m_values.isEmpty() ? FilterExpr::parse(where)
                                        : boundFilter(where, m_values, m_session.formats());
        } catch (const EngineError &e) {
            // Only filter syntax errors are reworded as statement syntax errors; any other error
            // propagates unchanged.
            if (e.code() != ErrorCode::FilterSyntax)
                throw;
            syntaxError(m_statement, QStringLiteral("chybná podmínka za WHERE – %1").arg(e.message()));
        }
        const QList<ColumnInfo> columns = columnsOf(def);
        // Matches case-insensitively against the table's full definition.
        const ColumnResolver resolver = [&columns](const QString &name) -> std::optional<ColumnInfo> {
            for (const ColumnInfo &c : columns)
                if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                    return c;
            return std::nullopt;
        };
        return filter.toSql(resolver, m_session.formats());
    }

    QVariant literalValue(const Literal &lit, const FieldDef &field) const
    {
        // Null stays a null value; a logical literal passes its boolean, and text and number
        // literals pass their text for toStoredValue to convert by the field's type.
        switch (lit.kind) {
        case Literal::Kind::Null:
            return QVariant();
        case Literal::Kind::Logical:
            return toStoredValue(lit.logical, field, m_session.formats());
        case Literal::Kind::Text:
        case Literal::Kind::Number:
            break;
        }
        return toStoredValue(lit.text, field, m_session.formats());
    }

    static bool isKeyedShape(const SelectStatement &sel)
    {
        // A keyed plan needs rows that map one to one onto stored rows: no DISTINCT, no grouping
        // and no aggregates.
        if (sel.distinct || !sel.groupBy.isEmpty() || sel.hasAggregates())
            return false;
        for (const SelectItem &item : sel.items)
            if (item.kind == SelectItem::Kind::Field && !item.alias.isEmpty() &&
                item.alias.compare(item.field, Qt::CaseInsensitive) != 0)
                return false; // a renamed column is not a stored field any more
        return true;
    }

    QList<const FieldDef *> insertColumns(const InsertStatement &ins, const TableDef &def) const
    {
        QList<const FieldDef *> columns;
        // With fields (Id AutoInc, Name, Qty), the default columns are Name, Qty, so VALUES ('a',
        // 1) fits.
        if (ins.columns.isEmpty()) {
            // Copies get new auto-increment values unless the field is named.
            for (const FieldDef &f : def.fields)
                if (f.type != FieldType::AutoInc)
                    columns << &f;
            return columns;
        }
        for (const QString &name : ins.columns) {
            const FieldDef *f = &fieldOf(def, name);
            // fieldOf returns a reference into def.fields, so comparing pointers finds the same
            // field named twice.
            if (columns.contains(f))
                syntaxError(m_statement, QStringLiteral("pole %1 je v seznamu polí dvakrát").arg(f->name));
            columns << f;
        }
        return columns;
    }

    int insertValues(const InsertStatement &ins, Target &dest, const QList<const FieldDef *> &columns,
                     const QString &head)
    {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        const QString sql = head + QStringLiteral("VALUES (%1)").arg(marks.join(QStringLiteral(", ")));
        QList<QVariantList> rows;
        // Every row is checked and converted before the transaction opens, so one bad row writes
        // nothing.
        for (qsizetype r = 0; r < ins.rows.size(); ++r) {
            const QList<Literal> &row = ins.rows.at(r);
            if (row.size() != columns.size())
                syntaxError(
                    m_statement,
                    QStringLiteral("počet hodnot v %1. řádku za VALUES (%2) se liší od počtu polí (%3)")
                        .arg(r + 1)
                        .arg(row.size())
                        .arg(columns.size()));
            QVariantList binds;
            for (qsizetype i = 0; i < row.size(); ++i)
                binds << literalValue(row.at(i), *columns.at(i));
            rows << binds;
        }
        Transaction tx(*dest.db);
        for (const QVariantList &binds : rows)
            dest.db->exec(sql, binds, dest.def.name);
        tx.commit();
        // Returns the number of VALUES rows, one insert each.
        return int(rows.size());
    }

    int insertSelect(const InsertStatement &ins, Target &dest, const QList<const FieldDef *> &columns,
                     const QString &head)
    {
        const SelectStatement &sel = *ins.select;
        Target src = resolve(sel.from);
        Database &db = *dest.db;
        // A whole file copied field for field skips SQL and goes through BulkLoad.
        if (src.reader && isPlainCopy(sel))
            return loadFile(sel, src, dest, columns);

        // Where the rows come from, as SQL on the destination's connection: the table itself, an
        // attached database, or a scratch table loaded from a file or from another connection (inside
        // an open transaction, where ATTACH is refused).
        std::optional<Attachment> attachment;
        QString stageName;
        QString from;
        RowSource stageSource;
        // Same connection: the SELECT reads the source table directly.
        if (src.db == &db) {
            from = quoteIdentifier(src.def.name);
        } else if (src.db && db.transactionDepth() == 0) {
            attachment.emplace(db, src.db->filePath());
            from = attachment->table(src.def.name);
        } else {
            stageName = scratchName(QStringLiteral("lerk_stage_"));
            from = db.backend().scratchTable(stageName);
            // The function is only stored here; it reads rows later, inside the transaction.
            stageSource = src.db ? tableRows(src) : fileRows(src);
        }

        // starWithoutAutoInc makes a star give the same columns as the default INSERT list.
        const BuiltSelect built = buildSelect(db, sel, src.def, from, true);
        requireSameWidth(built, columns);

        Transaction tx(db);
        // Staging happens in the same transaction as the insert, so both commit together.
        if (stageSource)
            stageRows(db, src.def, stageName, stageSource);
        const int n = db.execAffected(head + built.sql.sql, built.sql.binds, dest.def.name);
        // The staged table is dropped before the commit, once the insert has read it.
        if (stageSource)
            db.exec(QStringLiteral("DROP TABLE ") + from);
        tx.commit();
        return n;
    }

    // An INSERT names as many fields as its SELECT gives columns.
    void requireSameWidth(const BuiltSelect &built, const QList<const FieldDef *> &columns) const
    {
        if (built.columns.size() != columns.size())
            syntaxError(
                m_statement,
                QStringLiteral("počet vkládaných polí (%1) se liší od počtu sloupců, které vrací SELECT (%2)")
                    .arg(columns.size())
                    .arg(built.columns.size()));
    }

    // Every row of a file, fields taken as they are: nothing needs SQL over the file's rows.
    static bool isPlainCopy(const SelectStatement &sel)
    {
        if (sel.distinct || !sel.groupBy.isEmpty() || sel.hasAggregates() || !sel.where.isEmpty() ||
            !sel.orderBy.isEmpty())
            return false;
        return std::all_of(sel.items.cbegin(), sel.items.cend(),
                           [](const SelectItem &item) { return item.kind != SelectItem::Kind::Aggregate; });
    }

    // The file's rows go straight into the table, without a scratch table in between.
    int loadFile(const SelectStatement &sel, Target &src, Target &dest,
                 const QList<const FieldDef *> &columns)
    {
        // The same checks of the selected columns as the statement path makes (a column twice, a
        // field the file lacks); the SQL itself is not run.
        const BuiltSelect built = buildSelect(*dest.db, sel, src.def, QStringLiteral("file"), true);
        // The file path relies on the same counts as the statement path.
        requireSameWidth(built, columns);
        QList<int> sources;
        for (const SelectItem &item : sel.items) {
            if (item.kind == SelectItem::Kind::Star) {
                // Skipping AutoInc here matches buildSelect with starWithoutAutoInc, so the i-th
                // source index lines up with the i-th destination column.
                for (qsizetype i = 0; i < src.def.fields.size(); ++i)
                    if (src.def.fields.at(i).type != FieldType::AutoInc)
                        sources << int(i);
                continue;
            }
            const FieldDef &f = fieldOf(src.def, item.field);
            // f refers into src.def.fields, so the pointer difference is the field's position in
            // the file.
            sources << int(&f - src.def.fields.constData());
        }
        QList<BulkLoad::Column> load;
        for (qsizetype i = 0; i < columns.size(); ++i)
            load << BulkLoad::Column{columns.at(i), sources.at(i)};
        return BulkLoad(*dest.db, dest.def, load, m_session.formats(), dest.def.name).run(*src.reader);
    }

    RowSource fileRows(Target &src) const
    {
        // src is captured by reference; the returned function must run while the caller's Target
        // is alive, as it does in plan and insertSelect.
        return [this, &src](const RowSink &sink) {
            QVariantList stored;
            src.reader->readRows([&](const QVariantList &row) {
                // The list is reused for every row instead of being built anew.
                stored.clear();
                for (qsizetype i = 0; i < src.def.fields.size(); ++i)
                    stored << toStoredValue(row.value(i), src.def.fields.at(i), m_session.formats());
                sink(stored);
            });
        };
    }

    static RowSource tableRows(Target &src)
    {
        // Reads on the source's own connection and passes values on as the query returns them,
        // with no conversion.
        return [&src](const RowSink &sink) {
            QSqlQuery q =
                src.db->exec(QStringLiteral("SELECT %1 FROM %2")
                                 .arg(quotedList(fieldNames(src.def)), quoteIdentifier(src.def.name)),
                             {}, src.def.name);
            QVariantList row;
            while (q.next()) {
                row.clear();
                for (qsizetype i = 0; i < src.def.fields.size(); ++i)
                    row << q.value(int(i));
                sink(row);
            }
        };
    }

    static QString quotedList(const QStringList &names)
    {
        QStringList out;
        for (const QString &n : names)
            out << quoteIdentifier(n);
        return out.join(QStringLiteral(", "));
    }

    static void dropScratchTables(Database &db, const QString &prefix)
    {
        QSqlDatabase connection = db.connection();
        for (const QString &name : db.backend().scratchTables(connection, prefix)) {
            try {
                // A failed drop is skipped and the loop goes on to the other tables.
                db.exec(QStringLiteral("DROP TABLE ") + db.backend().scratchTable(name));
            } catch (const EngineError &) {
                // Still read by an open query; a later opening drops it.
            }
        }
    }

    // db: the connection the statement runs on, whose dialect writes it.
    BuiltSelect buildSelect(Database &db, const SelectStatement &sel, const TableDef &def,
                            const QString &from, bool starWithoutAutoInc) const
    {
        // Aggregates without GROUP BY make one group of all rows.
        const bool grouped = !sel.groupBy.isEmpty() || sel.hasAggregates();
        QStringList groupFields;
        for (const QString &name : sel.groupBy) {
            // Grouping fields are kept by stored name, each only once.
            const QString real = fieldOf(def, name).name;
            if (!groupFields.contains(real))
                groupFields << real;
        }

        BuiltSelect out;
        QStringList expressions;
        // Every expression is aliased, and a second column with the same name in any letter case
        // is refused.
        auto addColumn = [&](const QString &expression, const QString &name, FieldType type, int size,
                             Collation collation = Collation::Czech) {
            for (const ColumnInfo &c : std::as_const(out.columns))
                if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                    syntaxError(m_statement,
                                QStringLiteral("sloupec %1 je ve výsledku dvakrát; přejmenujte jej pomocí AS")
                                    .arg(name));
            expressions << expression + QStringLiteral(" AS ") + quoteIdentifier(name);
            out.columns << ColumnInfo{name, quoteIdentifier(name), type, size, collation};
        };

        for (const SelectItem &item : sel.items) {
            switch (item.kind) {
            case SelectItem::Kind::Star:
                if (grouped)
                    syntaxError(m_statement,
                                QStringLiteral("\"*\" nelze použít spolu s GROUP BY ani se souhrnnými "
                                               "funkcemi"));
                // With starWithoutAutoInc set, AutoInc fields are left out of the star.
                for (const FieldDef &f : def.fields)
                    if (!(starWithoutAutoInc && f.type == FieldType::AutoInc))
                        addColumn(quoteIdentifier(f.name), f.name, f.type, f.size, f.collation);
                break;
            case SelectItem::Kind::Field: {
                const FieldDef &f = fieldOf(def, item.field);
                if (grouped && !groupFields.contains(f.name))
                    syntaxError(
                        m_statement,
                        QStringLiteral("pole %1 je v seznamu polí, ale ne v GROUP BY").arg(item.field));
                // The column is named by its alias, or else by the text written in the statement.
                addColumn(quoteIdentifier(f.name), item.alias.isEmpty() ? item.written : item.alias, f.type,
                          f.size, f.collation);
                break;
            }
            case SelectItem::Kind::Aggregate: {
                const QString name = item.alias.isEmpty() ? item.written : item.alias;
                if (item.field.isEmpty()) {
                    // COUNT with no field is count(*).
                    addColumn(QStringLiteral("count(*)"), name, FieldType::Integer, 0);
                    break;
                }
                const FieldDef &f = fieldOf(def, item.field);
                // SUM(Qty) becomes sum followed by the quoted field in parentheses.
                const QString expression =
                    item.function.toLower() + QLatin1Char('(') + quoteIdentifier(f.name) + QLatin1Char(')');
                const bool needsNumber =
                    item.function == QLatin1String("SUM") || item.function == QLatin1String("AVG");
                if (needsNumber && !isNumericType(f.type))
                    syntaxError(m_statement,
                                QStringLiteral("%1 lze použít jen pro číselné pole, pole %2 je %3")
                                    .arg(item.function, f.name, fieldTypeCzechName(f.type)));
                // COUNT always gives Integer; SUM keeps Integer for integer fields and otherwise
                // gives Number; AVG gives Number. MIN and MAX keep the field's type, except that
                // AutoInc becomes Integer.
                if (item.function == QLatin1String("COUNT"))
                    addColumn(expression, name, FieldType::Integer, 0);
                else if (item.function == QLatin1String("SUM"))
                    addColumn(expression, name,
                              isIntegerType(f.type) ? FieldType::Integer : FieldType::Number, 0);
                else if (item.function == QLatin1String("AVG"))
                    addColumn(expression, name, FieldType::Number, 0);
                else // MIN, MAX
                    addColumn(expression, name, f.type == FieldType::AutoInc ? FieldType::Integer : f.type,
                              f.size, f.collation);
                break;
            }
            }
        }

        QString sql = QStringLiteral("SELECT ") + (sel.distinct ? QStringLiteral("DISTINCT ") : QString()) +
                      expressions.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + from;
        // Its binds become the binds of the finished fragment.
        const SqlFragment where = whereSql(sel.where, def);
        if (!where.isEmpty())
            sql += QStringLiteral(" WHERE ") + where.sql;
        if (!groupFields.isEmpty())
            sql += QStringLiteral(" GROUP BY ") + quotedList(groupFields);

        // Readable text is ordered the Czech way, as the grids order it; codes by their characters.
        const SqlBackend &backend = db.backend();
        // Only text columns get a collation clause; other types order by their values.
        auto collated = [&](const QString &expression, FieldType type, Collation collation) {
            return type == FieldType::Text ? expression + backend.collationClause(collation, false)
                                           : expression;
        };
        QStringList order;
        // A result column's name, alias included, is tried first; otherwise the term must name a
        // field of the table.
        for (const OrderTerm &term : sel.orderBy) {
            QString expression;
            for (const ColumnInfo &c : std::as_const(out.columns))
                if (c.name.compare(term.field, Qt::CaseInsensitive) == 0)
                    expression = collated(c.sqlName, c.type, c.collation);
            if (expression.isEmpty()) {
                const FieldDef &f = fieldOf(def, term.field);
                if (grouped && !groupFields.contains(f.name))
                    syntaxError(
                        m_statement,
                        QStringLiteral("pole %1 v ORDER BY není ve výsledku ani v GROUP BY").arg(term.field));
                expression = collated(quoteIdentifier(f.name), f.type, Value::collationOf(f));
            }
            order << expression + (term.descending ? QStringLiteral(" DESC") : QString());
        }
        // Groups come out ordered by their fields, as the program's lists expect; SQLite only happens to.
        if (order.isEmpty())
            for (const QString &name : std::as_const(groupFields)) {
                // Without ORDER BY, groups come out in the order of the GROUP BY fields.
                const FieldDef &f = fieldOf(def, name);
                order << collated(quoteIdentifier(f.name), f.type, Value::collationOf(f));
            }
        if (!order.isEmpty())
            sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));

        out.sql = SqlFragment{sql, where.binds};
        return out;
    }

    Session &m_session;
    QString m_defaultAlias;
    QString m_statement;
    const QVariantList &m_values; // for the ? of the WHERE condition
    QString m_filePath;           // the file a statement reads, for naming its scratch table
};

} // namespace

LocalSql::LocalSql(Session &session, const QString &defaultAlias)
    : m_session(session), m_defaultAlias(defaultAlias)
{}

namespace {

// The WHERE condition of a statement, empty when it has none.
QString conditionOf(const Statement &statement)
{
    // An INSERT has the condition of its SELECT, and none when it lists VALUES.
    return std::visit(
        [](const auto &body) -> QString {
            using Body = std::decay_t<decltype(body)>;
            if constexpr (std::is_same_v<Body, InsertStatement>)
                return body.select ? body.select->where : QString();
            else
                return body.where;
        },
        statement.body);
}

// Refused before anything runs: a DELETE whose values went unused would delete every row.
void checkValueCount(const Statement &statement, const QVariantList &values)
{
    // Condition "Id = ?" with no values is refused here rather than being run.
    const int placeholders = countPlaceholders(conditionOf(statement));
    if (placeholders != values.size())
        syntaxError(statement.text, QStringLiteral("počet otazníků v podmínce za WHERE (%1) se liší od počtu "
                                                   "předaných hodnot (%2)")
                                        .arg(placeholders)
                                        .arg(values.size()));
}

} // namespace

int LocalSql::execute(const QStringList &lines, const QVariantList &values)
{
    // Every statement kind is parsed first; the checks that follow depend on its body.
    const Statement statement = parseStatement(joinLines(lines));
    checkValueCount(statement, values);
    Translator translator(m_session, m_defaultAlias, statement.text, values);
    return translator.guarded(
        [&] { return std::visit([&](const auto &body) { return translator.run(body); }, statement.body); });
}

SelectPlan LocalSql::planSelect(const QStringList &lines, const QVariantList &values)
{
    const Statement statement = parseStatement(joinLines(lines));
    // Anything but a SELECT is refused before any table is resolved.
    const auto *select = std::get_if<SelectStatement>(&statement.body);
    if (!select)
        syntaxError(statement.text,
                    QStringLiteral("dotaz musí být příkaz SELECT; změny dat se spouštějí jinak"));
    checkValueCount(statement, values);
    Translator translator(m_session, m_defaultAlias, statement.text, values);
    return translator.guarded([&] { return translator.plan(*select); });
}

bool LocalSql::isSelect(const QStringList &lines)
{
    // Compiled once. It checks only the start of the joined text: "select" must be the first word
    // after any whitespace, so "selection" or "(SELECT" do not match.
    static const QRegularExpression select(QStringLiteral("^\\s*select\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    return select.match(joinLines(lines)).hasMatch();
}

} // namespace lerk
