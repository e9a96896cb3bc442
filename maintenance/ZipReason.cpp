/*
 * Turns libzip's error states into Czech reason texts. zipCodeReason maps libzip's own code to a
 * sentence, and zipReason(zip_error_t*) appends the operating system's reason through systemReason
 * only when the error carries an errno. The archive and entry overloads read the error stored on
 * that object, so they report that object's last failure. zipOpenReason exists because zip_open
 * gives back only an int code, so a zip_error_t is built from it first.
 */
#include "ZipReason.h"

#include "SystemReason.h"

namespace lerk {

namespace {

// Related codes share one text: seek and tell, zlib and bad compressed data, and the three
// encryption and password codes. A code without a case gets a numbered text, so code 99 reads
// "chyba archivu č. 99".
QString zipCodeReason(int code)
{
    switch (code) {
    case ZIP_ER_MULTIDISK:
        return QStringLiteral("archiv rozdělený na více disků není podporován");
    case ZIP_ER_RENAME:
        return QStringLiteral("dočasný soubor archivu nelze přejmenovat");
    case ZIP_ER_CLOSE:
        return QStringLiteral("soubor archivu nelze uzavřít");
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL:
        return QStringLiteral("v souboru archivu nelze přejít na místo");
    case ZIP_ER_READ:
        return QStringLiteral("chyba čtení archivu");
    case ZIP_ER_WRITE:
        return QStringLiteral("chyba zápisu archivu");
    case ZIP_ER_CRC:
        return QStringLiteral("kontrolní součet nesouhlasí, archiv je poškozený");
    case ZIP_ER_NOENT:
        return QStringLiteral("soubor neexistuje");
    case ZIP_ER_EXISTS:
        return QStringLiteral("soubor už existuje");
    case ZIP_ER_OPEN:
        return QStringLiteral("soubor nelze otevřít");
    case ZIP_ER_TMPOPEN:
        return QStringLiteral("dočasný soubor archivu nelze vytvořit");
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
        return QStringLiteral("komprimovaná data jsou poškozená");
    case ZIP_ER_MEMORY:
        return QStringLiteral("není dost paměti");
    case ZIP_ER_COMPNOTSUPP:
        return QStringLiteral("archiv používá nepodporovanou kompresi");
    case ZIP_ER_EOF:
        return QStringLiteral("archiv předčasně končí");
    case ZIP_ER_NOZIP:
        return QStringLiteral("soubor není archiv zip");
    case ZIP_ER_INCONS:
        return QStringLiteral("archiv je poškozený (jeho části si neodpovídají)");
    case ZIP_ER_REMOVE:
        return QStringLiteral("soubor nelze smazat");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return QStringLiteral("archiv je zašifrovaný");
    case ZIP_ER_RDONLY:
        return QStringLiteral("archiv je jen pro čtení");
    case ZIP_ER_CANCELLED:
        return QStringLiteral("práce s archivem byla přerušena");
    default:
        return QStringLiteral("chyba archivu č. %1").arg(code);
    }
}

} // namespace

QString zipReason(zip_error_t *error)
{
    // The libzip code picks the sentence; the system part is read separately, because only some
    // codes carry one.
    const QString reason = zipCodeReason(zip_error_code_zip(error));
    const int system = zip_error_code_system(error);
    // Only ZIP_ET_SYS codes are errno values; a ZIP_ET_ZLIB code passed to systemReason would be
    // misread. A write error with errno ENOSPC gives "chyba zápisu archivu: " followed by
    // systemReason's text, while a system code of 0 adds nothing.
    if (zip_error_system_type(error) == ZIP_ET_SYS && system != 0)
        return reason + QStringLiteral(": ") + systemReason(system);
    return reason;
}

QString zipReason(zip_t *archive)
{
    return zipReason(zip_get_error(archive));
}

QString zipReason(zip_file_t *entry)
{
    return zipReason(zip_file_get_error(entry));
}

QString zipOpenReason(int code)
{
    // zip_error_init_with_code takes the current errno for codes of the system type, so this must
    // run right after zip_open fails, before anything else changes errno.
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString reason = zipReason(&error);
    // The reason is copied out before fini releases the error's resources.
    zip_error_fini(&error);
    return reason;
}

} // namespace lerk
