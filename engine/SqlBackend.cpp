/*
 * Generic Qt Sql versions of the backend's read paths. Each prepares a forward-only query, binds
 * positionally and throws the translated error when preparing or executing fails. Typed reads
 * convert through DataSet::fromStorage into one buffer that is reused per row, then call the sink;
 * the raw read hands over UTF-8 bytes and integers instead.
 */
#include "SqlBackend.h"

#include "DataSet.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace lerk {

void SqlBackend::readRowsById(QSqlDatabase &db, const QString &sql, const QList<FieldType> &types,
                              const qint64 *ids, int n, const std::function<void(qint64, QVariant *)> &sink)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw translateError(q.lastError(), {}, sql);
    for (int i = 0; i < n; ++i)
        q.addBindValue(ids[i]);
    if (!q.exec())
        throw translateError(q.lastError(), {}, sql);
    QVarLengthArray<QVariant, 32> values(types.size());
    while (q.next()) {
        for (int i = 0; i < types.size(); ++i)
            values[i] = DataSet::fromStorage(q.value(i + 1), types[i]);
        // The buffer is overwritten for the next row, so the sink must move or copy the values
        // before it returns.
        sink(q.value(0).toLongLong(), values.data());
    }
}

void SqlBackend::readRowsById(QSqlDatabase &db, const QString &sql, const QList<FieldType> &types,
                              const QList<int> &cells, const qint64 *ids, int n,
                              const std::function<QVariantList *(qint64)> &rowOf, TextMemo &)
{
    // Goes through the generic read and moves value i into cell cells[i] of the row that rowOf
    // names; when rowOf returns null, that id's values are dropped.
    readRowsById(db, sql, types, ids, n, [&](qint64 id, QVariant *values) {
        if (QVariantList *row = rowOf(id))
            for (int i = 0; i < types.size(); ++i)
                (*row)[cells[i]] = std::move(values[i]);
    });
}

QSqlQuery SqlBackend::runForward(QSqlDatabase &db, const QString &sql, const QVariantList &binds) const
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw translateError(q.lastError(), {}, sql);
    for (const QVariant &b : binds)
        q.addBindValue(b);
    if (!q.exec())
        throw translateError(q.lastError(), {}, sql);
    return q;
}

void SqlBackend::readRows(QSqlDatabase &db, const QString &sql, const QVariantList &binds,
                          const QList<FieldType> &types, const std::function<void(QVariant *)> &sink)
{
    QSqlQuery q = runForward(db, sql, binds);
    QVarLengthArray<QVariant, 32> values(types.size());
    while (q.next()) {
        for (int i = 0; i < types.size(); ++i)
            values[i] = DataSet::fromStorage(q.value(i), types[i]);
        sink(values.data());
    }
}

void SqlBackend::readRawRows(QSqlDatabase &db, const QString &sql, const QVariantList &binds,
                             const std::function<void(const RawRow &)> &sink)
{
    QSqlQuery q = runForward(db, sql, binds);
    struct Row : RawRow
    {
        QList<QVariant> values;
        QList<QByteArray> texts;
        QByteArrayView text(int c) const override { return texts.at(c); }
        qint64 integer(int c) const override { return values.at(c).toLongLong(); }
        bool isNull(int c) const override { return values.at(c).isNull(); }
    } row;
    while (q.next()) {
        // The column count is taken from each row's record, and the one Row object is resized and
        // refilled rather than rebuilt.
        const int n = q.record().count();
        row.values.resize(n);
        row.texts.resize(n);
        for (int i = 0; i < n; ++i) {
            row.values[i] = q.value(i);
            // Null becomes an empty byte array, so text() alone cannot tell null from an empty
            // string; isNull can.
            row.texts[i] = row.values[i].isNull() ? QByteArray() : row.values[i].toString().toUtf8();
        }
        sink(row);
    }
    // next() returns false on an error partway through as well as at the end, so the last error is
    // checked after the loop.
    if (q.lastError().isValid())
        throw translateError(q.lastError(), {}, sql);
}

} // namespace lerk
