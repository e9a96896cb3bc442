// Report 10 over 100 000 generated defects: the time to the first page in the preview and the memory held
// then; the whole layout and the memory it holds; the whole PDF; and the memory while every page is
// painted again. The baseline is the raw SQLite statement that reads the same rows in the same order.
#include "BenchUtil.h"
#include "DataGenerator.h"
#include "DefaultAliases.h"
#include "ReportDocument.h"
#include "ReportExport.h"
#include "ReportPreviewer.h"
#include "Schema.h"
#include "ScriptedUi.h"
#include "Session.h"
#include "TDataModule1.h"
#include "TTiskFastForm.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <ctime>

using namespace lerk;

namespace {

// The processor time of the process: on a shared machine the wall clock says more about the neighbours.
double cpuSeconds()
{
    // Seconds and nanoseconds are joined into one double: 2 s and 500 000 000 ns give 2.5.
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Filled by MeasuringPreviewer::showPreview while RunReport runs, then read by main. Times are in
// seconds, the resident figures are as bench::residentMiB returns them, and the two byte counts
// are raw.
struct Figures
{
    double firstPage = 0;
    double residentAtFirstPage = 0;
    double layout = 0;
    double layoutCpu = 0;
    double pdfCpu = 0;
    double residentAfterLayout = 0;
    double pdf = 0;
    double residentAfterPdf = 0;
    // Stays 0 if showPreview never runs; main guards its division by this.
    int pages = 0;
    qint64 layoutBytes = 0;
    qint64 pdfBytes = 0;
};

// Does what the preview does before the person sees anything: lays out and paints page one at screen
// resolution; then what saving as PDF does.
class MeasuringPreviewer : public ReportPreviewer
{
public:
    // Keeps references to main's Figures and clock, so both must outlive the previewer. main
    // starts the clock just before RunReport, so firstPage also counts reading the rows.
    MeasuringPreviewer(Figures &figures, QElapsedTimer &clock, QString pdf)
        : m_figures(figures), m_clock(clock), m_pdf(std::move(pdf))
    {}

    void showPreview(ReportDocument &doc) override
    {
        // Only page one is laid out before painting, so the first-page time leaves out the layout
        // of the rest.
        doc.layoutPages(1);
        const QSizeF mm = doc.pageSizeMm();
        // 96 pixels per inch over 25.4 mm per inch is about 3.78 pixels per millimetre, so a 210 ×
        // 297 mm page becomes a 793 × 1122 image.
        const double scale = 96 / 25.4;
        QImage screen(QSize(int(mm.width() * scale), int(mm.height() * scale)), QImage::Format_RGB32);
        screen.fill(Qt::white);
        {
            QPainter p(&screen);
            p.setRenderHint(QPainter::Antialiasing);
            // After scaling, the document's millimetre coordinates land on screen pixels.
            p.scale(scale, scale);
            doc.paintPage(p, 0);
        }
        m_figures.firstPage = double(m_clock.nsecsElapsed()) / 1e9;
        m_figures.residentAtFirstPage = bench::residentMiB();

        // Processor time is taken around the same call as the wall time, so the two can be
        // compared for one layout.
        double cpu = cpuSeconds();
        m_figures.layout = bench::seconds([&] { doc.layoutAll(); });
        m_figures.layoutCpu = cpuSeconds() - cpu;
        m_figures.residentAfterLayout = bench::residentMiB();
        m_figures.pages = doc.pageCount();
        m_figures.layoutBytes = doc.layoutBytes();

        cpu = cpuSeconds();
        m_figures.pdf = bench::seconds([&] { ReportExport::write(doc, ReportExport::Format::Pdf, m_pdf); });
        m_figures.pdfCpu = cpuSeconds() - cpu;
        m_figures.residentAfterPdf = bench::residentMiB();
        // The file size is read only after write has returned.
        m_figures.pdfBytes = QFileInfo(m_pdf).size();
    }

private:
    Figures &m_figures;
    QElapsedTimer &m_clock;
    QString m_pdf;
};

} // namespace

int main(int argc, char *argv[])
{
    // A platform already set in the environment is kept; otherwise offscreen lets the bench run
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The first argument is the protocol count; text that is not a number gives 0.
    const int protocols = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;

    // The config and data folders live in a temporary directory that is removed when main returns.
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("config"));
    QDir(dir.path()).mkpath(QStringLiteral("data"));
    QDir(dir.path()).mkpath(QStringLiteral("dataLO"));
    Session session(dir.filePath(QStringLiteral("config")));
    // Both aliases point at SQLite, each in its own folder of the temporary directory.
    session.aliases().add(DataAlias, QStringLiteral("SQLITE"),
                          {QStringLiteral("PATH=") + dir.filePath(QStringLiteral("data"))});
    session.aliases().add(LocalAlias, QStringLiteral("SQLITE"),
                          {QStringLiteral("PATH=") + dir.filePath(QStringLiteral("dataLO"))});
    ensureSchema(session);
    GeneratorOptions options;
    options.protocols = protocols;
    GeneratorResult generated;
    // Generation time is kept only for the closing note.
    const double generation = bench::seconds([&] { generated = generateData(session, options); });

