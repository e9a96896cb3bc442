/*
 * Runs the archive and restore commands of lerk-tool over the data directory named by the
 * session's data alias. Both commands take exactly one file through fileArgument, hand the work to
 * DataArchive and print DataArchive's own texts, with carriage returns turned into line feeds by
 * lines(). Results go to out, warnings and failures to err, and the return value is the exit
 * status: 0 only after a successful run, 1 otherwise. A bad argument list throws EngineError
 * before any file is touched.
 */
#include "ArchiveCommand.h"

#include "DataArchive.h"
#include "DefaultAliases.h"
#include "EngineError.h"
#include "Session.h"

#include <QFileInfo>

namespace lerk::tool {

namespace {

// Messages of the window end lines with carriage returns; a terminal wants line feeds.
QString lines(QString text)
{
    return text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

QString fileArgument(QStringList &args, const char *command)
{
    // Anything left once known options are removed counts: no file, two files, or a leftover
    // "--..." option is refused, for example "archive --force x.zip" leaves two arguments.
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--")))
        throw EngineError(
            ErrorCode::General,
            QStringLiteral("Příkaz %1 očekává právě jeden soubor archivu.").arg(QLatin1String(command)));
    return args.takeFirst();
}

} // namespace

int runArchive(Session &session, QStringList args, QTextStream &out, QTextStream &err)
{
    // removeAll drops every copy of the flag, so it may stand before or after the file and may
    // repeat.
    const bool overwrite = args.removeAll(QStringLiteral("--overwrite")) > 0;
    const QString file = fileArgument(args, "archive");
    // An archive there is replaced only by a finished one (DataArchive::archive), never deleted first.
    if (QFileInfo::exists(file) && !overwrite) {
        err << lines(DataArchive::Text::existsQuestion(file))
            << "\nSoubor zůstal beze změny; přepíše jej volba --overwrite.\n";
        // Without --overwrite an existing file is left as it is and the run ends with status 1.
        return 1;
    }
    const DataArchive::Result result = DataArchive::archive(session.aliases().path(DataAlias), file);
    // A count of zero means nothing was archived; the specific error, when there is one, is
    // printed before the general archive message.
    if (result.count == 0) {
        if (!result.error.isEmpty())
            err << result.error << '\n';
        err << DataArchive::Text::ArchiveError << '\n';
        return 1;
    }
    out << lines(DataArchive::Text::archived(file, result.count)) << '\n';
    return 0;
}

int runRestore(Session &session, QStringList args, QTextStream &out, QTextStream &err)
{
    const QString file = fileArgument(args, "restore");
    if (!QFileInfo(file).isFile()) {
        err << DataArchive::Text::missingRestoreFile(file) << '\n';
        return 1;
    }
    // The warning about other workstations is printed before the restore starts, not after.
    err << "Upozornění: " << DataArchive::Text::OtherWorkstations << '\n';
    const DataArchive::Result result = DataArchive::restore(file, session.aliases().path(DataAlias));
    if (!result.refused.isEmpty())
        err << lines(DataArchive::Text::refusedEntries(result.refused)) << '\n';
    if (!result.error.isEmpty())
        err << result.error << '\n';
    if (result.count == 0)
        err << DataArchive::Text::RestoreError << '\n';
    // The count is printed on out even when it is zero.
    out << DataArchive::Text::restoredCount(result.count) << '\n';
    // A partial run is still a failure: 12 entries restored with one refused gives status 1.
    return result.count > 0 && result.refused.isEmpty() && result.error.isEmpty() ? 0 : 1;
}

} // namespace lerk::tool
