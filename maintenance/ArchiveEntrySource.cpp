/*
 * Feeds one file into a libzip archive through a callback source. archiveEntrySource records the
 * file's size, modification time and mode as listed, then hands an EntrySource to
 * zip_source_function, which gives libzip ownership of it. libzip then drives callback: OPEN
 * starts a ParallelDeflate or opens the plain file, READ hands out bytes until it returns zero,
 * and STAT reports the compressed size and CRC only once reading has finished. CLOSE stops the
 * work, and FREE deletes the state. A failure sets the libzip error code and, if none is there
 * yet, a readable text in options.error.
 */
#include "ArchiveEntrySource.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <sys/stat.h>

namespace lerk {

namespace {

struct EntrySource
{
    QString path;
    ArchiveEntryOptions options;
    qint64 size = 0; // as listed: what the entry holds even when the file grows meanwhile
    time_t mtime = 0;
    quint32 mode = 0;
    // libzip's code for the last failure, returned to libzip on ZIP_SOURCE_ERROR; initialised in
    // archiveEntrySource and finalised on ZIP_SOURCE_FREE.
    zip_error_t error;

    std::unique_ptr<ParallelDeflate> deflate;
    QFile plain;
    qint64 plainRead = 0;
    // Set only when the whole stream has been handed out; until then stat leaves out the
    // compressed size and CRC.
    bool finished = false;
    quint32 crc = 0;
    qint64 compressedSize = 0;

    // Only the first failure's text is kept, because it is written only while options.error is
    // still empty; -1 is libzip's failure value for a command.
    zip_int64_t failed(int zipCode, const QString &text)
    {
        zip_error_set(&error, zipCode, 0);
        if (options.error && options.error->isEmpty())
            *options.error = text;
        return -1;
    }

    zip_int64_t open()
    {
        // Cleared so that a second open does not let stat report the previous pass's sizes before
        // this pass has ended.
        finished = false;
        if (options.stored) {
            plain.setFileName(path);
            plainRead = 0;
            if (!plain.open(QIODevice::ReadOnly))
                return failed(ZIP_ER_OPEN, QStringLiteral("Soubor \"%1\" nelze přečíst.").arg(path));
            // A file shorter than its listed size is refused here; a file that has grown is read
            // only up to that size.
            if (plain.size() < size)
                return failed(ZIP_ER_OPEN,
                              QStringLiteral("Soubor \"%1\" se během archivace zkrátil.").arg(path));
            return 0;
        }
        deflate = std::make_unique<ParallelDeflate>(path, options.deflate, size);
        deflate->onBlockDone = options.progress;
        if (!deflate->start())
            return failed(ZIP_ER_OPEN, deflate->errorString());
        return 0;
    }

    zip_int64_t read(void *data, zip_uint64_t length)
    {
        if (!options.stored) {
            const qint64 n = deflate->read(static_cast<char *>(data), qint64(length));
            if (n < 0)
                return failed(ZIP_ER_READ, deflate->errorString());
            // Zero bytes mean the end only once deflate also reports that it has finished; only
            // then are its CRC and compressed size taken.
            if (n == 0 && deflate->finished()) {
                finished = true;
                crc = deflate->crc();
                compressedSize = deflate->compressedSize();
            }
            return n;
        }
        // A stored file is written up to its listed size, so that the headers tell the truth about it.
        const qint64 want = std::min<qint64>(qint64(length), size - plainRead);
        if (want == 0) {
            finished = true;
            compressedSize = size;
            return 0;
        }
        const qint64 n = plain.read(static_cast<char *>(data), want);
        if (n < 0)
            return failed(ZIP_ER_READ, QStringLiteral("Soubor \"%1\" nelze přečíst.").arg(path));
        // No bytes before the listed size is reached means the file shrank after it was opened.
        if (n == 0)
            return failed(ZIP_ER_READ, QStringLiteral("Soubor \"%1\" se během archivace zkrátil.").arg(path));
        plainRead += n;
        if (options.progress)
            options.progress(n);
        return n;
    }

    void close()
    {
        if (deflate)
            deflate->stop();
        // The deflater is dropped so that a later open starts a fresh one.
        deflate.reset();
        plain.close();
    }

    zip_int64_t stat(void *data, zip_uint64_t length)
    {
        auto *st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error);
        if (!st)
            return -1;
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
        st->size = zip_uint64_t(size);
        st->mtime = mtime;
        // Naming the deflate method lets libzip copy the stream that ParallelDeflate produced
        // instead of compressing it again.
        st->comp_method = options.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        st->encryption_method = ZIP_EM_NONE;
        if (finished) {
            // A stored file's CRC is computed by libzip itself on the way.
            st->valid |= ZIP_STAT_COMP_SIZE | (options.stored ? 0 : ZIP_STAT_CRC);
            st->comp_size = zip_uint64_t(compressedSize);
            st->crc = crc;
        }
        // libzip expects the number of bytes written into its stat structure.
        return sizeof(zip_stat_t);
    }

    zip_int64_t attributes(void *data, zip_uint64_t length)
    {
        auto *attributes = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, length, &error);
        if (!attributes)
            return -1;
        zip_file_attributes_init(attributes);
        attributes->valid = ZIP_FILE_ATTRIBUTES_HOST_SYSTEM | ZIP_FILE_ATTRIBUTES_EXTERNAL_FILE_ATTRIBUTES;
        attributes->host_system = ZIP_OPSYS_UNIX;
        // Unix mode in the upper 16 bits of the external attributes; for example, 0100644 becomes
        // 0x81A40000.
        attributes->external_file_attributes = (mode & 0xffff) << 16;
        if (!options.stored) {
            // The "maximum compression" flag, as libzip's own deflate sets it for levels above 7.
            attributes->valid |= ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
            attributes->general_purpose_bit_flags = options.deflate.level > 7 ? 0x0002 : 0;
            // The mask covers both compression-option bits, so bit 2 is always cleared and bit 1
            // is set only for levels 8 and 9.
            attributes->general_purpose_bit_mask = 0x0006;
        }
        return 0;
    }
};

zip_int64_t callback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *source = static_cast<EntrySource *>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        return source->open();
    case ZIP_SOURCE_READ:
        return source->read(data, length);
    case ZIP_SOURCE_CLOSE:
        source->close();
        return 0;
    case ZIP_SOURCE_STAT:
        return source->stat(data, length);
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES:
        return source->attributes(data, length);
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
        source->close();
        zip_error_fini(&source->error);
        delete source;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // The list of commands ends with -1.
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_GET_FILE_ATTRIBUTES, zip_source_cmd_t(-1));
    default:
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace

zip_source_t *archiveEntrySource(zip_t *za, const QString &path, const ArchiveEntryOptions &options)
{
    auto source = std::make_unique<EntrySource>();
    source->path = path;
    source->options = options;
    const QFileInfo info(path);
    source->size = info.size();
    source->mtime = time_t(info.lastModified().toSecsSinceEpoch());
    struct stat st;
    // If stat fails, the entry is given the mode of a regular file with permissions rw-r--r--.
    source->mode = ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint32(st.st_mode) : 0100644u;
    zip_error_init(&source->error);
    // Until libzip accepts the source, the unique_ptr still owns the state, so a failure here
    // frees it.
    zip_source_t *src = zip_source_function(za, callback, source.get());
    if (!src) {
        zip_error_fini(&source->error);
        return nullptr;
    }
    (void)source.release(); // freed by the source's ZIP_SOURCE_FREE
    return src;
}

} // namespace lerk
