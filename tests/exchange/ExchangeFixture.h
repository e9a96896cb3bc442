#pragma once

// Two installations side by side (a sending and a receiving data directory, each with its own session
// and data module), helpers that read what a table holds in a form two installations can compare, and
// transfer files made to order.

#include "BatchMove.h"
#include "DataGenerator.h"
#include "ExchangeOps.h"
#include "data/DataFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSqlQuery>

namespace lerk::test {

// The stored fields of a table (IN and KM of the defects left out where asked) of the rows that pass a
// condition, as text lines in a fixed order: equal lists mean equal rows.
inline QStringList rowsOf(Database &db, const QString &table, const QString &where = {},
                          const QVariantList &binds = {}, const QStringList &leaveOut = {})
{
    const TableDef &def = db.tableDef(table);
    QStringList columns;
    for (const FieldDef &f : def.fields)
        if (!leaveOut.contains(f.name, Qt::CaseInsensitive))
            columns << quoteIdentifier(f.name);
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM %2%3")
                              .arg(columns.join(QStringLiteral(", ")), quoteIdentifier(def.name),
                                   where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                          binds);
    QStringList out;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < columns.size(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
        out << cells.join(QLatin1Char('|'));
    }
    out.sort();
    return out;
}

// A digest of everything a table holds, hidden columns included: "nothing changed".
inline QByteArray digestOf(Database &db, const QString &table)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM %1").arg(quoteIdentifier(table)));
    QStringList lines;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
        lines << cells.join(QLatin1Char('|'));
    }
    lines.sort();
    return QCryptographicHash::hash(lines.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha1).toHex();
}

struct Installation : DataFixture
{
    void generate(int protocols, quint32 seed)
    {
        setUp(false);
        GeneratorOptions options;
        options.protocols = protocols;
        options.seed = seed;
        options.centres = 4;
        options.districts = 12;
        options.sections = 120;
        options.defectTypes = 10;
        generateData(*session, options);
        dm = std::make_unique<TDataModule1>(*session, ui);
    }
    QStringList protocols(const QString &os)
    {
        return rowsOf(db(), QStringLiteral("Protokol"), QStringLiteral("OS = ?"), {os});
    }
    QStringList defects(const QString &os)
    {
        return rowsOf(db(), QStringLiteral("Zavady"), QStringLiteral("OS = ?"), {os},
                      {QStringLiteral("IN"), QStringLiteral("KM")});
    }
    QByteArray digest(const QString &table) { return digestOf(db(), table); }
    QStringList centres()
    {
        QStringList out;
        QSqlQuery q = db().exec(QStringLiteral("SELECT DISTINCT OS FROM Protokol ORDER BY OS"));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
};

} // namespace lerk::test
