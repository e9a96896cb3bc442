// Exports of the data grid as a person meets them: the file in each format, the message at the end,
// a cancel or a failure part way that leaves an existing file as it was, and the real progress dialog.

#include "DataGrid.h"
#include "GridExporter.h"
#include "GridFixture.h"
#include "GridTexts.h"
#include "GridView.h"
#include "QtProgress.h"
#include "ScriptedUi.h"
#include "XlsxSheetWriter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QXmlStreamReader>
#include <QtEndian>

using namespace lerk;
using namespace lerk::test;

namespace {

// Runs the unzip program with -p, which writes one member's bytes to standard output, and returns
// them decoded as UTF-8. A missing member or a missing unzip program yields an empty string, which
// is why callers check the result for emptiness first.
QString unzip(const QString &archive, const QString &member)
{
    QProcess p;
    // unzip reads brackets in a member's name as a pattern.
    p.start(QStringLiteral("unzip"),
            {QStringLiteral("-p"), archive, QString(member).replace(u'[', QStringLiteral("\\["))});
    // Blocks until unzip exits or until the default 30-second timeout of waitForFinished passes;
    // whatever output arrived by then is returned.
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Empty when the text is well-formed XML, else what the reader found.
QString xmlError(const QString &xml)
{
    // Reads every token. Once the reader meets an error, atEnd turns true, so the loop stops at
    // the first fault and errorString names it.
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    return reader.hasError() ? reader.errorString() : QString();
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // An unreadable or missing file gives an empty array, so it compares unequal to any expected
    // non-empty content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList filesIn(const QString &dir)
{
    // Hidden and system files are listed too, so a leftover temporary file beside the target fails
    // comparisons that expect exactly the target or nothing. Folders are not listed, because only
    // QDir::Files is asked for.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// Adds one data row per export format, named after the file name. The tests pass that name to
// DataGrid::formatForPath, so the extension alone picks the format.
void addFormats()
{
    QTest::addColumn<QString>("file");
    for (const char *f : {"z.xlsx", "z.csv", "z.html", "z.xml", "z.txt"})
        QTest::newRow(f) << QString::fromLatin1(f);
}

} // namespace

class tst_GridExport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void xlsxContent();
    void textFormats_data();
    void textFormats();
    void unwritableTarget_data();
    void unwritableTarget();
    void cancelLeavesFileAsItWas_data();
    void cancelLeavesFileAsItWas();
    void rowsChangedMidway_data() { addFormats(); }
    void rowsChangedMidway();
    void halfEditedRowIsPostedFirst();
    void fullSheetIsRefused();
    void longTextIsCut();
    void progressDialog();

private:
    void show(const QString &table, const QString &order, const QStringList &fields = {});
    // Adds defects so that an export reports progress more than once.
    void addManyDefects(int count);

    std::unique_ptr<GridFixture> m_fx;
    std::unique_ptr<Table> m_table;
    std::unique_ptr<DataGrid> m_grid;
    ScriptedUi m_ui;
};

// Each test function gets a new fixture database, so rows one test inserts are not seen by the
// next.
void tst_GridExport::init()
{
    m_fx = std::make_unique<GridFixture>();
    // A default-constructed ScriptedUi replaces the previous one, so recorded texts, busyDepth and
    // an onProgress callback set by an earlier test do not carry over.
    m_ui = ScriptedUi();
}

// Torn down in the reverse order of creation: the grid holds a raw pointer to the table, and the
// table was opened from the fixture.
void tst_GridExport::cleanup()
{
    m_grid.reset();
    m_table.reset();
    m_fx.reset();
}

// Opens the table sorted by the given order and binds a new grid to it and to the scripted UI. It
// then resizes, shows and processes events so the grid is laid out before a test exports or
// measures it.
void tst_GridExport::show(const QString &table, const QString &order, const QStringList &fields)
{
    m_table = m_fx->open(table, order);
    m_grid = std::make_unique<DataGrid>();
    m_grid->setUi(&m_ui);
    m_grid->setDataSet(m_table.get());
    // With no field list the grid keeps whatever columns it set up for the data set; with one, the
    // columns follow the list's order.
    if (!fields.isEmpty()) {
        QList<GridColumn> columns;
        for (const QString &name : fields) {
            GridColumn c;
            c.field = name;
            columns << c;
        }
        m_grid->setColumns(columns);
    }
    m_grid->resize(900, 500);
    m_grid->show();
    QCoreApplication::processEvents();
}

// Row i gets IN 1000 + i, a date cycling through 300 days from 1.1.2009, ODSTRANENO true on even
// i, a description with diacritics cycling through 50 texts, and KM i / 4. For example, i = 5
// gives IN 1005, 6.1.2009, false, "žlutá čára 5" and 1.25.
void tst_GridExport::addManyDefects(int count)
{
    QList<QVariantList> rows;
    for (int i = 0; i < count; ++i)
        rows.append({1000 + i, "20", "01", QDate(2009, 1, 1).addDays(i % 300), "0105", "I/3", i, i % 2 == 0,
                     QVariant(), QStringLiteral("žlutá čára %1").arg(i % 50), i / 4.0});
    insertRows(m_fx->deva(), QStringLiteral("Zavady"),
               {QStringLiteral("IN"), QStringLiteral("CISLO"), QStringLiteral("OS"), QStringLiteral("DATUM"),
                QStringLiteral("OKRUH"), QStringLiteral("SILNICE"), QStringLiteral("PORADI"),
                QStringLiteral("ODSTRANENO"), QStringLiteral("DATUMO"), QStringLiteral("ZAVADA"),
                QStringLiteral("KM")},
               rows);
}

// Adds defect 107 with a date before the phantom 29.2.1900, markup characters, a control character
// and a number too large for fixed notation. It exports the grid grouped and collapsed, then
// checks the archive's members, its zip structure and the sheet's cells.
void tst_GridExport::xlsxContent()
{
    // A description with markup and a control character, which XML does not allow.
    insertRows(m_fx->deva(), QStringLiteral("Zavady"),
               {QStringLiteral("IN"), QStringLiteral("CISLO"), QStringLiteral("OS"), QStringLiteral("DATUM"),
                QStringLiteral("OKRUH"), QStringLiteral("ZAVADA"), QStringLiteral("KM")},
               {{107, "13", "02", QDate(1900, 2, 28), "0201", QStringLiteral("a<b&\x01č"), 1e21}});
    show(QStringLiteral("Zavady"), QStringLiteral("IN"),
         {"CISLO", "DATUM", "OKRUH", "ODSTRANENO", "KM", "ZAVADA"});
    // Index 1 is DATUM, the second listed field. It appears in the sheet as column 2, and its
    // width is checked at the end.
    m_grid->setColumnWidth(1, 140);
    // OKRUH is not in the field list, yet the grid groups by it. The sheet gets one bold group
    // line per OKRUH value, with the record count in its caption.
    m_grid->groupBy(QStringLiteral("OKRUH"));
    m_grid->collapseAll(); // exported expanded all the same
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Závady.xlsx"));
    // The target's name has diacritics, so the export must handle a non-ASCII path.
    QVERIFY(m_grid->exportTo(path, DataGrid::formatForPath(path)));
    QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("Závady.xlsx")});
    QCOMPARE(m_ui.texts(QStringLiteral("information")),
             QStringList{QStringLiteral("Data byla uložena do souboru %1.").arg(path)});
    // Exactly one progress run, carrying the file's name and 7: the six fixture defects plus 107.
    QCOMPARE(m_ui.texts(QStringLiteral("progress")),
             QStringList{QStringLiteral("Export do souboru Závady.xlsx|7")});
    // Zero means every busy state the export entered was left again, on this successful path too.
    QCOMPARE(m_ui.busyDepth, 0);

