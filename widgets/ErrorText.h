#pragma once

#include <QString>
#include <exception>

namespace lerk {

// What a person is told about something thrown that is not an engine error: a plain Czech line with
// whatever the library said, so that no slot lets it end the program.
inline QString unexpectedErrorText(const std::exception &e)
{
    return QStringLiteral("Neočekávaná chyba: %1").arg(QString::fromLocal8Bit(e.what()));
}

} // namespace lerk