    ScriptedUi ui;
    TDataModule1 dm(session, ui);
    Figures figures;
    QElapsedTimer clock;
    MeasuringPreviewer previewer(figures, clock, dir.filePath(QStringLiteral("zavady.pdf")));
    TTiskFastForm catalogue(dm, ui, previewer);
    dm.OpenTables();
    // The parameter row names the report and must be posted before RunReport reads it.
    dm.ParamTable.append();
    dm.ParamTable.fieldByName(QStringLiteral("Tisk")).setAsString(QStringLiteral("S3 - Seznam závad"));
    dm.ParamTable.post();

    // Resident memory is sampled before the clock starts, as the base for the first-page growth.
    const double residentBefore = bench::residentMiB();
    clock.start();
    catalogue.RunReport(10);
    // Any call the scripted ui received counts as a failure: its texts go to stderr and the bench
    // exits with 1.
    if (!ui.calls.isEmpty()) {
        QTextStream(stderr) << ui.texts().join(QLatin1Char('\n')) << '\n';
        return 1;
    }

    // The same rows in the same order, straight from SQLite.
    bench::RawDb raw(dir.filePath(QStringLiteral("data/") + Session::databaseFileName(DataAlias)));
    qint64 rawRows = 0;
    // Runs after the report, over the same database file, so its rows are already generated.
    const double baseline = bench::seconds(
        [&] { rawRows = raw.stepAll("SELECT * FROM Zavady ORDER BY OKRUH, PORADI, KM, DATUM"); });

    bench::Report report;
    report.header(QStringLiteral("Report 10 over %1 defects (%2 protocols), %3 pages")
                      .arg(generated.defects)
                      .arg(generated.protocols)
                      .arg(figures.pages));
    // Time rows carry the raw read as their baseline; the memory rows pass 0.
    report.row(QStringLiteral("time to the first page (read, lay out, paint)"), figures.firstPage, baseline,
               QStringLiteral("s"), QStringLiteral("< 2 s"));
    report.row(QStringLiteral("rest of the layout (all pages)"), figures.layout, baseline,
               QStringLiteral("s"), QStringLiteral("-"));
    report.row(QStringLiteral("processor time of that layout"), figures.layoutCpu, baseline,
               QStringLiteral("s"), QStringLiteral("-"));
    // Bytes over 1 048 576 give MiB with one decimal: 3 670 016 bytes shows as 3.5.
    report.row(QStringLiteral("whole PDF (%1 MiB)").arg(double(figures.pdfBytes) / 1048576.0, 0, 'f', 1),
               figures.pdf, baseline, QStringLiteral("s"), QStringLiteral("< 10 s"));
    report.row(QStringLiteral("processor time of the whole PDF"), figures.pdfCpu, baseline,
               QStringLiteral("s"), QStringLiteral("< 10 s"));
    // Each memory row is a difference between successive snapshots, so it shows only the growth of
    // its own stage.
    report.row(QStringLiteral("resident memory growth at the first page"),
               figures.residentAtFirstPage - residentBefore, 0, QStringLiteral("MiB"), QStringLiteral("-"));
    // Integer division per page, skipped when no page was counted.
    report.row(QStringLiteral("display lists of all pages (%1 bytes a page)")
                   .arg(figures.pages > 0 ? figures.layoutBytes / figures.pages : 0),
               double(figures.layoutBytes) / 1048576.0, 0, QStringLiteral("MiB"),
               QStringLiteral("the layout"));
    report.row(QStringLiteral("resident memory growth over the whole layout"),
               figures.residentAfterLayout - figures.residentAtFirstPage, 0, QStringLiteral("MiB"),
               QStringLiteral("about the layout"));
    report.row(QStringLiteral("resident memory growth while painting every page to PDF"),
               figures.residentAfterPdf - figures.residentAfterLayout, 0, QStringLiteral("MiB"),
               QStringLiteral("none per page"));
    report.note(
        QStringLiteral("baseline: raw SQLite read of the %1 rows in report order; data generated in %2 s")
            .arg(rawRows)
            .arg(generation, 0, 'f', 1));
    // Reaching here means the report ran without any ui call.
    return 0;
}
