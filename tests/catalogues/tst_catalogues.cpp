// The centres and defect types windows: typing a record and closing, a duplicate refused on closing,
// print and export from the toolbar, a read-only user, and the menu items that open them.

#include "CatalogueCommands.h"
#include "CatalogueFixture.h"
#include "DBNavigator.h"
#include "DBStatusLabel.h"
#include "DataGrid.h"
#include "GridView.h"
#include "ReportDocument.h"
#include "ReportPreviewer.h"
#include "TCDruhForm.h"
#include "TOSForm.h"
#include "TTiskFastForm.h"
#include "app/AppFixture.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace lerk;
using namespace lerk::test;

namespace {

// Stands in for the preview window: notes which template was shown and what the report saw.
class RecordingPreviewer : public ReportPreviewer
{
public:
    // Notes the template path first and only then runs onShow, so a hook that moves the cursor
    // acts while the preview counts as open, after the print has already chosen its template.
    void showPreview(ReportDocument &document) override
    {
        templates << document.templateFile();
        if (onShow)
            onShow();
    }
    // One entry per preview shown, in the order shown; printKeepsRecord expects exactly one when
    // the post succeeded and none when it failed.
    QStringList templates;
    // Empty by default, so nothing runs; printKeepsRecord sets it to move the data set to its
    // first record while the preview is up.
    std::function<void()> onShow;
};

// Also notes where the save dialog starts and what it offers.
class CatalogueUi : public ScriptedUi
{
public:
    // Each call appends its dir and filter and then hands over to ScriptedUi, so the two lists
    // stay in step with the calls and the scripted answer is unchanged.
    QString chooseSaveFile(const QString &title, const QString &dir, const QString &filter) override
    {
        proposals << dir;
        filters << filter;
        return ScriptedUi::chooseSaveFile(title, dir, filter);
    }
    // exportToWorkbook reads only the file name part of the first entry, so the dir argument
    // carries the proposed file name as well as the folder.
    QStringList proposals;
    // The first entry must offer the *.xlsx pattern.
    QStringList filters;
};

// The exact texts compared with ui.texts(); the leading and trailing spaces belong to them, so a
// message must match character for character.
const QString OsDuplicate = QStringLiteral(" Duplicitní číslo - OS !!! ");
const QString DruhDuplicate = QStringLiteral(" Duplicitní věta - Druh !!! ");

} // namespace

// Each test builds its data with setUpData or its own AppFixture; cleanup then takes the window,
// the print form, the recorders and the fixture down in that order.
class tst_Catalogues : public QObject
{
    Q_OBJECT

    DataFixture f;
    // One Ui shared by the data module, the print form and the window, so ui.texts() holds every
    // message from all three in the order given.
    CatalogueUi ui;
    RecordingPreviewer previewer;
    // The window gets only tisk.get(), so the print form must outlive it; cleanup resets window
    // before tisk for that reason.
    std::unique_ptr<TTiskFastForm> tisk;
    std::unique_ptr<CatalogueWindow> window;

    // Builds the seed data for both windows; the print form is made last, after the optional
    // read-only switch, on the same data module and ui.
    void setUpData(bool readOnly = false)
    {
        // One Ui for the window and the data module, as in the program.
        f.setUp(false);
        // The data module is made here with this test's ui, so its warnings and errors reach
        // ui.texts() like those of the window.
        f.dm = std::make_unique<TDataModule1>(*f.session, ui);
        // Four centres with keys 01 to 04; the duplicate tests reuse 02 and 01, and
        // escapeDropsRowNotWindow expects the count to stay at four.
        f.insert(QStringLiteral("Os"), {QStringLiteral("OS"), QStringLiteral("STREDISKO")},
                 {{"01", "Jihlava"}, {"02", "Třebíč"}, {"03", "Pelhřimov"}, {"04", "Havlíčkův Brod"}});
        // Three defect types; with the grid sorted by key and row 0 being the new-item row, 100 is
        // row 1, 200 row 2 and 300 row 3.
        f.insert(QStringLiteral("Ciszav"),
                 {QStringLiteral("DRUH"), QStringLiteral("Popis"), QStringLiteral("Vyber")},
                 {{"100", "Výtluk", true}, {"200", "Trhlina", false}, {"300", "Propad", false}});
        if (readOnly)
            f.dm->SetReadOnlyTables();
        // The previewer is passed in, so every print from the window ends in RecordingPreviewer
        // instead of a real preview.
        tisk = std::make_unique<TTiskFastForm>(*f.dm, ui, previewer);
    }