    // Each member a spreadsheet program needs must be present and well-formed XML. The brackets in
    // the first name are the reason for the escaping in unzip().
    for (const char *part :
         {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
          "xl/styles.xml", "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"}) {
        const QString xml = unzip(path, QString::fromLatin1(part));
        QVERIFY2(!xml.isEmpty(), part);
        QVERIFY2(xmlError(xml).isEmpty(),
                 qPrintable(QString::fromLatin1(part) + QStringLiteral(": ") + xmlError(xml)));
    }
    // The archive as a whole: every member's checksum and the directory agree with the data.
    QProcess test;
    // -t tests every member's checksum and -q keeps the output short; exit code 0 means all
    // members passed.
    test.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), path});
    QVERIFY(test.waitForFinished());
    QVERIFY2(test.exitStatus() == QProcess::NormalExit && test.exitCode() == 0,
             test.readAllStandardOutput().constData());
    // The end record of the zip places the central directory right before itself, as strict readers
    // require.
    const QByteArray zip = readAll(path);
    // Reads a little-endian 32-bit field at a byte offset, as all zip header fields are stored.
    auto le32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(zip.constData() + at); };
    // The end-of-central-directory record is 22 bytes long when the archive has no comment, so it
    // starts 22 bytes before the end.
    const qsizetype end = zip.size() - 22;
    QCOMPARE(le32(end), 0x06054b50u);
    // At offset 12 of the end record is the directory's size and at offset 16 its start. Start
    // plus size must land exactly on the end record.
    QCOMPARE(qsizetype(le32(end + 16)) + qsizetype(le32(end + 12)), end);
    // The byte at the directory's start offset must open with the central file header signature.
    QCOMPARE(le32(le32(end + 16)), 0x02014b50u);

    // "ano" and "ne" are how logical values are written. The group captions give the counts 4 and
    // 3, which together are the seven records.
    const QString strings = unzip(path, QStringLiteral("xl/sharedStrings.xml"));
    const QString sheet = unzip(path, QStringLiteral("xl/worksheets/sheet1.xml"));
    for (const QString &s :
         {QStringLiteral("CISLO"), QStringLiteral(">ano<"), QStringLiteral(">ne<"), QStringLiteral("výtluk"),
          QStringLiteral("it's"), QStringLiteral("a&lt;b&amp;č"), QStringLiteral(">OKRUH : 0105 (počet 4)<"),
          QStringLiteral(">OKRUH : 0201 (počet 3)<")})
        QVERIFY2(strings.contains(s), qPrintable(s + QStringLiteral(" in ") + strings));
    // Header, two group rows, seven records.
    QCOMPARE(sheet.count(QStringLiteral("<row ")), 10);
    // Captions and group lines bold (style 1), the group line in the first column of its row.
    QVERIFY(sheet.contains(QStringLiteral("<row r=\"1\"><c r=\"A1\" s=\"1\" t=\"s\">")));
    // Row 2 is the first group line: its caption sits in A2 with the bold style, as a shared
    // string.
    QVERIFY(sheet.contains(QStringLiteral("<row r=\"2\"><c r=\"A2\" s=\"1\" t=\"s\">")));
    // Dates as serial numbers with the date style, counted as the spreadsheet programs count them.
    const int serial = int(QDate(1899, 12, 30).daysTo(QDate(2008, 5, 3)));
    QVERIFY2(sheet.contains(QStringLiteral("s=\"2\"><v>%1</v>").arg(serial)), qPrintable(sheet.left(3000)));
    // Counted from 30.12.1899, the date 28.2.1900 would be day 60. Spreadsheets number 1.1.1900 as
    // day 1 and add a phantom 29.2.1900, so days before it come out one lower, at 59.
    QVERIFY(sheet.contains(QStringLiteral("s=\"2\"><v>59</v>"))); // 28.2.1900, before the phantom 29.2.
    // Numbers as numbers; an empty cell (the removal mark of 103) is left out.
    QVERIFY(sheet.contains(QStringLiteral("<v>3.25</v>")));
    // The value 1e21 is written in exponent form, which the cell still reads as a number.
    QVERIFY(sheet.contains(QStringLiteral("<v>1e+21</v>")));
    QVERIFY(!sheet.contains(QStringLiteral("r=\"C5\""))); // the grouped column is not shown
    QVERIFY(sheet.contains(QStringLiteral("<col min=\"2\" max=\"2\" width=\"20\" customWidth=\"1\"/>")));
}

