/*
 * Turns failures from errno values, error codes, exceptions, Qt file devices, SQLite result codes
 * and Qt Sql errors into Czech reasons. Text reports go through errorOfText, which first tries
 * Qt's own English wording and then the C library's text for each known errno. It returns 0 when
 * nothing matches, and systemReason turns 0 into the generic unknown-system-error reason. SQLite
 * codes are reduced to their primary code before matching, and Qt Sql errors are judged only by
 * their native code.
 */
#include "SystemReason.h"

#include <QFileDevice>
#include <QSqlError>
#include <cerrno>
#include <cstring>
#include <new>
#include <sqlite3.h>

namespace lerk {

namespace {

// The errno values whose reason a person can act on; the rest share the generic text.
constexpr int KnownErrors[] = {ENOSPC, EDQUOT, EFBIG,  EACCES,  EPERM,  EROFS,        ENOENT, ENOTDIR,
                               EISDIR, EEXIST, EBUSY,  ETXTBSY, EIO,    ENAMETOOLONG, ELOOP,  EMFILE,
                               ENFILE, ENOMEM, EINVAL, EXDEV,   EAGAIN, ENXIO,        ENODEV, ENOTEMPTY};

// Qt's own English wording for a few errno values (it does not ask the C library for these).
int errorOfQtText(const QString &text)
{
    // Compared case-insensitively, so a lower-case "permission denied" still maps to EACCES.
    static const struct
    {
        const char *text;
        int error;
    } qtTexts[] = {{"Permission denied", EACCES},
                   {"Too many open files", EMFILE},
                   {"No such file or directory", ENOENT},
                   {"No space left on device", ENOSPC}};
    for (const auto &t : qtTexts)
        if (text.compare(QLatin1String(t.text), Qt::CaseInsensitive) == 0)
            return t.error;
    // No errno value is 0, so callers treat 0 as not recognised.
    return 0;
}

int errorOfText(const QString &text)
{
    // Empty text returns 0 at once, without comparing against any table.
    if (text.isEmpty())
        return 0;
    if (const int e = errorOfQtText(text))
        return e;
    // Each strerror text is decoded from the local encoding and compared exactly, so a message
    // with extra words around it does not match.
    for (const int e : KnownErrors)
        if (text == QString::fromLocal8Bit(std::strerror(e)))
            return e;
    return 0;
}

} // namespace

QString systemReason(int error)
{
    // Paired cases share a reason; for example, an exceeded quota (EDQUOT) reads the same as a
    // full disk.
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("na disku není místo");
    case EFBIG:
        return QStringLiteral("soubor by byl větší, než systém dovoluje");
    case EACCES:
    case EPERM:
        return QStringLiteral("chybí oprávnění");
    case EROFS:
        return QStringLiteral("disk je jen pro čtení");
    case ENOENT:
        return QStringLiteral("soubor nebo složka neexistuje");
    case ENOTDIR:
        return QStringLiteral("část cesty není složka");
    case EISDIR:
        return QStringLiteral("v cestě je složka, ne soubor");
    case EEXIST:
        return QStringLiteral("soubor už existuje");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("soubor právě používá jiný program");
    case EIO:
        return QStringLiteral("chyba vstupu/výstupu disku");
    case ENAMETOOLONG:
        return QStringLiteral("název nebo cesta je příliš dlouhá");
    case ELOOP:
        return QStringLiteral("cesta obsahuje zacyklené odkazy");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("je otevřeno příliš mnoho souborů");
    case ENOMEM:
        return QStringLiteral("není dost paměti");
    case EXDEV:
        return QStringLiteral("soubor nelze přesunout na jiný disk");
    case EAGAIN:
        return QStringLiteral("prostředek je dočasně nedostupný");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("zařízení není dostupné");
    case ENOTEMPTY:
        return QStringLiteral("složka není prázdná");
    case EINVAL:
        return QStringLiteral("neplatný požadavek na systém");
    // 0 is what unrecognised text reaches through reasonOfSystemText. Any other unlisted value
    // falls to the default, which shows the number, for example 42 gives "chyba systému č. 42".
    case 0:
        return QStringLiteral("neznámá chyba systému");
    default:
        return QStringLiteral("chyba systému č. %1").arg(error);
    }
}

QString reasonOfSystemText(const QString &text)
{
    return systemReason(errorOfText(text));
}

QString errorCodeReason(const std::error_code &code)
{
    // Only the generic and system categories are passed to systemReason; a code from any other
    // category just shows its number.
    if (code.category() == std::generic_category() || code.category() == std::system_category())
        return systemReason(code.value());
    return QStringLiteral("chyba systému č. %1").arg(code.value());
}

