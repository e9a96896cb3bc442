#include "DatabaseFile.h"

#include "EngineError.h"
#include "SqliteBackend.h"
#include "SystemReason.h"
#include "WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace lerk::DatabaseFile {

namespace {

EngineError failure(int code, const QString &file)
{
    const QString name = QFileInfo(file).fileName();
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return EngineError(ErrorCode::Busy,
                           QStringLiteral("Databáze \"%1\" je právě zamčena jinou stanicí. Zkuste to prosím "
                                          "znovu.")
                               .arg(name));
    case SQLITE_NOTADB:
        return EngineError(ErrorCode::Damaged,
                           QStringLiteral("Soubor \"%1\" není databáze programu.").arg(name));
    case SQLITE_CORRUPT:
        return EngineError(ErrorCode::Damaged,
                           QStringLiteral("Soubor \"%1\" je poškozená databáze.").arg(name));
    case SQLITE_FULL:
        return EngineError(ErrorCode::Io,
                           QStringLiteral("Disk je plný, soubor \"%1\" nelze zapsat.").arg(name));
    default:
        return EngineError(
            ErrorCode::Io,
            QStringLiteral("Se souborem databáze \"%1\" nelze pracovat: %2.").arg(file, sqliteReason(code)));
    }
}

// One connection of SQLite's own API, closed however the work ends.
class Connection
{
public:
    Connection(const QString &file, int flags)
    {
        const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &m_handle, flags, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_close(m_handle);
            m_handle = nullptr;
            throw failure(rc, file);
        }
        sqlite3_busy_timeout(m_handle, SqliteBackend::BusyTimeoutMs);
        m_file = file;
    }
    ~Connection() { sqlite3_close(m_handle); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    sqlite3 *handle() const { return m_handle; }
    const QString &file() const { return m_file; }

    void check(int rc) const
    {
        if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
            throw failure(rc, m_file);
    }
    void exec(const char *sql) const { check(sqlite3_exec(m_handle, sql, nullptr, nullptr, nullptr)); }

    // Every row of a statement's first column as text.
    QStringList column(const char *sql) const
    {
        sqlite3_stmt *stmt = nullptr;
        check(sqlite3_prepare_v2(m_handle, sql, -1, &stmt, nullptr));
        QStringList values;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            values << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        check(rc);
        return values;
    }

private:
    sqlite3 *m_handle = nullptr;
    QString m_file;
};

// Copies every page of from into to in one step; the destination sees all of it or nothing.
void copyPages(const Connection &from, const Connection &to)
{
    sqlite3_backup *backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (!backup)
        throw failure(sqlite3_errcode(to.handle()), to.file());
    int rc;
    // A lock held elsewhere is waited for a while before the copy gives up.
    for (int tries = 0;; ++tries) {
        rc = sqlite3_backup_step(backup, -1);
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || tries >= SqliteBackend::BusyTimeoutMs / 100)
            break;
        sqlite3_sleep(100);
    }
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        // The message of the failing side: a source that is no database, or a locked destination.
        const bool sourceSide = rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
        throw failure(rc, sourceSide ? from.file() : to.file());
    }
    to.check(finished);
}

} // namespace

bool isCompanionFile(const QString &fileName)
{
    return fileName.endsWith(QLatin1String("-journal"), Qt::CaseInsensitive) ||
           fileName.endsWith(QLatin1String("-wal"), Qt::CaseInsensitive) ||
           fileName.endsWith(QLatin1String("-shm"), Qt::CaseInsensitive);
}

void snapshot(const QString &source, const QString &target, bool compact)
{
    if (!QFileInfo(source).isFile())
        throw EngineError(ErrorCode::Io, QStringLiteral("Soubor databáze \"%1\" neexistuje.").arg(source));
    QFile::remove(target);
    Connection from(source, SQLITE_OPEN_READONLY);
    // The copy holds the whole register: for the office's users only, like the register itself.
    WholeFile::createPrivate(target, WholeFile::OwnerAndGroup);
    Connection to(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    to.exec("PRAGMA synchronous = OFF");
    copyPages(from, to);
    if (compact) {
        to.exec("PRAGMA journal_mode = OFF");
        to.exec("VACUUM");
    }
}

void verify(const QString &file)
{
    Connection db(file, SQLITE_OPEN_READONLY);
    const QStringList result = db.column("PRAGMA quick_check");
    if (result != QStringList{QStringLiteral("ok")})
        throw EngineError(ErrorCode::Damaged,
                          QStringLiteral("Soubor \"%1\" je poškozená databáze: %2")
                              .arg(QFileInfo(file).fileName(), excerpt(result.join(QStringLiteral("; ")))));
}

void replaceContent(const QString &source, const QString &target)
{
    Connection from(source, SQLITE_OPEN_READONLY);
    // A register file that a restore brings back is the office's alone, like one the program creates.
    WholeFile::createPrivate(target, WholeFile::OwnerAndGroup);
    Connection to(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // The same journal as the program's connections, so that a copy broken off half way is rolled back
    // by the next reader instead of leaving half a database.
    to.exec("PRAGMA journal_mode = DELETE");
    copyPages(from, to);
}

RebuildReport rebuild(const QString &file)
{
    RebuildReport report;
    const QString name = QFileInfo(file).fileName();
    const qint64 before = QFileInfo(file).size();
    Connection db(file, SQLITE_OPEN_READWRITE);
    const QStringList problems = db.column("PRAGMA integrity_check");
    if (problems != QStringList{QStringLiteral("ok")}) {
        report.sound = false;
        report.lines
            << QStringLiteral("%1: kontrola celistvosti našla chyby, indexy nebyly přestavěny:").arg(name);
        for (const QString &p : problems.mid(0, 20))
            report.lines << QStringLiteral("  ") + p;
        return report;
    }
    report.lines << QStringLiteral("%1: kontrola celistvosti v pořádku.").arg(name);
    const int indexes = int(db.column("SELECT name FROM sqlite_master WHERE type = 'index'").size());
    db.exec("REINDEX");
    report.lines << QStringLiteral("%1: přestavěno indexů: %2.").arg(name).arg(indexes);
    db.exec("VACUUM");
    const qint64 after = QFileInfo(file).size();
    report.lines << QStringLiteral("%1: soubor zhutněn z %2 kB na %3 kB.")
                        .arg(name)
                        .arg((before + 1023) / 1024)
                        .arg((after + 1023) / 1024);
    return report;
}

} // namespace lerk::DatabaseFile