// The text is MaxTextLength - 1 x's followed by a surrogate pair, which sits at unit indexes
// MaxTextLength - 1 and MaxTextLength. A cut at MaxTextLength units would keep the high surrogate
// alone. The test expects the whole pair dropped, so the cell ends right after the x's, and the
// XML stays well-formed.
void tst_GridExport::longTextIsCut()
{
    // Longer than a cell holds, with a character outside the basic plane (two UTF-16 units) right
    // across the cut.
    const QString text = QString(XlsxSheetWriter::MaxTextLength - 1, QLatin1Char('x')) +
                         QStringLiteral("\U0001F697") + QStringLiteral("yyy");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.xlsx"));
    // Drives the sheet writer directly, without a grid. open names the sheet, beginRow starts a
    // row, text puts the value in column 0, and finish writes the archive.
    XlsxSheetWriter sheet(path);
    QVERIFY(sheet.open(QStringLiteral("List")));
    QVERIFY(sheet.beginRow());
    sheet.text(0, text);
    QVERIFY(sheet.finish());
    const QString strings = unzip(path, QStringLiteral("xl/sharedStrings.xml"));
    QVERIFY2(strings.contains(QLatin1Char('>') +
                              QString(XlsxSheetWriter::MaxTextLength - 1, QLatin1Char('x')) +
                              QStringLiteral("</t>")),
             qPrintable(strings.right(200)));
    QCOMPARE(xmlError(strings), QString());
}

