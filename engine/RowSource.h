#pragma once

#include "ColumnInfo.h"
#include "FilterExpr.h"
#include "Row.h"

#include <QSet>
#include <optional>
#include <vector>

namespace lerk {

class Database;
class Field;
class FieldList;
class RecordWriter;
class Session;

// What narrows and orders the rows a dataset shows, beyond what its source itself says.
struct RowConditions
{
    FilterExpr filter;                     // the dataset's filter while switched on, else empty
    QList<QPair<QString, QVariant>> range; // master link: stored field and the stored value it must have
    FilterExpr view;                       // a grid's own filter
    QList<SortKey> viewOrder;              // a grid's own order, before the source's
};

// The rows shown as a statement: "SELECT ... FROM <from> WHERE <where>" selects exactly them. Engine
// internal: summaries build their statements on it.
struct RowsQuery
{
    Database *database = nullptr;
    QString from;
    SqlFragment where;
};

// Where a dataset's rows come from: a keyed table (rows named by the table's row id and read in pages)
// or a materialised statement (rows numbered by their place in its result). The cursor talks only to
// this interface. Rows handed out have the width of the dataset's field list; derived fields are left
// empty for the cursor to fill.
class RowSource
{
public:
    RowSource(Session &session, const FieldList &fields, QString displayName)
        : m_session(session), m_fields(fields), m_displayName(std::move(displayName))
    {}
    virtual ~RowSource() = default;
    RowSource(const RowSource &) = delete;
    RowSource &operator=(const RowSource &) = delete;

    virtual Database &database() const = 0;
    // The source's own order as (stored field, descending); text compares without case when asked.
    virtual QList<QPair<QString, bool>> order() const = 0;
    virtual bool caseInsensitiveOrder() const = 0;
    // Names a filter may use: the fields shown, and for a table also its stored columns left out.
    virtual ColumnResolver resolver() const = 0;

    // The ids of the rows that pass, in the view's order, then the source's. Throws EngineError.
    virtual std::vector<qint64> loadIds(const RowConditions &conditions) = 0;
    // The stored values of the rows with these ids, in the order of the ids; a row that has gone since
    // the ids were read comes back empty.
    virtual std::vector<Row> fetch(const qint64 *ids, int n) = 0;
    // The same into rows that may be those of a page dropped from the cache: a source may overwrite
    // their cells in place instead of building new rows. Afterwards rows holds n rows of full width.
    virtual void fetchInto(const qint64 *ids, int n, std::vector<Row> &rows) { rows = fetch(ids, n); }
    virtual RowsQuery rowsQuery(const RowConditions &conditions) = 0;
    // The ids of the rows that pass and whose stored fields equal the values; nullopt when the source
    // cannot ask the database (the caller then reads its rows).
    virtual std::optional<QSet<qint64>> idsWhere(const RowConditions &conditions, const QList<Field *> &keys,
                                                 const QVariantList &values, bool caseInsensitive) = 0;
    // A written row as it is stored now, and whether it passes the conditions (visible false and an empty
    // row when it is gone).
    virtual Row readWritten(qint64 id, const RowConditions &conditions, bool *visible) = 0;
    // The writer of the rows, nullptr when they cannot be written.
    virtual RecordWriter *writer() = 0;

protected:
    // The conditions as one SQL condition over the source's columns (empty for none).
    SqlFragment conditionsSql(const SqlFragment &own, const RowConditions &conditions, bool withRange) const;

    Session &m_session;
    const FieldList &m_fields;
    QString m_displayName;
};

} // namespace lerk
