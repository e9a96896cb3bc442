// A value still in a cell's editor is stored by whatever the person does next in the catalogue windows:
// the navigator's "Uložit změny", Zavřít, print, Down or a click on another record; and a click on a
// check box moves the focus to it, so that the keys after it act on the box.

#include "CatalogueFixture.h"
#include "DBNavigator.h"
#include "ReportDocument.h"
#include "ReportPreviewer.h"
#include "TCDruhForm.h"
#include "TOSForm.h"
#include "TOkruhForm.h"
#include "TSilniceForm.h"
#include "TTiskFastForm.h"
#include "app/AppFixture.h"

#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QToolButton>

using namespace lerk;
using namespace lerk::test;

namespace {

// Stands in for the real previewer. It opens no window and only counts calls to showPreview, so
// the print action can run in a test and be checked for exactly one preview.
class NoPreview : public ReportPreviewer
{
public:
    void showPreview(ReportDocument &) override { ++shown; }
    // Number of previews asked for. cleanup sets it back to zero by assigning a fresh NoPreview.
    int shown = 0;
};

// Where a person clicks to tick a check-box cell: on the box as it is painted.
QPoint checkBoxOf(GridView *view, const QModelIndex &index)
{
    // The option is built the way the view would build it for a checkable item, so the style
    // places the indicator inside the cell's painted rectangle. A click at the centre of the whole
    // cell could land beside the box.
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.rect = view->visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    return view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view).center();
}

// Three rounds, so that events posted while earlier ones are handled also run before the next
// check. One round would only run what was already queued.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Clicks the centre of the painted cell at this row and at the field's column. In the test below,
// row 0 is where a new record's key is typed, and existing records come from rowOf.
void clickAt(DataGrid *grid, int row, const QString &field)
{
    const QModelIndex index = grid->model()->index(row, grid->columnOf(field));
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      grid->view()->visualRect(index).center());
    settle();
}

// Settles the model before scanning. It returns the first row from firstDataRow onward whose cell
// text equals text, or -1 when no row matches.
int rowOf(DataGrid *grid, const QString &field, const QString &text)
{
    grid->model()->settle();
    for (int r = grid->model()->firstDataRow(); r < grid->model()->rowCount(); ++r)
        if (cellOf(grid, r, field) == text)
            return r;
    return -1;
}

} // namespace

// Each data row runs against a fresh fixture, scripted UI and print form, which cleanup throws
// away afterwards.
class tst_TypedCell : public QObject
{
    Q_OBJECT

    DataFixture f;
    // Collects the texts of messages the code under test shows. Comparing ui.texts() with an empty
    // list means no message appeared.
    ScriptedUi ui;
    NoPreview previewer;
    // Created over the data module in setUpData. Each window from open() gets a raw pointer to it,
    // so it must outlive the window.
    std::unique_ptr<TTiskFastForm> tisk;
    std::unique_ptr<CatalogueWindow> window;

    // The seeded rows are the ones the test data names. OS '02' is Třebíč, district 0101 has
    // PRICTI 4 and road master Novák, and district 0101's section PORADI 2 has SILNICE1 12.
    void setUpData()
    {
        f.setUp(false);
        // The data module is given this test's ui, so its messages show up in ui.texts().
        f.dm = std::make_unique<TDataModule1>(*f.session, ui);
        f.insert(QStringLiteral("Os"), {QStringLiteral("OS"), QStringLiteral("STREDISKO")},
                 {{"01", "Jihlava"}, {"02", "Třebíč"}, {"03", "Pelhřimov"}});
        f.insert(QStringLiteral("Ciszav"),
                 {QStringLiteral("DRUH"), QStringLiteral("Popis"), QStringLiteral("Vyber")},
                 {{"100", "Výtluk", false}, {"200", "Trhlina", false}, {"300", "Propad", false}});
        f.insert(QStringLiteral("Okruh"),
                 {QStringLiteral("OS"), QStringLiteral("OKRUH"), QStringLiteral("POCTYDEN"),
                  QStringLiteral("PRICTI"), QStringLiteral("CESTMISTR")},
                 {{"01", "0101", 2.0, 4.0, "Novák"}, {"01", "0102", 1.0, 13.0, "Dvořák"}});
        f.insert(QStringLiteral("Silnice"),
                 {QStringLiteral("OKRUH"), QStringLiteral("TRIDA"), QStringLiteral("SILNICE1"),
                  QStringLiteral("PORADI"), QStringLiteral("POPIS"), QStringLiteral("Silnice")},
                 {{"0101", "1", "34", 1, "Jihlava - Pelhřimov", "I/34"},
                  {"0101", "2", "12", 2, "Pelhřimov - Kamenice", "II/12"},
                  {"0102", "3", "3521", 1, "Telč - Mrákotín", "III/3521"}});
        // Made last because it needs the data module. It is handed to every window open() creates.
        tisk = std::make_unique<TTiskFastForm>(*f.dm, ui, previewer);
    }

