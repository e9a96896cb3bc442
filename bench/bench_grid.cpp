// The data grid over a million generated defects, shown headless at 1366x768: first painted rows,
// the last row, a column filter, grouping, a footer sum, memory and an xlsx export. Each beside the raw
// SQLite statement (or the sqlite3 shell) that gives the same answer, measured in the same run.
#include "BenchUtil.h"
#include "DataGenerator.h"
#include "DataGrid.h"
#include "Database.h"
#include "GeneratedRegister.h"
#include "GridView.h"
#include "Schema.h"
#include "ScriptedUi.h"
#include "Session.h"
#include "Table.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <sys/resource.h>

using namespace lerk;

namespace {

// The sort order for the raw baseline, matching the table's index fields. IN is quoted because it
// is an SQL keyword.
const char *const Order = "ORDER BY CISLO, OS, DATUM, OKRUH, \"IN\"";

// Everything the grid queued (view reset, summaries, layout) runs, then the window is painted the way
// the screen would show it.
void settleAndPaint(QWidget &window)
{
    // Two passes, so events posted while the first pass is handled also run. grab then renders the
    // window as it would appear on screen.
    QApplication::processEvents();
    QApplication::processEvents();
    (void)window.grab();
}

// Processor time (user and system) of this process or of its finished children, in seconds.
double processorSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Formats a MiB figure with one decimal.
QString mib(double v)
{
    return QString::number(v, 'f', 1);
}

} // namespace

