/*
 * Turns a laid-out ReportDocument into files in nine formats. ReportExport::write first checks and
 * completes the target name with targetPath, then lays out every page and hands off to one writer
 * per format. PDF and pictures paint the pages through the document's own painting, and HTML
 * places each page item absolutely in millimetres. Text, CSV and xlsx read the page items through
 * pageLines, which groups them into lines of cells. Every writer goes through QSaveFile or a
 * temporary file renamed at the end, and failures found here are thrown as EngineError with a
 * Czech reason built by ioError.
 */
#include "ReportExport.h"

#include "EngineError.h"
#include "ReportDocument.h"
#include "SystemReason.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QMap>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTextStream>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <optional>
#include <xlsxwriter.h>

namespace lerk {

namespace {

// Resolution of the picture exports. 150 dots per inch is about 5.906 pixels per millimetre, so a
// 210 × 297 mm page becomes 1240 × 1754 pixels.
constexpr int PictureDpi = 150;
// A cell 20 mm wide takes 10 characters of the text export.
constexpr double TextColumnMm = 2.0; // one character of the text export

// Wraps a reason in the Io error that every writer throws, naming the file with the platform's own
// separators.
EngineError ioError(const QString &path, const QString &why)
{
    return EngineError(ErrorCode::Io,
                       QStringLiteral("Soubor %1 nelze zapsat: %2").arg(QDir::toNativeSeparators(path), why));
}

// A cell of the report's rows: the text items on one line of a page, left to right.
struct Cell
{
    // Left edge and width in millimetres, as the item's rect gives them. x is the key that both
    // merges items into one cell and picks the xlsx column.
    double x = 0;
    double w = 0;
    QString text;
    // Both flags are taken from the item's look. bold reaches the xlsx formats, and right
    // alignment controls the padding in the text export.
    bool bold = false;
    bool right = false;
};
using Line = QList<Cell>;

// The lines of one page: text items grouped by their top edge, one cell per column. An empty framed
// cell stays a cell, so that the columns of a table line up; a check box drawn in a framed cell becomes
// that cell's text. Page headers and footers and headings repeated on continuation pages are left out
// when only the rows are wanted.
QList<Line> pageLines(ReportDocument &doc, int page, bool rowsOnly)
{
    QList<ReportPages::Item> items = doc.pageItems(page);
    // Keeps only text and check boxes, because lines, rectangles and any other kind carry no data.
    items.removeIf([&](const ReportPages::Item &it) {
        const ItemStyle &st = *it.style;
        if (st.kind != ItemStyle::Kind::Text && st.kind != ItemStyle::Kind::CheckBox)
            return true;
        return rowsOnly && (st.origin == ItemStyle::Origin::Page || it.repeated);
    });
    // Orders items by top edge, then by left edge, both rounded to tenths of a millimetre so that
    // items set a hair apart still share a line. The stable sort keeps the document's order for
    // items at the same spot, and that order decides the order of merged text.
    std::stable_sort(items.begin(), items.end(), [](const ReportPages::Item &a, const ReportPages::Item &b) {
        const long ay = std::lround(a.rect.top() * 10), by = std::lround(b.rect.top() * 10);
        return ay != by ? ay < by : std::lround(a.rect.left() * 10) < std::lround(b.rect.left() * 10);
    });
    QList<Line> lines;
    long lastY = -1;
    for (const ReportPages::Item &it : items) {
        const long y = std::lround(it.rect.top() * 10);
        // A new line starts whenever the rounded top changes. For example, tops 12.04 and 12.01
        // both round to 120 and share a line, while 12.06 rounds to 121 and starts another.
        if (lines.isEmpty() || y != lastY)
            lines.append(Line());
        lastY = y;
        // A check box becomes Ano or Ne. Line breaks in text become spaces, so each cell stays on
        // one line of the output.
        QString text = it.style->kind == ItemStyle::Kind::CheckBox
                           ? (it.checked ? QStringLiteral("Ano") : QStringLiteral("Ne"))
                           : QString(it.text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        Line &line = lines.last();
        // An item with the same rounded left edge as the previous cell of the line is merged into
        // that cell instead of making a new one. Texts "A" and "B" both at x 20.0 give one cell "A
        // B", and an empty item adds nothing. Because the line is sorted by x, equal edges are
        // always adjacent.
        if (!line.isEmpty() && std::lround(line.last().x * 10) == std::lround(it.rect.left() * 10)) {
            if (!text.isEmpty())
                line.last().text =
                    line.last().text.isEmpty() ? text : line.last().text + QLatin1Char(' ') + text;
            continue;
        }
        Cell c;
        c.x = it.rect.left();
        c.w = it.rect.width();
        c.text = text;
        c.bold = it.style->look.bold;
        // Any right flag in the alignment counts, whatever it is combined with.
        c.right = it.style->look.align & Qt::AlignRight;
        line.append(c);
    }
    // A line of nothing but empty cells (a frame drawn for the look) carries no data.
    lines.removeIf([](const Line &line) {
        return std::all_of(line.begin(), line.end(),
                           [](const Cell &c) { return c.text.trimmed().isEmpty(); });
    });
    return lines;
}

// Quotes a field only when it holds the separator, a quote or a line break, and doubles inner
// quotes. For example, a;b"c becomes "a;b""c".
QString csvField(const QString &text)
{
    if (text.contains(QLatin1Char(';')) || text.contains(QLatin1Char('"')) ||
        text.contains(QLatin1Char('\n')))
        return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
               QLatin1Char('"');
    return text;
}

// Escapes markup characters and turns each line break into a <br> element.
QString htmlEscape(const QString &text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

// Formats millimetres as a CSS length with two decimals: 7.5 gives "7.50mm".
QString mm(double v)
{
    return QString::number(v, 'f', 2) + QStringLiteral("mm");
}

QString cssColor(const QColor &c)
{
    return c.name(QColor::HexRgb);
}

// Qt words its file errors in English; the user reads why in Czech.
QString whyNot(const QFileDevice &file)
{
    // Checks first for an existing read-only file, and only otherwise asks fileReason for the
    // reason the device reports.
    const QFileInfo info(file.fileName());
    if (info.exists() && !info.isWritable())
        return QStringLiteral("soubor existuje a nelze do něj zapisovat");
    return fileReason(file);
}

// libxlsxwriter's own texts are English. Its file and zip failures come from the system, whose errno
// says why; the rest are faults of the sheet we built.
QString xlsxReason(lxw_error error, int systemError)
{
    // Errors of files, temporary files and the zip container take the system's reason from errno
    // when one was set, and a general write failure otherwise. A failed allocation reads as out of
    // memory, and anything else names the library's error number.
    switch (error) {
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return systemError ? systemReason(systemError) : QStringLiteral("chyba zápisu sešitu");
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return systemReason(ENOMEM);
    default:
        return QStringLiteral("sešit nelze sestavit (chyba knihovny sešitů č. %1)").arg(int(error));
    }
}

// The target is replaced only when the commit succeeds. The reason for a failure comes from
// whyNot.
void commit(QSaveFile &file)
{
    if (!file.commit())
        throw ioError(file.fileName(), whyNot(file));
}

// After opening, the data goes to a temporary file beside the target until commit.
void openSave(QSaveFile &file)
{
    if (!file.open(QIODevice::WriteOnly))
        throw ioError(file.fileName(), whyNot(file));
}

void writePdf(ReportDocument &doc, const QString &path)
{
    QSaveFile file(path);
    openSave(file);
    {
        QPdfWriter writer(&file);
        const PageSetup &setup = doc.pageSetup();
        writer.setPageSize(QPageSize(setup.size));
        writer.setPageOrientation(setup.orientation);
        // Zero margins put the painter's origin at the paper's corner, so the page's own
        // millimetre positions land where the layout put them.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        // At 600 dpi, paintPages scales by about 23.62 device units per millimetre.
        writer.setResolution(600);
        writer.setTitle(doc.title());
        writer.setCreator(QStringLiteral("lerk"));
        QPainter painter;
        if (!painter.begin(&writer))
            throw ioError(path, QStringLiteral("nelze začít kreslit do PDF"));
        // Paints pages 0 to pageCount() − 1. An empty report passes to = −1, so the loop draws
        // nothing.
        ReportExport::paintPages(doc, writer, painter, 0, doc.pageCount() - 1);
        painter.end();
    }
    commit(file);
}

void writeCsv(ReportDocument &doc, const QString &path)
{
    QSaveFile file(path);
    openSave(file);
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    out.setGenerateByteOrderMark(true); // so that a spreadsheet reads the Czech letters right
    for (int p = 0; p < doc.pageCount(); ++p) {
        // Takes only the rows: page headers, footers and repeated headings stay out, so each data
        // line appears once.
        for (const Line &line : pageLines(doc, p, true)) {
            QStringList fields;
            for (const Cell &c : line)
                fields << csvField(c.text);
            // Uses a semicolon separator and CRLF line ends, one record per line. Cells keep their
            // left-to-right order but are not aligned to columns across lines.
            out << fields.join(QLatin1Char(';')) << "\r\n";
        }
    }
    // Flushing before checking the status makes a failed write show up here, before commit
    // replaces the target.
    out.flush();
    if (out.status() != QTextStream::Ok)
        throw ioError(path, whyNot(file));
    commit(file);
}

void writeText(ReportDocument &doc, const QString &path)
{
    QSaveFile file(path);
    openSave(file);
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    // Columns count from the left page margin, not from the paper edge.
    const double left = doc.pageSetup().left;
    for (int p = 0; p < doc.pageCount(); ++p) {
        // Pages are separated by a form feed followed by a line break.
        if (p > 0)
            out << "\f\n";
        // The text export keeps the whole page, including headers and footers, because it mirrors
        // the layout.
        for (const Line &line : pageLines(doc, p, false)) {
            QString s;
            for (const Cell &c : line) {
                // Width and start column are counted in characters. With a 15 mm margin, a cell at
                // x 45 mm and 16 mm wide starts at column 15 and is 8 wide. Anything left of the
                // margin clamps to column 0, and no cell is narrower than one character.
                const int width = std::max(1, int(std::lround(c.w / TextColumnMm)));
                int column = std::max(0, int(std::lround((c.x - left) / TextColumnMm)));
                // A cell that would start inside, or right after, text already on the line is
                // pushed one past its end, so two cells always keep at least one space between
                // them. With s 12 characters long and a wanted column 10, the cell starts at 13.
                if (!s.isEmpty() && column <= s.size())
                    column = int(s.size()) + 1;
                QString text = c.text.trimmed();
                // Right-aligned text is padded to the cell width so that it ends where the cell
                // ends. Text already too long is left as it is, and it may push later cells
                // further right.
                if (c.right && text.size() < width)
                    text = text.rightJustified(width);
                s = s.leftJustified(column) + text;
            }
            out << s << '\n';
        }
    }
    out.flush();
    if (out.status() != QTextStream::Ok)
        throw ioError(path, whyNot(file));
    commit(file);
}

void writeHtml(ReportDocument &doc, const QString &path)
{
    QSaveFile file(path);
    openSave(file);
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    // The page size in millimetres sets each page box, and every item is then placed absolutely
    // inside it in the same unit.
    const QSizeF size = doc.pageSizeMm();
    out << "<!DOCTYPE html>\n<html lang=\"cs\">\n<head>\n<meta charset=\"utf-8\">\n<title>"
        << doc.title().toHtmlEscaped() << "</title>\n<style>\n"
        << "body { background: #808080; margin: 0; padding: 8mm 0; }\n"
        << ".page { position: relative; background: #fff; margin: 0 auto 8mm auto; overflow: hidden; width: "
        << mm(size.width()) << "; height: " << mm(size.height()) << "; page-break-after: always; }\n"
        << ".o { position: absolute; box-sizing: border-box; overflow: hidden; white-space: pre; }\n"
        << ".w { white-space: pre-wrap; }\n"
        << "@media print { body { background: none; padding: 0; } .page { margin: 0; } }\n"
        << "</style>\n</head>\n<body>\n";
    for (int p = 0; p < doc.pageCount(); ++p) {
        out << "<div class=\"page\">\n";
        for (const ReportPages::Item &it : doc.pageItems(p)) {
            const ItemStyle &st = *it.style;
            const ObjectLook &look = st.look;
            const QRectF &r = it.rect;
            // A line becomes an empty box with one border. A horizontal line (height under 0.01
            // mm) uses border-top, and any other line uses border-left along its height. Both are
            // shifted by half the stroke so the stroke is centred on the line's position. min and
            // fabs handle rects whose ends are reversed, and strokes under 0.1 mm are widened to
            // 0.1 mm.
            if (st.kind == ItemStyle::Kind::Line) {
                const double w = std::max(look.lineWidth, 0.1);
                if (std::fabs(r.height()) < 0.01)
                    out << "<div class=\"o\" style=\"left:" << mm(std::min(r.left(), r.right()))
                        << ";top:" << mm(r.top() - w / 2) << ";width:" << mm(std::fabs(r.width()))
                        << ";border-top:" << mm(w) << " solid " << cssColor(look.color) << "\"></div>\n";
                else
                    out << "<div class=\"o\" style=\"left:" << mm(r.left() - w / 2)
                        << ";top:" << mm(std::min(r.top(), r.bottom()))
                        << ";height:" << mm(std::fabs(r.height())) << ";border-left:" << mm(w) << " solid "
                        << cssColor(look.color) << "\"></div>\n";
                continue;
            }
            // Every other item takes its box from the rect, with the fill colour as background
            // when the look sets one.
            QString css = QStringLiteral("left:%1;top:%2;width:%3;height:%4;")
                              .arg(mm(r.left()), mm(r.top()), mm(r.width()), mm(r.height()));
            if (look.fill.isValid())
                css += QStringLiteral("background:%1;").arg(cssColor(look.fill));
            // Rectangles draw their outline with lineWidth and frameColor, and draw none when
            // lineWidth is zero or less.
            if (st.kind == ItemStyle::Kind::Rect) {
                if (look.lineWidth > 0)
                    css += QStringLiteral("border:%1 solid %2;")
                               .arg(mm(look.lineWidth), cssColor(look.frameColor));
                out << "<div class=\"o\" style=\"" << css << "\"></div>\n";
                continue;
            }
            // Text items and check boxes draw only the frame sides their look selects, all with
            // frameWidth.
            const QString border =
                QStringLiteral("%1 solid %2").arg(mm(look.frameWidth), cssColor(look.frameColor));
            if (look.frame & ObjectLook::Left)
                css += QStringLiteral("border-left:") + border + QLatin1Char(';');
            if (look.frame & ObjectLook::Top)
                css += QStringLiteral("border-top:") + border + QLatin1Char(';');
            if (look.frame & ObjectLook::Right)
                css += QStringLiteral("border-right:") + border + QLatin1Char(';');
            if (look.frame & ObjectLook::Bottom)
                css += QStringLiteral("border-bottom:") + border + QLatin1Char(';');
            css += QStringLiteral("font-family:'%1',sans-serif;font-size:%2pt;color:%3;padding:%4 %5;")
                       .arg(look.fontFamily)
                       .arg(look.fontSize)
                       .arg(cssColor(look.color), mm(look.padV), mm(look.padH));
            if (look.bold)
                css += QStringLiteral("font-weight:bold;");
            if (look.italic)
                css += QStringLiteral("font-style:italic;");
            if (look.underline)
                css += QStringLiteral("text-decoration:underline;");
            // Centre wins over right, and right over justify, when several flags are set. Left
            // alignment needs no rule.
            if (look.align & Qt::AlignHCenter)
                css += QStringLiteral("text-align:center;");
            else if (look.align & Qt::AlignRight)
                css += QStringLiteral("text-align:right;");
            else if (look.align & Qt::AlignJustify)
                css += QStringLiteral("text-align:justify;");
            // A check box is always centred and shows either a checked or an empty ballot box
            // character.
            if (st.kind == ItemStyle::Kind::CheckBox) {
                out << "<div class=\"o\" style=\"" << css << "text-align:center;\">"
                    << (it.checked ? "&#9745;" : "&#9744;") << "</div>\n";
                continue;
            }
            // Wrapping items add class w, which switches white-space from pre to pre-wrap.
            out << "<div class=\"o" << (look.wrap ? " w" : "") << "\" style=\"" << css << "\">"
                << htmlEscape(it.text) << "</div>\n";
        }
        out << "</div>\n";
    }
    out << "</body>\n</html>\n";
    out.flush();
    if (out.status() != QTextStream::Ok)
        throw ioError(path, whyNot(file));
    commit(file);
}

// A number as a clerk writes it in a cell ("12,345", "1 200"), without leading zeros that would make a
// code ("0105") lose them.
std::optional<double> cellNumber(const QString &text)
{
    // Strips spaces and no-break spaces used as thousands separators, so "1 200" becomes 1200.
    // Anything longer than 15 characters after stripping stays text.
    QString t = text.trimmed();
    t.remove(QChar(0x00a0));
    t.remove(QLatin1Char(' '));
    if (t.isEmpty() || t.size() > 15)
        return std::nullopt;
    const int start = t.startsWith(QLatin1Char('-')) ? 1 : 0;
    // A leading zero followed by anything but the comma keeps the cell as text. "0105" and "-07"
    // stay strings, while "0", "0,5" and "-0,25" become numbers.
    if (t.size() - start > 1 && t[start] == QLatin1Char('0') && t[start + 1] != QLatin1Char(','))
        return std::nullopt;
    int commas = 0;
    // Only digits and one decimal comma may follow the sign. "12,345" reads as 12.345, while
    // "1.5", "1,2,3", "12," and a lone "-" stay text.
    for (int i = start; i < t.size(); ++i) {
        if (t[i] == QLatin1Char(','))
            ++commas;
        else if (!t[i].isDigit())
            return std::nullopt;
    }
    if (commas > 1 || t.endsWith(QLatin1Char(',')) || t.size() == start)
        return std::nullopt;
    bool ok = false;
    const double v = t.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

void writeXlsx(ReportDocument &doc, const QString &path)
{
    // Columns: the distinct left edges of the row cells, so that a column of the report is one column of
    // the sheet.
    QMap<long, double> columnWidth; // left edge in tenths of mm -> narrowest cell width
    // When one left edge is seen with different widths, the narrowest is kept, so a wider cell at
    // the same edge does not widen the sheet column.
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const Line &line : pageLines(doc, p, true))
            for (const Cell &c : line) {
                const long key = std::lround(c.x * 10);
                const auto it = columnWidth.find(key);
                if (it == columnWidth.end() || c.w < *it)
                    columnWidth[key] = c.w;
            }
    // QMap keys come back in ascending order, so lefts is sorted and each index is a sheet column
    // number.
    const QList<long> lefts = columnWidth.keys();

    const QFileInfo target(path);
    // The workbook is built in a hidden temporary file in the target's directory. The final rename
    // therefore stays within one file system, and a failure leaves the target as it was.
    QTemporaryFile temp(
        target.absoluteDir().filePath(QStringLiteral(".%1-XXXXXX.xlsx").arg(target.completeBaseName())));
    if (!temp.open())
        throw ioError(path, whyNot(temp));
    const QString tempPath = temp.fileName();
    // The temporary file is closed again so that only its name is kept. The library opens the file
    // by path itself, and QTemporaryFile still removes it if anything below throws.
    temp.close();

    lxw_workbook *wb = workbook_new(QFile::encodeName(tempPath).constData());
    if (!wb)
        throw ioError(path, QStringLiteral("nelze založit sešit"));
    // Sheet names are limited to 31 characters. If the library still refuses the title, the sheet
    // gets the library's default name.
    lxw_worksheet *ws = workbook_add_worksheet(wb, doc.title().left(31).toUtf8().constData());
    if (!ws)
        ws = workbook_add_worksheet(wb, nullptr);
    lxw_format *bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format *number = workbook_add_format(wb);
    // The number format uses thousands grouping and up to three decimals.
    format_set_num_format(number, "#,##0.###");
    lxw_format *boldNumber = workbook_add_format(wb);
    format_set_bold(boldNumber);
    format_set_num_format(boldNumber, "#,##0.###");
    // Column widths in characters come from the narrowest cell: 38 mm gives 20, clamped to 3..80.
    for (int c = 0; c < lefts.size(); ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c),
                             std::clamp(columnWidth[lefts[c]] / 1.9, 3.0, 80.0), nullptr);

    lxw_row_t row = 0;
    for (int p = 0; p < doc.pageCount(); ++p) {
        for (const Line &line : pageLines(doc, p, true)) {
            int lastColumn = -1;
            for (const Cell &c : line) {
                // lower_bound finds the exact index, because every cell's edge is a key. Taking at
                // least one more than the previous cell's column keeps two cells of a row out of
                // the same sheet column.
                int col =
                    int(std::lower_bound(lefts.begin(), lefts.end(), std::lround(c.x * 10)) - lefts.begin());
                col = std::max(col, lastColumn + 1);
                lastColumn = col;
                // An empty cell still occupies its column but writes nothing.
                if (c.text.isEmpty())
                    continue;
                // Texts that read as numbers are stored as numbers, and all others as strings.
                // Bold carries over to either.
                if (const std::optional<double> n = cellNumber(c.text))
                    worksheet_write_number(ws, row, lxw_col_t(col), *n, c.bold ? boldNumber : number);
                else
                    worksheet_write_string(ws, row, lxw_col_t(col), c.text.toUtf8().constData(),
                                           c.bold ? bold : nullptr);
            }
            // Each report line becomes one sheet row, running across all pages without gaps.
            ++row;
        }
    }
    // errno is cleared so that a value seen after workbook_close belongs to the close, which
    // writes the file. Zero then means no system reason, and xlsxReason falls back to its general
    // text.
    errno = 0;
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR)
        throw ioError(path, xlsxReason(err, errno));
    // The temporary file is renamed over the target only after a successful close.
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(path).constData()) != 0)
        throw ioError(path, QStringLiteral("dočasný soubor nelze přejmenovat (%1)").arg(systemReason(errno)));
    // The file now lives under the target name, so the temporary file's destructor must not remove
    // it.
    temp.setAutoRemove(false);
}

