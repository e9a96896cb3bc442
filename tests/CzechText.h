#pragma once

// Words that give away an English message from a library or the system: a text shown to a person
// must carry none of them.

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace lerk::test {

// The tell-tale words found in text, each once; empty when the text reads as Czech.
inline QStringList englishWordsIn(const QString &text)
{
    static const QStringList words = {
        QStringLiteral("error"),   QStringLiteral("failed"),     QStringLiteral("cannot"),
        QStringLiteral("unable"),  QStringLiteral("file"),       QStringLiteral("database"),
        QStringLiteral("disk"),    QStringLiteral("permission"), QStringLiteral("No such"),
        QStringLiteral("Usage"),   QStringLiteral("Displays"),   QStringLiteral("denied"),
        QStringLiteral("invalid"), QStringLiteral("not a"),      QStringLiteral("locked"),
        QStringLiteral("space"),   QStringLiteral("Options"),    QStringLiteral("malformed")};
    QStringList found;
    for (const QString &w : words) {
        // Whole words only: "profile" or a file name such as "lerk-data.sqlite" is no English message,
        // but "file" or "Database" is.
        const QRegularExpression re(
            QStringLiteral("(?<![\\w.-])%1(?![\\w-])").arg(QRegularExpression::escape(w)),
            QRegularExpression::CaseInsensitiveOption);
        if (re.match(text).hasMatch())
            found << w;
    }
    return found;
}

// Czech text has letters with diacritics; a message without any is very likely not Czech.
inline bool hasCzechLetters(const QString &text)
{
    static const QRegularExpression czech(QStringLiteral("[áčďéěíňóřšťúůýžÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ]"));
    return czech.match(text).hasMatch();
}

} // namespace lerk::test