    // Opens a window as the menu does, shown and active, with the focus in its grid.
    void open(const QString &which)
    {
        openUnfocused(which);
        // The focus is set on the grid's view itself, so type and press, which send to the focused
        // widget, reach the grid.
        grid()->view()->setFocus();
        QCoreApplication::processEvents();
    }

    // Any name other than "TOSForm" opens the defect types window.
    void openUnfocused(const QString &which)
    {
        if (which == QLatin1String("TOSForm"))
            window = std::make_unique<TOSForm>(*f.dm, ui, tisk.get());
        else
            window = std::make_unique<TCDruhForm>(*f.dm, ui, tisk.get());
        // A fixed size gives every cell a real rectangle, which clickCellOf needs to hit its
        // centre.
        window->resize(800, 500);
        window->show();
        // Activation comes before the wait; the window opens its table on activation, as
        // typedRowStoredOnClose checks.
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    DataGrid *grid() const { return window->findChild<DataGrid *>(QStringLiteral("cxGrid1")); }
    GridView *view() const { return grid()->view(); }
    template <typename T> T *control(const char *name) const { return controlOf<T>(window.get(), name); }
    void clickCell(int row, const QString &field) { clickCellOf(grid(), row, field); }
    QString cell(int row, const QString &field) const { return cellOf(grid(), row, field); }
    // processEvents lets the close finish, with its post, messages and hiding, before the test
    // looks at the window.
    void clickClose()
    {
        QTest::mouseClick(control<QPushButton>("BitBtn1"), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // Any name other than "TOSForm" maps to the defect types table and, in keyOf, to its key
    // column.
    static QString tableOf(const QString &which)
    {
        return which == QLatin1String("TOSForm") ? "Os" : "Ciszav";
    }
    static QString keyOf(const QString &which) { return which == QLatin1String("TOSForm") ? "OS" : "DRUH"; }

private slots:
    // The window goes first because it uses tisk and the data module; fresh previewer and ui
    // objects drop the recorded lists and hooks so nothing carries into the next test.
    void cleanup()
    {
        window.reset();
        tisk.reset();
        previewer = RecordingPreviewer();
        ui = CatalogueUi();
        f.tearDown();
    }

    // Both keys are absent from the seed data, so the post must succeed; second is the column
    // Enter is expected to move to.
    void typedRowStoredOnClose_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("second"); // the field after the key
        QTest::addColumn<QString>("text");
        QTest::newRow("centre") << "TOSForm"
                                << "07"
                                << "STREDISKO"
                                << "Žďár nad Sázavou";
        QTest::newRow("defect type") << "TCDruhForm"
                                     << "150"
                                     << "Popis"
                                     << "Vyjeté koleje";
    }

    // Enter moves from the key to the next cell; the name is still in its editor when Close is clicked.
    void typedRowStoredOnClose()
    {
        QFETCH(QString, which);
        QFETCH(QString, key);
        QFETCH(QString, second);
        QFETCH(QString, text);
        // The count is read from the seeded table before the window opens.
        setUpData();
        const int before = f.count(tableOf(which));
        open(which);
        // The window opened its table at activation.
        QVERIFY(window->dataSet()->isActive());
        // Row 0 is the new-item row, so clicking its key cell starts a new record.
        clickCell(0, keyOf(which));
        type(view(), key);
        press(view(), Qt::Key_Return);
        // Enter after the key lands on the second field, not on a new row.
        QCOMPARE(grid()->currentColumn(), grid()->columnOf(second));
        type(view(), text);
        // A line editor holding the focus shows the text is still uncommitted when Close is
        // clicked.
        QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        clickClose();
        QVERIFY(!window->isVisible());
        // Storing must raise no message of any kind.
        QCOMPARE(ui.texts(), QStringList());
        QCOMPARE(f.count(tableOf(which)), before + 1);
        // The key is bound as a parameter, so 07 and 150 are compared as typed.
        QCOMPARE(
            f.value(
                 QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(second, tableOf(which), keyOf(which)),
                 {key})
                .toString(),
            text);
    }

    // 02 and 200 are already stored, so the post on closing must fail with the table's own
    // message.
    void duplicateKeepsWindowOpen_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("message");
        QTest::newRow("centre") << "TOSForm"
                                << "02" << OsDuplicate;
        QTest::newRow("defect type") << "TCDruhForm"
                                     << "200" << DruhDuplicate;
    }

    void duplicateKeepsWindowOpen()
    {
        QFETCH(QString, which);
        QFETCH(QString, key);
        QFETCH(QString, message);
        setUpData();
        const int before = f.count(tableOf(which));
        open(which);
        clickCell(0, keyOf(which));
        type(view(), key);
        press(view(), Qt::Key_Return);
        // Text for the second field, left in its editor, as in the stored case.
        type(view(), QStringLiteral("Jinde"));
        clickClose();

        // The refused post keeps the window open instead of closing it.
        QVERIFY(window->isVisible());
        QCOMPARE(ui.texts(), QStringList{message});
        // The record stays in Insert with what was typed, so the person can correct it in place.
        QCOMPARE(window->dataSet()->state(), DataSetState::Insert);
        QCOMPARE(f.count(tableOf(which)), before);

        // The person corrects the key and closes again: stored, the window goes.
        ui.clear();
        clickCell(0, keyOf(which));
        // Whether the 9 replaces the key or extends it, the result (9, 029 or 2009) is not among
        // the stored keys, so this post succeeds.
        type(view(), QStringLiteral("9"));
        press(view(), Qt::Key_Return);
        clickClose();
        QCOMPARE(ui.texts(), QStringList());
        QVERIFY(!window->isVisible());
        QCOMPARE(f.count(tableOf(which)), before + 1);
    }

    // Rows that make a duplicate expect no template and the warning; the others expect the
    // template's path ending and no message.
    void printKeepsRecord_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("printed");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("templ");
        QTest::newRow("centre, name edited") << "TOSForm"
                                             << "STREDISKO"
                                             << "Telč" << true << ""
                                             << "frf/OS.frf";
        // Row 3 holds 03; typing 01 gives it the key of row 1, so the post before printing is
        // refused.
        QTest::newRow("centre, code made a duplicate") << "TOSForm"
                                                       << "OS"
                                                       << "01" << false << OsDuplicate << "";
        QTest::newRow("defect type, description edited") << "TCDruhForm"
                                                         << "Popis"
                                                         << "Hrbol" << true << ""
                                                         << "frf/CZavad.frf";
        // Row 3 holds 300; typing 100 gives it the key of row 1.
        QTest::newRow("defect type, code made a duplicate") << "TCDruhForm"
                                                            << "DRUH"
                                                            << "100" << false << DruhDuplicate << "";
    }

