/*
 * Keeps one Database per alias, keyed by the lower-cased name, so aliases that differ only in case
 * share a connection. It is created on the first database() call and owned as a QObject child of
 * the Session. Expected table definitions are kept per alias and handed over either at once or
 * when the database opens, so setExpectedTables may come before or after opening.
 */
#include "Session.h"

#include "TransferFileReader.h"

namespace lerk {

Session::Session(const QString &configDir, QObject *parent) : QObject(parent), m_aliases(configDir)
{
    // Registers the transfer file reader under the key "db".
    m_readers.registerReader(QStringLiteral("db"), [](const QString &path) {
        return std::unique_ptr<FileTableReader>(new TransferFileReader(path));
    });
}

Session::~Session() = default;

QString Session::databaseFileName(const QString &alias)
{
    // One alias, compared without case, gets a file name of its own; every other alias uses the
    // other name.
    if (alias.compare(QLatin1String("LerkLO"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("lerk-local.sqlite");
    return QStringLiteral("lerk-data.sqlite");
}

Database &Session::database(const QString &alias, Database::OpenMode mode)
{
    const QString key = alias.toLower();
    // An open connection is returned as it is, without checking the configuration or the mode
    // again.
    if (Database *db = m_databases.value(key))
        return *db;
    if (!m_aliases.exists(alias))
        throw EngineError(ErrorCode::UnknownAlias, QStringLiteral("Alias \"%1\" neexistuje.").arg(alias));
    const QString path = m_aliases.path(alias);
    if (path.isEmpty())
        throw EngineError(ErrorCode::NoDirectory,
                          QStringLiteral("Alias \"%1\" nemá zadaný adresář (PATH=) v \"%2\".")
                              .arg(alias, m_aliases.filePath()));
    auto *db = new Database(path, databaseFileName(alias), mode, this);
    if (const auto expected = m_expected.constFind(key); expected != m_expected.constEnd())
        db->setExpectedTables(*expected);
    m_databases.insert(key, db);
    return *db;
}

void Session::setExpectedTables(const QString &alias, const QList<TableDef> &defs)
{
    m_expected.insert(alias.toLower(), defs);
    if (Database *db = m_databases.value(alias.toLower()))
        db->setExpectedTables(defs);
}

bool Session::isOpen(const QString &alias) const
{
    return m_databases.contains(alias.toLower());
}

void Session::closeDatabase(const QString &alias)
{
    // take removes the entry and yields null for an alias never opened, and deleting null does
    // nothing.
    delete m_databases.take(alias.toLower());
}

} // namespace lerk
