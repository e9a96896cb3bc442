#pragma once

// Runs a built program of ours to its end, the way a script would, for the end-to-end tests.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

namespace lerk::test {

struct Run
{
    int exitCode = -1; // -1 when it did not end by itself in time, or crashed
    QString out;
    QString err;
};

// inChild runs in the child between fork and exec: limits and a umask that the program must live with.
inline Run runProgram(const QString &program, const QStringList &args, const QString &workingDirectory = {},
                      const QByteArray &input = {}, int timeoutMs = 60000,
                      const std::function<void()> &inChild = {})
{
    QProcess p;
    if (inChild)
        p.setChildProcessModifier(inChild);
    if (!workingDirectory.isEmpty())
        p.setWorkingDirectory(workingDirectory);
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    Run r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace lerk::test
