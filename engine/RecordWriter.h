#pragma once

#include "Row.h"
#include "StatementCache.h"

#include <functional>

namespace lerk {

class Database;
class EngineError;
class FieldList;
enum class DataAction;

// Writes the rows of one stored table: inserts, updates that check the row version read with the row
// (so another workstation's change is never overwritten), and deletions.
class RecordWriter
{
public:
    RecordWriter(Database &database, QString table, QString rowIdColumn, const FieldList &fields,
                 StatementCache &statements, QString displayName);

    // Stores a new record from the values of its stored fields; returns its row id.
    qint64 insert(const Row &values);
    // Stores the stored fields that differ between the row as read and as edited. Throws RecordDeleted
    // or RecordChanged when the row is gone or changed since it was read (its version differs).
    void update(qint64 id, const Row &read, const Row &edited);
    // Deletes the row unless it changed since it was read (RecordChanged); one already gone is fine.
    void remove(qint64 id, const QVariant &version);
    // remove(), asking onError what to do with each failure but a silent one: Fail lets it through,
    // Abort turns it silent, Retry repeats. From the first failure on, everything runs inside one
    // transaction, so that a handler that deletes the details before answering Retry either completes
    // the cascade or leaves everything as it was.
    void remove(qint64 id, const QVariant &version,
                const std::function<DataAction(const EngineError &)> &onError);

    Database &database() const { return m_database; }
    const QString &table() const { return m_table; }

private:
    bool exists(qint64 id);

    Database &m_database;
    QString m_table;
    QString m_rowIdColumn;
    const FieldList &m_fields;
    StatementCache &m_statements;
    QString m_displayName;
};

} // namespace lerk
