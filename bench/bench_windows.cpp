// Opening the windows on a register of generated protocols, headless: the main window's first
// activation (data module, login with the service password, every shared table opened) and each
// catalogue window from its menu item to its first painted rows. Each beside the raw SQLite read of
// the rows it shows, measured in the same run. Target: every window open within half a second.
#include "BenchUtil.h"
#include "CatalogueCommands.h"
#include "DataGenerator.h"
#include "Database.h"
#include "GeneratedRegister.h"
#include "OverviewCommands.h"
#include "Schema.h"
#include "ScriptedUi.h"
#include "ServicePassword.h"
#include "Session.h"
#include "THlavniForm.h"
#include "TPassForm.h"
#include "UserCommands.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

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

} // namespace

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
    if (!benchOverviews(main, report, raw, clock, openTime, opening))
        return 1;
    main.close();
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

} // namespace
