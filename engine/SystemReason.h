#pragma once

#include <QString>
#include <exception>
#include <system_error>

class QFileDevice;
class QSqlError;

namespace lerk {

// Czech reasons for the failures the system and the libraries report in English. Every message that
// quotes why a file, a disk or the database refused something takes its reason from here, so that no
// library's own English text reaches a person. Unknown codes give a Czech generic text with the code.

// A reason for an errno value ("na disku není místo").
QString systemReason(int error);

// A reason for a failed QFile/QSaveFile operation. Qt reports the system's text rather than errno; the
// known texts are recognised, everything else falls back on the kind of failure Qt names.
QString fileReason(const QFileDevice &file);

// A reason for a system text as strerror or Qt words it ("No space left on device"); a text it does not
// know gives the generic reason.
QString reasonOfSystemText(const QString &text);

// A reason for a std::filesystem or other system call that reported an error code.
QString errorCodeReason(const std::error_code &code);

// A reason for an exception from the standard library (out of memory, a system call); its what() text
// is English and never shown.
QString exceptionReason(const std::exception &e);

// A reason for an SQLite result code, primary or extended ("databázi má zamčenou jiná stanice").
QString sqliteReason(int resultCode);

// A reason for a failure Qt Sql reports: its native code when it has one, never its English text.
QString sqlErrorReason(const QSqlError &error);

} // namespace lerk
