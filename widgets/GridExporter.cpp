/*
 * Exports the grid's visible columns and rows to an XLSX sheet or to CSV, HTML, XML or
 * tab-separated text. run checks the dataset and the path, and turns every failure into one error
 * message. write collects the columns in on-screen order and starts the progress, then hands off
 * to one of the two writers. Both writers go through walk, which gives the rows in flat or grouped
 * order and calls rowDone after each data row; rowDone sets m_done and reads m_progress and
 * m_generation, which write must set before walk runs. Cancels and failures travel back to run as
 * a thrown Stopped.
 */
#include "GridExporter.h"

#include "DataSet.h"
#include "EngineError.h"
#include "GridHeader.h"
#include "GridTexts.h"
#include "GridView.h"
#include "SystemReason.h"
#include "Ui.h"
#include "XlsxSheetWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QSaveFile>
#include <QTextStream>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace lerk {

namespace {

// The export stopped: the person cancelled (empty reason) or the work cannot go on.
struct Stopped
{
    // Empty for a cancel, so run shows no message; otherwise the words placed after the file name
    // in the error.
    QString reason;
};

// Shown after a successful export; the path is written with the platform's own separators.
QString savedText(const QString &path)
{
    return QStringLiteral("Data byla uložena do souboru %1.").arg(QDir::toNativeSeparators(path));
}

// The path follows CannotCreateExportFile directly, then a colon, the reason and a closing period.
QString failedText(const QString &path, const QString &reason)
{
    return QStringLiteral("%1%2: %3.")
        .arg(GridTexts::CannotCreateExportFile, QDir::toNativeSeparators(path), reason);
}

// Quotes a field only when it holds the separator ';', a quote or a line break, and doubles the
// quotes inside it: a"b;c becomes "a""b;c".
QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString q = text;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Markup escaped and the characters XML does not allow left out: one control character in a defect's
// description must not make the whole file unreadable.
QString xmlText(const QString &text)
{
    // toHtmlEscaped turns <, >, & and " into entities before the control characters are dropped.
    QString out = text.toHtmlEscaped();
    out.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        // Tab, line feed and carriage return are the only characters below 0x20 that are kept.
        return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF;
    });
    return out;
}

// Removes a file on the way out unless kept.
class TempFile
{
public:
    // The path must name the file that will be removed when the guard goes out of scope.
    explicit TempFile(QString path) : m_path(std::move(path)) {}
    ~TempFile()
    {
        if (!m_path.isEmpty())
            QFile::remove(m_path);
    }
    // Called once the file no longer needs removing; the destructor then does nothing.
    void keep() { m_path.clear(); }
    // Not copyable: a copy would try to remove the same file a second time.
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

private:
    QString m_path;
};

} // namespace

// The dataset is held through a QPointer, so rowDone can tell when it was destroyed while events
// ran.
GridExporter::GridExporter(DataGrid &grid) : m_grid(grid), m_dataSet(grid.dataSet()) {}

bool GridExporter::run(const QString &path, DataGrid::ExportFormat format)
{
    Ui &ui = m_grid.ui();
    // Without an active dataset there is nothing to export: false is returned and no message is
    // shown.
    if (!m_dataSet || !m_dataSet->isActive())
        return false;
    try {
        // A row left half edited is posted first, or the export does not start.
        if (!m_grid.postEdits())
            return false;
        // A path of spaces only counts as a missing name.
        if (path.trimmed().isEmpty())
            throw Stopped{QStringLiteral("chybí název souboru")};
        if (QFileInfo(path).isDir())
            throw Stopped{QStringLiteral("v cestě je složka")};
        if (!write(path, format))
            return false;
        ui.information(savedText(path));
        return true;
    } catch (const Stopped &s) {
        if (!s.reason.isEmpty())
            ui.error(failedText(path, s.reason));
    } catch (const EngineError &e) {
        ui.error(failedText(path, e.message()));
    } catch (const std::exception &e) {
        ui.error(failedText(path, exceptionReason(e)));
    } catch (...) {
        ui.error(failedText(path, QStringLiteral("neočekávaná chyba")));
    }
    // Every caught path ends here with false, which is how run keeps its promise to throw nothing.
    return false;
}

