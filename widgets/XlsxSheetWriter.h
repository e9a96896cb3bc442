#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lerk {

// Why writing a file failed, in Czech, from the system's error number.
QString czechFileError(int err);

// Writes a workbook of one sheet into a file as its rows come: the sheet's XML goes through deflate
// into the zip as it is produced, so neither the cells nor the sheet are kept in memory. Texts go to
// the shared strings once each (a register repeats its texts on every row); numbers are written as
// the shortest text that reads back the same double, dates as serial numbers with a date format.
//
// The cells are handed in batches to a thread of its own that turns them into XML and compresses it,
// while the caller reads the next rows: the two halves of the work take about as long each.
//
// Rows come in order, cells of a row left to right. Any failure to write stops the writer; finish()
// then answers false and errorString() says why in Czech. The file is left as it is: the caller writes
// to a temporary name and removes it.
class XlsxSheetWriter
{
public:
    static constexpr int MaxRows = 1048576; // rows of a sheet
    static constexpr int MaxColumns = 16384;
    static constexpr int MaxTextLength = 32767; // characters of a cell

    explicit XlsxSheetWriter(const QString &path);
    ~XlsxSheetWriter();
    XlsxSheetWriter(const XlsxSheetWriter &) = delete;
    XlsxSheetWriter &operator=(const XlsxSheetWriter &) = delete;

    // Creates the file; false (see errorString) when it cannot be created.
    bool open(const QString &sheetName);
    // Widths in characters, before the first row.
    void setColumnWidths(const QList<double> &widths);

    // Starts the next row; false once the sheet is full or writing failed.
    bool beginRow();
    // A text longer than a cell holds is cut.
    void text(int column, const QString &text, bool bold = false);
    void number(int column, double value);
    void date(int column, const QDate &date);

    int rowCount() const { return m_row; }
    bool failed() const { return !m_error.isEmpty(); }
    // Ends the sheet and writes the rest of the workbook; false when anything failed.
    bool finish();
    QString errorString() const { return m_error; }

private:
    static constexpr size_t BatchCells = 16384;
    static constexpr size_t QueueLength = 4;

    struct Cell
    {
        enum Kind : quint8 { Row, Text, Bold, Number, Date };
        Kind kind;
        int column;
        double value; // a number, or a date's serial
        QString text;
    };
    struct Batch
    {
        std::vector<Cell> cells;
        bool last = false;
    };

    void fail(const QString &reason);
    void startWorker();
    void queueBatch(bool last);
    // Waits for the worker to end: after the queued batches, or at once when abandoning.
    void stopWorker(bool abandon);

    // On the worker.
    void formatQueued();
    void formatRow();
    void formatText(int column, const QString &text, bool bold);
    void cellStart(int column, int style, const char *type);
    void appendNumber(qint64 n);
    void appendDouble(double v);
    void flushSheet(bool last);

    class Zip;
    std::unique_ptr<Zip> m_zip;
    QString m_error;
    QString m_sheetName;
    QList<double> m_widths;
    int m_row = 0;
    std::vector<Cell> m_batch;

    std::thread m_worker;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_space;
    std::deque<Batch> m_queue;
    bool m_stop = false;
    std::atomic<bool> m_failed{false};

    // The worker's, and the caller's again once it has ended.
    std::string m_xml; // sheet XML not yet compressed
    QByteArray m_strings;
    QHash<QString, int> m_index;
    qint64 m_stringCells = 0;
    // Per column the last text and its index: a column often repeats the row before's text, and the
    // rows share its characters then, so the hash is skipped for it.
    struct LastText
    {
        QString text;
        int index = -1;
    };
    QList<LastText> m_last;
    QList<QByteArray> m_columnNames;
    std::string m_rowNumber;
    int m_formatRow = 0;
};

} // namespace lerk
