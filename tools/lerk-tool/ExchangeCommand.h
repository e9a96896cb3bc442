#pragma once

#include <QStringList>
#include <QTextStream>

namespace lerk {
class Session;
namespace tool {

// The exchange commands: export-centre, import-centre, export-protocol, import-protocol, import-dos.
bool isExchangeCommand(const QString &command);
// Their lines of the usage text.
QString exchangeUsage();
// Runs one of them over the same operations as the windows; the windows' messages go to out (to err
// when the run was refused). Returns the exit status: 0 done, 1 refused; engine errors are thrown.
int runExchangeCommand(Session &session, const QString &command, QStringList args, QTextStream &out,
                       QTextStream &err);

} // namespace tool
} // namespace lerk