QStringList writePictures(ReportDocument &doc, ReportExport::Format format, const QString &path)
{
    // The suffix doubles as the Qt image format name passed to QImageWriter.
    const QByteArray fmt = ReportExport::suffix(format).toLatin1();
    if (!ReportExport::isAvailable(format))
        throw ioError(path, QStringLiteral("formát %1 není v této instalaci k dispozici")
                                .arg(QString::fromLatin1(fmt).toUpper()));
    const QFileInfo info(path);
    const int pages = doc.pageCount();
    // Page numbers are zero-padded to the width of the page count: 12 pages give -01 to -12, and 9
    // pages give -1 to -9.
    const int digits = int(QString::number(pages).size());
    QStringList written;
    const QSizeF size = doc.pageSizeMm();
    const double dpmm = PictureDpi / 25.4;
    for (int p = 0; p < pages; ++p) {
        // Creates a white RGB32 canvas of the page's size at PictureDpi, with the resolution
        // recorded in dots per metre (150 dpi is 5906).
        QImage image(QSize(int(std::lround(size.width() * dpmm)), int(std::lround(size.height() * dpmm))),
                     QImage::Format_RGB32);
        image.setDotsPerMeterX(int(std::lround(dpmm * 1000)));
        image.setDotsPerMeterY(int(std::lround(dpmm * 1000)));
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            // Scaling by pixels per millimetre lets the document paint in millimetres. The
            // painter's block ends before saving, so painting is finished first.
            painter.scale(dpmm, dpmm);
            doc.paintPage(painter, p);
        }
        // A one-page report uses the given name. With more pages, each file gets the base name, a
        // dash, the padded page number and the original suffix in the same directory, so list.png
        // with 12 pages becomes list-01.png to list-12.png.
        const QString name = pages == 1
                                 ? path
                                 : info.absoluteDir().filePath(QStringLiteral("%1-%2.%3")
                                                                   .arg(info.completeBaseName())
                                                                   .arg(p + 1, digits, 10, QLatin1Char('0'))
                                                                   .arg(info.suffix()));
        QSaveFile file(name);
        openSave(file);
        QImageWriter writer(&file, fmt);
        // JPEG is written at quality 90 of 100, and other formats use the writer's defaults.
        if (format == ReportExport::Format::Jpeg)
            writer.setQuality(90);
        // A failed picture stops the export, but files for earlier pages are already committed and
        // stay.
        if (!writer.write(image))
            throw ioError(name, QStringLiteral("obrázek se nepodařilo zapsat (plný disk?)"));
        commit(file);
        written << name;
    }
    return written;
}

} // namespace

