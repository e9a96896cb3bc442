// Opening the windows on a register of generated protocols, headless: the main window's first
// activation (data module, login with the service password, every shared table opened) and each
// catalogue window from its menu item to its first painted rows. Each beside the raw SQLite read of
// the rows it shows, measured in the same run. Target: every window open within half a second.
#include "AccessLevel.h"
#include "BenchUtil.h"
#include "CatalogueCommands.h"
#include "DataGenerator.h"
#include "DataGrid.h"
#include "DataSetModel.h"
#include "Database.h"
#include "DistrictSchedule.h"
#include "GeneratedRegister.h"
#include "OverviewCommands.h"
#include "ProtocolEntryOps.h"
#include "RecordingCommands.h"
#include "RoadDesignations.h"
#include "Schema.h"
#include "ScriptedUi.h"
#include "ServicePassword.h"
#include "Session.h"
#include "TDataModule1.h"
#include "THlavniForm.h"
#include "TOkruhForm.h"
#include "TPassForm.h"
#include "TZavadyForm.h"
#include "UserCommands.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

using namespace lerk;

namespace {

// What the modal runner of main() leaves for a timing: the window it opened and when it was painted.
struct WindowRun
{
    QString &opening;
    double &openTime;
    QElapsedTimer &clock;
    ScriptedUi &ui; // what a window that did not open said
};
bool benchUserWindows(THlavniForm &main, bench::Report &report, bench::RawDb &raw, const WindowRun &run);

void settleAndPaint(QWidget &window)
{
    QApplication::processEvents();
    QApplication::processEvents();
    (void)window.grab();
}

bool benchOverviews(THlavniForm &main, bench::Report &report, bench::RawDb &raw, QElapsedTimer &clock,
                    const double &openTime, QString &opening);
int benchEntryWindow(THlavniForm &main, bench::Report &report, bench::RawDb &raw, int protocols);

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
            // Shown first: the window opens its tables when it is shown, and the login writes through them.
            pass->show();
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
    registerUserWindows(main);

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
    if (!benchUserWindows(main, report, raw, WindowRun{opening, openTime, clock, ui}))
        return 1;
    if (!benchOverviews(main, report, raw, clock, openTime, opening))
        return 1;
    const int roads = benchDistrictAndRoadWindows(main, ui, report, raw);
    if (benchEntryWindow(main, report, raw, generated.protocols) != 0)
        return 1;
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
                                   DistrictSchedule::print(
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

namespace {

// The users, access log, network settings and organisation windows, each from its menu item to its
// first painted rows, twice. The generated register has no access log: ten years of a busy office's
// logins (20 000, forty users) are put in first, the size at which the overview has work to do.
bool benchUserWindows(THlavniForm &main, bench::Report &report, bench::RawDb &raw, const WindowRun &run)
{
    raw.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
             "INSERT INTO Uzivatel (Jmeno, Kod, DatumP, CasP, Datum, CasU, Klic) "
             "SELECT 'Uživatel ' || printf('%02d', i % 40), 1 + i % 3, date('2024-12-31', '-' || (i / 10) || "
             "' days'), printf('%02d:%02d:00', 6 + i % 10, i % 60), date('2024-12-31', '-' || (i / 10) || "
             "' days'), printf('%02d:%02d:00', 14 + i % 5, i % 60), 'bench-' || i FROM n");
    raw.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 39) "
             "INSERT INTO Hesla (Jmeno, Heslo, Kod) "
             "SELECT 'Uživatel ' || printf('%02d', i), 'heslo' || i, 1 + i % 3 FROM n");
    for (const char *table : {"Uzivatel", "Hesla"})
        main.session().database(QStringLiteral("DevaReru")).notifyChanged(QString::fromLatin1(table));
    report.note(QStringLiteral("Access log: %1 logins, users: %2")
                    .arg(raw.scalar("SELECT count(*) FROM Uzivatel"))
                    .arg(raw.scalar("SELECT count(*) FROM Hesla")));
    for (const auto &[item, sql, name] :
         {std::tuple{"Nastavenuivatelhesla1", "SELECT * FROM Hesla ORDER BY Kod, Jmeno",
                     "users (THeslaForm)"},
          std::tuple{
              "Pehleduivatelskchpstup1",
              "SELECT Jmeno FROM Uzivatel GROUP BY Jmeno; SELECT * FROM Uzivatel ORDER BY Jmeno, DatumP "
              "DESC, CasP DESC LIMIT 60",
              "access overview (TUzivatelForm)"},
          std::tuple{"Sovnastaven1", "SELECT 1", "network settings (TSitForm)"},
          std::tuple{"Datavlastnorganizace1", "SELECT * FROM Podnik", "organisation (TPodnikForm)"}}) {
        for (int n = 1; n <= 2; ++n) {
            run.opening.clear();
            run.clock.start();
            main.runCommand(QString::fromLatin1(item));
            if (run.opening.isEmpty()) {
                report.out << "The window of " << item
                           << " did not open: " << run.ui.texts().join(QStringLiteral(" | ")) << "\n";
                return false;
            }
            const double base = bench::seconds([&] {
                for (const QString &statement : QString::fromLatin1(sql).split(QLatin1Char(';')))
                    raw.stepAll(statement.trimmed().toUtf8().constData());
            });
            report.row(
                QStringLiteral("%1, menu item to painted rows, run %2").arg(QString::fromLatin1(name)).arg(n),
                run.openTime, base, QStringLiteral("s"), QStringLiteral("< 0.5 s"));
        }
    }
    return true;
}

