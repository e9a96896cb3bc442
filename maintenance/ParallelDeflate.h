#pragma once

#include <QFile>
#include <QString>
#include <QtGlobal>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace lerk {

// The raw deflate stream (no zlib or gzip wrapper, as a zip entry holds it) of one file, compressed in
// blocks by several threads at once and handed out in order. Every block is deflated on its own with the
// last 32 KiB before it as preset dictionary, so matches still reach back across the cut; every block but
// the last ends with a sync flush, which leaves it on a byte boundary without closing the stream, and the
// last with the stream's end. The concatenation is one ordinary deflate stream that any inflater reads.
// Only a few blocks are in memory at a time, whatever the size of the file.
//
// The reading side (read(), crc(), the onBlockDone calls) belongs to one thread, the one that created
// the object; the workers never call back into it.
class ParallelDeflate
{
public:
    struct Settings
    {
        int level = 9;
        int memLevel = 8;
        qint64 blockSize = qint64(1) << 20;
        int threads = 0; // 0: as many as the processor has cores
        // zlib's deflateTune figures; a zero maxChain keeps the level's own.
        int goodLength = 0;
        int maxLazy = 0;
        int niceLength = 0;
        int maxChain = 0;
    };

    // The file is read up to the given size (a negative one: the size it has when started); a file that is
    // shorter when started or when its blocks are read is an error, not a silently cut entry.
    ParallelDeflate(const QString &path, const Settings &settings, qint64 size = -1);
    ~ParallelDeflate();
    ParallelDeflate(const ParallelDeflate &) = delete;
    ParallelDeflate &operator=(const ParallelDeflate &) = delete;

    // Opens the file and starts the workers; false when the file cannot be read (errorString() says why).
    bool start();
    // The next piece of the stream: the bytes copied, 0 once the whole stream has been handed out, -1 on
    // an error (errorString()).
    qint64 read(char *data, qint64 maxSize);
    // Stops the workers; called by the destructor too.
    void stop();

    qint64 size() const { return m_size; }
    // The CRC-32 and length of the stream, known once read() has returned 0.
    bool finished() const { return m_finished; }
    quint32 crc() const { return m_crc; }
    qint64 compressedSize() const { return m_compressed; }
    QString errorString() const;

    // Called from read() with the uncompressed length of every block whose output is being handed out.
    std::function<void(qint64 bytes)> onBlockDone;

private:
    struct Block
    {
        QByteArray out;
        quint32 crc = 0;
        qint64 length = 0;
    };
    void work();
    bool deflateBlock(qint64 index, QFile &file, void *stream, QByteArray &input, Block &block,
                      QString *error);
    void fail(const QString &error);

    QString m_path;
    Settings m_settings;
    qint64 m_listedSize = -1;
    qint64 m_size = 0;
    qint64 m_blockCount = 0;
    int m_window = 1;

    mutable std::mutex m_mutex;
    std::condition_variable m_workReady; // a block may be taken, or the run ends
    std::condition_variable m_blockReady;
    std::vector<std::thread> m_workers;
    qint64 m_nextToTake = 0;
    qint64 m_nextToHand = 0;
    std::map<qint64, Block> m_done;
    bool m_stopping = false;
    QString m_error;

    // reading side
    QByteArray m_current;
    qint64 m_currentPos = 0;
    quint32 m_crc = 0;
    qint64 m_compressed = 0;
    bool m_finished = false;
};

} // namespace lerk
