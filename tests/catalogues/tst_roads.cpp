// The districts window (districts above, the sections of the current one below, the schedule) and the
// roads window (the sections of every district, the designation rules, the recomputation), driven with
// the mouse and the keyboard as a person drives them.

#include "CatalogueCommands.h"
#include "CatalogueFixture.h"
#include "DBNavigator.h"
#include "DBStatusLabel.h"
#include "DataGrid.h"
#include "GridView.h"
#include "ReportDocument.h"
#include "ReportPreviewer.h"
#include "TOkruhForm.h"
#include "TSilniceForm.h"
#include "TTiskFastForm.h"
#include "app/AppFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace lerk;
using namespace lerk::test;

namespace {

// Stands in for the preview window: notes the template and the text of every page.
class RecordingPreviewer : public ReportPreviewer
{
public:
    // layoutAll runs before the pages are read, so every page has its items; their texts for the
    // whole report become one entry.
    void showPreview(ReportDocument &document) override
    {
        templates << document.templateFile();
        document.layoutAll();
        QStringList text;
        for (int p = 0; p < document.pageCount(); ++p)
            for (const ReportPages::Item &item : document.pageItems(p))
                text << item.text;
        // One joined text per preview, in the order shown, beside its template.
        texts << text.join(QLatin1Char('\n'));
        if (onShow)
            onShow();
    }
    QStringList templates;
    QStringList texts;
    std::function<void()> onShow;
};

// Notes where the navigator of the roads window was while the hourglass showed.
class RoadsUi : public ScriptedUi
{
public:
    // onBusy runs only when the hourglass goes on, and before the base class records it, so the
    // hook sees the state as the busy call starts.
    void setBusy(bool busy) override
    {
        if (busy && onBusy)
            onBusy();
        ScriptedUi::setBusy(busy);
    }
    std::function<void()> onBusy;
};

// The question asked before a district is deleted together with its sections.
const QString Cascade = QStringLiteral("Smazat okruh a silnice - relaci");

} // namespace

// Both windows share one data module; the sections table is linked to the districts while the
// districts window is open and unlinked when it closes.
class tst_Roads : public QObject
{
    Q_OBJECT

    DataFixture f;
    RoadsUi ui;
    RecordingPreviewer previewer;
    std::unique_ptr<TTiskFastForm> tisk;
    std::unique_ptr<CatalogueWindow> window;

    // Three districts (0101 and 0102 under centre 01, 0201 under 02) with two, three and one
    // sections, six in all; 0201's PRICTI of 0 is what scheduleRefusedWithoutInterval needs.
    void setUpData(bool readOnly = false)
    {
        f.setUp(false);
        f.dm = std::make_unique<TDataModule1>(*f.session, ui);
        f.insert(QStringLiteral("Os"), {QStringLiteral("OS"), QStringLiteral("STREDISKO")},
                 {{"01", "Jihlava"}, {"02", "Třebíč"}});
        f.insert(QStringLiteral("Okruh"),
                 {QStringLiteral("OS"), QStringLiteral("OKRUH"), QStringLiteral("POCTYDEN"),
                  QStringLiteral("PRICTI"), QStringLiteral("CESTMISTR"), QStringLiteral("DELKA")},
                 {{"01", "0101", 2.0, 4.0, "Novák", 41.5},
                  {"01", "0102", 1.0, 13.0, "Dvořák", 37.25},
                  {"02", "0201", 3.0, 0.0, "Svoboda", 12.0}});
        // The designations ?/12 (class 2) and 7/40 (class 7) are seeded as the recomputation would
        // not leave them; recomputationFromTheButton expects II/12 and ?/40.
        f.insert(QStringLiteral("Silnice"),
                 {QStringLiteral("OKRUH"), QStringLiteral("TRIDA"), QStringLiteral("SILNICE1"),
                  QStringLiteral("PORADI"), QStringLiteral("POPIS"), QStringLiteral("Silnice")},
                 {{"0101", "1", "34", 1, "Jihlava - Pelhřimov", "I/34"},
                  {"0101", "2", "12", 2, "Pelhřimov - Kamenice", "?/12"},
                  {"0102", "3", "3521", 1, "Telč - Mrákotín", "III/3521"},
                  {"0102", "2", "112", 2, "Telč - Slavonice", "II/112"},
                  {"0102", "7", "40", 3, "Polní cesta", "7/40"},
                  {"0201", "2", "360", 1, "Třebíč - Jaroměřice", "II/360"}});
        if (readOnly)
            f.dm->SetReadOnlyTables();
        tisk = std::make_unique<TTiskFastForm>(*f.dm, ui, previewer);
    }

