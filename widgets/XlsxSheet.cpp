#include "XlsxSheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <xlsxwriter.h>

namespace lerk {

QString czechFileError(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("složka neexistuje");
    case EACCES:
    case EPERM:
        return QStringLiteral("chybí oprávnění k zápisu");
    case EROFS:
        return QStringLiteral("disk je jen pro čtení");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("na disku není dost místa");
    case EISDIR:
        return QStringLiteral("v cestě je složka");
    case 0:
        return QStringLiteral("chyba zápisu");
    default:
        return QStringLiteral("chyba zápisu (%1)").arg(QString::fromLocal8Bit(std::strerror(err)));
    }
}

namespace {

bool allowedInXml(char16_t u)
{
    return (u >= 0x20 && u != 0xFFFE && u != 0xFFFF) || u == u'\t' || u == u'\n' || u == u'\r';
}

// The text as a cell can hold it: the characters XML does not allow left out (one control character in
// a defect's description must not make the whole workbook unreadable; a NUL would also end the C
// string early), and cut to the length of a cell without splitting a surrogate pair.
QStringView cellText(QStringView text, QString &scratch)
{
    if (!std::all_of(text.begin(), text.end(), [](QChar c) { return allowedInXml(c.unicode()); })) {
        scratch = text.toString();
        scratch.removeIf([](QChar c) { return !allowedInXml(c.unicode()); });
        text = scratch;
    }
    if (text.size() > XlsxSheet::MaxTextLength) {
        qsizetype cut = XlsxSheet::MaxTextLength;
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        text = text.left(cut);
    }
    return text;
}

} // namespace

XlsxSheet::XlsxSheet(const QString &path) : m_path(path) {}

XlsxSheet::~XlsxSheet()
{
    if (!m_workbook)
        return;
    // Dropped before finish: nothing is written. The library frees the workbook but leaves the row file
    // of constant-memory mode open; closing it gives its space back at once.
    if (m_sheet && m_sheet->optimize_tmpfile) {
        std::fclose(m_sheet->optimize_tmpfile);
        m_sheet->optimize_tmpfile = nullptr;
    }
    lxw_workbook_free(m_workbook);
}

void XlsxSheet::fail(const QString &reason)
{
    if (m_error.isEmpty())
        m_error = reason;
}

bool XlsxSheet::open(const QString &sheetName)
{
    // The library creates the file only when the workbook is written; creating it now tells at once
    // when the folder does not take it, before any row is read.
    {
        QFile file(m_path);
        errno = 0;
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            fail(czechFileError(errno));
            return false;
        }
    }
    m_dir = QFile::encodeName(QFileInfo(m_path).absolutePath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = m_dir.data();
    options.use_zip64 = LXW_FALSE;
    const QByteArray name = QFile::encodeName(m_path);
    errno = 0;
    m_workbook = workbook_new_opt(name.constData(), &options);
    if (!m_workbook) {
        fail(QStringLiteral("nedostatek paměti"));
        return false;
    }
    const QByteArray sheet = sheetName.toUtf8();
    m_sheet = workbook_add_worksheet(m_workbook, sheet.constData());
    if (!m_sheet) {
        // In constant-memory mode the sheet needs its row file.
        fail(czechFileError(errno));
        return false;
    }
    m_bold = workbook_add_format(m_workbook);
    m_date = workbook_add_format(m_workbook);
    if (!m_bold || !m_date) {
        fail(QStringLiteral("nedostatek paměti"));
        return false;
    }
    format_set_bold(m_bold);
    format_set_num_format(m_date, "d.m.yyyy");
    return true;
}

void XlsxSheet::setColumnWidths(const QList<double> &widths)
{
    if (!m_sheet || failed())
        return;
    for (int i = 0; i < widths.size() && i < MaxColumns; ++i)
        check(worksheet_set_column(m_sheet, lxw_col_t(i), lxw_col_t(i), widths[i], nullptr));
}

void XlsxSheet::check(int lxwError)
{
    if (lxwError == LXW_NO_ERROR)
        return;
    if (lxwError == LXW_ERROR_MEMORY_MALLOC_FAILED)
        fail(QStringLiteral("nedostatek paměti"));
    else
        fail(QStringLiteral("chyba zápisu (%1)").arg(QString::fromUtf8(lxw_strerror(lxw_error(lxwError)))));
}

bool XlsxSheet::beginRow()
{
    if (!m_sheet || failed())
        return false;
    if (m_row >= MaxRows) {
        fail(QStringLiteral("list sešitu pojme nejvýše %1 řádků").arg(MaxRows));
        return false;
    }
    ++m_row;
    return true;
}

bool XlsxSheet::cellAllowed(int column) const
{
    return m_row > 0 && column >= 0 && column < MaxColumns && !failed();
}

void XlsxSheet::text(int column, const QString &text, bool bold)
{
    if (!cellAllowed(column))
        return;
    // One buffer for every cell: the conversion to UTF-8 allocates nothing once it is large enough.
    static thread_local QByteArray utf8;
    static thread_local QString scratch;
    const QStringView clean = cellText(text, scratch);
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    const qsizetype need = encoder.requiredSpace(clean.size()) + 1;
    if (utf8.size() < need)
        utf8.resize(need);
    char *end = encoder.appendToBuffer(utf8.data(), clean);
    *end = '\0';
    check(worksheet_write_string(m_sheet, lxw_row_t(m_row - 1), lxw_col_t(column), utf8.constData(),
                                 bold ? m_bold : nullptr));
}

void XlsxSheet::number(int column, double value)
{
    // NaN and infinities have no spelling in a sheet; the cell stays empty.
    if (cellAllowed(column) && std::isfinite(value))
        check(worksheet_write_number(m_sheet, lxw_row_t(m_row - 1), lxw_col_t(column), value, nullptr));
}

void XlsxSheet::date(int column, const QDate &date)
{
    if (!cellAllowed(column) || !date.isValid())
        return;
    // Serial numbers count days from 1900-01-01 as day 1 and, as the spreadsheet programs do, take 1900
    // for a leap year: from March 1900 on they are one day more than the count. Earlier and later
    // dates have no serial number and go as text.
    if (date.year() < 1900 || date.year() > 9999) {
        text(column, date.toString(QStringLiteral("d.M.yyyy")));
        return;
    }
    static const QDate march1900(1900, 3, 1);
    const qint64 serial = QDate(1899, 12, 31).daysTo(date) + (date >= march1900 ? 1 : 0);
    check(worksheet_write_number(m_sheet, lxw_row_t(m_row - 1), lxw_col_t(column), double(serial), m_date));
}

bool XlsxSheet::finish()
{
    if (!m_workbook || failed())
        return false;
    // The library does not look at its row file's writes: a full disk would leave the sheet cut short
    // in a workbook that opens. The stream's error flag tells.
    errno = 0;
    if (m_sheet->optimize_tmpfile &&
        (std::fflush(m_sheet->optimize_tmpfile) != 0 || std::ferror(m_sheet->optimize_tmpfile))) {
        fail(czechFileError(errno));
        return false;
    }
    errno = 0;
    const lxw_error result = workbook_close(m_workbook);
    m_workbook = nullptr; // freed by the close, written or not
    m_sheet = nullptr;
    if (result == LXW_NO_ERROR)
        return true;
    if (result == LXW_ERROR_MEMORY_MALLOC_FAILED)
        fail(QStringLiteral("nedostatek paměti"));
    else
        fail(czechFileError(errno));
    return false;
}

} // namespace lerk