    // Any name not matched earlier opens TSilniceForm. The window is shown and made active before
    // the test sends clicks and keys.
    void open(const QString &which)
    {
        if (which == QLatin1String("TOSForm"))
            window = std::make_unique<TOSForm>(*f.dm, ui, tisk.get());
        else if (which == QLatin1String("TCDruhForm"))
            window = std::make_unique<TCDruhForm>(*f.dm, ui, tisk.get());
        else if (which == QLatin1String("TOkruhForm"))
            window = std::make_unique<TOkruhForm>(*f.dm, ui, tisk.get());
        else
            window = std::make_unique<TSilniceForm>(*f.dm, ui, tisk.get());
        // A fixed size keeps the grids' cell rectangles the same on every run, since every click
        // goes to a painted position.
        window->resize(1100, 700);
        window->show();
        QApplication::setActiveWindow(window.get());
        // Keys and focus checks need the window to be the active one.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        settle();
    }

    // Finds a child control by object name. The name is converted to Latin-1, so only plain ASCII
    // names can match.
    template <typename T> T *control(const QString &name) const
    {
        return controlOf<T>(window.get(), name.toLatin1().constData());
    }

private slots:
    // Runs after each data row. The window goes before tisk because it holds a pointer to it. The
    // previewer and ui are reset so counts and messages do not carry into the next row.
    void cleanup()
    {
        window.reset();
        tisk.reset();
        previewer = NoPreview();
        ui = ScriptedUi();
        f.tearDown();
    }

    // Each row names a window, the grid and record to type into, the cell, the typed text, the
    // action that must store it, a query that reads the stored value, and the value the query must
    // return.
    void typedValueStoredByNextAction_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("grid");  // the grid typed into; its toolbar's names end in the same digit
        QTest::addColumn<QString>("key");   // field:value of the record, or field:value typed into a new row
        QTest::addColumn<QString>("field"); // the cell typed into
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("action"); // post, cancel, close, print, down, click
        QTest::addColumn<QString>("sql");    // reads the stored value
        QTest::addColumn<QString>("stored");

