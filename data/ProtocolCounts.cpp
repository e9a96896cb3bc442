#include "ProtocolCounts.h"

#include "Database.h"
#include "EngineError.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <vector>

namespace lerk {

namespace {

const QStringList ProtocolKey = {QStringLiteral("CISLO"), QStringLiteral("OS"), QStringLiteral("DATUM"),
                                 QStringLiteral("OKRUH")};

// The protocol key as its four fields, compared field by field: no content of a field can make two
// protocols meet, as a joined text could. An empty field and an empty text are the same key (both read
// as a null QString, which equals and hashes like an empty one), as in the filter language. Dates take
// part as their stored text: the key only has to match itself.
struct Key
{
    QString cislo, os, datum, okruh;

    explicit Key(const QVariant *v)
        : cislo(v[0].toString()), os(v[1].toString()), datum(v[2].toString()), okruh(v[3].toString())
    {}
    bool operator==(const Key &o) const
    {
        return cislo == o.cislo && os == o.os && datum == o.datum && okruh == o.okruh;
    }
};

size_t qHash(const Key &k, size_t seed = 0)
{
    return qHashMulti(seed, k.cislo, k.os, k.datum, k.okruh);
}

struct Counts
{
    int pz = 0;
    int pn = 0;
};

} // namespace

int recountAllProtocols(Database &db)
{
    const TableDef &protokolDef = db.tableDef(QStringLiteral("Protokol"));
    const TableDef &zavadyDef = db.tableDef(QStringLiteral("Zavady"));
    // Every column the recount reads must be there: a missing one must stop it, not count as empty.
    for (const auto &[def, fields] :
         {std::pair{&protokolDef, ProtocolKey + QStringList{QStringLiteral("PZ"), QStringLiteral("PN")}},
          std::pair{&zavadyDef, ProtocolKey + QStringList{QStringLiteral("ODSTRANENO")}}})
        for (const QString &f : fields)
            if (!def->field(f))
                throw EngineError(ErrorCode::SchemaMismatch,
                                  QStringLiteral("Tabulka \"%1\" nemá pole %2; počty závad nelze přepočítat.")
                                      .arg(def->name, f));
    const QString protokol = quoteIdentifier(protokolDef.name);
    const QString zavady = quoteIdentifier(zavadyDef.name);
    QStringList keyColumns;
    for (const QString &k : ProtocolKey)
        keyColumns << quoteIdentifier(k);
    const QString keyList = keyColumns.join(QStringLiteral(", "));
    const QList<FieldType> keyTypes(ProtocolKey.size(), FieldType::Text);

    Transaction t(db);
    // Two grouped statements rather than one with both counts: each is answered by an index alone
    // (the protocol key, the removal mark), which is several times faster than one pass over the rows.
    // PN counts the defects whose mark is false; an empty mark is neither, as in "Odstraneno=false".
    QHash<Key, Counts> counts;
    counts.reserve(1 << 17);
    const QList<FieldType> countTypes = keyTypes + QList<FieldType>{FieldType::Integer};
    db.forEachRow(QStringLiteral("SELECT %1, count(*) FROM %2 GROUP BY %1").arg(keyList, zavady), {},
                  countTypes, [&](QVariant *v) { counts[Key(v)].pz += int(v[4].toLongLong()); });
    db.forEachRow(QStringLiteral("SELECT %1, count(*) FROM %2 WHERE %3 = 0 GROUP BY %1")
                      .arg(keyList, zavady, quoteIdentifier(QStringLiteral("ODSTRANENO"))),
                  {}, countTypes, [&](QVariant *v) { counts[Key(v)].pn += int(v[4].toLongLong()); });

    struct Change
    {
        qlonglong id;
        int pz;
        int pn;
    };
    std::vector<Change> changes;
    const QString rowId = quoteIdentifier(db.rowIdColumn(QStringLiteral("Protokol")));
    db.forEachRow(QStringLiteral("SELECT %1, %2, %3, %4 FROM %5")
                      .arg(keyList, rowId, quoteIdentifier(QStringLiteral("PZ")),
                           quoteIdentifier(QStringLiteral("PN")), protokol),
                  {}, keyTypes + QList<FieldType>{FieldType::Integer, FieldType::Integer, FieldType::Integer},
                  [&](QVariant *v) {
                      const Counts c = counts.value(Key(v));
                      if (v[5].isNull() || v[6].isNull() || v[5].toInt() != c.pz || v[6].toInt() != c.pn)
                          changes.push_back({v[4].toLongLong(), c.pz, c.pn});
                  });
    if (!changes.empty()) {
        QSqlQuery update(db.connection());
        if (!update.prepare(QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, %4 = %4 + 1 WHERE %5 = ?")
                                .arg(protokol, quoteIdentifier(QStringLiteral("PZ")),
                                     quoteIdentifier(QStringLiteral("PN")), quoteIdentifier(RowVersionColumn),
                                     rowId)))
            throw db.backend().translateError(update.lastError(), QStringLiteral("Protokol"));
        for (const Change &c : changes) {
            update.bindValue(0, c.pz);
            update.bindValue(1, c.pn);
            update.bindValue(2, c.id);
            if (!update.exec())
                throw db.backend().translateError(update.lastError(), QStringLiteral("Protokol"));
        }
    }
    t.commit();
    if (!changes.empty())
        db.notifyChanged(QStringLiteral("Protokol"));
    return int(changes.size());
}

} // namespace lerk
