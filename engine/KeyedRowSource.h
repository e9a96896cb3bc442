#pragma once

#include "RecordWriter.h"
#include "RowSource.h"
#include "StatementCache.h"
#include "TextMemo.h"

#include <QHash>

namespace lerk {

// The rows of one stored table (maybe narrowed by a statement's own condition): the ids of the rows
// that pass are read in one statement, the rows themselves by id, a page at a time.
class KeyedRowSource : public RowSource
{
public:
    struct Definition
    {
        Database *database = nullptr;
        QString table; // real name
        QString rowIdColumn;
        SqlFragment where; // the source's own condition
        QList<QPair<QString, bool>> order;
        bool caseInsensitiveOrder = false;
        // Text fields of the order sort by their own collation (Czech for readable text, characters for
        // codes), as a statement's ORDER BY; otherwise by their characters, as an index keeps them. Only
        // for sources that are never written: placing a posted row assumes the index order.
        bool collatedOrder = false;
        bool writable = true;
    };
    KeyedRowSource(Session &session, const FieldList &fields, QString displayName, Definition definition);

    Database &database() const override { return *m_def.database; }
    QList<QPair<QString, bool>> order() const override { return m_def.order; }
    bool caseInsensitiveOrder() const override { return m_def.caseInsensitiveOrder; }
    ColumnResolver resolver() const override;
    std::vector<qint64> loadIds(const RowConditions &conditions) override;
    std::vector<Row> fetch(const qint64 *ids, int n) override;
    void fetchInto(const qint64 *ids, int n, std::vector<Row> &rows) override;
    RowsQuery rowsQuery(const RowConditions &conditions) override;
    std::optional<QSet<qint64>> idsWhere(const RowConditions &conditions, const QList<Field *> &keys,
                                         const QVariantList &values, bool caseInsensitive) override;
    Row readWritten(qint64 id, const RowConditions &conditions, bool *visible) override;
    RecordWriter *writer() override { return m_def.writable ? &m_writer : nullptr; }

    // How a column's texts are ordered: its field's collation, or the table's mark for a column the
    // dataset does not show.
    Collation collationOf(const QString &column) const;

private:
    // The statement reading the ids (and the view's keys) of the rows that pass, in the table's order.
    QString idsStatement(const QStringList &columns, const SqlFragment &where, const RowConditions &c) const;

    Definition m_def;
    QList<ColumnInfo> m_tableColumns;
    StatementCache m_statements;
    RecordWriter m_writer;
    QHash<int, QString> m_fetchSql; // by number of ids
    QList<FieldType> m_fetchTypes;
    QList<int> m_fetchCells; // where each read value goes in a row
    TextMemo m_texts;        // texts of the rows read, by fetched column
};

} // namespace lerk
