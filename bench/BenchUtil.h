/*
 * Supplies the benchmarks' shared tools: seconds() times a callable, residentMiB() reads memory
 * use, the defect-text functions build fixed-seed workloads, RawDb wraps a bare SQLite connection
 * for baseline queries, and Report prints Markdown table rows to stdout. The pieces are
 * independent: a benchmark main times its work with seconds() and passes the figures to
 * Report::row.
 */
#pragma once

// Small helpers shared by the benchmarks: wall-clock timing, resident memory, and a raw SQLite handle
// for the baselines measured in the same run.
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

namespace bench {

inline double seconds(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    // Only the callable's own run is timed; nsecsElapsed gives nanoseconds, which are divided down
    // to seconds.
    work();
    return double(t.nsecsElapsed()) / 1e9;
}

// Resident set size in MiB, from /proc.
inline double residentMiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    // The second field of statm is resident pages, taken here as 4 KiB each: for example, 25600
    // pages gives 100 MiB. An unreadable file or a line with fewer than two fields gives 0.
    return parts.size() > 1 ? parts[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

// Defect texts as clerks write them: a few hundred distinct ones, repeated.
inline QStringList distinctDefectTexts()
{
    const QStringList heads = {QStringLiteral("Výtluk"),
                               QStringLiteral("výmol"),
                               QStringLiteral("Trhlina"),
                               QStringLiteral("síťové trhliny"),
                               QStringLiteral("Chybí dopravní značka"),
                               QStringLiteral("poškozené svodidlo"),
                               QStringLiteral("Čištění příkopu"),
                               QStringLiteral("zarostlá krajnice"),
                               QStringLiteral("Propad vozovky"),
                               QStringLiteral("ucpaná propustek"),
                               QStringLiteral("Řez dřevin"),
                               QStringLiteral("Špatně čitelné značení"),
                               QStringLiteral("Uvolněný obrubník"),
                               QStringLiteral("chodník - dlažba"),
                               QStringLiteral("Zábradlí mostu"),
                               QStringLiteral("Žlab u propustku")};
    const QStringList tails = {QString(),
                               QStringLiteral(" v jízdním pruhu"),
                               QStringLiteral(" u krajnice"),
                               QStringLiteral(" na mostě"),
                               QStringLiteral(" v obci"),
                               QStringLiteral(", opakovaně"),
                               QStringLiteral(" - nutná oprava"),
                               QStringLiteral(" (hloubka 5 cm)"),
                               QStringLiteral(" (hloubka 10 cm)"),
                               QStringLiteral(" km 12,5"),
                               QStringLiteral(" v zatáčce"),
                               QStringLiteral(" před křižovatkou"),
                               QStringLiteral(" za železničním přejezdem"),
                               QStringLiteral(" ve stoupání"),
                               QStringLiteral(" u zastávky"),
                               QStringLiteral(" na parkovišti"),
                               QStringLiteral(" v chodníku"),
                               QStringLiteral(" u školy"),
                               QStringLiteral(" ČÁSTEČNĚ OPRAVENO"),
                               QStringLiteral(" – viz foto")};
    // 16 heads times 20 tails gives 320 texts; the empty first tail keeps each bare head as a text
    // of its own.
    QStringList distinct;
    for (const QString &h : heads)
        for (const QString &t : tails)
            distinct << h + t; // 320 texts
    return distinct;
}

// rows of them, picked at random (the same for the same number of rows).
inline QStringList defectTexts(int rows)
{
    const QStringList distinct = distinctDefectTexts();
    // The fixed seed gives the same sequence on every run, so the same row count always yields the
    // same list; bounded() picks an index in [0, 320).
    QRandomGenerator rng(7);
    QStringList out;
    out.reserve(rows);
    for (int i = 0; i < rows; ++i)
        out << distinct.at(int(rng.bounded(qsizetype(distinct.size()))));
    return out;
}

class RawDb
{
public:
    explicit RawDb(const QString &path)
    {
        sqlite3_open(path.toUtf8().constData(), &m_db);
        // While another connection holds a lock, SQLite waits for up to 8000 ms before returning
        // busy.
        sqlite3_busy_timeout(m_db, 8000);
    }
    ~RawDb() { sqlite3_close(m_db); }
    sqlite3 *handle() const { return m_db; }

    // Result rows and errors are both dropped; use it only for statements whose outcome is not
    // read.
    void exec(const char *sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

    // Steps every row of a statement, touching each column the way a reader would.
    qint64 stepAll(const char *sql)
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr);
        qint64 rows = 0;
        // The column count is read once from the prepared statement and used for every row.
        const int cols = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < cols; ++c)
                (void)sqlite3_column_text(st, c);
            ++rows;
        }
        sqlite3_finalize(st);
        return rows;
    }

    qint64 scalar(const char *sql)
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr);
        // Returns the first column of the first row, or -1 when the query yields no row.
        qint64 v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        return v;
    }

private:
    sqlite3 *m_db = nullptr;
};

struct Report
{
    QTextStream out{stdout};
    void header(const QString &title)
    {
        // Prints a Markdown heading and a five-column table head; each later row() or note() adds
        // one line under it.
        out << "\n### " << title
            << "\n\n| measurement | lerk | baseline | ratio | target |\n|---|---|---|---|---|\n";
        out.flush();
    }
    void row(const QString &what, double ours, double base, const QString &unit, const QString &target)
    {
        // The ratio is ours divided by base, to two decimals: for example, 1.2 s against 1.0 s
        // prints 1.20x. A base of zero or less prints "-".
        out << "| " << what << " | " << QString::number(ours, 'f', 3) << ' ' << unit << " | "
            << QString::number(base, 'f', 3) << ' ' << unit << " | "
            << (base > 0 ? QString::number(ours / base, 'f', 2) + QStringLiteral("x") : QStringLiteral("-"))
            << " | " << target << " |\n";
        // The stream is flushed after every line, so results appear while a long benchmark is
        // still running.
        out.flush();
    }
    void note(const QString &text)
    {
        // The text fills the first column and the other four are left empty, keeping the table's
        // shape.
        out << "| " << text << " |  |  |  |  |\n";
        out.flush();
    }
};

} // namespace bench
