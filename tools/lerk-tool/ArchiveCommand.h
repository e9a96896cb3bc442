#pragma once

#include <QStringList>
#include <QTextStream>

namespace lerk {
class Session;
namespace tool {

// "lerk-tool archive SOUBOR [--overwrite]": the data directory into a zip archive, for scheduled backups.
// "lerk-tool restore SOUBOR": the data directory back from one. Both say what the window says; the exit
// status is 0 only when something was archived or restored and nothing was refused.
int runArchive(Session &session, QStringList args, QTextStream &out, QTextStream &err);
int runRestore(Session &session, QStringList args, QTextStream &out, QTextStream &err);

} // namespace tool
} // namespace lerk
