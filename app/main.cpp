// lerk: the register of road defects. Start-up: splash window, aliases, main window; the rest happens at
// the main window's first activation. --screenshot DIR writes pictures of the splash, login and main
// windows and the about boxes (logging in with $LERK_SCREENSHOT_PASSWORD, else the default service password)
// and quits.
#include "AboutBox.h"
#include "AppIcon.h"
#include "AppInfo.h"
#include "EngineError.h"
#include "QtUi.h"
#include "ServicePassword.h"
#include "Session.h"
#include "StartUp.h"
#include "THlavniForm.h"
#include "TNacitamForm.h"
#include "TPassForm.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <memory>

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

void save(QWidget &w, const QString &dir, const char *name)
{
    QApplication::processEvents();
    w.grab().save(QDir(dir).filePath(QString::fromLatin1(name)));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lerk"));
    applyLook();
    installCzechTranslations();
    QApplication::setWindowIcon(AppIcon::programIcon());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Evidence závad silnic."));
    parser.addHelpOption();
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Uloží obrázky oken do adresáře a skončí."),
                                        QStringLiteral("adresář"));
    parser.addOption(screenshot);
    parser.process(app);
    const QString shots = parser.value(screenshot);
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
    main.setModalRunner([&ui, &shots](QDialog &dialog) {
        auto *pass = qobject_cast<TPassForm *>(&dialog);
        if (shots.isEmpty() || !pass)
            return ui.runModal(dialog);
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
