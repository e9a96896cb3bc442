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
#include "GeneratedRegister.h"
#include "ProtocolEntryOps.h"
#include "RecordingCommands.h"
#include "Schema.h"
#include "ScriptedUi.h"
#include "ServicePassword.h"
#include "Session.h"
#include "TDataModule1.h"
#include "THlavniForm.h"
#include "TPassForm.h"
#include "TZavadyForm.h"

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

void settleAndPaint(QWidget &window)
{
    QApplication::processEvents();
    QApplication::processEvents();
    (void)window.grab();
}

int benchEntryWindow(THlavniForm &main, bench::Report &report, bench::RawDb &raw, int protocols);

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
    if (benchEntryWindow(main, report, raw, generated.protocols) != 0)
        return 1;
    main.close();
    return 0;
}

namespace {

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
        level = AccessLevel::codeText(main.dataModule()->ParamTable);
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
