#include "ScratchDirectory.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace lerk {

namespace {

const QString Prefix = QStringLiteral(".lerk-");
const QString LockName = QStringLiteral(".lock");
// Long enough for any run to have taken its lock.
constexpr qint64 UnlockedGraceSeconds = 3600;

int openLock(const QString &path, int flags)
{
    return ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0600);
}

// Whether nobody holds the scratch directory's lock (its run is over).
bool isAbandoned(const QFileInfo &entry)
{
    const int fd = openLock(QDir(entry.absoluteFilePath()).filePath(LockName), O_RDONLY);
    if (fd < 0) {
        // Another user's run cannot be looked into, and is left to that user's runs.
        return errno == ENOENT &&
               entry.lastModified().secsTo(QDateTime::currentDateTime()) > UnlockedGraceSeconds;
    }
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd); // also releases the lock just taken
    return free;
}

} // namespace

ScratchDirectory::ScratchDirectory(const QString &parent, const QString &kind)
    : m_dir(QDir(parent).filePath(Prefix + kind + QStringLiteral("-XXXXXX")))
{
    if (!m_dir.isValid())
        return;
    m_lock = openLock(m_dir.filePath(LockName), O_RDWR | O_CREAT);
    if (m_lock >= 0 && ::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_lock);
        m_lock = -1;
    }
}

ScratchDirectory::~ScratchDirectory()
{
    // The lock goes last, so that no other run takes the directory for abandoned while it is emptied.
    m_dir.remove();
    if (m_lock >= 0)
        ::close(m_lock);
}

bool ScratchDirectory::isScratchName(const QString &fileName)
{
    return fileName.startsWith(Prefix);
}

void ScratchDirectory::removeStale(const QString &parent)
{
    const QDir dir(parent);
    for (const QFileInfo &entry : dir.entryInfoList(
             {QStringLiteral(".lerk-archive-*"), QStringLiteral(".lerk-restore-*")},
             QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        if (entry.isDir()) {
            if (isAbandoned(entry))
                QDir(entry.absoluteFilePath()).removeRecursively();
        } else if (entry.lastModified().secsTo(QDateTime::currentDateTime()) > UnlockedGraceSeconds) {
            QFile::remove(entry.absoluteFilePath());
        }
    }
}

} // namespace lerk
