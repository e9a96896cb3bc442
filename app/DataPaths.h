#pragma once

#include <QList>
#include <QString>

namespace lerk {

class AliasConfig;
class DataSet;

// Pointing the two aliases at other directories: the steps of "&Nastavit" without a window. The new
// directories are written to the workstation's alias configuration for the next start of the program;
// the running program (its session and its open tables) keeps the directories it started with, so that
// the data, the service password beside it and the path labels of the main window all stay the same
// ones until the restart.
namespace DataPaths {

inline const QString RestartText = QStringLiteral("          Restartujte program \"WinLerk\" !!!          ");

// "  Adresář    "dir"   neexistuje !" for the shared directory, "Adresář    dir    neexistuje !" for the
// local one.
QString sharedMissingText(const QString &dir);
QString localMissingText(const QString &dir);

// The directory of an alias as the configuration holds it (its PATH= parameter), in the platform's
// separators; empty for an unknown alias.
QString directory(const AliasConfig &config, const QString &alias);

// Whether the text names an existing directory that the configuration can hold as it is: a line break
// would split the PATH= line, and blanks at either end would be lost when the file is read back.
bool isUsableDirectory(const QString &text);

// Replaces every parameter of the alias in the configuration file of configDir by the single line
// "PATH=" + the directory made absolute, and saves the file. The file is read afresh first, so that
// nothing else in it is lost. Throws EngineError (the file unreadable or unwritable, the alias unknown);
// the file is then as it was.
void setDirectory(const QString &configDir, const QString &alias, const QString &dir);

struct Message
{
    enum class Kind { Information, Error };
    Kind kind = Kind::Information;
    QString text;
};

struct Outcome
{
    bool sharedSet = false;
    bool localSet = false;
    // The messages in the order they are shown; the restart message is not among them.
    QList<Message> messages;
    // The configuration changed (the shared alias at least): the program is to be restarted.
    bool restart = false;
};

// "&Nastavit": a shared directory that does not exist changes nothing. Otherwise osTable is closed, the
// shared alias rewritten and saved, osTable opened again; then the local alias is rewritten and saved
// when its directory exists, else its message is given and the shared alias stays changed. An error of
// the configuration is a message too; the table is open again whatever happened.
Outcome apply(const QString &configDir, DataSet &osTable, const QString &shared, const QString &local);

} // namespace DataPaths

} // namespace lerk
