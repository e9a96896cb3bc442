/*
 * Replaces a file as a whole through a scratch file in the same directory. write() first settles
 * the mode: the one asked for, else the replaced file's. A Scratch object then creates an unused
 * hidden name with O_EXCL, writeAll pushes every byte, setPermissions fixes the mode, and commit
 * flushes, closes, renames over the target and flushes the directory. Each failing step throws
 * EngineError(Io) through fail, and Scratch's destructor then closes and removes the scratch file,
 * so the target keeps its old content. createPrivate stands apart: it makes an empty file
 * exclusively with an exact mode and leaves an existing file as it is.
 */
#include "WholeFile.h"

#include "EngineError.h"
#include "SystemReason.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lerk::WholeFile {

namespace {

// Never returns. The caller passes the errno it saw, and the message names the native path, the
// step that failed and the system's reason.
[[noreturn]] void fail(const QString &path, const QString &step, int error)
{
    throw EngineError(ErrorCode::Io, QStringLiteral("Soubor \"%1\" nelze uložit (%2: %3); původní soubor "
                                                    "zůstal beze změny.")
                                         .arg(QDir::toNativeSeparators(path), step, systemReason(error)));
}

// Closes and removes the scratch file unless it was handed over to its final name.
class Scratch
{
public:
    // Tries up to 100 random names beside the target, such as ".data.cfg.00001a2b.tmp" (a 32-bit
    // number as eight hex digits), so the later rename stays within one directory. O_EXCL turns a
    // taken name into EEXIST, which only leads to another try; any other error throws at once, and
    // 100 collisions throw with EEXIST. The 0666 mode is narrowed by the umask.
    explicit Scratch(const QString &target) : m_target(target)
    {
        const QFileInfo info(target);
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            m_path = info.dir().filePath(
                QStringLiteral(".%1.%2.tmp")
                    .arg(info.fileName())
                    .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
            m_fd =
                ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd < 0 && errno != EEXIST)
                fail(target, QStringLiteral("nelze vytvořit pomocný soubor"), errno);
        }
        if (m_fd < 0)
            fail(target, QStringLiteral("nelze vytvořit pomocný soubor"), EEXIST);
    }
    // Runs during unwinding after any throw. m_fd is -1 once commit has taken it, so nothing is
    // closed twice, and m_done keeps the renamed file from being unlinked.
    ~Scratch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_done)
            ::unlink(QFile::encodeName(m_path).constData());
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;

    // Loops because write may take fewer bytes than asked. EINTR is simply retried, and a zero
    // return is reported as ENOSPC so the loop cannot spin forever.
    void writeAll(const QByteArray &content)
    {
        const char *data = content.constData();
        qsizetype left = content.size();
        while (left > 0) {
            const ssize_t n = ::write(m_fd, data, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                fail(m_target, QStringLiteral("zápis"), n < 0 ? errno : ENOSPC);
            data += n;
            left -= n;
        }
    }

    // Works on the open descriptor after creation, so the exact mode holds whatever the umask
    // removed at open.
    void setPermissions(unsigned mode)
    {
        if (::fchmod(m_fd, mode_t(mode)) != 0)
            fail(m_target, QStringLiteral("nastavení oprávnění"), errno);
    }

    // Order matters here. fsync before rename puts the content on disk before the name points at
    // it. m_fd becomes -1 before close, so the destructor never closes it again even when close
    // fails, and m_done is set right after the rename. A failed directory open or fsync is
    // ignored, because the new file is already in place.
    void commit()
    {
        if (::fsync(m_fd) != 0)
            fail(m_target, QStringLiteral("zápis na disk"), errno);
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0)
            fail(m_target, QStringLiteral("uzavření"), errno);
        if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(m_target).constData()) != 0)
            fail(m_target, QStringLiteral("přejmenování"), errno);
        m_done = true;
        // The new name itself must reach the disk too, or a power cut may bring the old file back.
        const int dir = ::open(QFile::encodeName(QFileInfo(m_target).absolutePath()).constData(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }

private:
    QString m_target;
    QString m_path;
    int m_fd = -1;
    bool m_done = false;
};

// Gives the permission bits of an existing regular file, set-id and sticky bits included: st_mode
// 0100640 gives 0640. A missing path, a directory or a failed stat gives nullopt, and the scratch
// file then keeps 0666 minus the umask.
std::optional<unsigned> existingMode(const QString &path)
{
    struct stat st
    {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return unsigned(st.st_mode & 07777);
}

} // namespace

// Without explicit permissions, the replaced file's mode is read before anything else happens and
// carried over to the new file.
void write(const QString &path, const QByteArray &content, std::optional<unsigned> permissions)
{
    if (!permissions)
        permissions = existingMode(path);
    Scratch scratch(path);
    scratch.writeAll(content);
    if (permissions)
        scratch.setPermissions(*permissions);
    scratch.commit();
}

// O_EXCL makes creation and the mode a single step. An existing file's content and mode are
// therefore never touched, and EEXIST just returns.
void createPrivate(const QString &path, unsigned permissions)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          mode_t(permissions));
    if (fd < 0) {
        if (errno == EEXIST)
            return;
        throw EngineError(ErrorCode::Io, QStringLiteral("Soubor \"%1\" nelze vytvořit: %2.")
                                             .arg(QDir::toNativeSeparators(path), systemReason(errno)));
    }
    // The umask may have taken bits away that the group needs; it never adds any.
    const bool ok = ::fchmod(fd, mode_t(permissions)) == 0;
    // errno is saved first because close may overwrite it.
    const int error = errno;
    ::close(fd);
    // The fresh file is removed, so no file is left behind with the umask's narrower mode.
    if (!ok) {
        ::unlink(QFile::encodeName(path).constData());
        throw EngineError(ErrorCode::Io, QStringLiteral("Souboru \"%1\" nelze nastavit oprávnění: %2.")
                                             .arg(QDir::toNativeSeparators(path), systemReason(error)));
    }
}

} // namespace lerk::WholeFile
