#pragma once

#include "ParallelDeflate.h"

#include <QString>
#include <functional>
#include <zip.h>

namespace lerk {

// How one file of the data directory goes into the archive.
struct ArchiveEntryOptions
{
    bool stored = false; // written as it is (it is compressed already)
    ParallelDeflate::Settings deflate;
    // Called in the thread that closes the archive with the uncompressed bytes as they are written.
    std::function<void(qint64 bytes)> progress;
    // Where the source leaves why it failed, in words for the person (libzip's own texts are English).
    QString *error = nullptr;
};

// A libzip source that hands libzip a file's entry ready to be written: a stored file as it is, any other
// already deflated by ParallelDeflate. Its stat reports the deflate method, so libzip copies the stream
// without compressing it again, and once the stream has been read the CRC, sizes and method libzip then
// writes into the entry's headers. The file is opened when libzip starts writing the entry (in
// zip_close), not before. Null when libzip cannot make the source (zipError(za) says why).
zip_source_t *archiveEntrySource(zip_t *za, const QString &path, const ArchiveEntryOptions &options);

} // namespace lerk
