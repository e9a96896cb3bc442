#include "TransferFileReader.h"

#include "ColumnInfo.h"
#include "EngineError.h"
#include "SqliteBackend.h"
#include "SystemReason.h"
#include "Value.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace lerk {

namespace {
QAtomicInt readerCounter;
}

TransferFileReader::TransferFileReader(const QString &path)
    : m_path(path),
      m_connectionName(QStringLiteral("lerk-transfer-%1").arg(readerCounter.fetchAndAddRelaxed(1)))
{
    if (!QFileInfo(path).isFile())
        throw EngineError(ErrorCode::Io, QStringLiteral("Soubor \"%1\" neexistuje.").arg(path));
    // An immutable file is read without its journal: a journal or write-ahead log left beside it
    // holds rows the file itself lacks, and reading the file alone would give old or no rows.
    for (const char *companion : {"-wal", "-journal"}) {
        const QFileInfo beside(path + QLatin1String(companion));
        if (beside.exists() && beside.size() > 0)
            throw EngineError(ErrorCode::Io,
                              QStringLiteral("Soubor \"%1\" nelze číst: vedle něj leží nedokončený zápis "
                                             "\"%2\". Otevřete jej nejprve programem, který jej zapsal.")
                                  .arg(path, beside.fileName()));
    }
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    // Read-only and immutable: reading neither turns a foreign file into a database nor leaves a
    // journal, -wal or -shm file in a transfer directory that may be another office's.
    m_db.setDatabaseName(
        QString::fromLatin1(
            QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded(QUrl::FullyEncoded)) +
        QStringLiteral("?mode=ro&immutable=1"));
    m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
    if (!m_db.open())
        fail(sqlErrorReason(m_db.lastError()));

    QStringList tables;
    {
        // SQLite reads the header only on the first statement: this is where a foreign file shows.
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                   "'sqlite\\_%' ESCAPE '\\'")))
            fail(sqlErrorReason(q.lastError()));
        while (q.next())
            tables << q.value(0).toString();
    }
    if (tables.size() != 1)
        fail(QStringLiteral("počet tabulek v něm je %1, má být právě jedna").arg(tables.size()));
    try {
        m_def = SqliteBackend().readTableDef(m_db, tables.first());
    } catch (const EngineError &e) {
        fail(e.message());
    }
}

TransferFileReader::~TransferFileReader()
{
    close();
}

void TransferFileReader::close()
{
    if (m_connectionName.isEmpty())
        return;
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
}

void TransferFileReader::fail(const QString &reason)
{
    close();
    throw EngineError(ErrorCode::Io, QStringLiteral("Soubor \"%1\" není přenosový soubor (databáze s jednou "
                                                    "tabulkou): %2")
                                         .arg(m_path, reason));
}

void TransferFileReader::readRows(const std::function<void(const QVariantList &row)> &sink)
{
    QStringList columns;
    for (const FieldDef &f : m_def.fields)
        columns << quoteIdentifier(f.name);
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // rowid order is the order the rows were written in.
    if (!q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                    .arg(columns.join(QStringLiteral(", ")), quoteIdentifier(m_def.name))))
        throw EngineError(
            ErrorCode::Io,
            QStringLiteral("Soubor \"%1\" nelze číst: %2").arg(m_path, sqlErrorReason(q.lastError())));
    const Formats formats;
    QVariantList row;
    int rowNumber = 0;
    while (q.next()) {
        ++rowNumber;
        row.clear();
        for (int i = 0; i < m_def.fields.size(); ++i) {
            const FieldDef &f = m_def.fields.at(i);
            const QVariant stored = q.value(i);
            // Another program may have written a value as a person types it ("ano", "28.2.2021"); a value
            // that is none of the type (SQLite keeps what it is given) must not become 0 or empty.
            std::optional<QVariant> typed = Value::fromStored(stored, f.type);
            if (!typed)
                typed = Value::toTyped(stored, f.type, formats);
            if (!typed)
                throw EngineError(
                    ErrorCode::InvalidValue,
                    QStringLiteral("Soubor \"%1\", řádek %2: hodnota \"%3\" není platná hodnota pole %4 "
                                   "(%5).")
                        .arg(m_path)
                        .arg(rowNumber)
                        .arg(stored.toString(), f.name, fieldTypeCzechName(f.type)));
            row << *typed;
        }
        sink(row);
    }
    if (q.lastError().isValid())
        throw EngineError(
            ErrorCode::Io,
            QStringLiteral("Soubor \"%1\" nelze číst: %2").arg(m_path, sqlErrorReason(q.lastError())));
}

} // namespace lerk
