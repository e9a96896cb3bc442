// PDXRBLD: rebuilds the indexes of the program's databases while the program holds none of them open.
// For each alias (DevaReru, LerkLO) it checks the database file, rebuilds every index and compacts the
// file, and says in a few Czech lines what it did: on standard output, and in a window of its own when
// a desktop is there to show one (the program starts it without arguments and waits for it).
//
//   PDXRBLD [--config ADRESÁŘ] [--bez-okna] [ADRESÁŘ...]
//
// Directories given on the command line are rebuilt instead of the aliases' ones. Exit status 0 when
// everything was sound and rebuilt, 1 otherwise.
#include "AliasConfig.h"
#include "DatabaseFile.h"
#include "DefaultAliases.h"
#include "EngineError.h"
#include "Session.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextStream>
#include <QVBoxLayout>
#include <memory>

using namespace lerk;

namespace {

struct Target
{
    QString directory;
    QString fileName;
};

bool hasDesktop()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// A window needs a display to connect to, and Qt ends the program when it finds none; without a window
// (asked for, or no display in sight) the tool runs on Qt Core alone, over ssh or from cron too.
std::unique_ptr<QCoreApplication> createApplication(int &argc, char **argv)
{
    bool window = true;
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--bez-okna") == 0)
            window = false;
    const bool display = qEnvironmentVariableIsSet("DISPLAY") ||
                         qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
                         qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    if (window && display)
        return std::make_unique<QApplication>(argc, argv);
    return std::make_unique<QCoreApplication>(argc, argv);
}

void showReport(const QStringList &lines, bool sound)
{
    QDialog window;
    window.setWindowTitle(QStringLiteral("Indexace souborů"));
    auto *text = new QPlainTextEdit(lines.join(QLatin1Char('\n')), &window);
    text->setReadOnly(true);
    auto *close = new QPushButton(QStringLiteral("&Zavřít"), &window);
    close->setIcon(
        window.style()->standardIcon(sound ? QStyle::SP_DialogApplyButton : QStyle::SP_MessageBoxWarning));
    QObject::connect(close, &QPushButton::clicked, &window, &QDialog::accept);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(text);
    layout->addWidget(close, 0, Qt::AlignRight);
    window.resize(560, 260);
    close->setFocus();
    window.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    const std::unique_ptr<QCoreApplication> app = createApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("PDXRBLD"));
    QStringList args = QCoreApplication::arguments().mid(1);
    QString configDir;
    bool window = true;
    QList<Target> targets;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--config") && i + 1 < args.size()) {
            configDir = args.at(++i);
        } else if (args.at(i) == QLatin1String("--bez-okna")) {
            window = false;
        } else {
            for (const QString &alias : {DataAlias, LocalAlias})
                targets << Target{args.at(i), Session::databaseFileName(alias)};
        }
    }

    QStringList lines;
    bool sound = true;
    if (targets.isEmpty()) {
        try {
            AliasConfig aliases(configDir);
            for (const QString &alias : {DataAlias, LocalAlias})
                if (aliases.exists(alias))
                    targets << Target{aliases.path(alias), Session::databaseFileName(alias)};
            if (targets.isEmpty()) {
                lines << QStringLiteral("Aliasy %1 a %2 nejsou vytvořeny, není co indexovat.")
                             .arg(DataAlias, LocalAlias);
                sound = false;
            }
        } catch (const EngineError &e) {
            lines << e.message();
            sound = false;
        }
    }
    int rebuilt = 0;
    for (const Target &t : std::as_const(targets)) {
        const QString file = QDir(t.directory).filePath(t.fileName);
        if (!QFileInfo(file).isFile())
            continue;
        try {
            const DatabaseFile::RebuildReport report = DatabaseFile::rebuild(file);
            lines << report.lines;
            sound = sound && report.sound;
            ++rebuilt;
        } catch (const EngineError &e) {
            lines << e.message();
            sound = false;
        }
    }
    if (rebuilt == 0 && sound) {
        lines << QStringLiteral("Nenalezen žádný soubor databáze k indexaci.");
        sound = false;
    }
    lines << (sound ? QStringLiteral("Indexace souborů skončila bez chyb.")
                    : QStringLiteral("Indexace souborů skončila s chybami."));
    QTextStream(stdout) << lines.join(QLatin1Char('\n')) << '\n';
    if (window && hasDesktop())
        showReport(lines, sound);
    return sound ? 0 : 1;
}