void tst_GridExport::textFormats_data()
{
    // CSV uses ";" and a decimal comma, so KM 1.5 becomes "1,5". A value holding the separator or
    // quotes is quoted, with its inner quotes doubled. HTML writes the quotes as &quot;, and XML
    // nests one element per field in each row.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("expected");
    // A control character is data in the plain formats, left out where XML does not allow it.
    QTest::newRow("csv") << "z.csv"
                         << QStringList{"CISLO;KM;ODSTRANENO;ZAVADA", "12;1,5;ne;", "13;4;ne;it's",
                                        "\"x;\"\"y\"\"\x01\""};
    QTest::newRow("html") << "z.html"
                          << QStringList{"<th>CISLO</th>", "<td>it's</td>", "<td>ano</td>",
                                         "<td>x;&quot;y&quot;</td>"};
    QTest::newRow("xml") << "z.xml" << QStringList{"<row><CISLO>12</CISLO>", "<ZAVADA>it's</ZAVADA>"};
    QTest::newRow("text") << "z.txt" << QStringList{"CISLO\tKM\tODSTRANENO\tZAVADA", "13\t4\tne\tit's"};
}

void tst_GridExport::textFormats()
{
    QFETCH(QString, file);
    QFETCH(QStringList, expected);
    // Defect 107 gets only a description holding the separator, quotes and control character 0x01;
    // its other fields stay empty.
    insertRows(m_fx->deva(), QStringLiteral("Zavady"), {QStringLiteral("IN"), QStringLiteral("ZAVADA")},
               {{107, QStringLiteral("x;\"y\"\x01")}});
    show(QStringLiteral("Zavady"), QStringLiteral("IN"), {"CISLO", "KM", "ODSTRANENO", "ZAVADA"});
    QTemporaryDir dir;
    const QString path = dir.filePath(file);
    QVERIFY(m_grid->exportTo(path, DataGrid::formatForPath(path)));
    const QString content = QString::fromUtf8(readAll(path));
    for (const QString &e : expected)
        QVERIFY2(content.contains(e), qPrintable(e + QStringLiteral(" in:\n") + content));
    // Only the XML output must parse as XML; the HTML output is checked by its fragments alone.
    if (file.endsWith(QLatin1String(".xml")))
        QCOMPARE(xmlError(content), QString());
    QCOMPARE(filesIn(dir.path()), QStringList{file});
    QCOMPARE(m_ui.texts(QStringLiteral("information")),
             QStringList{QStringLiteral("Data byla uložena do souboru %1.").arg(path)});
    QCOMPARE(m_ui.busyDepth, 0);
}

// For each of the two formats there are two rows. One target sits in a folder that does not exist.
// The other names an existing folder: "folder." plus the extension, since mid(2) drops "z.".
void tst_GridExport::unwritableTarget_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    for (const char *f : {"z.xlsx", "z.csv"}) {
        QTest::addRow("%s in a missing folder", f)
            << QStringLiteral("chybí/") + QLatin1String(f) << QStringLiteral("složka neexistuje");
        QTest::addRow("%s over a folder", f)
            << QStringLiteral("folder.") + QLatin1String(f).mid(2) << QStringLiteral("v cestě je složka");
    }
    // An empty file name, which also gives formatForPath an empty path.
    QTest::addRow("no name") << QString() << QStringLiteral("chybí název souboru");
}