    // The window is owned by the window member; the raw pointer comes back typed, so tests can
    // reach members of the concrete window.
    template <typename W> W *open()
    {
        auto *w = new W(*f.dm, ui, tisk.get());
        window.reset(w);
        window->resize(1100, 800);
        window->show();
        QApplication::setActiveWindow(window.get());
        // An inactive window here only warns and the test goes on.
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("window not active");
        // The focus starts in the first grid, the districts in TOkruhForm and the sections in
        // TSilniceForm.
        grid("cxGrid1")->view()->setFocus();
        QCoreApplication::processEvents();
        return w;
    }

    // A missing grid ends the run, as controlOf does for a missing control.
    DataGrid *grid(const char *name) const
    {
        auto *g = window->findChild<DataGrid *>(QString::fromLatin1(name));
        if (!g)
            qFatal("no grid %s", name);
        return g;
    }
    template <typename T> T *control(const char *name) const { return controlOf<T>(window.get(), name); }
    void clickCell(const char *gridName, int row, const QString &field)
    {
        clickCellOf(grid(gridName), row, field);
    }
    QString cell(const char *gridName, int row, const QString &field) const
    {
        return cellOf(grid(gridName), row, field);
    }
    // The values of one column in the rows the grid shows, the new-item row left out.
    QStringList column(const char *gridName, const QString &field) const
    {
        DataGrid *g = grid(gridName);
        QStringList out;
        // Starts at row 1 to leave out the new-item row at row 0.
        for (int r = 1; r < g->model()->rowCount(); ++r)
            out << cell(gridName, r, field);
        return out;
    }
    // Any button by name, a toolbar button or Close; processEvents lets the click's work finish.
    void click(const char *button)
    {
        QTest::mouseClick(control<QAbstractButton>(button), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // Types a new value into a cell of a stored row, as F2 and typing over it does.
    void retype(const char *gridName, int row, const QString &field, const QString &text)
    {
        clickCell(gridName, row, field);
        // F2 opens the editor on the stored value, which selectAll lets the typed text replace;
        // nothing is confirmed here.
        press(grid(gridName)->view(), Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->selectAll();
        type(editor, text);
    }
    QStringList tydenRows()
    {
        QStringList out;
        // Reads the schedule rows from the local database, sorted by week, as district:week, e.g.
        // 0102:27.
        QSqlQuery q = f.localDb().exec(QStringLiteral("SELECT Okruh, Tyden FROM Tyden ORDER BY Tyden"));
        while (q.next())
            out << q.value(0).toString() + QLatin1Char(':') + QString::number(q.value(1).toInt());
        return out;
    }

private slots:
    void cleanup()
    {
        // The window goes first because it uses tisk and the data module; fresh previewer and ui
        // objects drop recorded lists and hooks.
        window.reset();
        tisk.reset();
        previewer = RecordingPreviewer();
        ui = RoadsUi();
        f.tearDown();
    }

    // Clicking another district changes the sections below; printing and exporting them covers only
    // those; closing removes the link and the roads window shows every section again.
    void sectionsFollowTheCurrentDistrict()
    {
        setUpData();
        QTemporaryDir out;
        // The export path is queued before the window opens.
        ui.paths << out.filePath(QStringLiteral("useky.xlsx"));
        open<TOkruhForm>();
        // Both grids open at their top, the new-item rows in sight.
        QCOMPARE(grid("cxGrid1")->view()->rowAt(0), 0);
        QCOMPARE(grid("cxGrid2")->view()->rowAt(0), 0);
        QCOMPARE(grid("cxGrid2")->newItemRowText(), QStringLiteral("Nový záznam - závada"));
        // Both grids show their group-by box.
        QVERIFY(grid("cxGrid1")->isGroupByBoxVisible() && grid("cxGrid2")->isGroupByBoxVisible());
        QCOMPARE(column("cxGrid1", QStringLiteral("OKRUH")), (QStringList{"0101", "0102", "0201"}));
        // OS_Popis shows the name of the district's centre, looked up by its OS code.
        QCOMPARE(cell("cxGrid1", 1, QStringLiteral("OS_Popis")), QStringLiteral("Jihlava"));
        // On opening the first district, 0101, is current, so its two sections show below.
        QCOMPARE(column("cxGrid2", QStringLiteral("POPIS")),
                 (QStringList{"Jihlava - Pelhřimov", "Pelhřimov - Kamenice"}));

        // A non-key cell of row 2 makes 0102 current without starting an edit.
        clickCell("cxGrid1", 2, QStringLiteral("CESTMISTR"));
        QCOMPARE(f.dm->OkruhTable.fieldByName(QStringLiteral("OKRUH")).asString(), QStringLiteral("0102"));
        QCOMPARE(column("cxGrid2", QStringLiteral("PORADI")), (QStringList{"1", "2", "3"}));
        QCOMPARE(column("cxGrid2", QStringLiteral("Silnice")), (QStringList{"III/3521", "II/112", "7/40"}));
        // The sections' label counts only those of 0102: first of three.
        QCOMPARE(control<DBStatusLabel>("DBStatusLabel2")->text(), QStringLiteral("1 / 3"));

        QStringList printed;
        // The section count is read while the preview is up, to show the print used the linked
        // table.
        previewer.onShow = [&] { printed << QString::number(f.dm->SilniceTable.recordCount()); };
        click("SpeedButton6");
        QCOMPARE(previewer.templates.size(), 1);
        QVERIFY2(previewer.templates.first().endsWith(QLatin1String("frf/SilniceU.frf")),
                 qPrintable(previewer.templates.first()));
        // Only 0102's three sections were in the table the report walked.
        QCOMPARE(printed, QStringList{"3"});
        QVERIFY2(previewer.texts.first().contains(QStringLiteral("Telč - Slavonice")),
                 qPrintable(previewer.texts.first()));
        // A section of 0101 must not appear in the report.
        QVERIFY(!previewer.texts.first().contains(QStringLiteral("Jihlava - Pelhřimov")));
        click("SpeedButton7");
        // The export is handed on to be opened by its full path.
        QCOMPARE(ui.texts(QStringLiteral("open")), QStringList{out.filePath(QStringLiteral("useky.xlsx"))});

        clickCell("cxGrid1", 3, QStringLiteral("CESTMISTR"));
        QCOMPARE(column("cxGrid2", QStringLiteral("POPIS")), QStringList{"Třebíč - Jaroměřice"});

        // A district being typed has no sections yet; dropping it brings back those of the current one.
        clickCell("cxGrid1", 0, QStringLiteral("OKRUH"));
        type(grid("cxGrid1")->view(), QStringLiteral("0301"));
        QCOMPARE(f.dm->OkruhTable.state(), DataSetState::Insert);
        // An unstored district has no sections, so the lower grid is empty.
        QCOMPARE(column("cxGrid2", QStringLiteral("POPIS")), QStringList());
        QVERIFY2(control<DBStatusLabel>("DBStatusLabel2")->text().endsWith(QLatin1String("/ 0")),
                 qPrintable(control<DBStatusLabel>("DBStatusLabel2")->text()));
        press(grid("cxGrid1")->view(), Qt::Key_Escape);
        press(grid("cxGrid1")->view(), Qt::Key_Escape);
        // The first Escape drops the cell's text and the second the row.
        QCOMPARE(f.dm->OkruhTable.state(), DataSetState::Browse);
        // Back to 0201's single section.
        QCOMPARE(column("cxGrid2", QStringLiteral("POPIS")).size(), 1);

        click("BitBtn1");
        QVERIFY(!window->isVisible());
        // Closing the districts window removes the link, so the sections table holds all six
        // again.
        QCOMPARE(f.dm->SilniceTable.masterSource(), nullptr);
        QCOMPARE(f.dm->SilniceTable.recordCount(), 6);
        // None of the recorded texts contains !, the mark these refusal messages carry.
        QCOMPARE(ui.texts({}).filter(QStringLiteral("!")), QStringList());

        open<TSilniceForm>();
        // SpeedButton1 in the roads window prints every section.
        click("SpeedButton1");
        QCOMPARE(previewer.templates.size(), 2);
        QVERIFY2(previewer.templates.last().endsWith(QLatin1String("frf/Silnice.frf")),
                 qPrintable(previewer.templates.last()));
        // The roads print saw all six sections, not the three of the last linked district.
        QCOMPARE(printed.last(), QStringLiteral("6"));
        // The sections are shown by district and then by order.
        QCOMPARE(column("cxGrid1", QStringLiteral("OKRUH")),
                 (QStringList{"0101", "0101", "0102", "0102", "0102", "0201"}));
        QCOMPARE(column("cxGrid1", QStringLiteral("PORADI")), (QStringList{"1", "2", "1", "2", "3", "1"}));
    }

    // A section typed into the new-item row below takes the current district's code; the class and the
    // road number give its designation.
    void appendedSectionTakesTheDistrict()
    {
        setUpData();
        open<TOkruhForm>();
        clickCell("cxGrid1", 2, QStringLiteral("CESTMISTR"));
        QWidget *view = grid("cxGrid2")->view();
        // Row 0 of the sections grid is its new-item row; PORADI is its first editable cell.
        clickCell("cxGrid2", 0, QStringLiteral("PORADI"));
        type(view, QStringLiteral("4"));
        press(view, Qt::Key_Return);
        // Enter after the order moves to the class.
        QCOMPARE(grid("cxGrid2")->currentColumn(), grid("cxGrid2")->columnOf(QStringLiteral("TRIDA")));
        type(view, QStringLiteral("2"));
        press(view, Qt::Key_Return);
        type(view, QStringLiteral("150"));
        press(view, Qt::Key_Return);
        // The description is left in its editor; Close stores it.
        type(view, QStringLiteral("Mrákotín - Dačice"));
        click("BitBtn1");
        QVERIFY(!window->isVisible());
        QCOMPARE(ui.texts(), QStringList());
        // The district code came from the current district, 0102, and class 2 with road 150 gave
        // II/150.
        QCOMPARE(
            f.value(QStringLiteral("SELECT OKRUH || ' ' || TRIDA || ' ' || SILNICE1 || ' ' || Silnice FROM "
                                   "Silnice WHERE POPIS = 'Mrákotín - Dačice'"))
                .toString(),
            QStringLiteral("0102 2 150 II/150"));
        // Six seeded sections plus the new one.
        QCOMPARE(f.count(QStringLiteral("Silnice")), 7);
    }

    void cascadeDelete_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes: the district and its sections go") << true;
        QTest::newRow("No: nothing goes") << false;
    }

    void cascadeDelete()
    {
        QFETCH(bool, yes);
        setUpData();
        // The answer to the cascade question, queued before the window opens.
        ui.answers << yes;
        open<TOkruhForm>();
        clickCell("cxGrid1", 2, QStringLiteral("CESTMISTR"));
        // Deleting the current district 0102, which has three sections.
        QTest::mouseClick(control<DBNavigator>("DBNavigator1")->button(DBNavigator::Delete), Qt::LeftButton);
        QCoreApplication::processEvents();
        // The cascade question is the only text; no other message or confirmation appears.
        QCOMPARE(ui.texts(), QStringList{Cascade});
        // After the question the focus is back in the districts grid.
        QCOMPARE(QApplication::focusWidget(), grid("cxGrid1")->view());
        QCOMPARE(f.count(QStringLiteral("Okruh"), QStringLiteral("OKRUH = '0102'")), yes ? 0 : 1);
        QCOMPARE(f.count(QStringLiteral("Silnice"), QStringLiteral("OKRUH = '0102'")), yes ? 0 : 3);
        // Yes removes 0102's three sections, leaving 6 - 3 = 3; No leaves all six.
        QCOMPARE(f.count(QStringLiteral("Silnice")), yes ? 3 : 6);
        QCOMPARE(column("cxGrid1", QStringLiteral("OKRUH")),
                 (yes ? QStringList{"0101", "0201"} : QStringList{"0101", "0102", "0201"}));
        // The sections below are those of the district now current.
        const QString current = f.dm->OkruhTable.fieldByName(QStringLiteral("OKRUH")).asString();
        // After the deletion the next district, 0201, is current; after No, 0102 stays current.
        QCOMPARE(current, yes ? QStringLiteral("0201") : QStringLiteral("0102"));
        QCOMPARE(column("cxGrid2", QStringLiteral("POPIS")).size(), yes ? 1 : 3);
        click("BitBtn1");
        QVERIFY(!window->isVisible());
    }

    // "Harmonogram" with the district's interval still in its editor: the edit is stored, the report
    // gets that district's weeks and its sections, and afterwards the schedule table is unlinked and
    // closed with the weeks kept.
    void scheduleOfTheDistrictInEdit()
    {
        setUpData();
        open<TOkruhForm>();
        // The interval of 0102 is changed from 13 to 26 and left in its editor.
        retype("cxGrid1", 2, QStringLiteral("PRICTI"), QStringLiteral("26"));
        QStringList linked;
        QStringList sections;
        // While the preview is up, collects the weeks of the linked schedule table and the number
        // of linked sections.
        previewer.onShow = [&] {
            Table &t = f.dm->TydenTable;
            for (t.first(); !t.eof(); t.next())
                linked << QString::number(t.fieldByName(QStringLiteral("Tyden")).asInteger());
            sections << QString::number(f.dm->SilniceTable.recordCount());
        };
        // SpeedButton5 in the districts window prints the schedule.
        click("SpeedButton5");
        QCOMPARE(ui.texts(), QStringList());
        QCOMPARE(previewer.templates.size(), 1);
        QVERIFY2(previewer.templates.first().endsWith(QLatin1String("frf/HARMONOGRAM.frf")),
                 qPrintable(previewer.templates.first()));
        // The edit was stored before the report ran.
        QCOMPARE(f.value(QStringLiteral("SELECT PRICTI FROM Okruh WHERE OKRUH = '0102'")).toDouble(), 26.0);
        // With an interval of 26 the linked weeks are 1 and 27.
        QCOMPARE(linked, (QStringList{"1", "27"}));
        // The report saw only 0102's three sections.
        QCOMPARE(sections, QStringList{"3"});
        const QString text = previewer.texts.first();
        QVERIFY2(text.contains(QStringLiteral("Harmonogram prohlídek okruhu 0102")),
                 qPrintable(text.left(400)));
        QVERIFY2(text.contains(QStringLiteral("Telč - Mrákotín")), qPrintable(text));
        // The weeks stay in the local database after the print.
        QCOMPARE(tydenRows(), (QStringList{"0102:1", "0102:27"}));
        QVERIFY(!f.dm->TydenTable.isActive());
        QCOMPARE(f.dm->TydenTable.masterSource(), nullptr);
        // The sections stay linked while the window is open.
        QCOMPARE(f.dm->SilniceTable.masterSource(), &f.dm->OkruhTable);
        // The edited district's row is still current after the print.
        QCOMPARE(grid("cxGrid1")->view()->currentIndex().row(), 2);
    }

    void scheduleRefusedWithoutInterval()
    {
        setUpData();
        open<TOkruhForm>();
        // Row 3 is 0201, whose PRICTI is 0.
        clickCell("cxGrid1", 3, QStringLiteral("CESTMISTR"));
        click("SpeedButton5");
        QCOMPARE(ui.texts(), QStringList{"Nejprve zadejte Přičti !!!"});
        QCOMPARE(previewer.templates, QStringList());
        // A refused schedule writes no weeks.
        QCOMPARE(tydenRows(), QStringList());
    }

    // A read-only user prints the districts, the sections and the schedule, and changes nothing.
    void readOnlyUserPrintsButCannotChange()
    {
        setUpData(true);
        open<TOkruhForm>();
        // The districts, sections and schedule prints, in that order, all allowed without write
        // access.
        click("SpeedButton1");
        click("SpeedButton6");
        click("SpeedButton5");
        QCOMPARE(previewer.templates.size(), 3);
        QVERIFY(previewer.templates[0].endsWith(QLatin1String("frf/OKRUH.frf")));
        QVERIFY(previewer.templates[1].endsWith(QLatin1String("frf/SilniceU.frf")));
        QVERIFY(previewer.templates[2].endsWith(QLatin1String("frf/HARMONOGRAM.frf")));
        QCOMPARE(ui.texts(QStringLiteral("error")), QStringList());

        clickCell("cxGrid1", 1, QStringLiteral("CESTMISTR"));
        // Typing over the CESTMISTR of row 1 and confirming it.
        type(grid("cxGrid1")->view(), QStringLiteral("Jiný"));
        press(grid("cxGrid1")->view(), Qt::Key_Return);
        clickCell("cxGrid2", 0, QStringLiteral("PORADI"));
        type(grid("cxGrid2")->view(), QStringLiteral("9"));
        press(grid("cxGrid2")->view(), Qt::Key_Return);
        // Deleting a section through the lower navigator is refused with an error.
        control<DBNavigator>("DBNavigator2")->click(DBNavigator::Delete);
        QVERIFY(!ui.texts(QStringLiteral("error")).isEmpty());
        click("BitBtn1");
        QVERIFY(!window->isVisible());
        QCOMPARE(f.count(QStringLiteral("Silnice")), 6);
        // Row 1's district still has its seeded CESTMISTR, found once.
        QCOMPARE(f.count(QStringLiteral("Okruh"), QStringLiteral("CESTMISTR = 'Novák'")), 1);
        // Closing unlinks the sections even for a read-only user.
        QCOMPARE(f.dm->SilniceTable.masterSource(), nullptr);

        // The roads window: the recomputation is refused as an edit is.
        ui.clear();
        open<TSilniceForm>();
        click("SpeedButton5");
        // No beep: the beep marks a finished recomputation, which did not run.
        QCOMPARE(ui.beeps, 0);
        const QStringList errors = ui.texts(QStringLiteral("error"));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(QStringLiteral("jen pro čtení")), qPrintable(errors.first()));
        // The seeded ?/12 was not recomputed to II/12.
        QCOMPARE(f.value(QStringLiteral("SELECT Silnice FROM Silnice WHERE SILNICE1 = '12'")).toString(),
                 QStringLiteral("?/12"));
    }

    // A section being typed below keeps the window open when it cannot be stored, with the link intact.
    void refusedSectionKeepsTheWindowAndTheLink()
    {
        setUpData();
        open<TOkruhForm>();
        QWidget *view = grid("cxGrid2")->view();
        // District 0101 is current on opening, so the new section belongs to it.
        clickCell("cxGrid2", 0, QStringLiteral("PORADI"));
        type(view, QStringLiteral("2"));
        press(view, Qt::Key_Return);
        type(view, QStringLiteral("2"));
        press(view, Qt::Key_Return);
        // Order 2, class 2 and road 12 under 0101 repeat a stored section, so the post on Close is
        // refused; 12 is still in its editor.
        type(view, QStringLiteral("12"));
        click("BitBtn1");
        QVERIFY(window->isVisible());
        QCOMPARE(ui.texts(), QStringList{" Duplicitní číslo - Okruh, Třída, Silnice, Pořadí !!! "});
        // The refusal keeps the link, so the sections still follow the districts.
        QCOMPARE(f.dm->SilniceTable.masterSource(), &f.dm->OkruhTable);
        // The section stays in Insert for the person to correct.
        QCOMPARE(f.dm->SilniceTable.state(), DataSetState::Insert);
    }

    void sectionOfUnstoredDistrictRefused_data()
    {
        QTest::addColumn<bool>("newDistrict");
        QTest::newRow("new district, not posted") << true;
        QTest::newRow("district's new code, not posted") << false;
    }

    // A section cannot be stored for a district that is not: typed below a new district, or below a
    // district whose new code is not posted, it is refused with a message naming the districts, and
    // cancelling the district leaves no section behind without its district.
    void sectionOfUnstoredDistrictRefused()
    {
        QFETCH(bool, newDistrict);
        setUpData();
        open<TOkruhForm>();
        // Either a new district in the new-item row, or 0102's code changed to 0109; neither is
        // posted.
        if (newDistrict) {
            clickCell("cxGrid1", 0, QStringLiteral("OKRUH"));
            type(grid("cxGrid1")->view(), QStringLiteral("0301"));
        } else {
            retype("cxGrid1", 2, QStringLiteral("OKRUH"), QStringLiteral("0109"));
        }
        // Enter moves to the next cell without posting the district.
        press(grid("cxGrid1")->view(), Qt::Key_Return);
        QCOMPARE(f.dm->OkruhTable.state(), newDistrict ? DataSetState::Insert : DataSetState::Edit);

        QWidget *view = grid("cxGrid2")->view();
        clickCell("cxGrid2", 0, QStringLiteral("PORADI"));
        type(view, QStringLiteral("4"));
        press(view, Qt::Key_Return);
        // The section is posted explicitly through the lower navigator's Post button.
        QTest::mouseClick(control<DBNavigator>("DBNavigator2")->button(DBNavigator::Post), Qt::LeftButton);
        QCoreApplication::processEvents();
        const QStringList errors = ui.texts(QStringLiteral("error"));
        QVERIFY(!errors.isEmpty());
        // Every error must carry the not-stored text; no other error is allowed.
        QCOMPARE(errors.filter(QStringLiteral("Okruh není uložen")).size(), errors.size());
        // The refused section does not stay in Insert.
        QVERIFY(f.dm->SilniceTable.state() != DataSetState::Insert);

        // The person gives up the section and the district.
        press(view, Qt::Key_Escape);
        // Cancel on the districts' navigator drops the unposted district or code.
        QTest::mouseClick(control<DBNavigator>("DBNavigator1")->button(DBNavigator::Cancel), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(f.dm->OkruhTable.state(), DataSetState::Browse);
        click("BitBtn1");
        QVERIFY(!window->isVisible());
        // No stored section is left without its district.
        QCOMPARE(f.count(QStringLiteral("Silnice"), QStringLiteral("OKRUH NOT IN (SELECT OKRUH FROM Okruh)")),
                 0);
        // Six sections and three districts, as seeded.
        QCOMPARE(f.count(QStringLiteral("Silnice")), 6);
        QCOMPARE(f.count(QStringLiteral("Okruh")), 3);
    }

    // Each row retypes one field of the section in row 2 (class 2, road 12, seeded ?/12) and gives
    // the message and the class and designation expected.
    void designationRules_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("trida");
        QTest::addColumn<QString>("silnice");
        QTest::newRow("class 3") << "TRIDA"
                                 << "3"
                                 << ""
                                 << "3"
                                 << "III/12";
        // Class 5 is refused with its message and set to 1, giving I/12.
        QTest::newRow("class 5 becomes 1") << "TRIDA"
                                           << "5"
                                           << "Špatné číslo třídy - 1, 2, 3 !!!"
                                           << "1"
                                           << "I/12";
        QTest::newRow("road number") << "SILNICE1"
                                     << "602"
                                     << ""
                                     << "2"
                                     << "II/602";
        // Order 0 raises its message but leaves class and designation as they were, ?/12.
        QTest::newRow("section 0 is kept") << "PORADI"
                                           << "0"
                                           << "Zadejte pořadí úseku !!!"
                                           << "2"
                                           << "?/12";
    }

    // In the roads window, a value typed into a section's cell and confirmed with Enter sets off the rule
    // of its field; the grid shows the stored designation.
    void designationRules()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, trida);
        QFETCH(QString, silnice);
        setUpData();
        open<TSilniceForm>();
        // Confirms that row 2 is the section the data rows describe.
        QCOMPARE(cell("cxGrid1", 2, QStringLiteral("POPIS")), QStringLiteral("Pelhřimov - Kamenice"));
        retype("cxGrid1", 2, field, typed);
        // Enter confirms the edit, which sets off the field's rule.
        press(grid("cxGrid1")->view(), Qt::Key_Return);
        QCOMPARE(ui.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(cell("cxGrid1", 2, QStringLiteral("TRIDA")), trida);
        QCOMPARE(cell("cxGrid1", 2, QStringLiteral("Silnice")), silnice);
        click("BitBtn1");
        QVERIFY(!window->isVisible());
        // The stored designation matches what the grid showed.
        QCOMPARE(f.value(QStringLiteral("SELECT Silnice FROM Silnice WHERE POPIS = 'Pelhřimov - Kamenice'"))
                     .toString(),
                 silnice);
        // Closing left the table on its first section.
        QCOMPARE(f.dm->SilniceTable.recNo(), 1);
    }

