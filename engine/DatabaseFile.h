#pragma once

#include <QString>
#include <QStringList>

namespace lerk {

// Whole-file operations on a database file of an alias directory, each through a connection of its own,
// so that they work whether or not the program has the file open and whatever other workstations do
// meanwhile (they are waited for as by every writer).
namespace DatabaseFile {

// The files SQLite keeps beside a database while it writes; never worth archiving or restoring, and
// dangerous to put beside another copy of the database.
bool isCompanionFile(const QString &fileName);

// Writes a consistent copy of the database source into target (created or replaced) through SQLite's
// backup interface: the copy shows the database as one moment, never half of a write that another
// workstation is making. compact: the copy is then rewritten without free space and with its pages in
// order (the same rows, row ids and indexes), which makes it smaller and packs better. The copy is a
// scratch file: it is written without waiting for the disk. Throws EngineError (Busy, Damaged, Io).
void snapshot(const QString &source, const QString &target, bool compact = false);

// Checks that file is a sound database (quick check of every page). Throws EngineError(Damaged) naming
// the file and what is wrong.
void verify(const QString &file);

// Replaces the content of the database target with that of source through the backup interface, in one
// step that readers of target see whole or not at all; target is created when it does not exist.
// Connections that have target open keep working and see the new content. Throws EngineError.
void replaceContent(const QString &source, const QString &target);

// What a rebuild did, as lines for a person to read.
struct RebuildReport
{
    bool sound = true; // the integrity check found nothing
    QStringList lines;
};

// Integrity check, rebuild of every index, then compaction of the file. Nothing is rebuilt when the
// check finds damage (a rebuild would only hide it). Throws EngineError when the file cannot be used.
RebuildReport rebuild(const QString &file);

} // namespace DatabaseFile

} // namespace lerk