void tst_GridExport::unwritableTarget()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    show(QStringLiteral("Zavady"), QStringLiteral("IN"));
    QTemporaryDir dir;
    // The folders that the "over a folder" rows point at. filesIn ignores folders, so the final
    // check still expects an empty list.
    QDir(dir.path()).mkdir(QStringLiteral("folder.xlsx"));
    QDir(dir.path()).mkdir(QStringLiteral("folder.csv"));
    // The no-name row keeps the path empty, so the expected message shows an empty name before the
    // reason.
    const QString path = file.isEmpty() ? QString() : dir.filePath(file);
    // A failed export returns false and shows one error naming the path and the reason, with no
    // information box.
    QVERIFY(!m_grid->exportTo(path, DataGrid::formatForPath(file)));
    QCOMPARE(
        m_ui.texts(QStringLiteral("error")),
        QStringList{QStringLiteral("Nelze vytvořit výstupní exportní soubor %1: %2.").arg(path, reason)});
    QVERIFY(m_ui.texts(QStringLiteral("information")).isEmpty());
    QCOMPARE(filesIn(dir.path()), QStringList());
    QCOMPARE(m_ui.busyDepth, 0);
}

void tst_GridExport::cancelLeavesFileAsItWas_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("existing");
    for (const char *f : {"z.xlsx", "z.csv", "z.html", "z.xml", "z.txt"}) {
        QTest::addRow("%s over a file", f) << QString::fromLatin1(f) << true;
        QTest::addRow("%s new", f) << QString::fromLatin1(f) << false;
    }
}

void tst_GridExport::cancelLeavesFileAsItWas()
{
    QFETCH(QString, file);
    QFETCH(bool, existing);
    // Three steps' worth of extra defects make sure progress is reported at least at ProgressStep
    // before the export ends.
    addManyDefects(3 * GridExporter::ProgressStep);
    show(QStringLiteral("Zavady"), QStringLiteral("IN"));
    QTemporaryDir dir;
    const QString path = dir.filePath(file);
    // Content the cancelled export must leave untouched, byte for byte.
    const QByteArray before = "the export of last week\n";
    if (existing) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    // The person cancels once two thousand rows are written.
    qint64 cancelledAt = -1;
    m_ui.onProgress = [&](qint64 done) {
        // Reports below one step let the export go on by returning true. The first report at or
        // past ProgressStep returns false, which cancels it.
        if (done < GridExporter::ProgressStep)
            return true;
        cancelledAt = done;
        return false;
    };
    QVERIFY(!m_grid->exportTo(path, DataGrid::formatForPath(path)));
    // The test expects cancellation at exactly ProgressStep, so progress must be reported at
    // multiples of the step.
    QCOMPARE(cancelledAt, qint64(GridExporter::ProgressStep));
    // A new target is not created at all. An existing one keeps its old bytes, so the export must
    // not have written into it before finishing.
    QCOMPARE(filesIn(dir.path()), existing ? QStringList{file} : QStringList());
    if (existing)
        QCOMPARE(readAll(path), before);
    // The person chose to stop: no box about it.
    QCOMPARE(m_ui.texts(QStringLiteral("error")), QStringList());
    QCOMPARE(m_ui.texts(QStringLiteral("information")), QStringList());
    QCOMPARE(m_ui.busyDepth, 0);
}

void tst_GridExport::rowsChangedMidway()
{
    QFETCH(QString, file);
    // Two steps of extra rows guarantee that the progress callback, and with it the refresh, runs
    // while rows are still being written.
    addManyDefects(2 * GridExporter::ProgressStep);
    show(QStringLiteral("Zavady"), QStringLiteral("IN"));
    QTemporaryDir dir;
    const QString path = dir.filePath(file);
    // While the progress lets events through, the table is read anew (another workstation's change).
    m_ui.onProgress = [&](qint64) {
        // Reloads the table under the running export; returning true means the export is not
        // cancelled, so the failure that follows comes from the refresh alone.
        m_table->refresh();
        return true;
    };
    QVERIFY(!m_grid->exportTo(path, DataGrid::formatForPath(path)));
    QCOMPARE(m_ui.texts(QStringLiteral("error")),
             QStringList{QStringLiteral("Nelze vytvořit výstupní exportní soubor %1: data se během exportu "
                                        "změnila.")
                             .arg(path)});
    // The failed export leaves neither the target nor any temporary file.
    QCOMPARE(filesIn(dir.path()), QStringList());
}