    // The third record is edited and printed; the report walks the table, the preview moves the cursor
    // away, and afterwards the third record is current again (or nothing printed when the post failed).
    void printKeepsRecord()
    {
        QFETCH(QString, which);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, printed);
        QFETCH(QString, warning);
        QFETCH(QString, templ);
        setUpData();
        open(which);
        DataSet *ds = window->dataSet();
        // While the preview is up the data set jumps to its first record, so the checks below show
        // whether the print brings the cursor back.
        previewer.onShow = [ds] { ds->first(); };
        // Row 3 of the view is the third record, because row 0 is the new-item row.
        clickCell(3, field);
        // The key is read before the edit, to prove afterwards that the same record is current.
        const QString key = ds->fieldByName(keyOf(which)).asString();
        // F2 opens the cell's editor with its stored text.
        press(view(), Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        // Selecting all makes the typed text replace the stored value.
        editor->selectAll();
        type(editor, typed);
        // Still in the cell's editor: the print stores what it holds.
        QTest::mouseClick(control<QToolButton>("SpeedButton1"), Qt::LeftButton);
        // No template means the print stopped before any preview when the post failed.
        QCOMPARE(previewer.templates.size(), printed ? 1 : 0);
        if (printed)
            QVERIFY2(previewer.templates.first().endsWith(templ), qPrintable(previewer.templates.first()));
        QCOMPARE(ui.texts(), warning.isEmpty() ? QStringList() : QStringList{warning});
        // A refused post leaves the record in Edit, and nothing else is checked.
        if (!printed) {
            QCOMPARE(ds->state(), DataSetState::Edit);
            return;
        }
        // Browse shows the edit was posted before the report ran.
        QCOMPARE(ds->state(), DataSetState::Browse);
        QCOMPARE(ds->fieldByName(keyOf(which)).asString(), key);
        QCOMPARE(ds->fieldByName(field).asString(), typed);
        QCOMPARE(view()->currentIndex().row(), 3);
        // The label reads record number, slash, record count; the third record of four gives 3 / 4
        // for centres, of three gives 3 / 3 for defect types.
        QCOMPARE(control<DBStatusLabel>("DBStatusLabel1")->text(),
                 QStringLiteral("3 / %1").arg(ds->recordCount()));
    }

