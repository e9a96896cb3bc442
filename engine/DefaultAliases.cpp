/*
 * Chooses a data root and registers whichever of the data and local aliases are missing, each as
 * an SQLITE alias whose PATH is a subdirectory of that root, creating the directory first. The
 * program directory serves as the root only when a file can really be created in it; otherwise a
 * directory under the home directory does.
 */
#include "DefaultAliases.h"

#include "AliasConfig.h"
#include "EngineError.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace lerk {

namespace {
bool isWritableDir(const QString &dir)
{
    if (!QFileInfo(dir).isDir())
        return false;
    // QFileInfo::isWritable looks only at permission bits; a read-only mount says yes too.
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".lerk-probe-XXXXXX")));
    // The probe file is deleted again when it goes out of scope.
    return probe.open();
}
} // namespace

QString defaultDataRoot(const QString &programDir)
{
    if (!programDir.isEmpty() && isWritableDir(programDir))
        return QDir(programDir).absolutePath();
    return QDir::homePath() + QStringLiteral("/.local/share/lerk");
}

bool ensureDefaultAliases(AliasConfig &aliases, const QString &programDir)
{
    bool added = false;
    const QString root = defaultDataRoot(programDir);
    const struct
    {
        QString alias;
        QString dir;
    } defaults[] = {{DataAlias, QStringLiteral("data")}, {LocalAlias, QStringLiteral("dataLO")}};
    for (const auto &d : defaults) {
        if (aliases.exists(d.alias))
            continue;
        const QString path = QDir(root).filePath(d.dir);
        if (!QDir().mkpath(path))
            throw EngineError(ErrorCode::Io, QStringLiteral("Adresář dat \"%1\" nelze vytvořit.").arg(path));
        aliases.add(d.alias, QStringLiteral("SQLITE"), {QStringLiteral("PATH=") + path});
        added = true;
    }
    // Saved once, and only when an alias was added.
    if (added)
        aliases.save();
    return added;
}

} // namespace lerk
