#pragma once

#include "RowSource.h"

namespace lerk {

// The result of a statement that names no single table (grouped, joined): run whole at every load and
// held in memory; a row's id is its place in the result. Such results are small (a count per group).
class MaterializedRowSource : public RowSource
{
public:
    MaterializedRowSource(Session &session, const FieldList &fields, QString displayName, Database &database,
                          SqlFragment statement);

    Database &database() const override { return m_database; }
    QList<QPair<QString, bool>> order() const override { return {}; }
    bool caseInsensitiveOrder() const override { return false; }
    ColumnResolver resolver() const override;
    std::vector<qint64> loadIds(const RowConditions &conditions) override;
    std::vector<Row> fetch(const qint64 *ids, int n) override;
    RowsQuery rowsQuery(const RowConditions &conditions) override;
    std::optional<QSet<qint64>> idsWhere(const RowConditions &, const QList<Field *> &, const QVariantList &,
                                         bool) override
    {
        return std::nullopt;
    }
    Row readWritten(qint64 id, const RowConditions &conditions, bool *visible) override;
    RecordWriter *writer() override { return nullptr; }

private:
    Database &m_database;
    SqlFragment m_statement;
    std::vector<Row> m_rows; // of the last load
};

} // namespace lerk
