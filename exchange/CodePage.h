#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace lerk {

// The code pages the texts of the DOS version's dBase files were written in, and UTF-8, which tools
// that convert such files today (GDAL) may write and name in a .cpg file.
enum class CodePage { Cp852, Kamenicky, Cp437, Cp1250, Utf8 };

namespace codepage {

// Every code page, in the order a person is offered them (CP852 first: what the DOS version used most).
QList<CodePage> all();
// Short name used on the command line and in settings: "cp852", "kamenicky", "cp437", "cp1250", "utf8".
QString key(CodePage page);
std::optional<CodePage> fromKey(const QString &key); // without regard to case
// Name a person reads, e.g. "CP852 (Latin 2)".
QString displayName(CodePage page);
// The code page a dBase file's language-driver byte (header byte 29) names; nullopt when the byte says
// nothing (0) or names a code page that is none of ours.
std::optional<CodePage> fromLanguageDriver(unsigned char driver);
// The code page a .cpg file names, as GDAL and others write it ("CP852", "852", "IBM852", "1250",
// "windows-1250", "UTF-8", "KEYBCS2", "895"), without regard to case; nullopt for any other.
std::optional<CodePage> fromName(const QString &name);
// The 256 characters of the code page: bytes below 0x80 are ASCII; nullptr for UTF-8.
const char16_t *characters(CodePage page);
QString decode(const char *bytes, qsizetype size, CodePage page);

} // namespace codepage
} // namespace lerk
