#pragma once

#include "ParallelDeflate.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace lerk {

// The progress display of an archive or restore run. The archiver announces the total size, reports
// bytes as it goes and ends the batch; the rule turns that into a bar position between 1 and 10001.
class ArchiveProgressRule
{
public:
    static constexpr int Maximum = 10001;
    static constexpr int Step = 100;

    void totalSize(qint64 bytes);
    void bytesDone(qint64 bytes);
    void endOfBatch();

    int position() const { return m_position; }
    // Called after every event with the new position; the window repaints there.
    std::function<void(int position)> onChange;

private:
    void moveTo(int position);
    qint64 m_total = 0;
    qint64 m_done = 0;
    int m_position = 1;
};

// Zip archive of the shared data directory and its restore. Every file directly in the directory goes
// into the archive under its base name (hidden ones too, subdirectories not); each database in it is
// archived as a consistent snapshot taken through the engine, never as a copy of a file that another
// workstation may be writing; the snapshot is compacted (same rows, row ids and indexes, no free pages), so
// the archive is smaller and a restore brings back a compacted database.
namespace DataArchive {

// The name proposed for an archive made today: dir + "/zaloha-lerk-" + day-month-year + ".ZIP", day
// and month without leading zeros.
QString proposedName(const QDate &today, const QString &dir);
// Files stored without compression (they are compressed already).
bool isStoredSuffix(const QString &fileName);

struct Result
{
    int count = 0;       // files archived or restored
    QString error;       // why nothing was done; empty on success
    QStringList refused; // restore: entries refused because they would land outside the directory
    // restore: databases put in place as new files, not through the engine; a connection opened before
    // still sees the old file.
    QStringList newFiles;
};

// Writes every file of dataDir into a new archive archivePath at compression level 9, the archive dated
// as its newest file and readable by its owner and group only. A directory without files gives count 0
// and no file. Every file but the stored ones is deflated in blocks on every core (ParallelDeflate). A
// database that is not sound (the program's own databases also when empty or without the database
// header) fails the run. The archive is written in a scratch directory beside archivePath and replaces a
// file there only once it is on the disk and reads back whole: a failed or killed run leaves that file
// as it was.
Result archive(const QString &dataDir, const QString &archivePath, ArchiveProgressRule *progress = nullptr);
// The same with other compression figures (the tests cut files into small blocks, the benchmark compares).
Result archive(const QString &dataDir, const QString &archivePath, ArchiveProgressRule *progress,
               const ParallelDeflate::Settings &settings);
// The figures archive() uses.
ParallelDeflate::Settings deflateSettings();

// Brings the files of an archive back into dataDir, overwriting what is there. Entries are reduced to
// their base names; entries that would land outside the directory are refused. Everything is first
// extracted into a scratch directory and checked; only when all of it is sound are the files put in
// place (databases through the engine, so that open connections see the new content; a database whose
// old file is no database goes in as a new file, without the old file's journal). A broken archive, one
// with a symbolic link, with two entries of the same base name, with a database that is not sound or, for
// the program's own databases, that lacks the program's tables, leaves the directory as it was, with
// count 0.
Result restore(const QString &archivePath, const QString &dataDir, ArchiveProgressRule *progress = nullptr);

// The base name an entry is restored under, or empty when the entry is refused (a path that climbs out
// with "..", an absolute path, a drive letter) or names a directory.
QString restoredName(const QString &entryName, bool *refused = nullptr);

// The messages of the runs, the same in the window and on the command line.
namespace Text {
QString existsQuestion(const QString &name);
QString archived(const QString &name, int count);
inline const QString ArchiveError = QStringLiteral("Chyba při archivaci");
QString missingRestoreFile(const QString &name);
inline const QString OtherWorkstations =
    QStringLiteral("Obnova přepíše sdílená data všech stanic. Na ostatních stanicích musí být program "
                   "ukončen, jinak o svá neuložená data přijdou.");
inline const QString RestoreError = QStringLiteral("Chyba při obnově dat");
QString restoredCount(int count);
QString refusedEntries(const QStringList &entries);
} // namespace Text

} // namespace DataArchive

} // namespace lerk
