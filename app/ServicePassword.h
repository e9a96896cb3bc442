#pragma once

#include <QString>

namespace lerk {

class Session;

// The service password that admits anyone as "Programátor" and opens the commands kept for service.
// It is "83" until an installation sets its own (lerk-tool set-service-password); from then on only that
// one is accepted. The own password is kept as a salted PBKDF2 digest in a small file beside the shared
// database, so that every workstation of the installation asks for the same one.
namespace ServicePassword {

inline const QString Default = QStringLiteral("83");
inline const QString FileName = QStringLiteral("service-password");

// The file in the shared data directory (alias DevaReru); empty when the alias is unknown.
QString filePath(const Session &session);

// Whether the typed text is the service password, compared exactly. A file that exists but cannot be
// read or understood admits nobody: a damaged file must not fall back to the well-known default.
bool matches(const Session &session, const QString &typed);
bool matchesInDirectory(const QString &dataDir, const QString &typed);

// Whether the directory has an own password (a file, even one that cannot be read).
bool hasOwn(const QString &dataDir);

// Stores an own password for the directory; throws EngineError when it is empty or cannot be written.
void set(const QString &dataDir, const QString &password);
// Goes back to the default; true when an own password was removed. Throws EngineError on failure.
bool reset(const QString &dataDir);

} // namespace ServicePassword

} // namespace lerk
