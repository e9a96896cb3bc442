#pragma once

#include <QString>
#include <zip.h>

namespace lerk {

// Czech reasons for libzip's failures, whose own texts are English. The system's part (errno) takes
// its reason from systemReason, so that a full disk reads the same in an archive as anywhere else.
QString zipReason(zip_error_t *error);
QString zipReason(zip_t *archive);
QString zipReason(zip_file_t *entry);
// The code zip_open leaves when it returns no archive.
QString zipOpenReason(int code);

} // namespace lerk
