#pragma once

#include <QString>
#include <optional>

namespace lerk {

class Database;
class Session;
struct TableDef;

// What a pair of transfer files must be before an import deletes anything for it: each file holds
// exactly the fields of its exchange table, and every row is one the import may take (no NUL
// character in a text, a defect only under a protocol of the same file, and with a centre given,
// only rows of that centre). Each check returns the refusal to show, or an empty text.
class TransferCheck
{
public:
    TransferCheck(Session &session, Database &db);

    QString structureRefusal(const QString &protocolFile, const QString &defectFile) const;
    QString rowRefusal(const QString &protocolFile, const QString &defectFile,
                       const std::optional<QString> &centre) const;

    // Why a file's table is not the exchange table expected; empty when it is.
    static QString structureProblem(const TableDef &file, const TableDef &expected);

private:
    QString fileStructureRefusal(const QString &path, const QString &table) const;

    Session &m_session;
    Database &m_db;
};

} // namespace lerk
