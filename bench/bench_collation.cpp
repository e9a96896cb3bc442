// Czech order of many texts: our sort keys sorted bytewise, beside SQLite's ORDER BY with the same
// collation registered (COLLATE CZECH) on the same column in the same run.
//
//   bench_collation [rows]     (default 1 000 000)

#include "BenchUtil.h"
#include "CzechCollation.h"
#include "KeyOrder.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>
#include <numeric>
#include <vector>

using namespace lerk;

namespace {

// Names of people, all different.
QStringList distinctNames(int rows)
{
    // 12 first names and 12 last names repeat often; the appended row index is what makes every
    // text distinct.
    const QStringList first = {QStringLiteral("Jan"),    QStringLiteral("Petr"),    QStringLiteral("Jiří"),
                               QStringLiteral("Čeněk"),  QStringLiteral("Řehoř"),   QStringLiteral("Šárka"),
                               QStringLiteral("Eva"),    QStringLiteral("Chrudoš"), QStringLiteral("Žofie"),
                               QStringLiteral("Ondřej"), QStringLiteral("Hana"),    QStringLiteral("Zdeněk")};
    const QStringList last = {
        QStringLiteral("Novák"),     QStringLiteral("Dvořák"), QStringLiteral("Černý"),
        QStringLiteral("Chaloupka"), QStringLiteral("Hájek"),  QStringLiteral("Šťastný"),
        QStringLiteral("Řezníček"),  QStringLiteral("Žák"),    QStringLiteral("Svoboda"),
        QStringLiteral("Čech"),      QStringLiteral("Adámek"), QStringLiteral("Zelený")};
    QRandomGenerator rng(11);
    QStringList out;
    out.reserve(rows);
    for (int i = 0; i < rows; ++i)
        out << QStringLiteral("%1 %2 %3")
                   .arg(last.at(int(rng.bounded(qsizetype(last.size())))),
                        first.at(int(rng.bounded(qsizetype(first.size())))))
                   .arg(i);
    return out;
}

struct Figures
{
    double keys = 0;   // computing the keys
    double sort = 0;   // sorting by them
    double sqlite = 0; // ORDER BY x COLLATE CZECH, every row stepped
    double binary = 0; // ORDER BY x (BINARY), for scale
    bool sameOrder = false;
};

Figures measure(const QStringList &texts)
{
    Figures f;
    const int n = int(texts.size());
    KeyOrder keys;
    std::vector<int> order;
    f.keys = bench::seconds([&] {
        // Space is reserved for n keys at an estimated 64 bytes each: for example, 1000000 texts
        // reserve 64000000 bytes.
        keys.reserve(n, qsizetype(n) * 64);
        QByteArray key;
        for (int i = 0; i < n; ++i) {
            // The buffer is reused across texts and cleared each time, because appendSortKey
            // appends to what is already there.
            key.clear();
            CzechCollation::appendSortKey(key, texts.at(i));
            keys.add(key);
        }
    });
    // sorted() yields the text indices in key order; the order check below compares texts by these
    // indices.
    f.sort = bench::seconds([&] { order = keys.sorted(); });

    bench::RawDb raw(QStringLiteral(":memory:"));
    // The collation must be registered on this connection before any query names COLLATE CZECH.
    CzechCollation::registerWith(raw.handle());
    raw.exec("CREATE TABLE t (x TEXT)");
    // The inserts run inside one transaction instead of committing each row, and the load itself
    // is not timed.
    raw.exec("BEGIN");
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(raw.handle(), "INSERT INTO t VALUES (?)", -1, &insert, nullptr);
    for (const QString &t : texts) {
        const QByteArray utf8 = t.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since the UTF-8 buffer is destroyed at the
        // end of each iteration.
        sqlite3_bind_text(insert, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    raw.exec("COMMIT");

    QStringList bySqlite;
    bySqlite.reserve(n);
    // The SQLite time also covers turning each row back into a QString, which the order check
    // needs.
    f.sqlite = bench::seconds([&] {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(raw.handle(), "SELECT x FROM t ORDER BY x COLLATE CZECH", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            bySqlite << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)),
                                          sqlite3_column_bytes(st, 0));
        sqlite3_finalize(st);
    });
    // The plain binary ORDER BY on the same table gives a scale for what the Czech collation
    // itself costs.
    f.binary = bench::seconds([&] { raw.stepAll("SELECT x FROM t ORDER BY x"); });

    // Row counts must match before any position is compared; repeated defect texts compare equal
    // whatever their index, so ties between equal texts cannot cause a mismatch.
    f.sameOrder = bySqlite.size() == n;
    for (int i = 0; f.sameOrder && i < n; ++i)
        f.sameOrder = bySqlite.at(i) == texts.at(order[size_t(i)]);
    return f;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The row count defaults to 1000000; both workloads are built at that size.
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 1000000;
    bench::Report report;
    report.header(
        QStringLiteral("Czech order of %1 texts: sort keys vs SQLite ORDER BY x COLLATE CZECH").arg(rows));
    // The two workloads differ in repetition: defect texts have only 320 distinct values, while
    // names are all distinct.
    for (const auto &[name, texts] :
         {std::pair{QStringLiteral("defect texts, 320 distinct"), bench::defectTexts(rows)},
          std::pair{QStringLiteral("names, all distinct"), distinctNames(rows)}}) {
        const Figures f = measure(texts);
        // The first row sets key building plus sorting against SQLite's collated query; the second
        // sets the collated query against the binary one.
        report.row(QStringLiteral("%1: keys + sort (keys %2 s, sort %3 s)")
                       .arg(name, QString::number(f.keys, 'f', 3), QString::number(f.sort, 'f', 3)),
                   f.keys + f.sort, f.sqlite, QStringLiteral("s"), QStringLiteral("-"));
        report.row(QStringLiteral("%1: SQLite COLLATE CZECH vs BINARY").arg(name), f.sqlite, f.binary,
                   QStringLiteral("s"), QStringLiteral("-"));
        if (!f.sameOrder)
            report.note(QStringLiteral("ORDER MISMATCH between the keys and SQLite for %1").arg(name));
    }
    return 0;
}
