// The data module on generated data: generating the shared directory, recounting the protocols set-based
// and one by one, and opening the defect table with a filter and its derived fields; each beside the raw
// SQLite work that gives the same result, measured in the same run.
//
//   bench_data [protocols = 100000] [repetitions = 3]
#include "BenchUtil.h"
#include "DataGenerator.h"
#include "DataSetSummary.h"
#include "Database.h"
#include "DefaultAliases.h"
#include "ProtocolCounts.h"
#include "Schema.h"
#include "ScriptedUi.h"
#include "Session.h"
#include "TDataModule1.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QTemporaryDir>
#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

using namespace lerk;

namespace {

// A scratch pair of alias directories with the program's tables, as the program sets them up.
struct Env
{
    // The directory is held through a pointer so the destructor can release it explicitly after
    // the session; QTemporaryDir deletes its directory when it is destroyed.
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    // Built in the constructor only after the config, data and dataLO subdirectories exist, since
    // its config path points into them.
    std::unique_ptr<Session> session;

    // The data alias and the local alias are both registered as SQLite directories before
    // ensureSchema is called on the session that holds them.
    Env()
    {
        const QDir root(dir->path());
        for (const char *sub : {"config", "data", "dataLO"})
            root.mkpath(QString::fromLatin1(sub));
        session = std::make_unique<Session>(root.filePath(QStringLiteral("config")));
        // Alias parameters are a list of KEY=value strings; PATH names the directory the alias
        // stands on.
        session->aliases().add(DataAlias, QStringLiteral("SQLITE"),
                               {QStringLiteral("PATH=") + root.filePath(QStringLiteral("data"))});
        session->aliases().add(LocalAlias, QStringLiteral("SQLITE"),
                               {QStringLiteral("PATH=") + root.filePath(QStringLiteral("dataLO"))});
        ensureSchema(*session);
    }
    // Members would already be destroyed in reverse declaration order (session, then dir); the
    // explicit resets keep that order visible if the fields are ever reordered.
    ~Env()
    {
        session.reset(); // connections go before their files
        dir.reset();
    }
    Env(const Env &) = delete;
    Env &operator=(const Env &) = delete;

    // Every section below works on this one database: the generator fills it, and the raw
    // connections open its file.
    Database &db() { return session->database(DataAlias); }
};

// Best time in seconds of each side; both start at the largest double so the first measured run
// always replaces them, and with zero rounds they stay there.
struct Best
{
    double ours = std::numeric_limits<double>::max();
    double base = std::numeric_limits<double>::max();
};

// The machine is shared: the two sides take turns, so a change of load falls on both, and the best run of
// each counts.
Best alternate(int repetitions, const std::function<double()> &ours, const std::function<double()> &base)
{
    Best b;
    // In every round ours runs before base, so whatever one leaves behind in caches favours or
    // hinders the other the same way in each round; only the minimum of each side is kept.
    for (int i = 0; i < repetitions; ++i) {
        b.ours = std::min(b.ours, ours());
        b.base = std::min(b.base, base());
    }
    return b;
}

// The first three space-separated fields of /proc/loadavg (the 1, 5 and 15 minute averages); "?"
// where the file cannot be opened, as on a system without /proc.
QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().split(' ').mid(0, 3).join(' '))
                                       : QStringLiteral("?");
}

// Reads a file through once so that the first measured reader does not pay for the disk alone.
void warmFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    // Reads 1 MiB blocks (1 << 20 bytes) until read returns nothing at end of file or on error;
    // the bytes are thrown away and only the operating system's file cache keeps them.
    while (!f.read(1 << 20).isEmpty()) {
    }
}

void prepare(sqlite3 *db, const char *sql, sqlite3_stmt **st)
{
    // A failed prepare ends the whole program with exit code 2 after printing SQLite's message and
    // the statement, so no later step runs on a null statement.
    if (sqlite3_prepare_v2(db, sql, -1, st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "prepare failed: %s\n  %s\n", sqlite3_errmsg(db), sql);
        std::exit(2);
    }
}

