/*
 * Writes a one-sheet xlsx workbook without a library. The caller's thread collects cells into
 * batches, and a worker thread turns them into sheet XML with a shared-string table, streaming it
 * through deflate into a zip. finish() then adds the remaining parts and the zip's central
 * directory. Calls go open(), setColumnWidths(), then beginRow() with that row's cells for each
 * row, then finish(). The batch queue and m_stop are shared under m_mutex and m_failed is an
 * atomic flag; the XML buffer, string index and zip belong to the worker while it runs and to the
 * caller once it is joined.
 */
#include "XlsxSheetWriter.h"

#include "SystemReason.h"

#include <QDateTime>
#include <QFile>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <zlib.h>

namespace lerk {

QString czechFileError(int err)
{
    // The export names its target by folder and file: a missing part of the path is the folder.
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("složka neexistuje");
    case EISDIR:
        return QStringLiteral("v cestě je složka");
    // 0 means the failing call set no error number; callers reset errno to 0 before each call so
    // that a stale number is not reported.
    case 0:
        return QStringLiteral("chyba zápisu");
    // Every other number, such as a missing permission or a full disk, takes its wording from
    // systemReason.
    default:
        return systemReason(err);
    }
}

namespace {

// Deflate's fastest level: the sheet's XML repeats itself so much that it still shrinks about
// tenfold, at a third of the time the default level takes.
constexpr int CompressionLevel = 1;
// The sheet XML on the worker and the zip's output buffer are both handed on once they reach this
// size, so neither grows with the number of rows.
constexpr size_t SheetChunk = 256 * 1024;
// Sizes and offsets go into 32-bit fields, so a file or entry above this cannot be recorded.
constexpr qint64 ZipLimit = 0xFFFFFFFFLL; // without zip64 extensions

// Zip fields are little-endian: 0x1234 goes in as the byte 0x34, then 0x12. Only the low 16 bits
// of v are kept.
void put16(QByteArray &b, quint32 v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

// The low half is written first, giving the four bytes in little-endian order.
void put32(QByteArray &b, quint32 v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// Text for the inside of an element: markup escaped, characters XML does not allow left out (they
// would make the whole file unreadable).
void appendEscaped(QByteArray &out, const QByteArray &utf8)
{
    // Works on UTF-8 bytes: every byte of a multi-byte sequence is 0x80 or above and passes
    // unchanged. Only ASCII control bytes other than tab, line feed and carriage return are
    // dropped.
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '&':
            out.append("&amp;");
            break;
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        case '\t':
        case '\n':
        case '\r':
            out.append(ch);
            break;
        default:
            if (c >= 0x20)
                out.append(ch);
        }
    }
}

QByteArray escaped(const QString &text)
{
    QByteArray out;
    // U+FFFE and U+FFFF are no XML characters either.
    QString clean = text;
    clean.remove(QChar(0xFFFE)).remove(QChar(0xFFFF));
    appendEscaped(out, clean.toUtf8());
    return out;
}

// Spreadsheet column letters counted from 0 without a zero digit. Column 0 gives n 1 and "A", and
// 25 gives "Z". Column 26 gives n 27, which yields 'A' and then n 1, which yields another 'A', for
// "AA".
QByteArray columnName(int column)
{
    QByteArray name;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        name.prepend(char('A' + (n - 1) % 26));
    return name;
}

// Opens every XML part of the package.
const char *const Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char *const MainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char *const RelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

} // namespace

// The zip container: entries written one after another, the sheet streamed through deflate, then the
// central directory.
class XlsxSheetWriter::Zip
{
public:
    explicit Zip(const QString &path) : m_file(path) {}
    // Ends a deflate stream left open when the writer is dropped in the middle of an entry, so
    // that zlib's memory is freed.
    ~Zip()
    {
        if (m_deflating)
            deflateEnd(&m_z);
    }

    // The first failure. Once it is set, begin, write, flush and finish do nothing more with the
    // file.
    QString error;