    // "Přepočet": the navigator is off the table while the hourglass shows, every stored designation is
    // what the class and road number give, the grid shows it, and the run ends with a beep.
    void recomputationFromTheButton()
    {
        setUpData();
        // The typed pointer gives direct access to the navigator and the buttons.
        auto *w = open<TSilniceForm>();
        QList<DataSet *> navigatorWhileBusy;
        // Records the navigator's data set each time the hourglass goes on.
        ui.onBusy = [&] { navigatorWhileBusy << w->DBNavigator1->dataSet(); };
        QCOMPARE(w->SpeedButton5->text(), QStringLiteral("&Přepočet"));
        click("SpeedButton5");
        // One busy start, with the navigator detached from the table during the run.
        QCOMPARE(navigatorWhileBusy, QList<DataSet *>{nullptr});
        // The navigator is back on the sections table afterwards.
        QCOMPARE(w->DBNavigator1->dataSet(), &f.dm->SilniceTable);
        // A depth of 0 means every busy start was matched by its end.
        QCOMPARE(ui.busyDepth, 0);
        QCOMPARE(ui.beeps, 1);
        QCOMPARE(ui.texts(), QStringList());
        // ?/12 with class 2 becomes II/12 and 7/40 with class 7 becomes ?/40; the rest already
        // matched.
        QCOMPARE(column("cxGrid1", QStringLiteral("Silnice")),
                 (QStringList{"I/34", "II/12", "III/3521", "II/112", "?/40", "II/360"}));
        // The designation of 0102's third section was stored, not only shown.
        QCOMPARE(f.value(QStringLiteral("SELECT Silnice FROM Silnice WHERE OKRUH = '0102' AND PORADI = 3"))
                     .toString(),
                 QStringLiteral("?/40"));
    }

