#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace lerk {

// Why writing a file failed, in Czech, from the system's error number.
QString czechFileError(int err);

// A workbook of one sheet written through libxlsxwriter as its rows come. The workbook runs in the
// library's constant-memory mode: each row goes to a temporary file (beside the workbook, gone once
// closed) as soon as the next one starts, texts are written in the cell instead of a shared table, so
// memory stays flat however many rows there are. Numbers are numbers, dates serial numbers with a date
// format.
//
// Rows come in order, cells of a row in any order. A failure stops the writer: beginRow() answers
// false, finish() false, and errorString() says why in Czech. The workbook is only written by
// finish(); a writer dropped before it writes nothing, and what open() created at the path is the
// caller's to remove.
class XlsxSheet
{
public:
    static constexpr int MaxRows = 1048576; // rows of a sheet
    static constexpr int MaxColumns = 16384;
    static constexpr int MaxTextLength = 32767; // characters of a cell

    explicit XlsxSheet(const QString &path);
    ~XlsxSheet();
    XlsxSheet(const XlsxSheet &) = delete;
    XlsxSheet &operator=(const XlsxSheet &) = delete;

    // Creates the file and the workbook; false (see errorString) when the file cannot be created.
    bool open(const QString &sheetName);
    // Widths in characters.
    void setColumnWidths(const QList<double> &widths);

    // Starts the next row; false once the sheet is full or writing failed.
    bool beginRow();
    // Characters XML does not allow are left out, a text longer than a cell holds is cut.
    void text(int column, const QString &text, bool bold = false);
    void number(int column, double value);
    void date(int column, const QDate &date);

    int rowCount() const { return m_row; }
    bool failed() const { return !m_error.isEmpty(); }
    // Writes the workbook; false when anything failed.
    bool finish();
    QString errorString() const { return m_error; }

private:
    void fail(const QString &reason);
    bool cellAllowed(int column) const;
    void check(int lxwError);

    QString m_path;
    QByteArray m_dir;
    lxw_workbook *m_workbook = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_bold = nullptr;
    lxw_format *m_date = nullptr;
    int m_row = 0;
    QString m_error;
};

} // namespace lerk