// ---------------------------------------------------------------------------------------------------
// generation baseline

// Inserts, with prepared raw statements in one transaction, the very rows the generator wrote into
// Zavady, into an empty table created by the same statements (indexes included) in a new file with the
// connection settings and page cache the generator uses. Rows are copied over in chunks whose reading
// stays outside the measured time, so the baseline pays only for binding and inserting.
double rawDefectInsert(const QString &generated, const QString &target, qint64 *rows)
{
    bench::RawDb src(generated);
    bench::RawDb dst(target);
    // A negative cache_size is in KiB: -131072 KiB is a 128 MiB page cache.
    dst.exec("PRAGMA journal_mode = DELETE");
    dst.exec("PRAGMA synchronous = FULL");
    dst.exec("PRAGMA cache_size = -131072");
    {
        sqlite3_stmt *st = nullptr;
        // ORDER BY type = 'index' sorts false (0) before true, so CREATE TABLE runs before each
        // CREATE INDEX that needs the table; sql IS NOT NULL drops the automatic indexes, which
        // have no SQL text.
        prepare(src.handle(),
                "SELECT sql FROM sqlite_master WHERE tbl_name = 'Zavady' AND sql IS NOT NULL "
                "ORDER BY type = 'index'",
                &st);
        while (sqlite3_step(st) == SQLITE_ROW)
            dst.exec(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    // IN is not in the list, so it is not copied; Width must equal the 15 names here and the 15
    // placeholders of the INSERT.
    const char *columns = "CISLO, OS, DATUM, OKRUH, SILNICE, PORADI, USEK, DRUH, CAS, ODSTRANENO, DATUMO, "
                          "ZAVADA, POPIS, TERMINO, KM";
    constexpr int Width = 15;
    sqlite3_stmt *read = nullptr;
    sqlite3_stmt *insert = nullptr;
    // Reading in IN order makes the rows reach the new table in the order the generator's rows
    // have.
    prepare(src.handle(), QByteArray("SELECT ") + columns + " FROM Zavady ORDER BY \"IN\"", &read);
    prepare(dst.handle(),
            QByteArray("INSERT INTO Zavady (") + columns + ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
            &insert);

    // At most 50000 rows × 15 columns = 750000 duplicated values are held at once.
    constexpr int Chunk = 50000;
    std::vector<sqlite3_value *> values;
    values.reserve(size_t(Chunk) * Width);
    double elapsed = 0;
    qint64 written = 0;
    // BEGIN and COMMIT are inside the measured time; only the reading of chunks is outside it.
    elapsed += bench::seconds([&] { dst.exec("BEGIN"); });
    bool more = true;
    while (more) {
        // Each pass first frees the copies of the previous chunk; sqlite3_value_dup makes copies
        // this code owns, which stay valid after the read statement steps on.
        for (sqlite3_value *v : values)
            sqlite3_value_free(v);
        values.clear();
        int n = 0;
        // n < Chunk is tested first, so a full chunk stops without stepping, and losing, one more
        // row; more keeps the last step's outcome and ends the outer loop after this chunk. For
        // 120000 rows the chunks hold 50000, 50000 and 20000.
        while (n < Chunk && (more = sqlite3_step(read) == SQLITE_ROW)) {
            for (int c = 0; c < Width; ++c)
                values.push_back(sqlite3_value_dup(sqlite3_column_value(read, c)));
            ++n;
        }
        elapsed += bench::seconds([&] {
            // Value (r, c) sits at r * 15 + c; row 2, column 3 is index 33.
            for (int r = 0; r < n; ++r) {
                for (int c = 0; c < Width; ++c)
                    sqlite3_bind_value(insert, c + 1, values[size_t(r) * Width + size_t(c)]);
                // A failed insert is printed and the loop goes on; written counts every row
                // stepped.
                if (sqlite3_step(insert) != SQLITE_DONE)
                    std::fprintf(stderr, "raw insert failed: %s\n", sqlite3_errmsg(dst.handle()));
                // Reset readies the statement for the next row; all 15 parameters are bound again
                // each time, so no binding is carried over.
                sqlite3_reset(insert);
            }
        });
        // The total goes back through rows so main can compare it with the generator's defect
        // count.
        written += n;
    }
    for (sqlite3_value *v : values)
        sqlite3_value_free(v);
    sqlite3_finalize(read);
    sqlite3_finalize(insert);
    elapsed += bench::seconds([&] { dst.exec("COMMIT"); });
    *rows = written;
    return elapsed;
}

// ---------------------------------------------------------------------------------------------------
// recount

const char *const CountAll = "SELECT \"CISLO\", \"OS\", \"DATUM\", \"OKRUH\", count(*) FROM \"Zavady\" "
                             "GROUP BY \"CISLO\", \"OS\", \"DATUM\", \"OKRUH\"";
// Both statements group Zavady by the four-column protocol key; this one only counts rows with
// ODSTRANENO = 0, so it gives the open defects while CountAll gives all of them.
const char *const CountOpen = "SELECT \"CISLO\", \"OS\", \"DATUM\", \"OKRUH\", count(*) FROM \"Zavady\" "
                              "WHERE \"ODSTRANENO\" = 0 GROUP BY \"CISLO\", \"OS\", \"DATUM\", \"OKRUH\"";

void spoilCounts(Database &db)
{
    // With PZ and PN NULL on every protocol, every stored count differs from any recount, so the
    // next recount writes them all; the UPDATE goes through exec and notifyChanged is then called
    // with the table's name.
    db.exec(QStringLiteral("UPDATE Protokol SET PZ = NULL, PN = NULL"));
    db.notifyChanged(QStringLiteral("Protokol"));
}

// The raw form of the same set-based recount: both grouped counts into a hash by key, then an UPDATE by
// row id of every protocol whose counts differ, in one transaction.
int rawRecountWithWrites(sqlite3 *db, const QString &rowIdColumn)
{
    QHash<QByteArray, QPair<int, int>> counts;
    // Each of the four key columns is followed by the 0x1f separator, so the key "1","23",…
    // differs from "12","3",…, which plain concatenation would merge.
    auto key = [](sqlite3_stmt *st) {
        QByteArray k;
        for (int c = 0; c < 4; ++c) {
            k += reinterpret_cast<const char *>(sqlite3_column_text(st, c));
            k += '\x1f';
        }
        return k;
    };
    // One transaction spans the two grouped reads and every update.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    // Pass 0 fills first with all defects, pass 1 fills second with open ones; a key found only in
    // pass 0 keeps second at the 0 that QPair's default construction gives, meaning no open
    // defect.
    for (int pass = 0; pass < 2; ++pass) {
        sqlite3_stmt *st = nullptr;
        prepare(db, pass == 0 ? CountAll : CountOpen, &st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            QPair<int, int> &c = counts[key(st)];
            (pass == 0 ? c.first : c.second) = sqlite3_column_int(st, 4);
        }
        sqlite3_finalize(st);
    }
    // The row id column's name is quoted before it is put into the SQL text.
    const QByteArray id = quoteIdentifier(rowIdColumn).toUtf8();
    sqlite3_stmt *protocols = nullptr;
    prepare(db, "SELECT CISLO, OS, DATUM, OKRUH, " + id + ", PZ, PN FROM Protokol", &protocols);
    sqlite3_stmt *update = nullptr;
    // Every write also raises the row version column by one.
    const QByteArray version = quoteIdentifier(RowVersionColumn).toUtf8();
    prepare(db,
            "UPDATE Protokol SET PZ = ?, PN = ?, " + version + " = " + version + " + 1 WHERE " + id + " = ?",
            &update);
    int changed = 0;
    while (sqlite3_step(protocols) == SQLITE_ROW) {
        // A protocol with no defects is in neither grouped result; value() then returns (0, 0), so
        // it is given PZ 0 and PN 0.
        const QPair<int, int> c = counts.value(key(protocols));
        // A protocol is written when either stored count is NULL or differs: after spoilCounts
        // that is every protocol, with current counts none.
        if (sqlite3_column_type(protocols, 5) == SQLITE_NULL ||
            sqlite3_column_type(protocols, 6) == SQLITE_NULL || sqlite3_column_int(protocols, 5) != c.first ||
            sqlite3_column_int(protocols, 6) != c.second) {
            // PZ takes the count of all defects, PN the count of open ones.
            sqlite3_bind_int(update, 1, c.first);
            sqlite3_bind_int(update, 2, c.second);
            sqlite3_bind_int64(update, 3, sqlite3_column_int64(protocols, 4));
            sqlite3_step(update);
            sqlite3_reset(update);
            // changed counts the protocols written; main expects it to equal the number of
            // protocols when all are stale.
            ++changed;
        }
    }
    sqlite3_finalize(protocols);
    sqlite3_finalize(update);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return changed;
}

// ---------------------------------------------------------------------------------------------------
// the filtered defect table

const char *const FirstOpenDefects =
    "SELECT z.\"IN\", s.Silnice, c.Popis, c.Vyber, "
    "CAST(julianday(coalesce(z.DATUMO, date('now', 'localtime'))) - julianday(z.DATUM) AS INTEGER), "
    "CAST(strftime('%m', z.DATUM) AS INTEGER), CAST(strftime('%Y', z.DATUM) AS INTEGER), z.* "
    "FROM Zavady z LEFT JOIN Silnice s ON s.OKRUH = z.OKRUH AND s.PORADI = z.PORADI "
    "LEFT JOIN Ciszav c ON c.DRUH = z.DRUH "
    "WHERE z.ODSTRANENO = 0 AND z.OS = '05' "
    "ORDER BY z.CISLO, z.OS, z.DATUM, z.OKRUH, z.\"IN\" LIMIT 100";

// One row of the filtered defect table as both sides read it: id against z.IN, silnice against
// s.Silnice, zavada against c.Popis, vyber against c.Vyber, and dnu, mesic and rok against the
// three CAST columns; the defaulted == compares all seven fields.
struct DerivedRow
{
    qint64 id = 0;
    QString silnice;
    QString zavada;
    bool vyber = false;
    qint64 dnu = 0;
    qint64 mesic = 0;
    qint64 rok = 0;

    bool operator==(const DerivedRow &) const = default;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // A first argument that is not a number gives 0 protocols, since toInt returns 0 on failure.
    const int protocols = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    // Generating is long, so it runs as often as asked; the short measurements run at least five times.
    const int repetitions = std::max(argc > 2 ? QByteArray(argv[2]).toInt() : 3, 1);
    // The short sections run at least five rounds: 3 repetitions give 5 rounds, 8 give 8.
    const int quick = std::max(repetitions, 5);
    bench::Report report;
    report.out << "Protocols: " << protocols << "; generation best of " << repetitions
               << " runs, the rest best of " << quick << " alternating runs; load average at start "
               << loadAverage() << '\n';
    report.out.flush();

    // --- 1. generation
    std::unique_ptr<Env> env;
    GeneratorResult generated;
    Best gen;
    qint64 copiedRows = 0;
    for (int r = 0; r < repetitions; ++r) {
        // Each repetition generates into a fresh directory, and only the last Env is kept for
        // every later section.
        env.reset(); // one generated directory on disk at a time
        env = std::make_unique<Env>();
        GeneratorOptions options;
        options.protocols = protocols;
        // The fixed seed makes each repetition produce the same data, so the best-of times compare
        // like with like.
        options.seed = 1;
        gen.ours =
            std::min(gen.ours, bench::seconds([&] { generated = generateData(*env->session, options); }));
        const QString target = env->dir->filePath(QStringLiteral("raw-insert.sqlite"));
        // The raw copy reads the file just generated and writes a separate file in the same
        // temporary directory, removed right after; copiedRows keeps the last repetition's count.
        gen.base = std::min(gen.base, rawDefectInsert(env->db().filePath(), target, &copiedRows));
        QFile::remove(target);
    }
    report.header(QStringLiteral("Data module on generated data: %1 protocols, %2 defects")
                      .arg(generated.protocols)
                      .arg(generated.defects));
    // The raw copy must have inserted exactly the defects the generator reports, or the two times
    // do not measure the same work.
    if (copiedRows != generated.defects)
        report.out << "ROW COUNT MISMATCH " << copiedRows << " copied vs " << generated.defects << '\n';
    report.row(QStringLiteral("generate %1 protocols (lerk: whole generator; baseline: raw prepared INSERT "
                              "of the same %2 defect rows into an identically indexed empty table, without "
                              "the protocols, code tables and random values)")
                   .arg(generated.protocols)
                   .arg(generated.defects),
               gen.ours, gen.base, QStringLiteral("s"), QStringLiteral("-"));

    // --- 2. recount
    Database &db = env->db();
    const QString file = db.filePath();
    const QString protokolId = db.rowIdColumn(QStringLiteral("Protokol"));
    // The file is read once, and then each grouped statement and one recount run once before any
    // timing, so the first measured round of neither side pays for cold pages; that recount also
    // leaves the counts current.
    warmFile(file);
    bench::RawDb raw(file);
    raw.exec("PRAGMA cache_size = -32000"); // the engine's connection setting
    raw.stepAll(CountAll);
    raw.stepAll(CountOpen);
    recountAllProtocols(db);

    // Every protocol stale: the set-based recount writes them all.
    int staleChanged = 0;
    int rawChanged = 0;
    // Each round of either side spoils the counts first, outside its timing, so every round starts
    // with all protocols stale; the raw side writes to the same file through its own connection.
    const Best stale = alternate(
        quick,
        [&] {
            spoilCounts(db);
            return bench::seconds([&] { staleChanged = recountAllProtocols(db); });
        },
        [&] {
            spoilCounts(db);
            return bench::seconds([&] { rawChanged = rawRecountWithWrites(raw.handle(), protokolId); });
        });
    // The stored counts are the set-based recount's, for the comparison with the per-protocol one below.
    spoilCounts(db);
    recountAllProtocols(db);

    // The last round's value is the one checked and reported; -1 would remain only if no round
    // ran.
    int currentChanged = -1;
    const Best current = alternate(
        quick, [&] { return bench::seconds([&] { currentChanged = recountAllProtocols(db); }); },
        [&] {
            // This baseline only reads the two grouped counts; it writes nothing, as nothing needs
            // writing when the counts are current.
            return bench::seconds([&] {
                raw.stepAll(CountAll);
                raw.stepAll(CountOpen);
            });
        });
    // The recount must also read every protocol (a protocol without defects gets 0 and 0), which the
    // two grouped statements alone leave out; this baseline reads what the recount reads.
    const QByteArray readProtocols =
        "SELECT CISLO, OS, DATUM, OKRUH, " + protokolId.toUtf8() + ", PZ, PN FROM Protokol";
    // The count of changed protocols is not kept here; the counts are still current from the
    // rounds above, so nothing should be written.
    const Best currentWithProtocols = alternate(
        quick, [&] { return bench::seconds([&] { recountAllProtocols(db); }); },
        [&] {
            return bench::seconds([&] {
                raw.stepAll(CountAll);
                raw.stepAll(CountOpen);
                raw.stepAll(readProtocols.constData());
            });
        });
    // Every stale round on either side must write every protocol, and a current round none.
    if (staleChanged != generated.protocols || rawChanged != generated.protocols || currentChanged != 0)
        report.out << "RECOUNT MISMATCH: changed " << staleChanged << " (raw " << rawChanged << ") of "
                   << generated.protocols << " stale, " << currentChanged << " when current\n";
    report.row(QStringLiteral("set-based recount of all %1 protocols, counts current (%2 changed) vs the two "
                              "grouped SELECTs over Zavady, raw")
                   .arg(generated.protocols)
                   .arg(currentChanged),
               current.ours, current.base, QStringLiteral("s"), QStringLiteral("<= 1.5x"));
    report.row(QStringLiteral("set-based recount of all %1 protocols, counts current, vs the two grouped "
                              "SELECTs and the read of every protocol, raw")
                   .arg(generated.protocols),
               currentWithProtocols.ours, currentWithProtocols.base, QStringLiteral("s"),
               QStringLiteral("<= 1.5x"));
    report.row(QStringLiteral("set-based recount, all %1 protocols stale (%2 changed) vs the same counts + "
                              "UPDATE by row id, raw")
                   .arg(generated.protocols)
                   .arg(staleChanged),
               stale.ours, stale.base, QStringLiteral("s"), QStringLiteral("-"));

    // Per protocol, as the protocol window does it, on an evenly spread sample.
    const int sampleSize = std::min(200, generated.protocols);
    // The same ui object is handed to every data module built below.
    ScriptedUi ui;
    Best per;
    int mismatches = 0;
    {
        // The module lives in this block, so it is destroyed at the closing brace, before section
        // 3 builds its own.
        TDataModule1 dm(*env->session, ui);
        Table &p = dm.ProtokolTable;
        p.open();
        const int total = p.recordCount();
        std::vector<int> sample;
        // Sample positions are i * total / sampleSize in 64-bit arithmetic to avoid overflow; with
        // 100000 rows and a sample of 200 they are 0, 500, 1000, … 99500.
        for (int i = 0; i < sampleSize; ++i)
            sample.push_back(int(qint64(i) * total / sampleSize));
        Field &pz = p.fieldByName(QStringLiteral("PZ"));
        Field &pn = p.fieldByName(QStringLiteral("PN"));

        // The raw per-protocol counts: two prepared count statements on the protocol's key.
        struct Key
        {
            QByteArray cislo, os, datum, okruh;
        };
        std::vector<Key> keys;
        // The keys are read once, outside any timing; DATUM is turned into ISO date text to be
        // compared as text with the stored column.
        for (int row : sample) {
            p.goToRow(row);
            keys.push_back({p.fieldByName(QStringLiteral("CISLO")).asString().toUtf8(),
                            p.fieldByName(QStringLiteral("OS")).asString().toUtf8(),
                            p.fieldByName(QStringLiteral("DATUM")).asDate().toString(Qt::ISODate).toUtf8(),
                            p.fieldByName(QStringLiteral("OKRUH")).asString().toUtf8()});
        }
        sqlite3_stmt *all = nullptr;
        sqlite3_stmt *open = nullptr;
        prepare(raw.handle(),
                "SELECT count(*) FROM Zavady WHERE CISLO = ? AND OS = ? AND DATUM = ? AND OKRUH = ?", &all);
        prepare(raw.handle(),
                "SELECT count(*) FROM Zavady WHERE CISLO = ? AND OS = ? AND DATUM = ? AND OKRUH = ? AND "
                "ODSTRANENO = 0",
                &open);

        per = alternate(
            quick,
            [&] {
                double t = 0;
                // The count restarts every round, so the report shows the last round's mismatches.
                mismatches = 0;
                for (int row : sample) {
                    p.goToRow(row);
                    // What is stored is what the set-based recount wrote.
                    const qlonglong setPz = pz.asInteger(), setPn = pn.asInteger();
                    // Moving to the row is outside the timing; RecountProtocol and checkBrowseMode
                    // are inside, the latter being what the report calls the post.
                    t += bench::seconds([&] {
                        dm.RecountProtocol();
                        p.checkBrowseMode();
                    });
                    if (pz.asInteger() != setPz || pn.asInteger() != setPn) {
                        // Every mismatch is counted, but only the first five are printed.
                        if (++mismatches <= 5)
                            report.out << "MISMATCH protocol "
                                       << p.fieldByName(QStringLiteral("CISLO")).asString() << '/'
                                       << p.fieldByName(QStringLiteral("OS")).asString() << ": set-based "
                                       << setPz << '/' << setPn << ", per protocol " << pz.asInteger() << '/'
                                       << pn.asInteger() << '\n';
                    }
                }
                return t;
            },
            [&] {
                return bench::seconds([&] {
                    for (const Key &k : keys) {
                        for (sqlite3_stmt *st : {all, open}) {
                            // SQLITE_STATIC is enough because keys outlives both statements, which
                            // are finalized in this same block.
                            sqlite3_bind_text(st, 1, k.cislo.constData(), -1, SQLITE_STATIC);
                            sqlite3_bind_text(st, 2, k.os.constData(), -1, SQLITE_STATIC);
                            sqlite3_bind_text(st, 3, k.datum.constData(), -1, SQLITE_STATIC);
                            sqlite3_bind_text(st, 4, k.okruh.constData(), -1, SQLITE_STATIC);
                            // Only the count of the first row is fetched; the value is read and
                            // dropped.
                            sqlite3_step(st);
                            (void)sqlite3_column_int(st, 0);
                            sqlite3_reset(st);
                        }
                    }
                });
            });
        // Both statements are finalized while raw is still open, before the block ends.
        sqlite3_finalize(all);
        sqlite3_finalize(open);
    }
    report.row(QStringLiteral("per-protocol recount (RecountProtocol + post) of %1 sampled protocols vs two "
                              "prepared count(*) by key each, raw; %2")
                   .arg(sampleSize)
                   .arg(mismatches ? QStringLiteral("%1 MISMATCH with the set-based counts").arg(mismatches)
                                   : QStringLiteral("same counts as set-based on the whole sample")),
               per.ours, per.base, QStringLiteral("s"), QStringLiteral("-"));
    // Projection: per-protocol seconds for the sample, divided by its size and multiplied by all
    // protocols; 0.2 s for 200 protocols projects to 100 s for 100000.
    report.row(QStringLiteral("per-protocol recount projected to all %1 protocols from the sample of %2 vs "
                              "the set-based recount of all (stale), both lerk")
                   .arg(generated.protocols)
                   .arg(sampleSize),
               per.ours / sampleSize * generated.protocols, stale.ours, QStringLiteral("s"),
               QStringLiteral("-"));

    // --- 3. the defect table filtered, with its derived fields
    warmFile(file);
    // Only the last round's rows of each side are kept and compared after all rounds.
    std::vector<DerivedRow> rawRows;
    std::vector<DerivedRow> ourRows;
    int openCount = 0;
    const Best opened = alternate(
        quick,
        [&] {
            // A new module each time: nothing of a previous opening (lookup caches, pages) carries over.
            TDataModule1 dm(*env->session, ui);
            Table &z = dm.ZavadyTable;
            std::vector<DerivedRow> rows;
            const double t = bench::seconds([&] {
                // Filter, filtered flag and open are all inside the timing, so building the
                // filtered set is measured.
                z.setFilter(QStringLiteral("Odstraneno=False AND OS='05'"));
                z.setFiltered(true);
                z.open();
                Field &dnu = z.fieldByName(QStringLiteral("Dnu"));
                Field &mesic = z.fieldByName(QStringLiteral("Mesic"));
                Field &rok = z.fieldByName(QStringLiteral("Rok"));
                Field &silnice = z.fieldByName(QStringLiteral("Silnicee"));
                Field &zavada = z.fieldByName(QStringLiteral("CisZavada"));
                Field &vyber = z.fieldByName(QStringLiteral("Vyber"));
                // At most 100 rows are read, as many as the raw LIMIT 100 returns.
                for (z.first(); !z.eof() && rows.size() < 100; z.next())
                    rows.push_back({z.bookmark().toLongLong(), silnice.value().toString(),
                                    zavada.value().toString(), vyber.value().toBool(),
                                    qint64(dnu.value().toDouble()), qint64(mesic.value().toDouble()),
                                    qint64(rok.value().toDouble())});
            });
            // The record count of the whole filtered set is taken after the timing and shown in
            // the report.
            openCount = z.recordCount();
            ourRows = std::move(rows);
            return t;
        },
        [&] {
            std::vector<DerivedRow> rows;
            const double t = bench::seconds([&] {
                sqlite3_stmt *st = nullptr;
                // The raw query joins road and defect code with LEFT JOIN, so a defect without
                // them is kept, and computes days from DATUM to DATUMO, or to today in local time
                // where DATUMO is NULL (2020-01-01 to 2020-01-31 gives 30), with month and year
                // from DATUM; prepare is timed as well.
                prepare(raw.handle(), FirstOpenDefects, &st);
                const int cols = sqlite3_column_count(st);
                while (sqlite3_step(st) == SQLITE_ROW) {
                    // Every column, the whole of z.* included, is fetched as text, so the raw side
                    // pays for converting every value and not only the seven it keeps.
                    for (int c = 0; c < cols; ++c)
                        (void)sqlite3_column_text(st, c);
                    rows.push_back(
                        {sqlite3_column_int64(st, 0),
                         QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))),
                         QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 2))),
                         sqlite3_column_int(st, 3) != 0, sqlite3_column_int64(st, 4),
                         sqlite3_column_int64(st, 5), sqlite3_column_int64(st, 6)});
                }
                sqlite3_finalize(st);
            });
            rawRows = std::move(rows);
            return t;
        });
    // A difference in row count counts as one mismatch; then each differing position adds one, and
    // only the first three are printed.
    int rowMismatches = rawRows.size() == ourRows.size() ? 0 : 1;
    for (size_t i = 0; i < std::min(rawRows.size(), ourRows.size()); ++i)
        if (!(rawRows[i] == ourRows[i]) && ++rowMismatches <= 3)
            report.out << "MISMATCH row " << i << ": IN " << ourRows[i].id << " vs " << rawRows[i].id << ", "
                       << ourRows[i].silnice << " vs " << rawRows[i].silnice << ", " << ourRows[i].dnu
                       << " vs " << rawRows[i].dnu << '\n';
    report.row(
        QStringLiteral("open ZavadyTable with filter Odstraneno=False AND OS='05' (%1 rows), read Dnu, "
                       "Mesic, Rok, Silnicee, CisZavada, Vyber of the first %2 vs the joined SELECT "
                       "... LIMIT 100, raw; %3")
            .arg(openCount)
            .arg(ourRows.size())
            .arg(rowMismatches ? QStringLiteral("%1 MISMATCH").arg(rowMismatches)
                               : QStringLiteral("same rows and values")),
        opened.ours, opened.base, QStringLiteral("s"), QStringLiteral("<= 2x"));

    // --- 4. the values a column's filter list offers, over every defect
    {
        TDataModule1 dm(*env->session, ui);
        Table &z = dm.ZavadyTable;
        z.open();
        // For each column its list of distinct values, capped at 1000, is timed against a raw
        // SELECT DISTINCT.
        for (const char *name : {"DRUH", "Silnicee", "Rok", "Dnu", "CisZavada"}) {
            QVariantList values;
            const double t = bench::seconds(
                [&] { values = DataSetSummary::distinctValues(z, QString::fromLatin1(name), {}, 1000); });
            // Derived columns are mapped to the stored column they come from: Silnicee to SILNICE,
            // Rok to the first four characters of DATUM, Dnu to DATUMO and CisZavada to DRUH; DRUH
            // is used as it is.
            const QByteArray column = name == QByteArrayView("Silnicee")    ? "SILNICE"
                                      : name == QByteArrayView("Rok")       ? "substr(DATUM, 1, 4)"
                                      : name == QByteArrayView("Dnu")       ? "DATUMO"
                                      : name == QByteArrayView("CisZavada") ? "DRUH"
                                                                            : name;
            const double base = bench::seconds([&] {
                // LIMIT 1001 is one more than the 1000 passed to distinctValues.
                raw.stepAll(("SELECT DISTINCT " + column + " FROM Zavady ORDER BY 1 LIMIT 1001").constData());
            });
            report.row(
                QStringLiteral("filter list of %1 over all %2 defects (%3 values) vs SELECT DISTINCT of "
                               "the stored column it comes from, raw")
                    .arg(QString::fromLatin1(name))
                    .arg(z.recordCount())
                    .arg(values.size()),
                t, base, QStringLiteral("s"), QStringLiteral("< 0.5 s"));
        }
    }
    report.out << "\nLoad average at the end: " << loadAverage() << '\n';
    return 0;
}
