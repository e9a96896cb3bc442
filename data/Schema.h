#pragma once

#include "TableDef.h"

#include <QList>
#include <QString>

namespace lerk {

class Session;

// Physical definitions of the program's tables: the shared data directory (alias DevaReru) and the
// workstation's own directory (alias LerkLO).
namespace schema {

// Every table of the shared directory, in a stable order (masters before their details).
QList<TableDef> sharedTables();
// The tables of the workstation's directory: PARAM and the schedule Tyden that the districts window prints.
QList<TableDef> localTables();
// The master/detail relations of the shared directory.
QList<RelationDef> sharedRelations();

// One definition by table name (without regard to case), from either directory; throws UnknownTable.
TableDef table(const QString &name);

} // namespace schema

// Hands the definitions above to the session's databases, so that a table whose stored columns differ
// (an older or damaged file) is refused when opened instead of being read wrongly.
void expectSchema(Session &session);

// Creates, in both alias directories, the database files and the tables that are missing there and the
// relations of the tables it created; existing tables are left as they are. The setting-up of a
// directory (lerk-tool init, gen-data, the program's first start): nothing else creates a database.
// Also does expectSchema. Returns the names of the tables created.
QStringList ensureSchema(Session &session);

} // namespace lerk
