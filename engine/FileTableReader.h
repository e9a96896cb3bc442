#pragma once

#include "TableDef.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariantList>
#include <functional>
#include <memory>

namespace lerk {

// Reads a table kept in a file of its own (a transfer file, a dBase file of the DOS version). Values are
// handed over typed: QString, qlonglong, double, bool, QDate, QTime, or a null QVariant for empty.
class FileTableReader
{
public:
    virtual ~FileTableReader() = default;
    virtual TableDef definition() const = 0;
    virtual void readRows(const std::function<void(const QVariantList &row)> &sink) = 0;
};

using FileTableReaderFactory = std::function<std::unique_ptr<FileTableReader>(const QString &path)>;
// Whether a file is of a reader's kind, judged by its first bytes (at most FileReaderRegistry::ProbeSize).
using FileContentProbe = std::function<bool(const QByteArray &head)>;

// Readers chosen by the file's extension (without case), so that a new file kind needs no change to
// the statements that read it. Where two kinds share an extension (our transfer files and the old
// version's tables both end in ".DB"), a reader registered with a probe takes the files whose content
// it recognises and the extension's plain reader takes the rest: a file's name never decides its kind.
class FileReaderRegistry
{
public:
    static constexpr int ProbeSize = 128;

    void registerReader(const QString &extension, FileTableReaderFactory factory);
    // Registering the same kind for the same extension again replaces the earlier one.
    void registerReader(const QString &extension, const QString &kind, FileContentProbe probe,
                        FileTableReaderFactory factory);
    bool canRead(const QString &path) const;
    // Throws EngineError(Io) when the file is missing, cannot be read or no reader knows its extension.
    std::unique_ptr<FileTableReader> open(const QString &path) const;

private:
    struct ContentReader
    {
        QString kind;
        FileContentProbe probe;
        FileTableReaderFactory factory;
    };

    QHash<QString, FileTableReaderFactory> m_factories;    // by lower-case extension
    QHash<QString, QList<ContentReader>> m_contentReaders; // by lower-case extension
};

} // namespace lerk
