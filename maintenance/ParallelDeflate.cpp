/*
 * Compresses one file as a single raw deflate stream using several threads. Each worker has its
 * own file handle and z_stream, takes the next block index under the shared mutex, deflates the
 * block without the lock and parks the result in m_done under its index. read() on the consumer
 * side takes blocks strictly in index order, combines their CRCs, counts their bytes and wakes the
 * workers. The window caps how far taking may run ahead of handing out. The first error is kept in
 * m_error and ends both sides. start() must run before read(), and stop() joins the workers.
 */
#include "ParallelDeflate.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>
#include <zlib.h>

namespace lerk {

namespace {

// What deflate can reach back: the dictionary every block gets from the end of the one before.
constexpr qint64 DictionarySize = 32768;

// zlib's own message is English; its code is what a developer needs, the person the Czech sentence.
QString zlibText(int code)
{
    // Out-of-memory gets a sentence; any other code is shown as its number.
    return code == Z_MEM_ERROR ? QStringLiteral("není dost paměti") : QStringLiteral("chyba č. %1").arg(code);
}

} // namespace

ParallelDeflate::ParallelDeflate(const QString &path, const Settings &settings, qint64 size)
    : m_path(path), m_settings(settings), m_listedSize(size)
{
    // A block is never smaller than the dictionary: a setting of 1000 becomes 32768.
    m_settings.blockSize = std::max<qint64>(m_settings.blockSize, DictionarySize);
    if (m_settings.threads <= 0)
        m_settings.threads = std::max(1, QThread::idealThreadCount());
    // Two blocks per worker keep every worker busy while the reading side is behind on one block,
    // without letting the finished output pile up.
    m_window = 2 * m_settings.threads + 1;
}

ParallelDeflate::~ParallelDeflate()
{
    stop();
}

QString ParallelDeflate::errorString() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

void ParallelDeflate::fail(const QString &error)
{
    std::lock_guard lock(m_mutex);
    // Only the first error is kept. Both conditions are notified so that waiting workers and the
    // reader wake up and see it.
    if (m_error.isEmpty())
        m_error = error;
    m_workReady.notify_all();
    m_blockReady.notify_all();
}

bool ParallelDeflate::start()
{
    // Joins any earlier run; stop leaves m_stopping true, which is reset below before new workers
    // start.
    stop();
    const QFileInfo info(m_path);
    QFile probe(m_path);
    if (!info.isFile() || !probe.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Soubor \"%1\" nelze přečíst.").arg(m_path);
        return false;
    }
    // A file that has grown is read only up to the listed size; a shorter one fails here.
    if (probe.size() < m_listedSize) {
        m_error = QStringLiteral("Soubor \"%1\" se během archivace zkrátil.").arg(m_path);
        return false;
    }
    m_size = m_listedSize >= 0 ? m_listedSize : probe.size();
    probe.close();
    // An empty file is still one block: the stream's end marker.
    m_blockCount = std::max<qint64>(1, (m_size + m_settings.blockSize - 1) / m_settings.blockSize);
    m_nextToTake = m_nextToHand = 0;
    m_done.clear();
    m_error.clear();
    m_stopping = false;
    m_current.clear();
    m_currentPos = 0;
    m_crc = quint32(crc32(0, nullptr, 0));
    m_compressed = 0;
    m_finished = false;
    // Never more workers than blocks: a one-block file gets a single worker.
    const int threads = int(std::min<qint64>(m_settings.threads, m_blockCount));
    try {
        for (int i = 0; i < threads; ++i)
            m_workers.emplace_back([this] { work(); });
    } catch (const std::system_error &) {
        if (m_workers.empty()) {
            m_error = QStringLiteral("Kompresi souboru \"%1\" nelze spustit.").arg(m_path);
            return false;
        }
        // Fewer workers than asked for still finish the stream.
    }
    return true;
}

void ParallelDeflate::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_workReady.notify_all();
    for (std::thread &t : m_workers)
        t.join();
    m_workers.clear();
    m_done.clear();
}

void ParallelDeflate::work()
{
    // Each worker opens its own QFile, so seeks in different threads do not disturb each other.
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("Soubor \"%1\" nelze přečíst.").arg(m_path));
        return;
    }
    z_stream zs{};
    // Window bits of -15 give raw deflate with a 32 KiB window and no header or trailer.
    const int init =
        deflateInit2(&zs, m_settings.level, Z_DEFLATED, -15, m_settings.memLevel, Z_DEFAULT_STRATEGY);
    if (init != Z_OK) {
        fail(QStringLiteral("Soubor \"%1\" nelze zkomprimovat (komprese: %2).").arg(m_path, zlibText(init)));
        return;
    }
    QByteArray input;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_workReady.wait(lock, [this] {
            return m_stopping || !m_error.isEmpty() ||
                   (m_nextToTake < m_blockCount && m_nextToTake < m_nextToHand + m_window);
        });
        if (m_stopping || !m_error.isEmpty())
            break;
        // The index is taken under the lock, so each block goes to exactly one worker; the
        // compression itself runs unlocked.
        const qint64 index = m_nextToTake++;
        lock.unlock();
        Block block;
        QString error;
        bool ok = false;
        try {
            ok = deflateBlock(index, file, &zs, input, block, &error);
        } catch (const std::bad_alloc &) {
            // Nothing may leave a worker thread; a block that does not fit in memory ends the run.
            error = QStringLiteral("Pro kompresi souboru \"%1\" není dost paměti.").arg(m_path);
        }
        lock.lock();
        // A failing worker records the first error, wakes everyone and leaves; the others stop at
        // their next wait because m_error is no longer empty.
        if (!ok) {
            if (m_error.isEmpty())
                m_error = error;
            m_workReady.notify_all();
            m_blockReady.notify_all();
            break;
        }
        // Blocks finish in any order; the map keeps them by index until the reader asks for them.
        m_done.emplace(index, std::move(block));
        m_blockReady.notify_all();
    }
    lock.unlock();
    deflateEnd(&zs);
}

