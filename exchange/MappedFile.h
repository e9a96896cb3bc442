#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace lerk {

// A file from elsewhere read whole for a reader of its format: mapped, so that a table of any size costs
// the page cache only, or read into memory where it cannot be mapped. Throws EngineError(Io) with a
// Czech message naming the file when it is missing or cannot be read.
class MappedFile
{
public:
    explicit MappedFile(const QString &path);
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    const uchar *data() const { return m_data; }
    qint64 size() const { return m_size; }

private:
    QFile m_file;
    const uchar *m_data = nullptr;
    QByteArray m_buffer;
    qint64 m_size = 0;
};

} // namespace lerk