QString exceptionReason(const std::exception &e)
{
    // Out of memory is checked first. A system_error uses its error code, and any other exception
    // gets a generic program-error reason, so its what() text is ignored.
    if (dynamic_cast<const std::bad_alloc *>(&e))
        return systemReason(ENOMEM);
    if (const auto *system = dynamic_cast<const std::system_error *>(&e))
        return errorCodeReason(system->code());
    return QStringLiteral("neočekávaná chyba programu");
}

QString fileReason(const QFileDevice &file)
{
    // Text recognition comes first, so a WriteError whose text is "No space left on device" reads
    // as a full disk rather than as a failed write.
    if (const int e = errorOfText(file.errorString()))
        return systemReason(e);
    switch (file.error()) {
    case QFileDevice::ReadError:
        return QStringLiteral("soubor nelze číst");
    case QFileDevice::WriteError:
        return QStringLiteral("do souboru nelze zapsat");
    case QFileDevice::FatalError:
        return QStringLiteral("závažná chyba souboru");
    case QFileDevice::ResourceError:
        return QStringLiteral("nedostatek místa na disku nebo jiných prostředků systému");
    case QFileDevice::OpenError:
        return QStringLiteral("soubor nelze otevřít");
    case QFileDevice::AbortError:
        return QStringLiteral("práce se souborem byla přerušena");
    case QFileDevice::TimeOutError:
        return QStringLiteral("vypršel čas pro práci se souborem");
    case QFileDevice::RemoveError:
        return QStringLiteral("soubor nelze smazat");
    case QFileDevice::RenameError:
        return QStringLiteral("soubor nelze přejmenovat");
    case QFileDevice::PositionError:
        return QStringLiteral("v souboru nelze přejít na místo");
    case QFileDevice::ResizeError:
        return QStringLiteral("velikost souboru nelze změnit");
    case QFileDevice::PermissionsError:
        return QStringLiteral("chybí oprávnění");
    case QFileDevice::CopyError:
        return QStringLiteral("soubor nelze zkopírovat");
    // No error and an unspecified error both fall through to the generic unknown-file-error text.
    case QFileDevice::NoError:
    case QFileDevice::UnspecifiedError:
        break;
    }
    return QStringLiteral("neznámá chyba souboru");
}

QString sqliteReason(int resultCode)
{
    // The low eight bits of an extended code give its primary code; for example SQLITE_IOERR_WRITE
    // is 778 and 778 & 0xff = 10, which is SQLITE_IOERR. The default still prints the full,
    // unmasked code.
    switch (resultCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("databázi má zamčenou jiná stanice");
    case SQLITE_NOTADB:
        return QStringLiteral("soubor není databáze programu");
    case SQLITE_CORRUPT:
        return QStringLiteral("databáze je poškozená");
    case SQLITE_CANTOPEN:
        return QStringLiteral("soubor databáze nelze otevřít (chybí soubor nebo oprávnění)");
    case SQLITE_IOERR:
        return QStringLiteral("chyba při čtení nebo zápisu souboru databáze");
    case SQLITE_FULL:
        return QStringLiteral("disk je plný");
    case SQLITE_READONLY:
        return QStringLiteral("databáze je jen pro čtení");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("přístup k databázi byl odepřen");
    case SQLITE_NOMEM:
        return QStringLiteral("není dost paměti");
    case SQLITE_INTERRUPT:
    case SQLITE_ABORT:
        return QStringLiteral("práce s databází byla přerušena");
    case SQLITE_TOOBIG:
        return QStringLiteral("text nebo hodnota je příliš dlouhá");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("záznam porušuje pravidla databáze");
    case SQLITE_SCHEMA:
        return QStringLiteral("struktura databáze se mezitím změnila");
    case SQLITE_MISMATCH:
        return QStringLiteral("hodnota nemá správný typ");
    case SQLITE_PROTOCOL:
        return QStringLiteral("zámek databáze nelze získat");
    default:
        return QStringLiteral("chyba databáze č. %1").arg(resultCode);
    }
}

QString sqlErrorReason(const QSqlError &error)
{
    bool known = false;
    // The native code arrives as a string; when it is empty or not numeric, toInt fails and only
    // the generic database text is given.
    const int code = error.nativeErrorCode().toInt(&known);
    return known ? sqliteReason(code) : QStringLiteral("chyba databáze");
}

} // namespace lerk