        // Every action except cancel must store the typed name of centre 02.
        const QString centre = QStringLiteral("SELECT STREDISKO FROM Os WHERE OS = '02'");
        for (const char *action : {"post", "close", "print", "down", "click"})
            QTest::addRow("centres, name, %s", action)
                << "TOSForm"
                << "cxGrid1"
                << "OS:02"
                << "STREDISKO"
                << "Třebíč-západ" << action << centre << "Třebíč-západ";
        // The navigator's cancel drops the cell with the rest of the record's changes.
        QTest::newRow("centres, name, cancel") << "TOSForm"
                                               << "cxGrid1"
                                               << "OS:02"
                                               << "STREDISKO"
                                               << "Třebíč-západ"
                                               << "cancel" << centre << "Třebíč";
        QTest::newRow("defect types, description, post") << "TCDruhForm"
                                                         << "cxGrid1"
                                                         << "DRUH:200"
                                                         << "Popis"
                                                         << "Příčná trhlina"
                                                         << "post"
                                                         << "SELECT Popis FROM Ciszav WHERE DRUH = '200'"
                                                         << "Příčná trhlina";
        const QString master = QStringLiteral("SELECT CESTMISTR FROM Okruh WHERE OKRUH = '0101'");
        // The road master of district 0101 is checked with four of the actions.
        for (const char *action : {"post", "close", "print", "down"})
            QTest::addRow("districts, road master, %s", action) << "TOkruhForm"
                                                                << "cxGrid1"
                                                                << "OKRUH:0101"
                                                                << "CESTMISTR"
                                                                << "Horák" << action << master << "Horák";
        // The leading '+' makes the test type 0109 into a new row's OKRUH cell first. The interval
        // is then typed into that same new row.
        const QString newDistrict = QStringLiteral("SELECT PRICTI FROM Okruh WHERE OKRUH = '0109'");
        for (const char *action : {"post", "close", "print", "click"})
            QTest::addRow("districts, interval of a new district, %s", action)
                << "TOkruhForm"
                << "cxGrid1"
                << "+OKRUH:0109"
                << "PRICTI"
                << "4" << action << newDistrict << "4";
        QTest::newRow("districts, section description, post")
            << "TOkruhForm"
            << "cxGrid2"
            << "PORADI:2"
            << "POPIS"
            << "Kamenice - Počátky"
            << "post"
            << "SELECT POPIS FROM Silnice WHERE OKRUH = '0101' AND PORADI = 2"
            << "Kamenice - Počátky";
        // The roads row keyed SILNICE1 12 is section PORADI 2 of district 0101, so the query reads
        // it by those two columns.
        const QString section =
            QStringLiteral("SELECT POPIS FROM Silnice WHERE OKRUH = '0101' AND PORADI = 2");
        for (const char *action : {"post", "close", "print", "down", "click"})
            QTest::addRow("roads, description, %s", action)
                << "TSilniceForm"
                << "cxGrid1"
                << "SILNICE1:12"
                << "POPIS"
                << "Telč - Markvartice" << action << section << "Telč - Markvartice";
    }

    // The person types into a cell and, with its editor still open, does the next thing.
    void typedValueStoredByNextAction()
    {
        QFETCH(QString, which);
        QFETCH(QString, grid);
        QFETCH(QString, key);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, action);
        QFETCH(QString, sql);
        QFETCH(QString, stored);
        setUpData();
        open(which);
        // The grid's last digit picks its navigator and print button. For example, cxGrid2 pairs
        // with DBNavigator2 and SpeedButton6.
        const QString digit = grid.right(1);
        DataGrid *g = control<DataGrid>(grid);
        GridView *view = g->view();
        const bool newRow = key.startsWith(QLatin1Char('+'));
        // For example, "+OKRUH:0109" gives newRow true, keyField OKRUH and keyValue 0109, while
        // "OS:02" gives OS and 02. The '+' does not affect section 1.
        const QString keyField = key.mid(newRow ? 1 : 0).section(QLatin1Char(':'), 0, 0);
        const QString keyValue = key.section(QLatin1Char(':'), 1);
        int row = 0;
        // Return confirms the new key. row stays 0, so the typed cell below is in the same new
        // row.
        if (newRow) {
            clickAt(g, 0, keyField);
            type(view, keyValue);
            press(view, Qt::Key_Return);
        } else {
            row = rowOf(g, keyField, keyValue);
            // This check also rejects -1 from rowOf, when no record carries the key.
            QVERIFY(row > 0);
        }
        clickAt(g, row, field);
        type(view, typed);
        settle();
        // The typed text must still sit in the open editor, so the action below is what has to
        // store it.
        QVERIFY2(qobject_cast<QLineEdit *>(QApplication::focusWidget()), "the cell's editor is open");

        if (action == QLatin1String("post") || action == QLatin1String("cancel")) {
            auto *navigator = control<DBNavigator>(QStringLiteral("DBNavigator") + digit);
            QTest::mouseClick(
                navigator->button(action == QLatin1String("post") ? DBNavigator::Post : DBNavigator::Cancel),
                Qt::LeftButton);
        } else if (action == QLatin1String("close")) {
            QTest::mouseClick(control<QPushButton>(QStringLiteral("BitBtn1")), Qt::LeftButton);
        } else if (action == QLatin1String("print")) {
            // The second grid has its own print button, SpeedButton6. The first grid uses
            // SpeedButton1.
            const QString print =
                digit == QLatin1String("2") ? QStringLiteral("SpeedButton6") : QStringLiteral("SpeedButton1");
            QTest::mouseClick(control<QToolButton>(print), Qt::LeftButton);
            // Printing must reach the preview exactly once, with the typed value already stored.
            QCOMPARE(previewer.shown, 1);
        } else if (action == QLatin1String("down")) {
            press(view, Qt::Key_Down);
        } else {
            // Another record's first cell, as painted.
            clickAt(g, row == 1 ? 2 : 1, g->column(g->firstVisibleColumn()).field);
        }
        settle();
        // Storing must not raise any message.
        QCOMPARE(ui.texts(), QStringList());
        // The value is read back from the database, not from the grid.
        QCOMPARE(f.value(sql).toString(), stored);
        // After Zavřít the window is hidden, so only its visibility is checked. Otherwise the data
        // set must be back in Browse, with nothing left in edit or insert.
        if (action != QLatin1String("close"))
            QCOMPARE(g->dataSet()->state(), DataSetState::Browse);
        else
            QVERIFY(!window->isVisible());
    }

    // A value refused once and still in its editor: Zavřít offers it again, so the person hears why the
    // window stays, every time, and the stored record keeps its value.
    void refusedCellThenClose()
    {
        setUpData();
        open(QStringLiteral("TOkruhForm"));
        DataGrid *g = control<DataGrid>(QStringLiteral("cxGrid1"));
        GridView *view = g->view();
        clickAt(g, rowOf(g, QStringLiteral("OKRUH"), QStringLiteral("0101")), QStringLiteral("PRICTI"));
        // A minus sign as the interval is refused when Down tries to store it, which gives exactly
        // one message.
        type(view, QStringLiteral("-"));
        press(view, Qt::Key_Down);
        QCOMPARE(ui.texts().size(), 1);
        // attempt is the total message count expected after each click on Zavřít: 2, then 3. Each
        // new message must match the first one.
        for (int attempt = 2; attempt <= 3; ++attempt) {
            QTest::mouseClick(control<QPushButton>(QStringLiteral("BitBtn1")), Qt::LeftButton);
            settle();
            QVERIFY(window->isVisible());
            QCOMPARE(ui.texts().size(), attempt);
            QCOMPARE(ui.texts().last(), ui.texts().first());
        }
        // The stored interval stays at the 4.0 seeded in setUpData.
        QCOMPARE(f.value(QStringLiteral("SELECT PRICTI FROM Okruh WHERE OKRUH = '0101'")).toDouble(), 4.0);
    }

    // A click on another record's Výběr box ticks that record and makes it current; Space and Down after it
    // act on the box and the next record, never on the code the focus was on before.
    void clickOnCheckBoxTakesFocus()
    {
        setUpData();
        open(QStringLiteral("TCDruhForm"));
        DataGrid *g = control<DataGrid>(QStringLiteral("cxGrid1"));
        GridView *view = g->view();
        // Focus first goes to row 1's code, so the box click has to move it away from there.
        clickAt(g, 1, QStringLiteral("DRUH"));
        const int row = rowOf(g, QStringLiteral("DRUH"), QStringLiteral("200"));
        const QModelIndex box = g->model()->index(row, g->columnOf(QStringLiteral("Vyber")));
        // The click goes to the indicator as painted, not to the centre of the cell.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, checkBoxOf(view, box));
        settle();
        // The box's cell becomes current, its record (200) becomes the data set's record, and its
        // mark is ticked.
        QCOMPARE(view->currentIndex(), box);
        QCOMPARE(g->dataSet()->fieldByName(QStringLiteral("DRUH")).asString(), QStringLiteral("200"));
        QVERIFY(g->dataSet()->fieldByName(QStringLiteral("Vyber")).asBoolean());

        // Space takes the tick off again, Down stores that and ticks nothing more.
        QTest::sendKeyEvent(QTest::Click, focused(view), Qt::Key_Space, QStringLiteral(" "), Qt::NoModifier);
        // Down has to store the untick made by Space and move to the next record.
        press(view, Qt::Key_Down);
        QCOMPARE(ui.texts(), QStringList());
        // The codes are unchanged, so no key reached the code cell that had focus before.
        QCOMPARE(
            f.value(QStringLiteral("SELECT group_concat(DRUH, ',') FROM Ciszav ORDER BY DRUH")).toString(),
            QStringLiteral("100,200,300"));
        // No record is left ticked after Space removed the tick.
        QCOMPARE(f.count(QStringLiteral("Ciszav"), QStringLiteral("Vyber = 1")), 0);
        // Down moved from record 200 to 300 and kept the Vyber column current.
        QCOMPARE(g->dataSet()->fieldByName(QStringLiteral("DRUH")).asString(), QStringLiteral("300"));
        QCOMPARE(view->currentIndex().column(), box.column());
    }
};

// QTEST_MAIN builds a full application object, which the windows and mouse clicks need.
QTEST_MAIN(tst_TypedCell)
#include "tst_typedcell.moc"
