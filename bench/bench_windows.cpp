// Opening the windows on a register of generated protocols, headless: the main window's first
// activation (data module, login with the service password, every shared table opened) and each
// catalogue window from its menu item to its first painted rows. Each beside the raw SQLite read of
// the rows it shows, measured in the same run. Target: every window open within half a second.
#include "BenchUtil.h"
#include "CatalogueCommands.h"
#include "DataGenerator.h"
#include "DataGrid.h"
#include "Database.h"
#include "GeneratedRegister.h"
#include "InspectionSchedule.h"
#include "RoadDesignations.h"
#include "Schema.h"
#include "ScriptedUi.h"
#include "ServicePassword.h"
#include "Session.h"
#include "TDataModule1.h"
#include "THlavniForm.h"
#include "TOkruhForm.h"
#include "TPassForm.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace lerk;

namespace {

void settleAndPaint(QWidget &window)
{
    QApplication::processEvents();
    QApplication::processEvents();
    (void)window.grab();
}

} // namespace

int benchDistrictAndRoadWindows(THlavniForm &main, ScriptedUi &ui, bench::Report &report, bench::RawDb &raw);

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int protocols = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;

    bench::GeneratedRegister reg(protocols);
    Session &session = *reg.session;
    const GeneratorResult &generated = reg.generated;
    const QString file = session.database(QStringLiteral("DevaReru")).filePath();

    bench::Report report;
    report.out << reg.summary();
    bench::RawDb raw(file);

    // Answers every box with its default; what it was asked is printed when a window fails to open.
    ScriptedUi ui;
    THlavniForm main(session, ui);
    main.resize(1366, 768);
    QString opening; // the window the modal runner is waiting for
    double openTime = 0;
    QElapsedTimer clock;
    main.setModalRunner([&](QDialog &dialog) {
        if (auto *pass = qobject_cast<TPassForm *>(&dialog)) {
            pass->Password->setText(ServicePassword::Default);
            pass->OKBtn->click();
            return pass->result();
        }
        // A catalogue window: open as the person sees it, then closed with its button.
        dialog.show();
        settleAndPaint(dialog);
        openTime = double(clock.nsecsElapsed()) / 1e9;
        opening = dialog.objectName();
        dialog.accept();
        return dialog.result();
    });
    registerCatalogueWindows(main);

    report.header(QStringLiteral("Opening the windows, %1 protocols").arg(generated.protocols));
    const double startTime = bench::seconds([&] {
        main.show();
        main.activateWindow();
        QElapsedTimer limit;
        limit.start();
        while (!main.Started && limit.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        settleAndPaint(main);
    });
    if (!main.Started) {
        report.out << "The main window did not start: " << ui.texts().join(QStringLiteral(" | ")) << "\n";
        return 1;
    }
    const double rawTables = bench::seconds([&] {
        for (const char *sql :
             {"SELECT * FROM PARAM", "SELECT * FROM Uzivatel", "SELECT * FROM Podnik", "SELECT * FROM Os",
              "SELECT * FROM Okruh", "SELECT * FROM Silnice", "SELECT * FROM Ciszav",
              "SELECT * FROM Protokol LIMIT 100", "SELECT * FROM Zavady LIMIT 100"})
            raw.stepAll(sql);
    });
    report.row(QStringLiteral("main window, first activation to started and painted"), startTime, rawTables,
               QStringLiteral("s"), QStringLiteral("< 0.5 s"));

    for (const auto &[item, sql, name] :
         {std::tuple{"selnkstedisekOS1", "SELECT * FROM Os ORDER BY OS", "centres (TOSForm)"},
          std::tuple{"selnktypzvad1", "SELECT * FROM Ciszav ORDER BY DRUH", "defect types (TCDruhForm)"}}) {
        for (int run = 1; run <= 2; ++run) {
            opening.clear();
            clock.start();
            main.runCommand(QString::fromLatin1(item));
            if (opening.isEmpty()) {
                report.out << "The window of " << item << " did not open.\n";
                return 1;
            }
            const double base = bench::seconds([&] { raw.stepAll(sql); });
            report.row(QStringLiteral("%1, menu item to painted rows, run %2")
                           .arg(QString::fromLatin1(name))
                           .arg(run),
                       openTime, base, QStringLiteral("s"), QStringLiteral("< 0.5 s"));
        }
    }
    const int roads = benchDistrictAndRoadWindows(main, ui, report, raw);
    main.close();
    return roads;
}

