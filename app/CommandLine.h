#pragma once

#include <QString>
#include <QStringList>

namespace lerk {

// The program's command line. Qt's parser words its own help, version and refusals in English (and
// Czech only when Qt's translations are found); the program speaks for itself here.
struct CommandLine
{
    enum class Action { Run, Help, Version, Refuse };
    Action action = Action::Run;
    QString screenshotDir; // --screenshot: pictures of the windows go there, then the program ends
    QString message;       // what to print for Help, Version and Refuse

    // arguments as QCoreApplication::arguments() gives them, the program's path first.
    static CommandLine parse(const QStringList &arguments, const QString &version);
};

} // namespace lerk
