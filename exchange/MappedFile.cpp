/*
 * Opens a file read-only and exposes its whole contents as a byte pointer and a size. It maps the
 * file where it can and otherwise reads it into a byte array that lives as long as the object. A
 * missing, unopenable or short-read file throws EngineError(Io) naming the path.
 */
#include "MappedFile.h"

#include "EngineError.h"
#include "SystemReason.h"

#include <QFileInfo>

namespace lerk {

MappedFile::MappedFile(const QString &path) : m_file(path)
{
    if (!QFileInfo(path).isFile())
        throw EngineError(ErrorCode::Io, QStringLiteral("Soubor \"%1\" neexistuje.").arg(path));
    if (!m_file.open(QIODevice::ReadOnly))
        throw EngineError(ErrorCode::Io,
                          QStringLiteral("Soubor \"%1\" nelze otevřít: %2").arg(path, fileReason(m_file)));
    m_size = m_file.size();
    // A size of 0 or less leaves data() null, so readers must check size() first.
    if (m_size <= 0)
        return;
    m_data = m_file.map(0, m_size);
    if (m_data)
        return;
    m_buffer = m_file.readAll();
    // A short read means the buffer cannot stand in for the file.
    if (m_buffer.size() != m_size)
        throw EngineError(ErrorCode::Io,
                          QStringLiteral("Soubor \"%1\" nelze číst: %2").arg(path, fileReason(m_file)));
    m_data = reinterpret_cast<const uchar *>(m_buffer.constData());
}

} // namespace lerk
