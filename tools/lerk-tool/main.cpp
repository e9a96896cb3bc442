// lerk-tool: the command line over the same engine and operations as the program.
#include "ReportCommand.h"
#include "ToolCommands.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

// The tool's output is read by people and scripts: what it says is its own Czech text. Qt's and the
// libraries' notes about the environment ("XDG_RUNTIME_DIR not set", fonts, plugins) are not part of
// it; only what stops the program still reaches stderr.
void keepQtNotesOut(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(keepQtNotesOut);
    const auto app = lerk::tool::createToolApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lerk-tool"));
    return lerk::tool::run(QCoreApplication::arguments().mid(1));
}