// The three defect overviews from their menu items to the first painted rows: the defects table closed,
// filtered to the variant, reopened and shown in the grid with its footer count. Baseline: the raw read
// of the variant's first 100 rows in the table's order and the count of its rows.
bool benchOverviews(THlavniForm &main, bench::Report &report, bench::RawDb &raw, QElapsedTimer &clock,
                    const double &openTime, QString &opening)
{
    registerOverviewWindows(main);
    for (const auto &[item, where, name] :
         {std::tuple{"ZvadyOdstrann1", "WHERE ODSTRANENO = 1", "removed defects (TPZavadyForm 1)"},
          std::tuple{"ZvadyNeodstrann1", "WHERE ODSTRANENO = 0", "defects not removed (TPZavadyForm 2)"},
          std::tuple{"ZvadyCelkem1", "", "all defects (TPZavadyForm 3)"}}) {
        for (int run = 1; run <= 2; ++run) {
            opening.clear();
            clock.start();
            main.runCommand(QString::fromLatin1(item));
            if (opening.isEmpty()) {
                report.out << "The window of " << item << " did not open.\n";
                return false;
            }
            const double base = bench::seconds([&] {
                const QString w = QString::fromLatin1(where);
                raw.stepAll(QStringLiteral("SELECT * FROM Zavady %1 ORDER BY CISLO, OS, DATUM, OKRUH, \"IN\" "
                                           "LIMIT 100")
                                .arg(w)
                                .toUtf8()
                                .constData());
                raw.stepAll(QStringLiteral("SELECT count(*) FROM Zavady %1").arg(w).toUtf8().constData());
            });
            report.row(QStringLiteral("%1, menu item to painted rows, run %2")
                           .arg(QString::fromLatin1(name))
                           .arg(run),
                       openTime, base, QStringLiteral("s"), QStringLiteral("< 0.5 s"));
        }
    }
    return true;
}

