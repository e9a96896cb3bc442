/*
 * Keeps reader factories by lower-case extension and picks one for each file. Content readers for
 * the extension are asked first, in registration order, and the first whose probe recognises the
 * file's opening bytes makes the reader. Otherwise the extension's plain factory makes it.
 */
#include "FileTableReader.h"

#include "EngineError.h"

#include <QFile>
#include <QFileInfo>

namespace lerk {

void FileReaderRegistry::registerReader(const QString &extension, FileTableReaderFactory factory)
{
    // Registering the same extension again replaces the earlier factory.
    m_factories.insert(extension.toLower(), std::move(factory));
}

void FileReaderRegistry::registerReader(const QString &extension, const QString &kind, FileContentProbe probe,
                                        FileTableReaderFactory factory)
{
    QList<ContentReader> &readers = m_contentReaders[extension.toLower()];
    // Replacing in place keeps the kind's place in the probe order.
    for (ContentReader &reader : readers)
        if (reader.kind == kind) {
            reader.probe = std::move(probe);
            reader.factory = std::move(factory);
            return;
        }
    readers.append({kind, std::move(probe), std::move(factory)});
}

bool FileReaderRegistry::canRead(const QString &path) const
{
    const QString extension = QFileInfo(path).suffix().toLower();
    // Judges by extension alone: open may still throw when no probe recognises the content and no
    // plain reader exists.
    return m_factories.contains(extension) || m_contentReaders.contains(extension);
}

std::unique_ptr<FileTableReader> FileReaderRegistry::open(const QString &path) const
{
    const QFileInfo info(path);
    if (!info.isFile())
        throw EngineError(ErrorCode::Io, QStringLiteral("Soubor \"%1\" neexistuje.").arg(path));
    const QString extension = info.suffix().toLower();
    if (const auto readers = m_contentReaders.constFind(extension); readers != m_contentReaders.constEnd()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw EngineError(
                ErrorCode::Io,
                QStringLiteral("Soubor \"%1\" nelze otevřít: %2").arg(path, file.errorString()));
        // A file shorter than ProbeSize gives a shorter, possibly empty head.
        const QByteArray head = file.read(ProbeSize);
        for (const ContentReader &reader : *readers)
            if (reader.probe(head))
                return reader.factory(path);
    }
    const auto it = m_factories.constFind(extension);
    if (it == m_factories.constEnd())
        throw EngineError(
            ErrorCode::Io,
            QStringLiteral("Soubor \"%1\" nelze číst: neznámý typ souboru \"%2\".").arg(path, info.suffix()));
    return (*it)(path);
}

} // namespace lerk
