#pragma once

#include "CodePage.h"
#include "FileTableReader.h"
#include "MappedFile.h"

#include <QFile>
#include <optional>

namespace lerk {

class FileReaderRegistry;

// A dBase table (dBase III and IV, FoxPro and FoxBase) read as the DOS version left it: every whole
// record, also those after the header's count or after a stray end-of-file mark; deleted records
// skipped; character, numeric, float, date and logical fields ('?' and blanks read as empty); integer and
// double fields of Visual FoxPro as well. Other field types (memo, general, ...) read as empty. Texts are
// decoded with the code page the file's language-driver byte names, or with the fallback when it names
// none; a .cpg file beside the file names it first. Every damage (a short file, a header that is no dBase
// header, a value that is not of its type) is an EngineError naming the file.
class DbaseReader : public FileTableReader
{
public:
    DbaseReader(const QString &path, CodePage fallback);
    ~DbaseReader() override;

    TableDef definition() const override { return m_def; }
    void readRows(const std::function<void(const QVariantList &row)> &sink) override;

    CodePage codePage() const { return m_codePage; }
    bool codePageDeclared() const { return m_declared; }
    qint64 recordCount() const { return m_records; } // deleted records included

    // The code page the file names in a .cpg file beside it or else in its header; nullopt when it
    // names none of ours. Throws as the constructor does.
    static std::optional<CodePage> declaredCodePage(const QString &path);
    // The .cpg file beside path (same name, its case aside); empty when there is none.
    static QString codePageFilePath(const QString &path);
    // The code page the .cpg file beside path names; nullopt without one. Throws EngineError naming
    // the .cpg file when it cannot be read or names a code page we do not know.
    static std::optional<CodePage> codePageFile(const QString &path);

private:
    struct Column
    {
        char type = 'C';
        int offset = 0; // within the record, after the deletion flag
        int length = 0;
        int decimals = 0;
    };

    [[noreturn]] void damaged(const QString &reason) const;
    bool onlyEndMarks(qint64 from) const;
    // The bytes from "from" on are whole records, with or without a last end-of-file mark.
    bool wholeRecordsFrom(qint64 from) const;
    QVariant value(const Column &column, const char *data, qint64 record) const;
    [[noreturn]] void badValue(const Column &column, int index, const char *data, qint64 record) const;

    QString m_path;
    MappedFile m_file;
    const uchar *m_data = nullptr; // the whole file
    qint64 m_size = 0;
    qint64 m_records = 0;
    int m_headerLength = 0;
    int m_recordLength = 0;
    CodePage m_codePage = CodePage::Cp852;
    bool m_declared = false;
    QList<Column> m_columns;
    TableDef m_def;
};

// Lets statements read quoted ".DBF" paths; files that do not name their code page are read with the
// fallback. Registering again replaces the fallback.
void registerDbaseReader(FileReaderRegistry &registry, CodePage fallback = CodePage::Cp852);

} // namespace lerk
