#pragma once

#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace lerk {

class Database;

// Statements of one dataset prepared once on its connection and run with new values.
class StatementCache
{
public:
    StatementCache(Database &database, QString context) : m_database(database), m_context(std::move(context))
    {}
    // Runs the statement with the values bound in order; throws the translated error. The query stays
    // usable until the next run of the same text.
    QSqlQuery &run(const QString &sql, const QVariantList &binds);

private:
    Database &m_database;
    QString m_context;
    QHash<QString, QSqlQuery> m_statements;
};

} // namespace lerk
