#pragma once

#include <QStringList>
#include <QTextStream>

namespace lerk {
class Session;
namespace tool {

// "lerk-tool set-service-password [--reset]": stores the installation's own service password (read from
// the terminal without echo, twice, or as one line from standard input) or goes back to the default.
int runSetServicePassword(Session &session, QStringList args, QTextStream &out, QTextStream &err);

} // namespace tool
} // namespace lerk