QList<ReportExport::Format> ReportExport::formats()
{
    return {Format::Pdf, Format::Csv,  Format::Html, Format::Text, Format::Xlsx,
            Format::Png, Format::Jpeg, Format::Tiff, Format::Bmp};
}

QString ReportExport::caption(Format format)
{
    switch (format) {
    case Format::Pdf:
        return QStringLiteral("Dokument PDF…");
    case Format::Csv:
        return QStringLiteral("Text oddělený středníky (CSV)…");
    case Format::Html:
        return QStringLiteral("Stránka HTML…");
    case Format::Text:
        return QStringLiteral("Prostý text…");
    case Format::Xlsx:
        return QStringLiteral("Sešit Excelu (xlsx)…");
    case Format::Png:
        return QStringLiteral("Obrázky PNG…");
    case Format::Jpeg:
        return QStringLiteral("Obrázky JPEG…");
    case Format::Tiff:
        return QStringLiteral("Obrázky TIFF…");
    case Format::Bmp:
        return QStringLiteral("Obrázky BMP…");
    }
    return {};
}

QString ReportExport::fileFilter(Format format)
{
    switch (format) {
    case Format::Pdf:
        return QStringLiteral("Dokument PDF (*.pdf)");
    case Format::Csv:
        return QStringLiteral("Text CSV (*.csv)");
    case Format::Html:
        return QStringLiteral("Stránka HTML (*.html *.htm)");
    case Format::Text:
        return QStringLiteral("Text (*.txt)");
    case Format::Xlsx:
        return QStringLiteral("Sešit Excelu (*.xlsx)");
    case Format::Png:
        return QStringLiteral("Obrázek PNG (*.png)");
    case Format::Jpeg:
        return QStringLiteral("Obrázek JPEG (*.jpg *.jpeg)");
    case Format::Tiff:
        return QStringLiteral("Obrázek TIFF (*.tif *.tiff)");
    case Format::Bmp:
        return QStringLiteral("Obrázek BMP (*.bmp)");
    }
    return {};
}

