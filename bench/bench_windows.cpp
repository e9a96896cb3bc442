// Opening the windows on a register of generated protocols, headless: the main window's first
// activation (data module, login with the service password, every shared table opened) and each
// catalogue window from its menu item to its first painted rows. Each beside the raw SQLite read of
// the rows it shows, measured in the same run. Target: every window open within half a second.
#include "BenchUtil.h"
#include "CatalogueCommands.h"
#include "DataGenerator.h"
#include "Database.h"
#include "GeneratedRegister.h"
#include "Schema.h"
#include "ScriptedUi.h"
#include "ServicePassword.h"
#include "Session.h"
#include "THlavniForm.h"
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
    main.close();
    return 0;
}
