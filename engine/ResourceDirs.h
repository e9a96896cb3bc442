#pragma once

#include <QString>

namespace lerk::ResourceDirs {

// The directories the program reads but never writes. The data directories are a different rule
// (DefaultAliases.h): they must be writable, these need not be.
enum class Kind {
    Help,      // help pages
    Templates, // report templates
    Service,   // the service tools, e.g. PDXRBLD
};

// Where resources of the kind are for a program in programDir: the folder beside the program when it is
// there (a build tree, or a copy unpacked as a whole), otherwise the folder of an installation that
// keeps the program in bin/ and its resources under share/ and libexec/. The installed folder is named
// relative to the program, so an installation unpacked under another root still finds its own.
QString directory(Kind kind, const QString &programDir);
// The same for the running program.
QString directory(Kind kind);

} // namespace lerk::ResourceDirs