bool ParallelDeflate::deflateBlock(qint64 index, QFile &file, void *stream, QByteArray &input, Block &block,
                                   QString *error)
{
    auto &zs = *static_cast<z_stream *>(stream);
    const qint64 start = index * m_settings.blockSize;
    // Block 2 of a 2,500,000-byte file starts at 2,097,152, reads its dictionary from 2,064,384
    // and is 402,848 bytes long.
    const qint64 length = std::min(m_settings.blockSize, m_size - start);
    // Block 0 has no dictionary.
    const qint64 dictionary = std::min(start, DictionarySize);
    const bool last = index == m_blockCount - 1;

    input.resize(dictionary + length);
    if (!file.seek(start - dictionary)) {
        *error = QStringLiteral("Soubor \"%1\" nelze přečíst.").arg(m_path);
        return false;
    }
    qint64 got = 0;
    // A read may return fewer bytes than asked; 0 means the file ended before the expected size.
    while (got < input.size()) {
        const qint64 n = file.read(input.data() + got, input.size() - got);
        if (n < 0) {
            *error = QStringLiteral("Soubor \"%1\" nelze přečíst.").arg(m_path);
            return false;
        }
        if (n == 0) {
            *error = QStringLiteral("Soubor \"%1\" se během archivace zkrátil.").arg(m_path);
            return false;
        }
        got += n;
    }

    // deflateReset puts the level's own search figures back, so the tuning follows every reset.
    int rc = deflateReset(&zs);
    if (rc == Z_OK && m_settings.maxChain > 0)
        rc = deflateTune(&zs, m_settings.goodLength, m_settings.maxLazy, m_settings.niceLength,
                         m_settings.maxChain);
    auto *bytes = reinterpret_cast<Bytef *>(input.data());
    // The bytes before the cut are primed as the dictionary, so matches can reach back into the
    // previous block.
    if (rc == Z_OK && dictionary > 0)
        rc = deflateSetDictionary(&zs, bytes, uInt(dictionary));
    if (rc != Z_OK) {
        *error = QStringLiteral("Soubor \"%1\" nelze zkomprimovat (komprese: %2).").arg(m_path, zlibText(rc));
        return false;
    }
    block.length = length;
    // The CRC covers the block's own bytes only, not the dictionary; read() combines these CRCs.
    block.crc = quint32(crc32(0, bytes + dictionary, uInt(length)));
    // The bound covers the block and its closing; the sync flush's empty stored block may add a few bytes.
    block.out.resize(qsizetype(deflateBound(&zs, uLong(length)) + 16));
    zs.next_in = bytes + dictionary;
    zs.avail_in = uInt(length);
    qint64 produced = 0;
    // A sync flush ends the block on a byte boundary and keeps the stream open; Z_FINISH writes
    // the final block.
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
        // When the output buffer is full it is doubled, and deflate continues at the produced
        // offset.
        if (produced == block.out.size())
            block.out.resize(block.out.size() * 2);
        zs.next_out = reinterpret_cast<Bytef *>(block.out.data()) + produced;
        zs.avail_out = uInt(block.out.size() - produced);
        rc = deflate(&zs, flush);
        produced = block.out.size() - zs.avail_out;
        if (rc == Z_STREAM_ERROR) {
            *error =
                QStringLiteral("Soubor \"%1\" nelze zkomprimovat (komprese: %2).").arg(m_path, zlibText(rc));
            return false;
        }
        // The flush is complete when deflate left room in the output; the last block when the stream ended.
        if (last ? rc == Z_STREAM_END : (zs.avail_in == 0 && zs.avail_out > 0))
            break;
    }
    block.out.resize(produced);
    return true;
}

// Serves the rest of the current block first; only when it is used up is the next block taken.
qint64 ParallelDeflate::read(char *data, qint64 maxSize)
{
    for (;;) {
        if (m_currentPos < m_current.size()) {
            const qint64 n = std::min(maxSize, qint64(m_current.size()) - m_currentPos);
            std::memcpy(data, m_current.constData() + m_currentPos, size_t(n));
            m_currentPos += n;
            return n;
        }
        Block block;
        {
            std::unique_lock lock(m_mutex);
            if (!m_error.isEmpty())
                return -1;
            // Every block has been handed out: the CRC and compressed size are now final.
            if (m_nextToHand == m_blockCount) {
                m_finished = true;
                return 0;
            }
            // Without workers the wait below could never end.
            if (m_workers.empty()) {
                m_error = QStringLiteral("Kompresi souboru \"%1\" nelze spustit.").arg(m_path);
                return -1;
            }
            // Waits for the exact next index, not for any finished block.
            m_blockReady.wait(lock, [this] { return !m_error.isEmpty() || m_done.count(m_nextToHand) > 0; });
            if (!m_error.isEmpty())
                return -1;
            auto it = m_done.find(m_nextToHand);
            block = std::move(it->second);
            m_done.erase(it);
            ++m_nextToHand;
        }
        // Handing out a block moves the window on, so a waiting worker may take another block.
        m_workReady.notify_all();
        // crc32_combine appends the block's CRC using its length, giving the CRC of the whole file
        // as if computed in one pass.
        m_crc = quint32(crc32_combine(m_crc, block.crc, z_off_t(block.length)));
        m_compressed += block.out.size();
        m_current = std::move(block.out);
        m_currentPos = 0;
        // The callback runs on the reading thread, outside the lock, with the block's uncompressed
        // length.
        if (onBlockDone)
            onBlockDone(block.length);
    }
}

} // namespace lerk