    // headers lists the visible columns in order; help is the helpContext property.
    void menuItemsOpenWindows_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("help");
        QTest::addColumn<QStringList>("headers");
        QTest::newRow("districts") << "selnkokruh1"
                                   << "TOkruhForm"
                                   << "Číselník okruhů" << 4010
                                   << QStringList{"Okruh",  "OS",        "Středisko", "Poč.týden",
                                                  "Příčti", "Cestmistr", "Délka"};
        QTest::newRow("roads") << "selnksilnicsek1"
                               << "TSilniceForm"
                               << "Číselník silnic - úseků" << 4110
                               << QStringList{"Okruh",  "Třída", "Silnice", "Pořadí", "Popis úseku - silnice",
                                              "Silnice"};
    }

    void menuItemsOpenWindows()
    {
        QFETCH(QString, item);
        QFETCH(QString, form);
        QFETCH(QString, caption);
        QFETCH(int, help);
        QFETCH(QStringList, headers);
        AppFixture app;
        app.setUpUsers({{QStringLiteral("Novák"), QStringLiteral("n"), 2, {}}});
        // One district is enough for the grid's table to open.
        app.insert(QStringLiteral("Okruh"), {QStringLiteral("OS"), QStringLiteral("OKRUH")},
                   {{"01", "0101"}});
        app.start(AppFixture::choosing(QStringLiteral("Novák"), QStringLiteral("n")));
        app.main->setGeometry(40, 50, 1000, 700);
        // The menu item is disabled until registerCatalogueWindows wires it.
        QVERIFY(!app.main->menuItem(item)->isEnabled());
        registerCatalogueWindows(*app.main);
        QVERIFY(app.main->menuItem(item)->isEnabled());
        int opened = 0;
        auto check = [&](QDialog &dialog) {
            QCOMPARE(dialog.objectName(), form);
            QCOMPARE(dialog.windowTitle(), caption);
            QCOMPARE(dialog.property("helpContext").toInt(), help);
            // The dialog takes the main window's position and width, with a height of 670 where
            // the main window has 700.
            QCOMPARE(dialog.geometry(), QRect(40, 50, 1000, 670));
            // While open, the global OkruhForm or SilniceForm points to this dialog; both are null
            // again after it closes.
            QVERIFY(form == QLatin1String("TOkruhForm") ? OkruhForm == &dialog : SilniceForm == &dialog);
            dialog.show();
            auto *grid = dialog.findChild<DataGrid *>(QStringLiteral("cxGrid1"));
            QVERIFY(grid && grid->dataSet()->isActive());
            QVERIFY(grid->isGroupByBoxVisible());
            QStringList shown;
            for (int c = 0; c < grid->columnCount(); ++c)
                if (grid->isColumnVisible(c))
                    shown << grid->captionOf(c);
            QCOMPARE(shown, headers);
            // SpeedButton3 and SpeedButton4 are visible here, where the centres and defect types
            // windows hide them.
            for (const char *tree : {"SpeedButton3", "SpeedButton4"})
                QVERIFY(dialog.findChild<QToolButton *>(QString::fromLatin1(tree))->isVisible());
        };
        // The runner takes the place of a modal exec: it checks the dialog, clicks Close and
        // returns the result the close set.
        app.main->setModalRunner([&](QDialog &dialog) {
            ++opened;
            check(dialog);
            QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("BitBtn1")), Qt::LeftButton);
            return dialog.result();
        });
        QVERIFY(app.main->runCommand(item));
        QCOMPARE(opened, 1);
        QCOMPARE(OkruhForm, nullptr);
        QCOMPARE(SilniceForm, nullptr);
        // Closing either window leaves the sections table unlinked.
        QCOMPARE(app.main->dataModule()->SilniceTable.masterSource(), nullptr);
        QCOMPARE(app.ui.texts(), QStringList());
        app.tearDownApp();
    }
};

QTEST_MAIN(tst_Roads)
#include "tst_roads.moc"
