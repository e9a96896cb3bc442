/*
 * Implements the set-service-password command. readLine reads one line of standard input, with
 * terminal echo turned off while it reads. The result goes to ServicePassword for the data alias's
 * directory. When an own password is already set, it must be entered and must match before --reset
 * or a new password takes effect. At a terminal the new password is asked for twice; piped input
 * gives one line per password.
 */
#include "ServicePasswordCommand.h"

#include "DefaultAliases.h"
#include "EngineError.h"
#include "ServicePassword.h"
#include "Session.h"

#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace lerk::tool {

namespace {

// One line of standard input without its line end; echo is off while a terminal is read.
QString readLine(bool terminal)
{
    // The terminal settings are kept so they can be restored after the read; echo is switched off
    // only when they could be read.
    termios saved{};
    if (terminal && tcgetattr(STDIN_FILENO, &saved) == 0) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    int c;
    // Reading stops at the first newline or at end of input, so an empty input gives an empty
    // password.
    while ((c = std::getchar()) != EOF && c != '\n')
        line.push_back(char(c));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // With echo off the user's Enter was not shown; this newline puts the next prompt on a
        // line of its own.
        std::fputc('\n', stderr);
    }
    // A CRLF line end leaves a carriage return before the newline; it is dropped so the password
    // compares as typed.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

} // namespace

int runSetServicePassword(Session &session, QStringList args, QTextStream &out, QTextStream &err)
{
    const QString dir = session.aliases().path(DataAlias);
    // removeAll drops every --reset, so repeating it changes nothing; any other argument left over
    // is refused.
    const bool resetting = args.removeAll(QStringLiteral("--reset")) > 0;
    if (!args.isEmpty())
        throw EngineError(ErrorCode::General,
                          QStringLiteral("Příkaz set-service-password nepřijímá \"%1\"; heslo se zadává na "
                                         "standardním vstupu.")
                              .arg(args.first()));
    const bool terminal = isatty(STDIN_FILENO);
    // An own password is changed or dropped only by someone who knows it; the default is known to all.
    if (ServicePassword::hasOwn(dir)) {
        if (terminal)
            err << "Současné servisní heslo: " << Qt::flush;
        // When an own password exists, the first input line is always spent on it, so piped input
        // must give the current password before the new one.
        if (!ServicePassword::matchesInDirectory(dir, readLine(terminal)))
            throw EngineError(ErrorCode::InvalidValue,
                              QStringLiteral("Současné servisní heslo nesouhlasí; nic nebylo změněno."));
    }
    if (resetting) {
        const bool removed = ServicePassword::reset(dir);
        out << (removed ? "Servisní heslo je opět výchozí.\n" : "Servisní heslo už je výchozí.\n");
        return 0;
    }
    if (terminal) {
        err << "Nové servisní heslo: " << Qt::flush;
    }
    const QString password = readLine(terminal);
    if (terminal) {
        err << "Heslo znovu: " << Qt::flush;
        // The confirmation is only asked at a terminal; piped input has no second line to compare.
        if (readLine(true) != password)
            throw EngineError(ErrorCode::InvalidValue,
                              QStringLiteral("Zadaná hesla se liší; nic nebylo změněno."));
    }
    // Reached only after any required current password has matched.
    ServicePassword::set(dir, password);
    out << "Servisní heslo bylo nastaveno (" << ServicePassword::filePath(session) << ").\n";
    return 0;
}

} // namespace lerk::tool