// The protocol entry window: opening from its menu item to painted rows, moving to another protocol
// until its defects are painted, and "Přepočet závad" over every protocol.
int benchEntryWindow(THlavniForm &main, bench::Report &report, bench::RawDb &raw, int protocols)
{
    registerRecordingWindows(main);
    report.header(QStringLiteral("Protocol entry window, %1 protocols").arg(protocols));
    QElapsedTimer clock;
    double openTime = -1;
    std::vector<double> moves;
    double recountTime = -1;
    double closeTime = -1;
    QString level;
    double buttonTime = -1;
    main.setModalRunner([&](QDialog &dialog) {
        auto *entry = qobject_cast<TZavadyForm *>(&dialog);
        if (!entry)
            return int(QDialog::Rejected);
        entry->show();
        settleAndPaint(*entry);
        openTime = double(clock.nsecsElapsed()) / 1e9;
        Table &protokol = main.dataModule()->ProtokolTable;
        // Protocols a person might pick: spread over the whole table.
        for (int i = 1; i <= 20; ++i) {
            const int row = int(qint64(protokol.recordCount()) * i / 21);
            moves.push_back(bench::seconds([&] {
                protokol.goToRow(row);
                entry->cxGrid2->model()->settle();
                settleAndPaint(*entry);
            }));
        }
        // The bench's login leaves PARAM without a level (read-only, as level 1), where the button only
        // walks to the last protocol; the recount itself is measured as the button runs it at level 3.
        level = AccessLevel::codeText(*main.dataModule());
        recountTime = bench::seconds(
            [&] { ProtocolEntryOps::recountAll(*main.dataModule(), main.ui(), true, [] { return true; }); });
        buttonTime = bench::seconds([&] { entry->SpeedButton15Click(); });
        closeTime = bench::seconds([&] { entry->BitBtn1->click(); });
        return entry->result();
    });
    clock.start();
    main.runCommand(QStringLiteral("Zpiszvaddoprotokolu1"));
    if (openTime < 0) {
        report.out << "The entry window did not open.\n";
        return 1;
    }
    report.row(QStringLiteral("entry window (`TZavadyForm`), menu item to painted rows"), openTime,
               bench::seconds([&] {
                   raw.stepAll("SELECT * FROM Protokol ORDER BY CISLO, DATUM LIMIT 100");
                   raw.stepAll("SELECT * FROM Zavady LIMIT 20");
               }),
               QStringLiteral("s"), QStringLiteral("< 0.5 s"));
    std::sort(moves.begin(), moves.end());
    const double rawMove = bench::seconds([&] {
        raw.stepAll("SELECT * FROM Zavady WHERE CISLO = (SELECT CISLO FROM Protokol LIMIT 1 OFFSET 50000) "
                    "ORDER BY PORADI, KM");
    });
    report.row(QStringLiteral("another protocol to its painted defects, median of 20"),
               moves[moves.size() / 2], rawMove, QStringLiteral("s"), QStringLiteral("< 0.05 s"));
    report.row(QStringLiteral("another protocol to its painted defects, slowest of 20"), moves.back(),
               rawMove, QStringLiteral("s"), QStringLiteral("< 0.05 s"));
    report.row(QStringLiteral("\"Přepočet závad\", every protocol"), recountTime, bench::seconds([&] {
                   raw.stepAll(
                       "SELECT CISLO, OS, DATUM, OKRUH, count(*) FROM Zavady GROUP BY CISLO, OS, DATUM, "
                       "OKRUH");
                   raw.stepAll("SELECT CISLO, OS, DATUM, OKRUH, count(*) FROM Zavady WHERE ODSTRANENO = 0 "
                               "GROUP BY CISLO, OS, DATUM, OKRUH");
               }),
               QStringLiteral("s"), QStringLiteral("< 3 s"));
    report.row(QStringLiteral("\"Přepočet závad\" at the bench's login level \"%1\" (walk to the last only)")
                   .arg(level),
               buttonTime, 0, QStringLiteral("s"), QStringLiteral("-"));
    report.row(QStringLiteral("closing the entry window (store, re-read, unlink)"), closeTime, 0,
               QStringLiteral("s"), QStringLiteral("-"));
    return 0;
}

} // namespace