// Returns the lower-case suffix without the dot. For pictures it is also the name Qt knows the
// image format by, which isAvailable and writePictures rely on.
QString ReportExport::suffix(Format format)
{
    switch (format) {
    case Format::Pdf:
        return QStringLiteral("pdf");
    case Format::Csv:
        return QStringLiteral("csv");
    case Format::Html:
        return QStringLiteral("html");
    case Format::Text:
        return QStringLiteral("txt");
    case Format::Xlsx:
        return QStringLiteral("xlsx");
    case Format::Png:
        return QStringLiteral("png");
    case Format::Jpeg:
        return QStringLiteral("jpg");
    case Format::Tiff:
        return QStringLiteral("tif");
    case Format::Bmp:
        return QStringLiteral("bmp");
    }
    return {};
}

bool ReportExport::isPicture(Format format)
{
    return format == Format::Png || format == Format::Jpeg || format == Format::Tiff || format == Format::Bmp;
}

bool ReportExport::isAvailable(Format format)
{
    // Non-picture formats are always reported as available. Picture formats depend on the image
    // writers Qt has loaded.
    if (!isPicture(format))
        return true;
    return QImageWriter::supportedImageFormats().contains(suffix(format).toLatin1());
}

QString ReportExport::targetPath(Format format, const QString &path)
{
    // Builds the error with the name exactly as given, before any suffix is added.
    auto refuse = [&](const QString &why) {
        return EngineError(
            ErrorCode::Io,
            QStringLiteral("Do \"%1\" nelze zapsat: %2").arg(QDir::toNativeSeparators(path), why));
    };
    const QFileInfo given(path);
    if (path.trimmed().isEmpty())
        throw refuse(QStringLiteral("chybí název souboru"));
    // A trailing separator counts as a directory even when nothing by that name exists yet.
    if (path.endsWith(QLatin1Char('/')) || path.endsWith(QDir::separator()) || given.isDir())
        throw refuse(QStringLiteral("je to adresář; zadejte název souboru"));
    if (given.exists() && !given.isFile())
        throw refuse(QStringLiteral("není to obyčejný soubor (zařízení, roura?); zadejte název souboru"));
    QString target = path;
    const QString ext = given.suffix().toLower();
    // The alternative suffixes htm, jpeg and tiff are accepted as they are, compared without case.
    // Any other suffix is kept and the format's suffix is added after it, so "data.txt" exported
    // as PDF becomes "data.txt.pdf".
    const bool knownSuffix = ext == suffix(format) ||
                             (format == Format::Html && ext == QLatin1String("htm")) ||
                             (format == Format::Jpeg && ext == QLatin1String("jpeg")) ||
                             (format == Format::Tiff && ext == QLatin1String("tiff"));
    if (!knownSuffix)
        target += QLatin1Char('.') + suffix(format);
    // The completed name is checked again, because the added suffix can name a different existing
    // entry.
    const QFileInfo info(target);
    if (info.completeBaseName().isEmpty())
        throw refuse(QStringLiteral("chybí název souboru před příponou .%1").arg(suffix(format)));
    if (info.isDir())
        throw refuse(QStringLiteral("%1 je adresář").arg(QDir::toNativeSeparators(target)));
    if (info.exists() && !info.isFile())
        throw refuse(QStringLiteral("%1 není obyčejný soubor").arg(QDir::toNativeSeparators(target)));
    if (info.exists() && !info.isWritable())
        throw refuse(QStringLiteral("soubor existuje a nelze do něj zapisovat"));
    // The directory must already exist, because nothing here creates it.
    const QFileInfo dir(info.absolutePath());
    if (!dir.exists())
        throw refuse(QStringLiteral("adresář %1 neexistuje").arg(QDir::toNativeSeparators(dir.filePath())));
    if (!dir.isDir())
        throw refuse(QStringLiteral("%1 není adresář").arg(QDir::toNativeSeparators(dir.filePath())));
    if (!dir.isWritable())
        throw refuse(
            QStringLiteral("do adresáře %1 nelze zapisovat").arg(QDir::toNativeSeparators(dir.filePath())));
    return target;
}