    bool open()
    {
        errno = 0;
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            error = czechFileError(errno);
            return false;
        }
        const QDateTime now = QDateTime::currentDateTime();
        const QDate d = now.date();
        const QTime t = now.time();
        // DOS date: years since 1980 from bit 9, month from bit 5, day in the low bits. Years
        // before 1980 cannot be stored and count as 1980.
        m_dosDate = quint32(((std::max(d.year(), 1980) - 1980) << 9) | (d.month() << 5) | d.day());
        // The seconds field has five bits, so it holds seconds halved, a two-second resolution.
        m_dosTime = quint32((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
        return true;
    }

    // A whole entry in one call: write()'s last flag defaults to true, so the stream is finished
    // at once.
    void add(const char *name, const QByteArray &data)
    {
        begin(name);
        write(data.constData(), size_t(data.size()));
        end();
    }

    // The entry is recorded with the offset its header starts at. The header goes out with
    // checksum and sizes zero, and end() fills them in by seeking back.
    void begin(const char *name)
    {
        if (!error.isEmpty())
            return;
        Entry e;
        e.name = name;
        e.offset = m_offset;
        m_entries.append(e);
        QByteArray h;
        put32(h, 0x04034b50);
        put16(h, 20); // version needed: deflate
        put16(h, 0);  // flags
        put16(h, 8);  // deflate
        put16(h, m_dosTime);
        put16(h, m_dosDate);
        put32(h, 0); // crc and sizes, filled in by end()
        put32(h, 0);
        put32(h, 0);
        put16(h, quint32(e.name.size()));
        put16(h, 0);
        h.append(e.name);
        out(h.constData(), h.size());
        std::memset(&m_z, 0, sizeof m_z);
        // Negative window bits give raw deflate without the zlib header and trailer, as zip
        // entries hold it.
        if (deflateInit2(&m_z, CompressionLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            error = QStringLiteral("nedostatek paměti");
            return;
        }
        m_deflating = true;
    }

    // The checksum and size are those of the uncompressed bytes. A streamed entry passes last
    // false for every chunk but the final one, because Z_FINISH ends the stream.
    void write(const char *data, size_t size, bool last = true)
    {
        if (!error.isEmpty() || !m_deflating)
            return;
        Entry &e = m_entries.last();
        e.crc = quint32(crc32(e.crc, reinterpret_cast<const Bytef *>(data), uInt(size)));
        e.size += qint64(size);
        m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        m_z.avail_in = uInt(size);
        char buffer[64 * 1024];
        int rc;
        // The loop goes on while deflate fills the whole buffer, as more output may be pending,
        // and, when finishing, until the stream reports its end.
        do {
            m_z.next_out = reinterpret_cast<Bytef *>(buffer);
            m_z.avail_out = sizeof buffer;
            rc = deflate(&m_z, last ? Z_FINISH : Z_NO_FLUSH);
            out(buffer, qint64(sizeof buffer - m_z.avail_out));
        } while (error.isEmpty() && (m_z.avail_out == 0 || (last && rc != Z_STREAM_END)));
    }

    // The compressed size comes from the stream's total. deflateEnd runs even after an error, so
    // the stream is always released before an entry's failure returns.
    void end()
    {
        if (!m_deflating)
            return;
        Entry &e = m_entries.last();
        e.compressed = qint64(m_z.total_out);
        deflateEnd(&m_z);
        m_deflating = false;
        if (!error.isEmpty())
            return;
        // A size or offset past the 32-bit fields cannot be stored without zip64, so the file is
        // refused rather than written with wrong numbers.
        if (e.size > ZipLimit || m_offset > ZipLimit) {
            error = QStringLiteral("soubor by byl větší než 4 GB");
            return;
        }
        // The sizes and checksum go into the entry's header now that they are known.
        QByteArray fill;
        // These three fields follow the 4-byte signature and five 2-byte fields, so they start 14
        // bytes into the header.
        put32(fill, e.crc);
        put32(fill, quint32(e.compressed));
        put32(fill, quint32(e.size));
        // Buffered bytes must reach the file before the seek, or they would land at the patched
        // position. Afterwards the file returns to m_offset, its end, for the next entry.
        flush();
        if (error.isEmpty() &&
            (!m_file.seek(e.offset + 14) || m_file.write(fill) != fill.size() || !m_file.seek(m_offset)))
            error = czechFileError(errno);
    }

    // The central directory repeats each entry's header with its offset. It is followed by the end
    // record, which gives the entry count, the directory's size and where it starts.
    bool finish()
    {
        if (!error.isEmpty())
            return false;
        QByteArray dir;
        for (const Entry &e : std::as_const(m_entries)) {
            put32(dir, 0x02014b50);
            put16(dir, 20); // made by
            put16(dir, 20); // needed
            put16(dir, 0);
            put16(dir, 8);
            put16(dir, m_dosTime);
            put16(dir, m_dosDate);
            put32(dir, e.crc);
            put32(dir, quint32(e.compressed));
            put32(dir, quint32(e.size));
            put16(dir, quint32(e.name.size()));
            put16(dir, 0); // extra
            put16(dir, 0); // comment
            put16(dir, 0); // disk
            put16(dir, 0); // internal attributes
            put32(dir, 0); // external attributes
            put32(dir, quint32(e.offset));
            dir.append(e.name);
        }
        // The directory begins where the last entry ended, as m_offset counts every byte handed to
        // out().
        const qint64 dirOffset = m_offset;
        if (dirOffset > ZipLimit) {
            error = QStringLiteral("soubor by byl větší než 4 GB");
            return false;
        }
        // The size is taken before the end record is appended, so it covers only the directory
        // entries.
        const auto directorySize = quint32(dir.size());
        put32(dir, 0x06054b50);
        put16(dir, 0);
        put16(dir, 0);
        put16(dir, quint32(m_entries.size()));
        put16(dir, quint32(m_entries.size()));
        put32(dir, directorySize);
        put32(dir, quint32(dirOffset));
        put16(dir, 0);
        out(dir.constData(), dir.size());
        flush();
        // The file is flushed and closed only when everything went well; after a failure it stays
        // open until the Zip is destroyed.
        if (error.isEmpty()) {
            errno = 0;
            if (!m_file.flush())
                error = czechFileError(errno);
            m_file.close();
        }
        return error.isEmpty();
    }

private:
    struct Entry
    {
        QByteArray name;
        quint32 crc = 0;
        qint64 size = 0;
        qint64 compressed = 0;
        qint64 offset = 0;
    };

    // m_offset grows with buffered bytes too, so it is always the offset the next byte will have
    // in the file.
    void out(const char *data, qint64 size)
    {
        m_buffer.append(data, size);
        m_offset += size;
        if (m_buffer.size() >= qsizetype(SheetChunk))
            flush();
    }

    // The buffer is cleared even when the write fails, and later flushes see the error and write
    // nothing.
    void flush()
    {
        if (m_buffer.isEmpty() || !error.isEmpty())
            return;
        errno = 0;
        if (m_file.write(m_buffer) != m_buffer.size())
            error = czechFileError(errno);
        m_buffer.clear();
    }

    QFile m_file;
    QByteArray m_buffer;
    QList<Entry> m_entries;
    z_stream m_z;
    bool m_deflating = false;
    qint64 m_offset = 0;
    quint32 m_dosDate = 0;
    quint32 m_dosTime = 0;
};

// A batch is handed on only at the start of a row, so it can pass BatchCells by the cells of one
// row; the extra room covers part of that overrun.
XlsxSheetWriter::XlsxSheetWriter(const QString &path) : m_zip(std::make_unique<Zip>(path))
{
    m_batch.reserve(BatchCells + 64);
}

// Abandons queued batches and joins the worker. What was written so far stays in the file, and
// nothing at the path is removed here.
XlsxSheetWriter::~XlsxSheetWriter()
{
    stopWorker(true);
}

void XlsxSheetWriter::fail(const QString &reason)
{
    if (m_error.isEmpty())
        m_error = reason;
}

// The file is created now, so a folder that does not take it is reported before any row is read.
bool XlsxSheetWriter::open(const QString &sheetName)
{
    m_sheetName = sheetName;
    if (!m_zip->open()) {
        fail(m_zip->error);
        return false;
    }
    return true;
}

// The worker reads the widths without a lock when it starts, at the first beginRow() or at
// finish(), so they must be set before either.
void XlsxSheetWriter::setColumnWidths(const QList<double> &widths)
{
    m_widths = widths;
}

// --- the caller's side: cells are collected and handed over in batches

bool XlsxSheetWriter::beginRow()
{
    // The worker has set m_failed and returned. Joining it first makes reading the zip's error a
    // read after the worker's last write.
    if (m_failed.load() && !failed()) {
        stopWorker(false);
        fail(m_zip->error);
    }
    if (failed())
        return false;
    // The worker starts with the first row.
    if (!m_worker.joinable())
        startWorker();
    if (m_row >= MaxRows) {
        fail(QStringLiteral("list sešitu pojme nejvýše %1 řádků").arg(MaxRows));
        return false;
    }
    ++m_row;
    // A full batch is queued before the new row's marker, so every batch starts with a row marker.
    // This blocks while the queue is full.
    if (m_batch.size() >= BatchCells)
        queueBatch(false);
    // On the worker, the marker closes the previous row and opens the next.
    m_batch.push_back({Cell::Row, 0, 0, {}});
    return true;
}

// Cells before the first row or outside the columns are dropped without a failure.
void XlsxSheetWriter::text(int column, const QString &text, bool bold)
{
    if (m_row == 0 || column < 0 || column >= MaxColumns)
        return;
    // A cell holds so many characters; spreadsheet programs call a workbook with a longer one damaged.
    // The cut leaves no half of a surrogate pair behind.
    if (text.size() > MaxTextLength) {
        // When the 32767th character, at index 32766, is the high half of a pair, the cut is at
        // 32766, so no lone half remains.
        const qsizetype cut =
            text.at(MaxTextLength - 1).isHighSurrogate() ? MaxTextLength - 1 : MaxTextLength;
        m_batch.push_back({bold ? Cell::Bold : Cell::Text, column, 0, text.left(cut)});
        return;
    }
    m_batch.push_back({bold ? Cell::Bold : Cell::Text, column, 0, text});
}

void XlsxSheetWriter::number(int column, double value)
{
    // NaN and infinities have no spelling in a sheet, so the cell stays empty.
    if (m_row > 0 && column >= 0 && column < MaxColumns && std::isfinite(value))
        m_batch.push_back({Cell::Number, column, value, {}});
}

void XlsxSheetWriter::date(int column, const QDate &date)
{
    if (m_row == 0 || column < 0 || column >= MaxColumns || !date.isValid())
        return;
    // Serial numbers count days from 1900-01-01 as day 1 and, as the spreadsheet programs do, take 1900
    // for a leap year: from March 1900 on they are one day more than the count.
    if (date.year() < 1900 || date.year() > 9999) {
        text(column, date.toString(QStringLiteral("d.M.yyyy")));
        return;
    }
    static const QDate march1900(1900, 3, 1);
    // The day before March 1900 counts 59 and the first of March 60 plus 1, giving 61. Serial 60
    // is left to the leap day 1900 never had.
    const qint64 serial = QDate(1899, 12, 31).daysTo(date) + (date >= march1900 ? 1 : 0);
    // The serial travels in the value field; the worker writes it as an integer with the date
    // style, index 2.
    m_batch.push_back({Cell::Date, column, double(serial), {}});
}

void XlsxSheetWriter::startWorker()
{
    // The thread uses this object until joined, which stopWorker() does, and the destructor calls
    // it.
    m_worker = std::thread([this] { formatQueued(); });
}

// Waits while QueueLength batches are pending, so the caller cannot run far ahead of the worker
// and memory stays bounded. Once the worker has stopped, the batch is dropped instead.
void XlsxSheetWriter::queueBatch(bool last)
{
    std::unique_lock lock(m_mutex);
    m_space.wait(lock, [&] { return m_queue.size() < QueueLength || m_stop; });
    if (!m_stop) {
        m_queue.push_back({std::move(m_batch), last});
        m_ready.notify_one();
    }
    lock.unlock();
    // The moved-from batch is replaced by a fresh vector with its room reserved again.
    m_batch = std::vector<Cell>();
    m_batch.reserve(BatchCells + 64);
}

// With abandon, pending batches are cleared and m_stop makes the worker return at its next wait.
// Without it, the worker ends after the last batch or after a failure. Both conditions are
// notified to wake whichever side waits.
void XlsxSheetWriter::stopWorker(bool abandon)
{
    if (!m_worker.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        if (abandon) {
            m_stop = true;
            m_queue.clear();
        }
    }
    m_ready.notify_all();
    m_space.notify_all();
    m_worker.join();
}

// --- the worker's side: XML, shared strings and deflate

void XlsxSheetWriter::formatQueued()
{
    // The sheet is the first entry, at offset 0, begun before any batch arrives. A failure here
    // shows in the zip's error after the first batch.
    m_zip->begin("xl/worksheets/sheet1.xml");
    m_xml.reserve(SheetChunk + 64 * 1024);
    m_xml += Declaration;
    m_xml += "<worksheet xmlns=\"";
    m_xml += MainNs;
    m_xml += "\" xmlns:r=\"";
    m_xml += RelNs;
    m_xml += "\">";
    if (!m_widths.isEmpty()) {
        m_xml += "<cols>";
        char width[32];
        for (int i = 0; i < m_widths.size(); ++i) {
            // to_chars writes the shortest form that reads back as the same double.
            const auto [end, ec] = std::to_chars(width, width + sizeof width, m_widths[i]);
            const std::string n = std::to_string(i + 1);
            m_xml += "<col min=\"" + n + "\" max=\"" + n + "\" width=\"" + std::string(width, end) +
                     "\" customWidth=\"1\"/>";
        }
        m_xml += "</cols>";
    }
    m_xml += "<sheetData>";
    for (;;) {
        Batch batch;
        {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock, [&] { return !m_queue.empty() || m_stop; });
            // m_stop means the writer was abandoned or this worker failed; the sheet entry is left
            // unfinished.
            if (m_stop)
                return;
            batch = std::move(m_queue.front());
            m_queue.pop_front();
            // A caller blocked in queueBatch() can go on, as there is room again.
            m_space.notify_one();
        }
        for (const Cell &c : batch.cells) {
            switch (c.kind) {
            case Cell::Row:
                formatRow();
                break;
            case Cell::Text:
            case Cell::Bold:
                formatText(c.column, c.text, c.kind == Cell::Bold);
                break;
            case Cell::Number:
                cellStart(c.column, 0, nullptr);
                appendDouble(c.value);
                m_xml += "</v></c>";
                break;
            case Cell::Date:
                cellStart(c.column, 2, nullptr);
                appendNumber(qint64(c.value));
                m_xml += "</v></c>";
                break;
            }
            // Chunks go to deflate without finishing the stream, so the XML buffer stays near
            // SheetChunk.
            if (m_xml.size() >= SheetChunk)
                flushSheet(false);
        }
        // Closes the open row, if any row came, and the sheet. The final flush finishes the
        // deflate stream, and end() patches the entry's header.
        if (batch.last) {
            if (m_formatRow > 0)
                m_xml += "</row>";
            m_xml += "</sheetData></worksheet>";
            flushSheet(true);
            m_zip->end();
        }
        // m_stop makes queueBatch() drop batches instead of waiting forever, and m_failed lets
        // beginRow() notice and report the zip's error.
        if (!m_zip->error.isEmpty()) {
            std::lock_guard lock(m_mutex);
            m_stop = true;
            m_failed = true;
            m_space.notify_all();
            return;
        }
        if (batch.last)
            return;
    }
}

// Rows are numbered from 1. The number is kept as text for every cell reference of the row.
void XlsxSheetWriter::formatRow()
{
    if (m_formatRow > 0)
        m_xml += "</row>";
    ++m_formatRow;
    m_rowNumber = std::to_string(m_formatRow);
    m_xml += "<row r=\"";
    m_xml += m_rowNumber;
    m_xml += "\">";
}

// Column names are built once, for every column up to the highest used. The style is written as
// one digit, and the value element is left open for the caller to fill and close.
void XlsxSheetWriter::cellStart(int column, int style, const char *type)
{
    while (m_columnNames.size() <= column)
        m_columnNames << columnName(int(m_columnNames.size()));
    m_xml += "<c r=\"";
    m_xml.append(m_columnNames[column].constData(), size_t(m_columnNames[column].size()));
    m_xml += m_rowNumber;
    m_xml += '"';
    if (style) {
        m_xml += " s=\"";
        m_xml += char('0' + style);
        m_xml += '"';
    }
    if (type) {
        m_xml += " t=\"";
        m_xml += type;
        m_xml += '"';
    }
    m_xml += "><v>";
}

void XlsxSheetWriter::appendNumber(qint64 n)
{
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n);
    m_xml.append(buffer, end);
}

