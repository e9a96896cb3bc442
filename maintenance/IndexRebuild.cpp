/*
 * Runs the external index-rebuild tool while the data module's tables are closed. A local event
 * loop waits for the process, so the window keeps repainting while user input is excluded. The
 * tables are reopened and the beep sounds whatever happened to the tool.
 */
#include "IndexRebuild.h"

#include "TDataModule1.h"
#include "Ui.h"

#include <QDir>
#include <QEventLoop>
#include <QProcess>

namespace lerk::IndexRebuild {

QString toolPath(const QString &serviceDir)
{
    return QDir(serviceDir).filePath(QStringLiteral("PDXRBLD"));
}

bool run(TDataModule1 &dm, Ui &ui, const QString &serviceDir)
{
    dm.CloseTables();
    bool ran = false;
    {
        BusyScope busy(ui);
        QProcess tool;
        tool.setProcessChannelMode(QProcess::ForwardedChannels);
        QEventLoop loop;
        QObject::connect(&tool, &QProcess::finished, &loop, &QEventLoop::quit);
        // Only FailedToStart ends the loop here; after a crash, QProcess still emits finished,
        // which quits it.
        QObject::connect(&tool, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                loop.quit();
        });
        tool.start(toolPath(serviceDir), {});
        // A missing tool fails to start: ran stays false, and the tables are still reopened below.
        if (tool.waitForStarted()) {
            // The tool may already have ended before the loop starts; exec would then wait for a
            // finished signal that has already gone.
            if (tool.state() != QProcess::NotRunning)
                loop.exec(QEventLoop::ExcludeUserInputEvents);
            ran = tool.exitStatus() == QProcess::NormalExit;
        }
    }
    dm.OpenTables();
    ui.beep();
    return ran;
}

} // namespace lerk::IndexRebuild