QStringList ReportExport::write(ReportDocument &document, Format format, const QString &path)
{
    // The name is checked before layout, so a bad name fails at once without laying out the
    // report.
    const QString target = targetPath(format, path);
    document.layoutAll();
    switch (format) {
    case Format::Pdf:
        writePdf(document, target);
        break;
    case Format::Csv:
        writeCsv(document, target);
        break;
    case Format::Html:
        writeHtml(document, target);
        break;
    case Format::Text:
        writeText(document, target);
        break;
    case Format::Xlsx:
        writeXlsx(document, target);
        break;
    // Every remaining format is a picture, and only pictures can produce several files.
    default:
        return writePictures(document, format, target);
    }
    return {target};
}

void ReportExport::paintPages(ReportDocument &document, QPagedPaintDevice &device, QPainter &painter,
                              int from, int to)
{
    // Device units per millimetre, so the document paints in millimetres: 600 dpi gives about
    // 23.62.
    const double sx = device.logicalDpiX() / 25.4;
    const double sy = device.logicalDpiY() / 25.4;
    for (int p = from; p <= to; ++p) {
        // Starts a new page before every page but the first, since the device already has its
        // first page open.
        if (p > from)
            device.newPage();
        // save and restore keep the scale from building up from page to page, and return the
        // painter as the caller gave it.
        painter.save();
        painter.scale(sx, sy);
        document.paintPage(painter, p);
        painter.restore();
    }
}

} // namespace lerk