int main(int argc, char *argv[])
{
    // Set before QApplication is constructed, so Qt picks the offscreen platform and no display is
    // needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The first argument is the protocol count for the generated register, 100 000 by default; a
    // non-number gives 0.
    const int protocols = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;

    bench::GeneratedRegister reg(protocols);
    Session &session = *reg.session;
    QTemporaryDir &tmp = reg.tmp;
    // file is the SQLite file behind the DevaReru alias; the raw connection and the sqlite3 shell
    // both read it directly.
    Database &db = session.database(QStringLiteral("DevaReru"));
    const QString file = db.filePath();

    bench::Report report;
    report.out << reg.summary();

    bench::RawDb raw(file);
    // Both sides start from a warm page cache.
    raw.scalar("SELECT count(*) FROM Zavady");
    // Steps through every row so the whole table is in the page cache before anything is timed.
    raw.stepAll("SELECT * FROM Zavady");

    ScriptedUi ui;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *grid = new DataGrid(&window);
    grid->setUi(&ui);
    layout->addWidget(grid, 1);
    window.resize(1366, 768);

    // Resident memory before the table opens; it is the base for both deltas in step 6.
    const double rssBefore = bench::residentMiB();
    Table zavady(session, QStringLiteral("DevaReru"), QStringLiteral("Zavady"));
    // The index fields are set before open, giving the same order as Order.
    zavady.setIndexFieldNames(QStringLiteral("CISLO;OS;DATUM;OKRUH;IN"));
    const double ourOpen = bench::seconds([&] { zavady.open(); });
    window.show();
    settleAndPaint(window);

    report.header(QStringLiteral("DataGrid over %1 defects, 1366x768 offscreen").arg(zavady.recordCount()));

    // 1. Binding to first painted rows.
    const double ourBind = bench::seconds([&] {
        // Binding, columns, footer and painting all sit inside the timer, so the figure runs until
        // the first rows are on screen.
        grid->setDataSet(&zavady);
        grid->setColumnsFromFields();
        grid->setFooterVisible(true);
        settleAndPaint(window);
    });
    const double rssShown = bench::residentMiB();
    qint64 baseCount = 0;
    // The base is the count plus the first 40 rows in order.
    const double baseFirst = bench::seconds([&] {
        baseCount = raw.scalar("SELECT count(*) FROM Zavady");
        raw.stepAll(QByteArray("SELECT * FROM Zavady ") + Order + " LIMIT 40");
    });
    // A mismatch is printed and the run goes on.
    if (baseCount != zavady.recordCount())
        report.out << "COUNT MISMATCH " << zavady.recordCount() << " vs " << baseCount << '\n';
    report.row(QStringLiteral("table open (base: SELECT count(*) FROM Zavady)"), ourOpen,
               bench::seconds([&] { raw.scalar("SELECT count(*) FROM Zavady"); }), QStringLiteral("s"),
               QStringLiteral("-"));
    report.row(QStringLiteral("bind grid to first painted rows (base: SELECT count(*) FROM Zavady; SELECT * "
                              "FROM Zavady %1 LIMIT 40)")
                   .arg(QLatin1String(Order)),
               ourBind, baseFirst, QStringLiteral("s"), QStringLiteral("<= 0.5 s"));

    // 2. Ctrl+End to the last row.
    const int rows = zavady.recordCount();
    // Offscreen windows never get focus-in, which is what gives the view its current cell on screen.
    grid->setFocus();
    // firstDataRow skips any rows before the data, and the current cell must exist before Ctrl+End
    // can move it.
    grid->setCurrentCell(grid->model()->firstDataRow(), grid->firstVisibleColumn());
    const double ourLast = bench::seconds([&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QApplication::sendEvent(grid->view(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_End, Qt::ControlModifier);
        QApplication::sendEvent(grid->view(), &release);
        settleAndPaint(window);
    });
    // The view row is mapped back to a dataset row, so the check compares against rows - 1, the
    // last record.
    const int landed = grid->model()->datasetRowAt(grid->view()->currentIndex().row());
    if (landed != rows - 1)
        report.out << "LAST ROW MISMATCH: landed on " << landed << " of " << rows << '\n';
    // The base reads the last 40 rows through OFFSET. With 1 000 000 rows, that is OFFSET 999 960.
    const QByteArray lastSql =
        QByteArray("SELECT * FROM Zavady ") + Order + " LIMIT 40 OFFSET " + QByteArray::number(rows - 40);
    const double baseLast = bench::seconds([&] { raw.stepAll(lastSql.constData()); });
    report.row(
        QStringLiteral("Ctrl+End to the last row, painted (base: %1)").arg(QString::fromLatin1(lastSql)),
        ourLast, baseLast, QStringLiteral("s"), QStringLiteral("<= 1 s"));

    // 3. Column filter OS = '05'.
    const int osColumn = grid->columnOf(QStringLiteral("OS"));
    // Starts from the column's current filter and replaces only its conditions.
    const double ourFilter = bench::seconds([&] {
        ColumnFilter f = grid->columnFilterFor(osColumn);
        f.conditions = {FilterCondition{FilterOperator::Equal, QStringLiteral("05"), {}, {}}};
        grid->setColumnFilter(f);
        settleAndPaint(window);
    });
    qint64 baseFiltered = 0;
    const double baseFilter = bench::seconds([&] {
        baseFiltered = raw.scalar("SELECT count(*) FROM Zavady WHERE OS = '05'");
        raw.stepAll(QByteArray("SELECT * FROM Zavady WHERE OS = '05' ") + Order + " LIMIT 40");
    });
    // After filtering, recordCount gives the filtered rows, which are compared with SQLite's count
    // for OS = '05'.
    if (baseFiltered != zavady.recordCount())
        report.out << "FILTER MISMATCH " << zavady.recordCount() << " vs " << baseFiltered << '\n';
    report.row(
        QStringLiteral("column filter OS = '05', %1 rows painted (base: SELECT count(*) ... WHERE OS = "
                       "'05'; first 40 rows in order)")
            .arg(zavady.recordCount()),
        ourFilter, baseFilter, QStringLiteral("s"), QStringLiteral("<= 1 s"));
    // Cleared and painted outside any timer, so the next step starts from the full table.
    grid->clearFilter();
    settleAndPaint(window);

    // 4. Grouping by district over every row.
    const double ourGroup = bench::seconds([&] {
        grid->groupBy(QStringLiteral("OKRUH"));
        settleAndPaint(window);
    });
    qint64 baseGroups = 0;
    const double baseGroup = bench::seconds([&] {
        // baseGroups takes stepAll's result, reported as the number of groups in SQLite.
        baseGroups = raw.stepAll("SELECT OKRUH, count(*) FROM Zavady GROUP BY OKRUH ORDER BY OKRUH");
    });
    int ourGroups = 0;
    // Counts the rows the model marks as group headers.
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        ourGroups += grid->model()->rowKind(r) == DataSetModel::RowKind::GroupHeader ? 1 : 0;
    report.row(QStringLiteral("group by OKRUH, painted: %1 groups shown, %2 in SQLite (base: SELECT OKRUH, "
                              "count(*) FROM Zavady GROUP BY OKRUH ORDER BY OKRUH)")
                   .arg(ourGroups)
                   .arg(baseGroups),
               ourGroup, baseGroup, QStringLiteral("s"), QStringLiteral("<= 1 s"));
    // Removed outside the timer, so the footer sum runs over ungrouped rows.
    grid->ungroup(QStringLiteral("OKRUH"));
    settleAndPaint(window);

    // 5. Footer sum of KM.
    const int kmColumn = grid->columnOf(QStringLiteral("KM"));
    const double ourSum = bench::seconds([&] {
        grid->setFooterSummary(kmColumn, {SummaryKind::Sum, QStringLiteral("###0")});
        settleAndPaint(window);
    });
    double baseValue = 0;
    const double baseSum = bench::seconds([&] {
        // Prepared directly on the raw handle so the sum can be read as a double.
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(raw.handle(), "SELECT SUM(KM) FROM Zavady", -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW)
            baseValue = sqlite3_column_double(st, 0);
        sqlite3_finalize(st);
    });
    report.row(QStringLiteral("footer sum of KM = %1 (base: SELECT SUM(KM) FROM Zavady = %2)")
                   .arg(grid->footerText(kmColumn), QString::number(baseValue, 'f', 0)),
               ourSum, baseSum, QStringLiteral("s"), QStringLiteral("<= 1 s"));

    // 6. Memory.
    const double rssAfterAll = bench::residentMiB();
    // Written by hand as a report table row: label, our delta, no base figure, and the target.
    report.out << "| resident memory: " << mib(rssBefore) << " MiB before the table and grid, "
               << mib(rssShown) << " MiB with the grid shown (+" << mib(rssShown - rssBefore) << "), "
               << mib(rssAfterAll) << " MiB after scrolling, filtering, grouping and summing (+"
               << mib(rssAfterAll - rssBefore) << ") | " << mib(rssAfterAll - rssBefore)
               << " MiB | - | - | <= 100 MB more |\n";

    // 7. Export of about 100 000 rows: one year of defects.
    const int dateColumn = grid->columnOf(QStringLiteral("DATUM"));
    // A between condition on DATUM for one year; exported is the record count left after it.
    ColumnFilter year = grid->columnFilterFor(dateColumn);
    year.conditions = {FilterCondition{FilterOperator::Between, QDate(2024, 1, 1), QDate(2024, 12, 31), {}}};
    grid->setColumnFilter(year);
    settleAndPaint(window);
    const int exported = zavady.recordCount();
    const QString xlsx = tmp.filePath(QStringLiteral("export.xlsx"));
    bool ok = false;
    const double ourCpuBefore = processorSeconds(RUSAGE_SELF);
    const double ourExport = bench::seconds([&] { ok = grid->exportTo(xlsx, DataGrid::ExportFormat::Xlsx); });
    const double ourCpu = processorSeconds(RUSAGE_SELF) - ourCpuBefore;
    if (!ok)
        report.out << "EXPORT FAILED\n";

    // Quotes each visible column that has a field, so the CSV holds the same columns as the xlsx.
    QStringList fields;
    for (int c = 0; c < grid->columnCount(); ++c)
        if (grid->isColumnVisible(c) && grid->model()->fieldOf(c))
            fields << QLatin1Char('"') + grid->column(c).field + QLatin1Char('"');
    const QString sql =
        QStringLiteral("SELECT %1 FROM Zavady WHERE DATUM BETWEEN '2024-01-01' AND '2024-12-31' %2;")
            .arg(fields.join(QStringLiteral(", ")), QLatin1String(Order));
    const QString csv = tmp.filePath(QStringLiteral("export.csv"));
    QProcess shell;
    // The shell's output goes straight into csv, so its size can be reported beside the xlsx.
    shell.setStandardOutputFile(csv);
    const double baseCpuBefore = processorSeconds(RUSAGE_CHILDREN);
    const double baseExport = bench::seconds([&] {
        shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), file, sql});
        shell.waitForFinished(-1);
    });
    // Child processor time, valid because the shell was waited for.
    const double baseCpu = processorSeconds(RUSAGE_CHILDREN) - baseCpuBefore;
    // Counted outside the timer and compared with the rows the grid exported.
    const qint64 baseYear = raw.scalar("SELECT count(*) FROM Zavady WHERE DATUM BETWEEN '2024-01-01' AND "
                                       "'2024-12-31'");
    if (baseYear != exported)
        report.out << "EXPORT ROW MISMATCH " << exported << " vs " << baseYear << '\n';
    report.row(
        QStringLiteral("export %1 rows to xlsx, %2 KiB (base: sqlite3 -csv of the same rows and columns, "
                       "%3 KiB)")
            .arg(exported)
            .arg(QFileInfo(xlsx).size() / 1024)
            .arg(QFileInfo(csv).size() / 1024),
        ourExport, baseExport, QStringLiteral("s"), QStringLiteral("-"));
    // The wall clock of a shared machine depends on the neighbours; processor time much less. Ours
    // counts both threads of the export.
    report.row(QStringLiteral("processor time of the same export (base: of the sqlite3 process)"), ourCpu,
               baseCpu, QStringLiteral("s"), QStringLiteral("-"));
    // A message the grid showed instead of doing the work would make a figure meaningless.
    for (const ScriptedUi::Call &c : std::as_const(ui.calls))
        report.out << "ui " << c.kind << ": " << c.text << '\n';
    return 0;
}
