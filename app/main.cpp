// lerk: the register of road defects. Start-up: splash window, aliases, main window; the rest happens at
// the main window's first activation. --screenshot DIR writes pictures of the splash, login and main
// windows, of the windows of the menu that need no answers from the person, and of the about boxes
// (logging in with $LERK_SCREENSHOT_PASSWORD, else the default service password) and quits.
#include "AboutBox.h"
#include "AppIcon.h"
#include "AppInfo.h"
#include "CatalogueCommands.h"
#include "CommandLine.h"
#include "EngineError.h"
#include "ExchangeCommands.h"
#include "MaintenanceCommands.h"
#include "OverviewCommands.h"
#include "QtUi.h"
#include "RecordingCommands.h"
#include "ReportCommands.h"
#include "ServicePassword.h"
#include "Session.h"
#include "StartUp.h"
#include "THlavniForm.h"
#include "TNacitamForm.h"
#include "TPassForm.h"
#include "UserCommands.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

using namespace lerk;

namespace {

void applyLook()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p = QApplication::style()->standardPalette();
    p.setColor(QPalette::Window, QColor(0xee, 0xf1, 0xf4));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xf5, 0xf7, 0xfa));
    p.setColor(QPalette::Button, QColor(0xe4, 0xe8, 0xed));
    p.setColor(QPalette::Highlight, QColor(0x3b, 0x6e, 0xa5));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0xff, 0xfb, 0xe6));
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::Link, QColor(0x2f, 0x5d, 0x8a));
    QApplication::setPalette(p);
}

// SIGTERM, SIGINT and SIGHUP (a shutdown, Ctrl+C in the terminal, a closed terminal) close the main
// window as its close button does, so that the logout time is written. The handler only writes a byte;
// the event loop does the rest.
int terminationPipe[2] = {-1, -1};

void onTermination(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(terminationPipe[0], &byte, 1);
}

void closeOnTermination(QWidget &window)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, terminationPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(terminationPipe[1], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window, notifier] {
        char byte;
        [[maybe_unused]] const auto read = ::read(terminationPipe[1], &byte, 1);
        notifier->setEnabled(false);
        window.close();
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

// The windows of the users, the access log, the data paths and the organisation, for --screenshot.
void runUserWindows(THlavniForm &main)
{
    for (const char *item :
         {"Nastavenuivatelhesla1", "Pehleduivatelskchpstup1", "Sovnastaven1", "Datavlastnorganizace1"})
        main.runCommand(QString::fromLatin1(item));
}

void save(QWidget &w, const QString &dir, const char *name)
{
    QApplication::processEvents();
    // One window class serves several commands (the three defect overviews): later pictures get a number.
    const QString base = QString::fromLatin1(name).chopped(4);
    QString path = QDir(dir).filePath(QString::fromLatin1(name));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(dir).filePath(QStringLiteral("%1-%2.png").arg(base).arg(n));
    w.grab().save(path);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lerk"));
    QApplication::setApplicationVersion(QStringLiteral(LERK_VERSION));
    applyLook();
    installCzechTranslations();
    QApplication::setWindowIcon(AppIcon::programIcon());

    const CommandLine line =
        CommandLine::parse(QApplication::arguments(), QApplication::applicationVersion());
    if (line.action != CommandLine::Action::Run) {
        std::fprintf(line.action == CommandLine::Action::Refuse ? stderr : stdout, "%s\n",
                     line.message.toLocal8Bit().constData());
        return line.action == CommandLine::Action::Refuse ? 1 : 0;
    }
    const QString shots = line.screenshotDir;
    if (!shots.isEmpty())
        QDir().mkpath(shots);

    QtUi ui;
    std::unique_ptr<Session> session;
    try {
        session = std::make_unique<Session>();
    } catch (const EngineError &e) {
        ui.error(e.message());
        return 1;
    }

    auto splash = std::make_unique<TNacitamForm>();
    splash->show();
    splash->setGauge(1);
    if (!shots.isEmpty())
        save(*splash, shots, "splash.png");
    StartUp::ensureAliases(*session, ui, QCoreApplication::applicationDirPath());
    splash->repaint();
    QApplication::setApplicationDisplayName(AppInfo::Title);
    splash->setGauge(1);

    THlavniForm main(*session, ui);
    ui.setParentWidget(&main);
    closeOnTermination(main);
    registerCatalogueWindows(main);
    registerUserWindows(main);
    registerOverviewWindows(main);
    registerReportCommands(main);
    registerExchangeWindows(main);
    registerMaintenanceWindows(main);
    registerRecordingWindows(main);
    main.setModalRunner([&ui, &shots](QDialog &dialog) {
        auto *pass = qobject_cast<TPassForm *>(&dialog);
        if (shots.isEmpty())
            return ui.runModal(dialog);
        if (!pass) {
            // A command's window: its picture, then it closes as its close button does.
            QTimer::singleShot(500, &dialog, [&dialog, &shots] {
                save(dialog, shots, qPrintable(dialog.objectName() + QStringLiteral(".png")));
                dialog.accept();
            });
            return ui.runModal(dialog);
        }
        QTimer::singleShot(300, pass, [pass, &shots] {
            save(*pass, shots, "login.png");
            const QString password =
                qEnvironmentVariable("LERK_SCREENSHOT_PASSWORD", ServicePassword::Default);
            pass->Password->setText(password);
            pass->OKBtn->click();
            if (pass->isVisible())
                pass->CancelBtn->click();
        });
        return ui.runModal(dialog);
    });
    for (int gauge = 2; gauge <= 5; ++gauge)
        splash->setGauge(gauge);
    splash.reset();

    if (!shots.isEmpty()) {
        QObject::connect(&main, &THlavniForm::started, &main, [&main, &shots] {
            QTimer::singleShot(500, &main, [&main, &shots] {
                save(main, shots, "main.png");
                main.runCommand(QStringLiteral("selnkstedisekOS1"));
                main.runCommand(QStringLiteral("selnktypzvad1"));
                runUserWindows(main);
                main.runCommand(QStringLiteral("selnkokruh1"));
                main.runCommand(QStringLiteral("selnksilnicsek1"));
                main.runCommand(QStringLiteral("Archivaceaobnovadat1"));
                main.runCommand(QStringLiteral("Mazndatovchsoubor1"));
                main.runCommand(QStringLiteral("Zpiszvaddoprotokolu1"));
                main.runCommand(QStringLiteral("Opravadatprotokolu1"));
                for (const char *overview : {"ZvadyOdstrann1", "ZvadyNeodstrann1", "ZvadyCelkem1"})
                    main.runCommand(QString::fromLatin1(overview));
                TOAplikaciForm about(&main);
                about.show();
                save(about, shots, "about.png");
                TAutorForm author(&main);
                author.show();
                save(author, shots, "author.png");
                main.close();
            });
        });
    }
    // Sized to the screen as well: without a window manager "maximized" means nothing.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        main.resize(screen->availableSize());
    main.showMaximized();
    return QApplication::exec();
}
