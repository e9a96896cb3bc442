#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace lerk {

// Files of our own that are replaced as a whole (the alias configuration, the service password): the new
// content goes to a scratch file beside the old one, every write and the flush to the disk are checked,
// and only then does it take the old file's name in one step. A full disk, a file-size limit or a lost
// network share leaves the old file as it was and ends in EngineError(Io) with a Czech message.
namespace WholeFile {

// Permissions for files that only the owner and the owner's group may read or change; the rest of the
// world gets nothing, whatever the process's umask.
inline constexpr unsigned OwnerAndGroup = 0660;
inline constexpr unsigned OwnerWritesGroupReads = 0640;

// Writes content as the file path. permissions: the new file's mode, applied whatever the umask; without
// it the new file keeps the mode of the file it replaces, or gets the umask's default when there is none.
void write(const QString &path, const QByteArray &content, std::optional<unsigned> permissions = {});

// Creates path as an empty file with the permissions when it does not exist yet (an existing file is left
// alone). For files that another library fills afterwards and that must never be readable by everyone,
// not even for a moment. Throws EngineError(Io).
void createPrivate(const QString &path, unsigned permissions);

} // namespace WholeFile

} // namespace lerk
