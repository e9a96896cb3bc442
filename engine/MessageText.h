#pragma once

#include <QString>

namespace lerk {

// A text a person wrote, as a message quotes it: whole when short, otherwise its start followed by
// "…", so that a pasted megabyte of filter does not become a megabyte of message box.
inline QString messageExcerpt(const QString &text)
{
    constexpr qsizetype Limit = 300;
    if (text.size() <= Limit)
        return text;
    qsizetype cut = Limit;
    if (text.at(cut - 1).isHighSurrogate()) // never split a character in two
        --cut;
    return text.left(cut) + QStringLiteral("…");
}

} // namespace lerk
