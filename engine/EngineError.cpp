/*
 * Builds engine errors, keeping a UTF-8 copy for what() that lives as long as the error, and
 * shortens long texts for messages.
 */
#include "EngineError.h"

#include <algorithm>

namespace lerk {

EngineError::EngineError(int code, QString message)
    : m_code(code), m_message(std::move(message)), m_utf8(m_message.toUtf8())
{}

EngineError EngineError::aborted()
{
    return EngineError(ErrorCode::Aborted, QStringLiteral("Operace byla přerušena."));
}

QString excerpt(const QString &text, int maxChars)
{
    if (text.size() <= maxChars)
        return text;
    // With maxChars 300, a longer text keeps 299 characters plus the ellipsis.
    int cut = std::max(maxChars - 1, 0);
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut; // never half a character
    return text.left(cut) + QChar(0x2026);
}

} // namespace lerk