bool GridExporter::write(const QString &path, DataGrid::ExportFormat format)
{
    GridHeader *header = m_grid.header();
    DataSetModel *model = m_grid.model();
    // v is the on-screen position and logicalIndex maps it to the model column: if column 3 was
    // dragged to the front, v = 0 gives c = 3. Hidden columns, and columns without a field, are
    // left out.
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        Field *f = model->fieldOf(c);
        if (!m_grid.view()->isColumnHidden(c) && f)
            m_columns.append({c, f, f->index(), m_grid.captionOf(c), m_grid.column(c).field,
                              f->type() == FieldType::Text && f->displayFormat().isEmpty()});
    }
    // The busy cursor stays on until write returns or throws.
    BusyScope busy(m_grid.ui());
    // The progress counts dataset records. It is owned here, and m_progress points to it only
    // while write runs, which is the only time walk calls rowDone.
    const std::unique_ptr<Progress> progress = m_grid.ui().startProgress(
        QStringLiteral("Export do souboru %1").arg(QFileInfo(path).fileName()), m_dataSet->recordCount());
    m_progress = progress.get();
    // Taken before the first row so that rowDone can detect a new set of rows.
    m_generation = m_dataSet->rowSetGeneration();
    m_done = 0;
    // Every format other than Xlsx goes to writeText, which picks its layout with a switch.
    return format == DataGrid::ExportFormat::Xlsx ? writeXlsx(path) : writeText(path, format);
}

void GridExporter::rowDone()
{
    // Only data rows are counted. Rows 1 to 2047 return at once; row 2048, then row 4096 and so
    // on, report to the progress.
    if (++m_done % ProgressStep != 0)
        return;
    // advance returning false means the person cancelled; the empty Stopped makes run end without
    // a message.
    if (!m_progress->advance(m_done))
        throw Stopped{};
    // While the progress shows, the program handles events: the rows may have changed under the export.
    if (!m_dataSet || !m_dataSet->isActive() || m_dataSet->rowSetGeneration() != m_generation)
        throw Stopped{QStringLiteral("data se během exportu změnila")};
}

template <typename DataFn, typename GroupFn> void GridExporter::walk(DataFn dataRow, GroupFn groupLine)
{
    // Without grouping, the dataset's rows go out in order from 0. With grouping, each group
    // heading is followed by its subgroups or, for an innermost group, by its rows.
    DataSetModel &model = *m_grid.model();
    const GroupLayout &layout = model.layout();
    if (!layout.isGrouped()) {
        const int count = m_dataSet->recordCount();
        for (int r = 0; r < count; ++r) {
            dataRow(r);
            rowDone();
        }
        return;
    }
    // The groups are taken before the first row: while the progress lets events through, the grid may
    // lay its groups out anew, and the export keeps to the rows it started with.
    struct Group
    {
        int level;
        QString text;
        int firstRow;
        qint64 rows; // 0 for a group that has groups inside
    };
    std::vector<Group> groups;
    // A depth-first walk that puts each node before its children: group A holding B and C gives A,
    // B, B's rows, C, C's rows. std::function is used because a lambda cannot call itself by name.
    std::function<void(int)> visit = [&](int node) {
        const GroupLayout::Node &n = layout.node(node);
        groups.push_back({n.level, model.groupText(node), n.firstRow, n.children.isEmpty() ? n.rows : 0});
        for (int child : n.children)
            visit(child);
    };
    for (int top : layout.topNodes())
        visit(top);
    for (const Group &g : groups) {
        groupLine(g.level, g.text);
        for (qint64 r = 0; r < g.rows; ++r) {
            // The row number is added in 64 bits, then narrowed back to the int that rowAt takes.
            dataRow(int(g.firstRow + r));
            rowDone();
        }
    }
}

