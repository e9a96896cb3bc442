#pragma once

#include "CodePage.h"
#include "FileTableReader.h"
#include "MappedFile.h"

#include <QFile>

namespace lerk {

class FileReaderRegistry;

// A Paradox table (.DB of versions 3 to 7) as the Windows version and its offices left it: alpha, date,
// short, long, number, money, logical, time, timestamp, auto-increment and BCD fields; memo fields from
// the part kept in the record and, when that is not all, from the .MB file beside the table. Records
// are read block by block along the blocks' chain; the primary index (.PX) is never needed. Texts are
// decoded with the code page the header names, or with the fallback when it names none of ours.
//
// Nothing in the file is trusted: the header, the field descriptors and the whole block chain are
// checked when the reader is made, so a damaged file is refused (EngineError naming the file and what
// is wrong) before the first row is handed over, and a value that is none of its type is refused by
// readRows with the record and field. Timestamps are handed over as text "yyyy-MM-dd HH:mm:ss", for
// our value model has no such type; money and BCD as numbers.
class ParadoxReader : public FileTableReader
{
public:
    ParadoxReader(const QString &path, CodePage fallback);
    ~ParadoxReader() override;

    TableDef definition() const override { return m_def; }
    void readRows(const std::function<void(const QVariantList &row)> &sink) override;

    CodePage codePage() const { return m_codePage; }
    bool codePageDeclared() const { return m_declared; }
    qint64 recordCount() const { return m_records; }
    // The header's file version: 3 (Paradox 3.0) to 12 (Paradox 7).
    int fileVersion() const { return m_version; }

    // Whether the first bytes of a file are those of a Paradox table, damaged or not, rather than of
    // another kind of file (a transfer file of ours is an SQLite database).
    static bool looksLikeParadox(const QByteArray &head);

private:
    struct Column
    {
        quint8 type = 0;
        int offset = 0; // within the record
        int length = 0;
    };
    struct Block
    {
        qint64 offset = 0; // of its first record
        int records = 0;
    };

    [[noreturn]] void damaged(const QString &reason) const;
    void readHeader();
    void readFields(int namesAt);
    void walkBlocks();
    QVariant value(const Column &column, const uchar *record, qint64 recordNumber, int index) const;
    QVariant memo(const Column &column, const uchar *data, qint64 recordNumber, int index) const;
    QByteArray blobFromMemoFile(quint32 pointer, quint32 length, qint64 recordNumber, int index) const;
    [[noreturn]] void badValue(int index, qint64 recordNumber, const QString &what) const;

    QString m_path;
    MappedFile m_file;
    const uchar *m_data = nullptr; // the whole file
    qint64 m_size = 0;
    int m_version = 0;
    int m_headerSize = 0;
    int m_recordSize = 0;
    int m_blockSize = 0;
    qint64 m_records = 0;
    CodePage m_codePage = CodePage::Cp852;
    bool m_declared = false;
    QList<Column> m_columns;
    QList<Block> m_blocks; // in the chain's order
    TableDef m_def;
    // The .MB file of the memo fields, mapped when a memo needs it.
    mutable QFile m_memoFile;
    mutable const uchar *m_memo = nullptr;
    mutable qint64 m_memoSize = -1; // -1: not looked for yet
};

// Lets the exchange read ".DB" files that are Paradox tables as readily as our transfer files; files
// that do not name their code page are read with the fallback. Registering again replaces it.
void registerParadoxReader(FileReaderRegistry &registry, CodePage fallback = CodePage::Cp852);

} // namespace lerk
