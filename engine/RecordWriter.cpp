/*
 * Builds the row statements for one table and runs them through the shared StatementCache, binding
 * values converted by DataSet::toStorage. Updates and deletions match both the row id and
 * RowVersionColumn, and an update also raises the version. A statement that touches no row
 * therefore means the row is gone or was written since it was read, and exists() tells the two
 * apart. The remove overload that takes a handler starts a transaction at the first failure and
 * lets the handler retry inside it.
 */
#include "RecordWriter.h"

#include "DataSet.h"
#include "Database.h"
#include "FieldList.h"

namespace lerk {

RecordWriter::RecordWriter(Database &database, QString table, QString rowIdColumn, const FieldList &fields,
                           StatementCache &statements, QString displayName)
    : m_database(database), m_table(std::move(table)), m_rowIdColumn(std::move(rowIdColumn)),
      m_fields(fields), m_statements(statements), m_displayName(std::move(displayName))
{}

qint64 RecordWriter::insert(const Row &values)
{
    QStringList names, marks;
    QVariantList binds;
    for (int i = 0; i < m_fields.storedCount(); ++i) {
        const Field *f = m_fields.fields()[i];
        // A null AutoInc value is left out so the database assigns it. If every stored field is
        // left out, the DEFAULT VALUES form is used instead.
        if (f->type() == FieldType::AutoInc && values[i].isNull())
            continue;
        names << quoteIdentifier(f->name());
        marks << QStringLiteral("?");
        binds << DataSet::toStorage(values[i], f->type());
    }
    const QString table = quoteIdentifier(m_table);
    const QString sql =
        names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    QSqlQuery &q = m_statements.run(sql, binds);
    // The id is read before finish() releases the statement's result.
    const qint64 id = q.lastInsertId().toLongLong();
    q.finish();
    return id;
}

bool RecordWriter::exists(qint64 id)
{
    QSqlQuery &q = m_statements.run(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?")
                                        .arg(quoteIdentifier(m_table), quoteIdentifier(m_rowIdColumn)),
                                    {id});
    const bool found = q.next();
    q.finish();
    return found;
}

void RecordWriter::update(qint64 id, const Row &read, const Row &edited)
{
    QStringList sets;
    QVariantList binds;
    for (int i = 0; i < m_fields.storedCount(); ++i) {
        const Field *f = m_fields.fields()[i];
        if (f->type() == FieldType::AutoInc && edited[i].isNull())
            continue;
        // A field is written only when its value or its nullness changed. Nullness is compared
        // separately so that a change between null and a value that compares equal to it is still
        // written.
        if (edited[i] == read[i] && edited[i].isNull() == read[i].isNull())
            continue;
        sets << quoteIdentifier(f->name()) + QStringLiteral(" = ?");
        binds << DataSet::toStorage(edited[i], f->type());
    }
    // With nothing changed, no statement runs, the version does not rise and no conflict is
    // checked.
    if (sets.isEmpty())
        return;
    // Rows keep their version last, and the version is raised in the same statement that checks
    // it. For example, if the row was read at version 4, it must still hold 4 and then holds 5. If
    // another workstation already made it 5, zero rows are affected.
    sets << QStringLiteral("%1 = %1 + 1").arg(quoteIdentifier(RowVersionColumn));
    binds << id << read.last().toLongLong();
    QSqlQuery &q =
        m_statements.run(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ? AND %4 = ?")
                             .arg(quoteIdentifier(m_table), sets.join(QStringLiteral(", ")),
                                  quoteIdentifier(m_rowIdColumn), quoteIdentifier(RowVersionColumn)),
                         binds);
    const int affected = q.numRowsAffected();
    q.finish();
    if (affected > 0)
        return;
    // Zero rows affected: a missing row means it was deleted; a row that is still there means its
    // version moved.
    if (!exists(id))
        throw EngineError(
            ErrorCode::RecordDeleted,
            QStringLiteral("Záznam tabulky %1 mezitím smazal jiný uživatel. Změny nelze uložit.")
                .arg(m_displayName));
    throw EngineError(ErrorCode::RecordChanged,
                      QStringLiteral("Záznam tabulky %1 mezitím změnil jiný uživatel. Obnovte data a úpravu "
                                     "opakujte.")
                          .arg(m_displayName));
}

void RecordWriter::remove(qint64 id, const QVariant &version)
{
    QSqlQuery &q = m_statements.run(
        QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %3 = ?")
            .arg(quoteIdentifier(m_table), quoteIdentifier(m_rowIdColumn), quoteIdentifier(RowVersionColumn)),
        {id, version});
    // Zero rows with the row still present means its version moved since it was read.
    const int affected = q.numRowsAffected();
    q.finish();
    // Already gone: the wish is fulfilled.
    if (affected == 0 && exists(id))
        throw EngineError(
            ErrorCode::RecordChanged,
            QStringLiteral("Záznam tabulky %1 mezitím změnil jiný uživatel. Obnovte data a akci opakujte.")
                .arg(m_displayName));
}

void RecordWriter::remove(qint64 id, const QVariant &version,
                          const std::function<DataAction(const EngineError &)> &onError)
{
    // Tracks whether begin() has run, so that rollback and commit are called only inside a
    // transaction.
    bool inTransaction = false;
    for (;;) {
        try {
            remove(id, version);
            break;
        } catch (const EngineError &e) {
            // Silent errors, such as the one Abort produces, skip the handler and roll back any
            // transaction already begun.
            if (e.isSilent()) {
                if (inTransaction)
                    m_database.rollback();
                throw;
            }
            if (!inTransaction) {
                // The transaction starts only at the first failure, so a deletion that succeeds at
                // once runs without one. The handler's own statements, such as deleting details,
                // run inside it.
                m_database.begin();
                inTransaction = true;
            }
            DataAction action = DataAction::Fail;
            try {
                action = onError ? onError(e) : DataAction::Fail;
            } catch (...) {
                m_database.rollback();
                throw;
            }
            // Retry repeats the deletion inside the same transaction, which is committed only
            // after a deletion succeeds.
            if (action == DataAction::Retry)
                continue;
            m_database.rollback();
            // Abort rolls back and turns the failure silent. Fail, or a missing handler, rolls
            // back and rethrows the original error.
            if (action == DataAction::Abort)
                throw EngineError::aborted();
            throw;
        }
    }
    if (inTransaction)
        m_database.commit();
}

} // namespace lerk