void tst_GridExport::halfEditedRowIsPostedFirst()
{
    show(QStringLiteral("Zavady"), QStringLiteral("IN"), {"IN", "ZAVADA"});
    // Row 1 in IN order is defect 102; its description is changed but not posted.
    m_table->goToRow(1);
    m_table->edit();
    m_table->fieldByName(QStringLiteral("ZAVADA")).setValue(QStringLiteral("opraveno"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("z.csv"));
    // Exported in CSV without a path-based format, so the check can look for the exact line with
    // its \r\n end.
    QVERIFY(m_grid->exportTo(path, DataGrid::ExportFormat::Csv));
    // The export posted the pending edit first, so the table is back in browse state and the file
    // holds the edited value.
    QCOMPARE(m_table->state(), DataSetState::Browse);
    QVERIFY2(readAll(path).contains("102;opraveno\r\n"), readAll(path).constData());
}

void tst_GridExport::fullSheetIsRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("full.xlsx"));
    XlsxSheetWriter sheet(path);
    QVERIFY(sheet.open(QStringLiteral("List")));
    // Fills the sheet to exactly MaxRows rows, each of which must still be accepted.
    for (int r = 0; r < XlsxSheetWriter::MaxRows; ++r)
        QVERIFY(sheet.beginRow());
    // Reaching the limit is not yet a failure; only a row beyond it is.
    QVERIFY(!sheet.failed());
    // The extra row is refused, and finish then reports failure too, carrying the reason in
    // errorString.
    QVERIFY(!sheet.beginRow());
    QVERIFY(!sheet.finish());
    // The message names 1048576, the row limit of a spreadsheet sheet.
    QCOMPARE(sheet.errorString(), QStringLiteral("list sešitu pojme nejvýše 1048576 řádků"));
}

void tst_GridExport::progressDialog()
{
    QWidget window;
    window.show();
    {
        // Quick work never shows the dialog (unless the machine stalled past the half second).
        QElapsedTimer quickClock;
        quickClock.start();
        // A total of 10 with 5 done; advance returns true because nothing was cancelled.
        QtProgress quick(&window, QStringLiteral("Export do souboru z.csv"), 10);
        QVERIFY(quick.advance(5));
        // The dialog may only be visible if the half-second show delay really passed while the
        // code ran.
        QVERIFY(!quick.dialog()->isVisible() || quickClock.elapsed() >= QtProgress::ShowAfterMs);
    }

    QtProgress progress(&window, QStringLiteral("Export do souboru z.xlsx"), 1000);
    QElapsedTimer clock;
    clock.start();
    qint64 done = 0;
    // Advances every 20 ms until the dialog appears, giving up after 5 seconds. advance has to let
    // events through for the delayed show to happen.
    while (!progress.dialog()->isVisible() && clock.elapsed() < 5000) {
        QThread::msleep(20);
        QVERIFY(progress.advance(++done));
    }
    QVERIFY(progress.dialog()->isVisible());
    // The dialog appeared no earlier than ShowAfterMs.
    QVERIFY(clock.elapsed() >= QtProgress::ShowAfterMs);
    QCOMPARE(progress.dialog()->labelText(), QStringLiteral("Export do souboru z.xlsx"));
    // A busy override cursor is expected while the dialog is up; with no override cursor the
    // comparison uses the arrow and fails.
    QCOMPARE(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor,
             Qt::BusyCursor);
    // The first push button found in the dialog is taken as its cancel button, and its caption is
    // checked.
    auto *cancel = progress.dialog()->findChild<QPushButton *>();
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), GridTexts::Cancel);
    // The click waits in the queue until the work reports progress again.
    QTimer::singleShot(0, cancel, [cancel] { QTest::mouseClick(cancel, Qt::LeftButton); });
    // The queued click runs inside this advance call, which then returns false to report the
    // cancel.
    QVERIFY(!progress.advance(++done));
}

QTEST_MAIN(tst_GridExport)
#include "tst_gridexport.moc"