void XlsxSheetWriter::appendDouble(double v)
{
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    m_xml.append(buffer, end);
}

// m_last remembers per column the last text and its string index, so a column repeating one text
// skips the hash lookup. The comparison tries the shared data pointer first, then the UTF-16
// content at two bytes per character.
void XlsxSheetWriter::formatText(int column, const QString &text, bool bold)
{
    if (m_last.size() <= column)
        m_last.resize(column + 1);
    LastText &last = m_last[column];
    const bool same = last.index >= 0 && last.text.size() == text.size() &&
                      (last.text.constData() == text.constData() ||
                       std::memcmp(last.text.constData(), text.constData(), size_t(text.size()) * 2) == 0);
    if (!same) {
        auto it = m_index.constFind(text);
        if (it == m_index.cend()) {
            // A new text takes the next index, the index's size, and is appended to m_strings in
            // the same order, so each index is its position in the table.
            it = m_index.insert(text, int(m_index.size()));
            m_strings += "<si><t xml:space=\"preserve\">";
            m_strings += escaped(text);
            m_strings += "</t></si>";
        }
        last = {text, *it};
    }
    // Every text cell counts, repeats included, for the table's count attribute.
    ++m_stringCells;
    cellStart(column, bold ? 1 : 0, "s");
    appendNumber(last.index);
    m_xml += "</v></c>";
}