// The districts window (districts above, the current district's sections below) and the roads window
// (every section), from the menu item to painted rows; in the districts window, moving to the next
// district until the lower grid shows its sections painted; the schedule's weeks written and linked (the
// report itself left out); and "Přepočet" of every stored designation, beside the one UPDATE in raw
// SQLite that gives the same rows.
int benchDistrictAndRoadWindows(THlavniForm &main, ScriptedUi &ui, bench::Report &report, bench::RawDb &raw)
{
    TDataModule1 &dm = *main.dataModule();
    QString opening;
    double openTime = 0;
    double stepTime = 0;
    int steps = 0;
    double scheduleTime = 0;
    QElapsedTimer clock;
    main.setModalRunner([&](QDialog &dialog) {
        dialog.show();
        settleAndPaint(dialog);
        openTime = double(clock.nsecsElapsed()) / 1e9;
        opening = dialog.objectName();
        if (auto *okruh = qobject_cast<TOkruhForm *>(&dialog); okruh && steps == 0) {
            Table &districts = dm.OkruhTable;
            districts.first();
            settleAndPaint(dialog);
            stepTime = bench::seconds([&] {
                for (; steps < 50 && !districts.eof(); ++steps) {
                    districts.next();
                    settleAndPaint(*okruh->cxGrid2);
                }
            });
            districts.first();
            scheduleTime = bench::seconds([&] {
                               for (int i = 0; i < 10; ++i)
                                   InspectionSchedule::print(
                                       dm, ui, [] { return true; }, [] {});
                           }) /
                           10;
        }
        dialog.accept();
        return dialog.result();
    });

    report.header(QStringLiteral("Districts and roads windows, %1 sections")
                      .arg(raw.scalar("SELECT count(*) FROM Silnice")));
    for (const auto &[item, sql, name] :
         {std::tuple{
              "selnkokruh1",
              "SELECT * FROM Okruh ORDER BY OKRUH; SELECT * FROM Silnice WHERE OKRUH = (SELECT min(OKRUH) "
              "FROM Okruh) ORDER BY PORADI",
              "districts (TOkruhForm)"},
          std::tuple{"selnksilnicsek1", "SELECT * FROM Silnice ORDER BY OKRUH, PORADI",
                     "roads (TSilniceForm)"}}) {
        for (int run = 1; run <= 2; ++run) {
            opening.clear();
            clock.start();
            main.runCommand(QString::fromLatin1(item));
            if (opening.isEmpty()) {
                report.out << "The window of " << item << " did not open.\n";
                return 1;
            }
            const double base = bench::seconds([&, sql = sql] {
                const QByteArray all(sql);
                for (const QByteArray &one : all.split(';'))
                    raw.stepAll(one.constData());
            });
            report.row(QStringLiteral("%1, menu item to painted rows, run %2")
                           .arg(QString::fromLatin1(name))
                           .arg(run),
                       openTime, base, QStringLiteral("s"), QStringLiteral("< 0.5 s"));
        }
    }
    const double sectionsOfOne = bench::seconds([&] {
        raw.stepAll("SELECT * FROM Silnice WHERE OKRUH = (SELECT max(OKRUH) FROM Okruh) ORDER BY PORADI");
    });
    report.row(
        QStringLiteral("districts window, next district to its sections painted (mean of %1)").arg(steps),
        steps ? stepTime / steps : 0, sectionsOfOne, QStringLiteral("s"), QStringLiteral("< 0.1 s"));
    report.row(QStringLiteral("schedule of a district written and linked, report left out (mean of 10)"),
               scheduleTime, 0, QStringLiteral("s"), QStringLiteral("< 0.1 s"));

    // Every designation made stale, so that both sides write every row.
    auto spoil = [&] { raw.exec("UPDATE Silnice SET Silnice = 'x'"); };
    spoil();
    dm.SilniceTable.refresh();
    const double ours = bench::seconds([&] { RoadDesignations::recomputeAll(dm, ui, [] { return true; }); });
    spoil();
    const double base = bench::seconds([&] {
        raw.exec(
            "UPDATE Silnice SET Silnice = CASE WHEN SILNICE1 IS NULL OR SILNICE1 = '' THEN NULL ELSE "
            "substr(CASE TRIDA WHEN '1' THEN 'I/' WHEN '2' THEN 'II/' WHEN '3' THEN 'III/' ELSE '?/' END "
            "|| SILNICE1, 1, 10) END, _RowVer = _RowVer + 1");
    });
    RoadDesignations::recomputeAll(dm, ui, [] { return true; });
    report.row(QStringLiteral("\"Přepočet\" of every section, refresh of the table included"), ours, base,
               QStringLiteral("s"), QStringLiteral("< 0.5 s"));
    return 0;
}