bool GridExporter::writeXlsx(const QString &path)
{
    // Written under a temporary name in the target's folder, so that the rename that puts it in place
    // replaces an existing file at once and whole.
    const QFileInfo info(path);
    // report.xlsx is written as ".report.xlsx.<32 hex digits>.tmp". Id128 leaves out the braces
    // and dashes, and the leading dot hides the file on Unix-like systems.
    const QString temp = info.absoluteDir().filePath(
        QStringLiteral(".%1.%2.tmp").arg(info.fileName(), QUuid::createUuid().toString(QUuid::Id128)));
    // Any throw from here on removes the half-written file.
    TempFile guard(temp);
    XlsxSheetWriter sheet(temp);
    if (!sheet.open(GridTexts::ExportSheet))
        throw Stopped{sheet.errorString()};

    // The sheet's columns as wide as the grid's, in characters; a column stretched over a wide window
    // would otherwise open as one screen-wide column.
    QList<double> widths;
    for (const Column &c : std::as_const(m_columns))
        widths << std::clamp(m_grid.view()->columnWidth(c.modelColumn) / 7.0, 6.0, 60.0);
    sheet.setColumnWidths(widths);
    sheet.beginRow();
    for (int i = 0; i < m_columns.size(); ++i)
        sheet.text(i, m_columns[i].caption, true);

    // Each data row and group line starts through here, so a write failure stops the export with
    // the writer's own error.
    auto startRow = [&] {
        if (!sheet.beginRow())
            throw Stopped{sheet.errorString()};
    };
    walk(
        [&](int datasetRow) {
            startRow();
            const Row &row = m_dataSet->rowAt(datasetRow);
            for (int i = 0; i < m_columns.size(); ++i) {
                const Column &c = m_columns[i];
                // A field index that falls outside this row leaves the cell empty.
                if (c.index < 0 || c.index >= row.size())
                    continue;
                const QVariant &v = row.at(c.index);
                // A null value leaves the cell empty rather than writing 0 or an empty text.
                if (v.isNull())
                    continue;
                const FieldType type = c.field->type();
                // Numbers and dates are written as typed cells, so a spreadsheet can compute with
                // them; a logical value becomes the Yes or No word.
                if (isNumericType(type))
                    sheet.number(i, v.toDouble());
                else if (type == FieldType::Date)
                    sheet.date(i, v.toDate());
                else if (type == FieldType::Logical)
                    sheet.text(i, v.toBool() ? GridTexts::Yes : GridTexts::No);
                else if (c.plainText && v.metaType().id() == QMetaType::QString)
                    sheet.text(i, *static_cast<const QString *>(v.constData())); // what the grid shows
                else
                    sheet.text(i, DataSetModel::textOf(v, c.field));
            }
        },
        [&](int level, const QString &text) {
            startRow();
            // Each group heading goes into the first column, indented by two spaces per level:
            // level 2 gets four spaces.
            sheet.text(0, QString(level * 2, QLatin1Char(' ')) + text, true);
        });
    if (!sheet.finish())
        throw Stopped{sheet.errorString()};
    // Cleared so that czechFileError reports the rename's own error, not one left over from
    // earlier.
    errno = 0;
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0)
        throw Stopped{czechFileError(errno)};
    // Once renamed, the temporary name no longer refers to the file, so the guard must not remove
    // it.
    guard.keep();
    return true;
}

