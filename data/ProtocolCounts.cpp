#include "ProtocolCounts.h"

#include "Database.h"
#include "EngineError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lerk {

namespace {

const QStringList ProtocolKey = {QStringLiteral("CISLO"), QStringLiteral("OS"), QStringLiteral("DATUM"),
                                 QStringLiteral("OKRUH")};

// The protocol key as its four fields, compared field by field: no content of a field can make two
// protocols meet, as a joined text could. An empty field and an empty text are the same key (both read
// as no bytes), as in the filter language. Values take part as their stored bytes (dates as their ISO
// text): the key only has to match itself. The fields are short, so a key lives inside its strings
// and a lookup with the row's own bytes allocates nothing.
using Key = std::array<std::string, 4>;
using KeyView = std::array<std::string_view, 4>;

KeyView keyOf(const SqlBackend::RawRow &row)
{
    KeyView k;
    for (int i = 0; i < 4; ++i) {
        const QByteArrayView t = row.text(i);
        k[size_t(i)] = std::string_view(t.data(), size_t(t.size()));
    }
    return k;
}

struct KeyHash
{
    using is_transparent = void;
    size_t operator()(const KeyView &k) const
    {
        size_t h = 0;
        for (const std::string_view part : k)
            h = h * 1000003u ^ std::hash<std::string_view>()(part);
        return h;
    }
    size_t operator()(const Key &k) const { return (*this)(KeyView{k[0], k[1], k[2], k[3]}); }
};

struct KeyEqual
{
    using is_transparent = void;
    template <typename A, typename B> bool operator()(const A &a, const B &b) const
    {
        for (size_t i = 0; i < 4; ++i)
            if (std::string_view(a[i]) != std::string_view(b[i]))
                return false;
        return true;
    }
};

struct Counts
{
    int pz = 0;
    int pn = 0;
};

} // namespace

int recountAllProtocols(Database &db, const SqlFragment &onlyProtocols)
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

    Transaction t(db);
    // Two grouped statements rather than one with both counts: each is answered by an index alone
    // (the protocol key, the removal mark), which is several times faster than one pass over the rows.
    // PN counts the defects whose mark is false; an empty mark is neither, as in "Odstraneno=false".
    std::unordered_map<Key, Counts, KeyHash, KeyEqual> counts;
    counts.reserve(1 << 17);
    auto countOf = [&](const SqlBackend::RawRow &row) -> Counts & {
        const KeyView k = keyOf(row);
        auto it = counts.find(k);
        if (it == counts.end())
            it = counts
                     .emplace(Key{std::string(k[0]), std::string(k[1]), std::string(k[2]), std::string(k[3])},
                              Counts())
                     .first;
        return it->second;
    };
    db.forEachRawRow(QStringLiteral("SELECT %1, count(*) FROM %2 GROUP BY %1").arg(keyList, zavady), {},
                     [&](const SqlBackend::RawRow &row) { countOf(row).pz += int(row.integer(4)); });
    db.forEachRawRow(QStringLiteral("SELECT %1, count(*) FROM %2 WHERE %3 = 0 GROUP BY %1")
                         .arg(keyList, zavady, quoteIdentifier(QStringLiteral("ODSTRANENO"))),
                     {}, [&](const SqlBackend::RawRow &row) { countOf(row).pn += int(row.integer(4)); });

    struct Change
    {
        qlonglong id;
        int pz;
        int pn;
    };
    std::vector<Change> changes;
    const QString rowId = quoteIdentifier(db.rowIdColumn(QStringLiteral("Protokol")));
    const QString where = onlyProtocols.isEmpty() ? QString() : QStringLiteral(" WHERE ") + onlyProtocols.sql;
    db.forEachRawRow(QStringLiteral("SELECT %1, %2, %3, %4 FROM %5%6")
                         .arg(keyList, rowId, quoteIdentifier(QStringLiteral("PZ")),
                              quoteIdentifier(QStringLiteral("PN")), protokol, where),
                     onlyProtocols.binds, [&](const SqlBackend::RawRow &row) {
                         const auto it = counts.find(keyOf(row));
                         const Counts c = it == counts.end() ? Counts() : it->second;
                         if (row.isNull(5) || row.isNull(6) || row.integer(5) != c.pz ||
                             row.integer(6) != c.pn)
                             changes.push_back({row.integer(4), c.pz, c.pn});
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