    // The proposed name differs by window; the folder answers come from ui.paths and ui.answers.
    void exportToWorkbook_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("chosen");   // empty: the dialog is cancelled
        QTest::addColumn<QString>("existing"); // a file in the folder before, "" for none
        QTest::addColumn<bool>("replace");     // the answer to the question about it
        QTest::addColumn<QString>("written");  // the workbook written, "" for none
        QTest::addColumn<QString>("proposed");
        const QString os = QStringLiteral("OS.xlsx");
        const QString druhy = QStringLiteral("Číselník druhu závad.xlsx");
        QTest::newRow("centres, cancelled") << "TOSForm"
                                            << ""
                                            << "" << false << "" << os;
        QTest::newRow("centres, chosen") << "TOSForm"
                                         << "os.xlsx"
                                         << "" << false << "os.xlsx" << os;
        QTest::newRow("defect types, cancelled") << "TCDruhForm"
                                                 << ""
                                                 << "" << false << "" << druhy;
        QTest::newRow("defect types, typed without extension") << "TCDruhForm"
                                                               << "druhy"
                                                               << "" << false << "druhy.xlsx" << druhy;
        // os.xls gets .xlsx appended, giving os.xls.xlsx, so an extension other than .xlsx is not
        // taken as one.
        QTest::newRow("typed with another extension") << "TOSForm"
                                                      << "os.xls"
                                                      << "" << false << "os.xls.xlsx" << os;
        // os is completed to os.xlsx, which exists; answering no keeps the old file and nothing is
        // opened.
        QTest::newRow("completed name exists, kept") << "TOSForm"
                                                     << "os"
                                                     << "os.xlsx" << false << "" << os;
        QTest::newRow("completed name exists, replaced") << "TOSForm"
                                                         << "os"
                                                         << "os.xlsx" << true << "os.xlsx" << os;
    }

    void exportToWorkbook()
    {
        QFETCH(QString, which);
        QFETCH(QString, chosen);
        QFETCH(QString, existing);
        QFETCH(bool, replace);
        QFETCH(QString, written);
        QFETCH(QString, proposed);
        setUpData();
        // The temporary folder and all written files go when it leaves scope at the end of the
        // test.
        QTemporaryDir out;
        if (!existing.isEmpty()) {
            QFile old(out.filePath(existing));
            QVERIFY(old.open(QIODevice::WriteOnly));
            // The old content starts with st, not PK, so the final byte check tells a kept file
            // from a replaced one.
            old.write("staré");
        }
        // No path is queued for the cancelled rows.
        if (!chosen.isEmpty())
            ui.paths << out.filePath(chosen);
        // An answer is queued in every row, but only a row with an existing file is asked, as the
        // question count below checks.
        ui.answers << replace;
        open(which);
        QTest::mouseClick(control<QToolButton>("SpeedButton2"), Qt::LeftButton);
        QCOMPARE(ui.texts(QStringLiteral("saveFile")), QStringList{"Uložit jako - export"});
        // Only the file name of the proposal is compared, so the folder it starts in may be any.
        QCOMPARE(QFileInfo(ui.proposals.value(0)).fileName(), proposed);
        QVERIFY(ui.filters.value(0).contains(QLatin1String("*.xlsx")));
        QCOMPARE(ui.texts(QStringLiteral("question")).size(), existing.isEmpty() ? 0 : 1);
        // A written workbook is handed on to be opened, by its full path; nothing is opened when
        // cancelled or kept.
        QCOMPARE(ui.texts(QStringLiteral("open")),
                 written.isEmpty() ? QStringList() : QStringList{out.filePath(written)});
        const QString kept = written.isEmpty() ? existing : written;
        // The folder must hold exactly the expected file, so a second or leftover file fails the
        // test.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), kept.isEmpty() ? QStringList() : QStringList{kept});
        if (!kept.isEmpty()) {
            QFile file(out.filePath(kept));
            QVERIFY(file.open(QIODevice::ReadOnly));
            // A new .xlsx workbook is a zip archive, which starts with PK; st is the start of the
            // untouched old file.
            QCOMPARE(file.read(2), written.isEmpty() ? QByteArray("st") : QByteArray("PK"));
        }
    }

    // Without a program for workbooks the export is still there, and the person is told where.
    void exportWithoutProgramToOpenIt()
    {
        setUpData();
        QTemporaryDir out;
        ui.paths << out.filePath(QStringLiteral("os.xlsx"));
        // Opening the written file is made to fail, so the window must fall back to telling where
        // the file is.
        ui.fileOpens = false;
        open(QStringLiteral("TOSForm"));
        QTest::mouseClick(control<QToolButton>("SpeedButton2"), Qt::LeftButton);
        QVERIFY(QFileInfo::exists(out.filePath(QStringLiteral("os.xlsx"))));
        const QStringList told = ui.texts(QStringLiteral("information"));
        QCOMPARE(told.size(), 2); // the grid's "saved" message, then this one
        // The path is compared in native separators, as the person sees it.
        QVERIFY(told.last().contains(QDir::toNativeSeparators(out.filePath(QStringLiteral("os.xlsx")))));
    }

    void readOnlyUserBrowsesPrintsExports_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("centres") << "TOSForm";
        QTest::newRow("defect types") << "TCDruhForm";
    }

    void readOnlyUserBrowsesPrintsExports()
    {
        QFETCH(QString, which);
        // The tables are switched to read-only before the window opens.
        setUpData(true);
        QTemporaryDir out;
        ui.paths << out.filePath(QStringLiteral("x.xlsx"));
        open(which);
        const QString table = tableOf(which);
        const int before = f.count(table);
        // Row 1 is the lowest key in this key-sorted grid; the final query checks min() against
        // it.
        const QString firstKey = cell(1, keyOf(which));

        // SpeedButton1 prints and SpeedButton2 exports, both allowed without write access.
        QTest::mouseClick(control<QToolButton>("SpeedButton1"), Qt::LeftButton);
        QCOMPARE(previewer.templates.size(), 1);
        QTest::mouseClick(control<QToolButton>("SpeedButton2"), Qt::LeftButton);
        QCOMPARE(ui.texts(QStringLiteral("open")), QStringList{out.filePath(QStringLiteral("x.xlsx"))});
        // The export must raise no error for a read-only user.
        QCOMPARE(ui.texts(QStringLiteral("error")), QStringList());

        // Typing into the new-item row or a cell changes nothing; a deletion is refused by the table
        // with its message.
        clickCell(0, keyOf(which));
        type(view(), QStringLiteral("99"));
        press(view(), Qt::Key_Return);
        clickCell(1, keyOf(which));
        type(view(), QStringLiteral("88"));
        press(view(), Qt::Key_Return);
        // Neither the new-item row nor the edited cell leaves the data set out of Browse.
        QCOMPARE(window->dataSet()->state(), DataSetState::Browse);
        QCOMPARE(cell(1, keyOf(which)), firstKey);
        // The navigator's own click method is used here instead of a mouse click on its button.
        control<DBNavigator>("DBNavigator1")->click(DBNavigator::Delete);
        const QStringList errors = ui.texts(QStringLiteral("error"));
        // Only the deletion produces an error; the typing above produced none.
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(QStringLiteral("jen pro čtení")), qPrintable(errors.first()));
        clickClose();
        QVERIFY(!window->isVisible());
        // The close must not store anything either.
        QCOMPARE(f.count(table), before);
        QCOMPARE(f.value(QStringLiteral("SELECT min(%1) FROM %2").arg(keyOf(which), table)).toString(),
                 firstKey);
    }

    // Nothing is clicked first: what the person types at once lands in the grid's new-item row, not on
    // the close button that comes first in the tab order.
    void typingAtOnceGoesToGrid()
    {
        setUpData();
        // With the table empty only the new-item row is left, so whatever is typed must start a
        // new record.
        f.db().exec(QStringLiteral("DELETE FROM Os"));
        f.db().notifyChanged(QStringLiteral("Os"));
        // openUnfocused does not set the focus, so the window itself must put it in the grid on
        // opening.
        openUnfocused(QStringLiteral("TOSForm"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(view()));
        type(view(), QStringLiteral("09"));
        // Tab moves from the key to the next cell of the same new row.
        press(view(), Qt::Key_Tab);
        type(view(), QStringLiteral("Nové"));
        clickClose();
        // The close stored the row with the name still in its editor.
        QCOMPARE(f.value(QStringLiteral("SELECT STREDISKO FROM Os WHERE OS = '09'")).toString(),
                 QStringLiteral("Nové"));
    }

    // Buttons that move the cursor or reload the table; each must hand the focus back to the grid.
    void navigatorGivesFocusToGrid_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("next") << int(DBNavigator::Next);
        QTest::newRow("last") << int(DBNavigator::Last);
        QTest::newRow("refresh") << int(DBNavigator::Refresh);
    }

    void navigatorGivesFocusToGrid()
    {
        QFETCH(int, button);
        setUpData();
        open(QStringLiteral("TOSForm"));
        auto *nav = control<DBNavigator>("DBNavigator1");
        // The focus is elsewhere when the button is clicked.
        QPushButton *close = control<QPushButton>("BitBtn1");
        // The Close button takes the focus first, so the check below shows the navigator moved it.
        close->setFocus();
        QCOMPARE(QApplication::focusWidget(), close);
        QTest::mouseClick(nav->button(DBNavigator::Button(button)), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), view());
    }

    // A deletion asks nothing and leaves the other records.
    void deleteAsksNothing()
    {
        setUpData();
        open(QStringLiteral("TCDruhForm"));
        clickCell(2, QStringLiteral("DRUH"));
        // Row 2 is the defect type 200, the middle record of the three.
        QCOMPARE(cell(2, QStringLiteral("DRUH")), QStringLiteral("200"));
        QTest::mouseClick(control<DBNavigator>("DBNavigator1")->button(DBNavigator::Delete), Qt::LeftButton);
        // No question and no message: the deletion goes ahead at once.
        QCOMPARE(ui.texts(), QStringList());
        QCOMPARE(f.count(QStringLiteral("Ciszav")), 2);
        // Only 200 is gone; 100 and 300 remain.
        QCOMPARE(f.count(QStringLiteral("Ciszav"), QStringLiteral("DRUH = '200'")), 0);
    }

    // Esc drops the cell's text, then the row; a press that reaches the window leaves it open.
    void escapeDropsRowNotWindow()
    {
        setUpData();
        open(QStringLiteral("TOSForm"));
        clickCell(0, QStringLiteral("OS"));
        type(view(), QStringLiteral("09"));
        // Enter after the key moves to the next cell with the row in Insert.
        press(view(), Qt::Key_Return);
        press(view(), Qt::Key_Escape);
        press(view(), Qt::Key_Escape);
        // This Escape goes to the window itself, not the grid, and must not close it.
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(window->isVisible());
        // The two presses in the grid dropped the new row.
        QCOMPARE(window->dataSet()->state(), DataSetState::Browse);
        clickClose();
        QVERIFY(!window->isVisible());
        // The four seeded centres are unchanged and no new one was stored.
        QCOMPARE(f.count(QStringLiteral("Os")), 4);
        QCOMPARE(ui.texts(), QStringList());
    }

    void minimiseTakesTheProgram()
    {
        setUpData();
        // A plain shown widget stands for the program's main window.
        QWidget main;
        main.show();
        open(QStringLiteral("TOSForm"));
        window->showMinimized();
        // Minimising goes through the window system, so QTRY_VERIFY polls until the main widget
        // follows or the timeout ends.
        QTRY_VERIFY(main.isMinimized());
    }

    // help is the window's helpContext property; headers lists only the visible columns, in order.
    void menuItemsOpenWindows_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("help");
        QTest::addColumn<QString>("newItem");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QStringList>("headers"); // of the shown columns
        QTest::addColumn<QString>("key");
        QTest::newRow("centres") << "selnkstedisekOS1"
                                 << "TOSForm"
                                 << "Číselník středisek - OS" << 3910 << "Nový záznam - středisko"
                                 << "Číselní středisek OS" << QStringList{"OS", "Středisko"} << "OS";
        QTest::newRow("defect types")
            << "selnktypzvad1"
            << "TCDruhForm"
            << "Číselník druhu závad" << 5810 << "Nový záznam - druh závady"
            << "Číselník druhu závad" << QStringList{"Druh", "Popis druhu závady", "Výběr"} << "DRUH";
    }

    void menuItemsOpenWindows()
    {
        QFETCH(QString, item);
        QFETCH(QString, form);
        QFETCH(QString, caption);
        QFETCH(int, help);
        QFETCH(QString, newItem);
        QFETCH(QString, hint);
        QFETCH(QStringList, headers);
        QFETCH(QString, key);
        // AppFixture starts the whole program, so the windows come from the menu, not from the
        // test.
        AppFixture app;
        app.setUpUsers({{QStringLiteral("Novák"), QStringLiteral("n"), 2, {}}});
        app.insert(QStringLiteral("Os"), {QStringLiteral("OS"), QStringLiteral("STREDISKO")},
                   {{"02", "Třebíč"}, {"01", "Jihlava"}});
        // More defect types than the window shows at once.
        QList<QVariantList> types;
        // Sixty keys made with three digits and leading zeros, so 7 gives 007 and 60 gives 060.
        for (int i = 1; i <= 60; ++i)
            types << QVariantList{QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')),
                                  QStringLiteral("Druh %1").arg(i)};
        app.insert(QStringLiteral("Ciszav"), {QStringLiteral("DRUH"), QStringLiteral("Popis")}, types);
        app.start(AppFixture::choosing(QStringLiteral("Novák"), QStringLiteral("n")));
        app.main->setGeometry(40, 50, 1000, 700);
        // The menu item is disabled until registerCatalogueWindows wires it to its window.
        QVERIFY(!app.main->menuItem(item)->isEnabled());
        registerCatalogueWindows(*app.main);
        QVERIFY(app.main->menuItem(item)->isEnabled());

        // The window looks as its kind asks, its table open and, for centres, on the first record.
        auto check = [&](QDialog &dialog) {
            QCOMPARE(dialog.objectName(), form);
            QCOMPARE(dialog.windowTitle(), caption);
            QCOMPARE(dialog.property("helpContext").toInt(), help);
            // The dialog takes the main window's position and width, with a height of 670 where
            // the main window has 700.
            QCOMPARE(dialog.geometry(), QRect(40, 50, 1000, 670));
            // While open, the global OSForm or CDruhForm points to this dialog; both are null
            // again after it closes.
            QVERIFY(form == QLatin1String("TOSForm") ? OSForm == &dialog : CDruhForm == &dialog);
            dialog.show();
            auto *grid = dialog.findChild<DataGrid *>(QStringLiteral("cxGrid1"));
            QVERIFY(grid && grid->dataSet()->isActive());
            // The window opens at the top of its table, the new-item row in sight, on the first record.
            QCoreApplication::processEvents();
            // Row 0 at the top of the viewport means the new-item row is in sight.
            QCOMPARE(grid->view()->rowAt(0), 0);
            // recNo 1 holds even though the centres table was moved to its last record before the
            // command.
            QCOMPARE(grid->dataSet()->recNo(), 1);
            QCOMPARE(grid->newItemRowText(), newItem);
            QCOMPARE(grid->toolTip(), hint);
            QCOMPARE(dialog.findChild<QWidget *>(QStringLiteral("Panel1"))->toolTip(), hint);
            QStringList shown;
            for (int c = 0; c < grid->columnCount(); ++c)
                if (grid->isColumnVisible(c))
                    shown << grid->captionOf(c);
            QCOMPARE(shown, headers);
            // The grid is sorted by the key column alone.
            QCOMPARE(grid->sortKeys(), QList<SortKey>{SortKey{key}});
            for (const char *hidden : {"SpeedButton3", "SpeedButton4"})
                QVERIFY(!dialog.findChild<QToolButton *>(QString::fromLatin1(hidden))->isVisible());
            QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("BitBtn1"))->text(),
                     QStringLiteral("&Zavřít"));
        };
        int opened = 0;
        // The runner takes the place of a modal exec: it checks the dialog, clicks Close and
        // returns the result the close set.
        app.main->setModalRunner([&](QDialog &dialog) {
            ++opened;
            check(dialog);
            QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("BitBtn1")), Qt::LeftButton);
            return dialog.result();
        });
        // The cursor starts on the last centre, so the first-record check shows the window moves
        // it.
        app.main->dataModule()->OSTable.last();
        QVERIFY(app.main->runCommand(item));
        QCOMPARE(opened, 1);
        QCOMPARE(OSForm, nullptr);
        QCOMPARE(CDruhForm, nullptr);
        // Opening and closing raise no message of any kind.
        QCOMPARE(app.ui.texts(), QStringList());
        app.tearDownApp();
    }
};

QTEST_MAIN(tst_Catalogues)
#include "tst_catalogues.moc"
