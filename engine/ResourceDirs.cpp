#include "ResourceDirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace lerk::ResourceDirs {

namespace {

// The folder's name beside the program, and its place in an installation relative to the program's
// folder; the build writes both installed places from its install directories.
struct Place
{
    const char *besideProgram;
    const char *installed;
};

Place place(Kind kind)
{
    switch (kind) {
    case Kind::Help:
        return {"help", LERK_INSTALLED_DATA_DIR "/help"};
    case Kind::Templates:
        return {"frf", LERK_INSTALLED_DATA_DIR "/frf"};
    case Kind::Service:
        return {"SERVIS", LERK_INSTALLED_TOOL_DIR "/SERVIS"};
    }
    return {"", ""};
}

} // namespace

QString directory(Kind kind, const QString &programDir)
{
    const Place p = place(kind);
    const QDir program(programDir);
    const QString beside = program.filePath(QString::fromUtf8(p.besideProgram));
    if (QFileInfo(beside).isDir())
        return beside;
    const QString installed = QDir::cleanPath(program.filePath(QString::fromUtf8(p.installed)));
    // With neither there, a message about a missing file names the installed place, where the
    // package would have put it.
    return installed;
}

QString directory(Kind kind)
{
    return directory(kind, QCoreApplication::applicationDirPath());
}

} // namespace lerk::ResourceDirs