bool GridExporter::writeText(const QString &path, DataGrid::ExportFormat format)
{
    // QSaveFile writes beside the target and renames only on commit; a file not committed goes away.
    QSaveFile file(path);
    // Cleared so that a failed open reports its own errno.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        throw Stopped{czechFileError(errno)};
    QTextStream out(&file);
    // Every text format is written as UTF-8.
    out.setEncoding(QStringConverter::Utf8);
    // The text formats use textOf for every cell; an index outside the row gives an empty field.
    auto cell = [](const Row &row, const Column &c) {
        return c.index >= 0 && c.index < row.size() ? DataSetModel::textOf(row.at(c.index), c.field)
                                                    : QString();
    };
    // CSV and XML leave the group headings out, so they hold data rows only.
    auto noGroups = [](int, const QString &) {};
    switch (format) {
    case DataGrid::ExportFormat::Csv: {
        out << QChar(0xFEFF); // lets spreadsheet programs see UTF-8
        QStringList header;
        for (const Column &c : std::as_const(m_columns))
            header << csvField(c.caption);
        // Fields are separated by ';' and lines end in CRLF.
        out << header.join(QLatin1Char(';')) << "\r\n";
        walk(
            [&](int datasetRow) {
                const Row &row = m_dataSet->rowAt(datasetRow);
                QStringList fields;
                for (const Column &c : std::as_const(m_columns))
                    fields << csvField(cell(row, c));
                out << fields.join(QLatin1Char(';')) << "\r\n";
            },
            noGroups);
        break;
    }
    case DataGrid::ExportFormat::Html: {
        // The page title is the grid window's title, escaped like every other value.
        out << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" << xmlText(m_grid.windowTitle())
            << "</title></head><body>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<tr>";
        for (const Column &c : std::as_const(m_columns))
            out << "<th>" << xmlText(c.caption) << "</th>";
        out << "</tr>\n";
        walk(
            [&](int datasetRow) {
                const Row &row = m_dataSet->rowAt(datasetRow);
                out << "<tr>";
                for (const Column &c : std::as_const(m_columns))
                    out << "<td>" << xmlText(cell(row, c)) << "</td>";
                out << "</tr>\n";
            },
            [&](int level, const QString &text) {
                // A group heading spans all the columns and is indented by 16 px per level.
                out << "<tr><td colspan=\"" << m_columns.size() << "\" style=\"padding-left:" << level * 16
                    << "px\"><b>" << xmlText(text) << "</b></td></tr>\n";
            });
        out << "</table>\n</body></html>\n";
        break;
    }
    case DataGrid::ExportFormat::Xml: {
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<grid>\n";
        walk(
            [&](int datasetRow) {
                const Row &row = m_dataSet->rowAt(datasetRow);
                out << "  <row>";
                for (const Column &c : std::as_const(m_columns))
                    out << '<' << c.name << '>' << xmlText(cell(row, c)) << "</" << c.name << '>';
                out << "</row>\n";
            },
            noGroups);
        out << "</grid>\n";
        break;
    }
    // Tab-separated text with one header line and LF line ends; no field is quoted.
    default: {
        QStringList header;
        for (const Column &c : std::as_const(m_columns))
            header << c.caption;
        out << header.join(QLatin1Char('\t')) << '\n';
        walk(
            [&](int datasetRow) {
                const Row &row = m_dataSet->rowAt(datasetRow);
                QStringList fields;
                for (const Column &c : std::as_const(m_columns))
                    fields << cell(row, c);
                out << fields.join(QLatin1Char('\t')) << '\n';
            },
            [&](int level, const QString &text) {
                out << QString(level * 2, QLatin1Char(' ')) << text << '\n';
            });
        break;
    }
    }
    // Flushed first, so that errors from the buffered text show in the status checks below.
    out.flush();
    errno = 0;
    if (out.status() != QTextStream::Ok || file.error() != QFileDevice::NoError)
        throw Stopped{czechFileError(errno)};
    // commit puts the file in place. If it fails, or an exception skipped it, QSaveFile discards
    // the temporary file when it is destroyed.
    if (!file.commit())
        throw Stopped{czechFileError(errno)};
    return true;
}

} // namespace lerk
