/*
 * Turns the argument list into one action with its message, using QCommandLineParser only for
 * parsing and writing every text itself in Czech. A failed parse gives Refuse with the reason and
 * a pointer to --help. Otherwise help wins over version, and only a plain run takes the
 * --screenshot directory.
 */
#include "CommandLine.h"

#include <QCommandLineParser>

namespace lerk {

namespace {

const QString ScreenshotValue = QStringLiteral("adresář");

QString helpText(const QString &program)
{
    return QStringLiteral("Použití: %1 [volby]\n"
                          "Evidence závad silnic.\n"
                          "\n"
                          "Volby:\n"
                          "  -h, --help                 vypíše tuto nápovědu\n"
                          "  -v, --version              vypíše verzi programu\n"
                          "  --screenshot <%2>     uloží obrázky oken do adresáře a skončí\n")
        .arg(program, ScreenshotValue);
}

} // namespace

CommandLine CommandLine::parse(const QStringList &arguments, const QString &version)
{
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
                                  QStringLiteral("vypíše tuto nápovědu"));
    const QCommandLineOption showVersion({QStringLiteral("v"), QStringLiteral("version")},
                                         QStringLiteral("vypíše verzi programu"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("uloží obrázky oken do adresáře a skončí"),
                                        ScreenshotValue);
    QCommandLineParser parser;
    parser.addOptions({help, showVersion, screenshot});
    const QString program = QStringLiteral("lerk");

    CommandLine line;
    // A parse failure with no unknown option names is taken as --screenshot given without its
    // value, since that is the only option here that takes one.
    if (!parser.parse(arguments)) {
        line.action = Action::Refuse;
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            line.message = QStringLiteral("Neznámá volba: %1").arg(unknown.join(QStringLiteral(", ")));
        else
            line.message = QStringLiteral("Volba --screenshot potřebuje adresář.");
        line.message += QStringLiteral("\nNápovědu vypíše: %1 --help").arg(program);
        return line;
    }
    if (parser.isSet(help)) {
        line.action = Action::Help;
        line.message = helpText(program);
    } else if (parser.isSet(showVersion)) {
        line.action = Action::Version;
        // For version "2008/R2.30" this prints "lerk 2008/R2.30"; the program name is the fixed
        // text, not the first argument.
        line.message = QStringLiteral("%1 %2").arg(program, version);
    } else {
        // Empty when --screenshot is absent, which leaves a normal run.
        line.screenshotDir = parser.value(screenshot);
    }
    return line;
}

} // namespace lerk
