#pragma once

#include <QString>
#include <QTemporaryDir>

namespace lerk {

// A scratch directory ".lerk-<kind>-XXXXXX" inside a directory that archive and restore runs share with
// other workstations. A run that is killed cannot remove its own, and such a copy of the whole register
// would stay there for good; so the owner holds a lock on a file inside for the directory's whole life
// (the system drops it when the process dies), and every later run removes the ones nobody holds.
class ScratchDirectory
{
public:
    // Creates the directory (readable by its owner only) inside parent and takes its lock.
    ScratchDirectory(const QString &parent, const QString &kind);
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory &) = delete;
    ScratchDirectory &operator=(const ScratchDirectory &) = delete;

    bool isValid() const { return m_lock >= 0; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Whether a file name in a shared directory is one of these scratch directories (or a file of a
    // run of an older version); never archived, never restored.
    static bool isScratchName(const QString &fileName);
    // Removes the scratch directories in parent whose run has ended without removing them. One that has
    // no lock file yet is only removed when it is old, since its run may be just starting.
    static void removeStale(const QString &parent);

private:
    QTemporaryDir m_dir;
    int m_lock = -1;
};

} // namespace lerk
