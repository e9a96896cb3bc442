#pragma once

#include "Formats.h"
#include "TableDef.h"

#include <QList>
#include <QString>

namespace lerk {

class Database;
class FileTableReader;

// Moves the rows of a file straight into a stored table: one prepared INSERT, each value of the reader
// bound in the stored form of the field it fills, no scratch table in between. The rules are those of
// every other insert: a value the field's type refuses is an InvalidValue naming the field, a text
// beyond the field's length and a key already present are refused by the table itself with the same
// messages, the row version starts at its default, and an auto-increment field the rows do not fill
// gets new values.
//
// When the table is empty at that moment (inside the caller's transaction: the DOS import empties it
// first), its indexes are dropped before the rows go in and created again after them, which is several
// times faster than keeping them row by row; a unique index that the loaded rows break then refuses
// them with the key violation a single insert gives. The whole load is one transaction (a savepoint
// inside the caller's), so a failure at any row leaves the table and its indexes as they were.
class BulkLoad
{
public:
    struct Column
    {
        const FieldDef *field; // of the destination table
        int source;            // index into the reader's row
    };

    // context: what messages name (the table, or a file and the table).
    BulkLoad(Database &db, const TableDef &destination, QList<Column> columns, const Formats &formats,
             QString context);

    // Returns the number of rows inserted; throws EngineError, the table unchanged.
    int run(FileTableReader &reader);

    // The connection's page cache during a load, in KiB (a larger one set by the caller stays): the
    // index builds then sort in memory and the pages of the table being filled are written out once.
    static constexpr qint64 LoadCacheKiB = 256 * 1024;

private:
    Database &m_db;
    const TableDef &m_def;
    QList<Column> m_columns;
    const Formats &m_formats;
    QString m_context;
};

} // namespace lerk