void XlsxSheetWriter::flushSheet(bool last)
{
    m_zip->write(m_xml.data(), m_xml.size(), last);
    m_xml.clear();
}

bool XlsxSheetWriter::finish()
{
    // The worker starts even when no row came, so the sheet entry is still written, with empty
    // sheetData.
    if (!failed() && !m_worker.joinable())
        startWorker();
    if (!failed())
        queueBatch(true);
    // A writer that already failed abandons the queue; otherwise this waits for the worker to
    // write the last batch and end the sheet entry.
    stopWorker(failed());
    // The worker has ended: what it kept is this thread's again.
    if (!m_zip->error.isEmpty())
        fail(m_zip->error);
    if (failed())
        return false;

    // The shared strings go after the sheet, as only the whole sheet knows them. count counts
    // cells, uniqueCount distinct texts.
    QByteArray strings = Declaration;
    strings += "<sst xmlns=\"" + QByteArray(MainNs) + "\" count=\"" + QByteArray::number(m_stringCells) +
               "\" uniqueCount=\"" + QByteArray::number(m_index.size()) + "\">";
    strings += m_strings;
    strings += "</sst>";
    m_zip->add("xl/sharedStrings.xml", strings);

    m_zip->add(
        "[Content_Types].xml",
        QByteArray(Declaration) +
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" "
            "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Override PartName=\"/xl/workbook.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
            "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
            "<Override PartName=\"/xl/styles.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
            "<Override PartName=\"/xl/sharedStrings.xml\" "
            "ContentType=\"application/"
            "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
            "</Types>");
    m_zip->add("_rels/.rels",
               QByteArray(Declaration) +
                   "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "<Relationship Id=\"rId1\" Type=\"" +
                   QByteArray(RelNs) + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    // The sheet name is escaped like cell text, so markup characters in it keep the part readable.
    m_zip->add("xl/workbook.xml", QByteArray(Declaration) + "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" +
                                      RelNs + "\"><sheets><sheet name=\"" + escaped(m_sheetName) +
                                      "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    m_zip->add("xl/_rels/workbook.xml.rels",
               QByteArray(Declaration) +
                   "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "<Relationship Id=\"rId1\" Type=\"" +
                   RelNs +
                   "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                   "<Relationship Id=\"rId2\" Type=\"" +
                   RelNs +
                   "/styles\" Target=\"styles.xml\"/>"
                   "<Relationship Id=\"rId3\" Type=\"" +
                   RelNs + "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>");
    // Styles by index: 0 plain, 1 bold (captions, group lines), 2 a date.
    m_zip->add(
        "xl/styles.xml",
        QByteArray(Declaration) + "<styleSheet xmlns=\"" + MainNs +
            "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"d.m.yyyy\"/></numFmts>"
            "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
            "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
            "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
            "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
            "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
            "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
            "</cellStyleXfs><cellXfs count=\"3\">"
            "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
            "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
            "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
            "applyNumberFormat=\"1\"/></cellXfs>"
            "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
            "</cellStyles></styleSheet>");
    // The central directory goes last, once every entry's offset and sizes are known.
    if (!m_zip->finish())
        fail(m_zip->error);
    return !failed();
}

} // namespace lerk
