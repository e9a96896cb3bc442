// The data grid driven as a person drives it: typing into the new-item row, Enter, leaving rows,
// grouping, footers, filters and deleting, with messages answered by a scripted Ui.

#include "DataGrid.h"
#include "FilterDialog.h"
#include "FilterDropDown.h"
#include "FilterPanel.h"
#include "GridFixture.h"
#include "GridHeader.h"
#include "GridTexts.h"
#include "GridView.h"
#include "GroupByBox.h"
#include "ScriptedUi.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace lerk;
using namespace lerk::test;

namespace {

// Types text as keys into whatever has the focus (the grid, then the editor the first key opened).
void type(QWidget *grid, const QString &text)
{
    // The focus widget is looked up again for every character. The first key opens an editor that
    // takes the focus, and the keys after it must go to that editor.
    for (const QChar c : text) {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : grid;
        // Keys by their text, so that Czech letters type as they do on a Czech keyboard.
        QTest::sendKeyEvent(QTest::Click, target, c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_unknown,
                            QString(c), Qt::NoModifier);
    }
}

void pressEnter(QWidget *grid)
{
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : grid;
    QTest::keyClick(target, Qt::Key_Return);
    // Processing events lets any moves or commits queued by Enter settle before the caller checks
    // the grid.
    QCoreApplication::processEvents();
}

// The texts of the menu the callback opens, read while it is shown and then closed.
QStringList menuTexts(const std::function<void()> &open)
{
    QStringList texts;
    // The zero timer fires from the event loop that runs while the menu is open. If no popup is
    // active at that moment, the list stays empty.
    QTimer::singleShot(0, [&texts] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Walks depth first and skips separators, so a submenu's entries follow their parent
        // entry. "Zarovnání", for example, is followed by its three alignment entries.
        std::function<void(QMenu *)> collect = [&](QMenu *m) {
            for (QAction *a : m->actions()) {
                if (a->isSeparator())
                    continue;
                texts << a->text();
                if (a->menu())
                    collect(a->menu());
            }
        };
        collect(menu);
        // Closing the menu lets the open callback return, so the texts collected are handed back.
        menu->close();
    });
    open();
    return texts;
}

} // namespace

// init and cleanup run around every test, so each test starts from a fresh fixture and scripted
// Ui.
class tst_DataGrid : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newItemRowAppends();
    void enterMovesToNextCell();
    void refusedPostKeepsRow();
    void editors_data();
    void editors();
    void focusAndCursorFollowEachOther();
    void grouping();
    void footerSums_data();
    void footerSums();
    void gridFilterOnTopOfTableFilter();
    void deleting_data();
    void deleting();
    void czechTexts();
    void incrementalSearch();
    void incrementalSearchCzech_data();
    void incrementalSearchCzech();

private:
    void show(const QString &table, const QString &order);

    // The fixture provides the tables, m_table is the table opened by show, and m_grid is the grid
    // shown over it.
    std::unique_ptr<GridFixture> m_fx;
    std::unique_ptr<Table> m_table;
    std::unique_ptr<DataGrid> m_grid;
    // Unlike the pointers, the Ui is a plain member. init replaces it, so queued answers and
    // recorded texts do not carry over from one test to the next.
    ScriptedUi m_ui;
};

void tst_DataGrid::init()
{
    m_fx = std::make_unique<GridFixture>();
    m_ui = ScriptedUi();
}

void tst_DataGrid::cleanup()
{
    // The grid goes first because it holds a raw pointer to the table. The table goes next because
    // it comes from the fixture, and the fixture goes last.
    m_grid.reset();
    m_table.reset();
    m_fx.reset();
}

void tst_DataGrid::show(const QString &table, const QString &order)
{
    m_table = m_fx->open(table, order);
    m_grid = std::make_unique<DataGrid>();
    m_grid->setUi(&m_ui);
    m_grid->setDataSet(m_table.get());
    m_grid->resize(900, 500);
    m_grid->show();
    // The window must be active for the view to get real focus. type and pressEnter send their
    // keys to the focus widget.
    QApplication::setActiveWindow(m_grid.get());
    QVERIFY(QTest::qWaitForWindowActive(m_grid.get()));
    m_grid->view()->setFocus();
    QCoreApplication::processEvents();
}

void tst_DataGrid::newItemRowAppends()
{
    show(QStringLiteral("Os"), QStringLiteral("OS"));
    m_grid->setNewItemRow(true, QStringLiteral("Nový záznam - středisko"));
    // The Os table has two records, and the new-item row adds a third row on top of them at row 0.
    QCOMPARE(m_grid->model()->rowCount(), 3);
    QCOMPARE(m_grid->model()->data(m_grid->model()->index(0, 0), Qt::ToolTipRole).toString(),
             QStringLiteral("Nový záznam - středisko"));

    m_grid->setCurrentCell(0, 0);
    // The first typed key starts an insert and opens an editor on the new-item row.
    type(m_grid->view(), QStringLiteral("03"));
    QCOMPARE(m_table->state(), DataSetState::Insert);
    // Enter moves to column 1. Enter on the last cell stores the new record.
    pressEnter(m_grid->view());
    QCOMPARE(m_grid->currentColumn(), 1);
    type(m_grid->view(), QStringLiteral("Ostrava"));
    pressEnter(m_grid->view()); // the last cell stores the record

    QCOMPARE(m_table->state(), DataSetState::Browse);
    QCOMPARE(m_table->recordCount(), 3);
    // The stored record keeps the focus, at its place in the order.
    QCOMPARE(m_grid->view()->currentIndex().row(), 3);
    QCOMPARE(m_grid->model()->datasetRowAt(3), m_table->currentRow());
    QCOMPARE(m_table->fieldByName(QStringLiteral("OS")).asString(), QStringLiteral("03"));
    QCOMPARE(m_table->fieldByName(QStringLiteral("STREDISKO")).asString(), QStringLiteral("Ostrava"));
    QVERIFY(m_ui.texts().isEmpty());
}

void tst_DataGrid::enterMovesToNextCell()
{
    show(QStringLiteral("Zavady"), QStringLiteral("IN"));
    // CISLO is expected first, followed by OS and then DATUM. With OS hidden, Enter from CISLO
    // lands on DATUM.
    const int first = m_grid->columnOf(QStringLiteral("CISLO"));
    const int second = m_grid->columnOf(QStringLiteral("OS"));
    m_grid->setColumnVisible(second, false); // hidden columns are skipped
    m_grid->setCurrentCell(1, first);
    pressEnter(m_grid->view());
    QCOMPARE(m_grid->currentColumn(), m_grid->columnOf(QStringLiteral("DATUM")));

    // From the last visible cell to the first cell of the next row, which moves the cursor.
    int last = -1;
    // Walks the header's visual positions from the right and maps each one to its logical column.
    // This finds the last visible column even when columns have been moved or hidden.
    for (int v = m_grid->view()->horizontalHeader()->count() - 1; v >= 0 && last < 0; --v)
        if (!m_grid->view()->isColumnHidden(m_grid->view()->horizontalHeader()->logicalIndex(v)))
            last = m_grid->view()->horizontalHeader()->logicalIndex(v);
    m_grid->setCurrentCell(1, last);
    pressEnter(m_grid->view());
    // Without a new-item row, grid rows equal table rows. Moving to grid row 2 therefore also
    // moves the table cursor to row 2.
    QCOMPARE(m_grid->view()->currentIndex().row(), 2);
    QCOMPARE(m_grid->currentColumn(), first);
    QCOMPARE(m_table->currentRow(), 2);

    // Tab stops at the last cell unless the window lets it wrap to the next row.
    m_grid->setCurrentCell(2, last);
    // Tab on the last cell stays in row 2 until setTabWrapsToNextRow is switched on. After that it
    // moves on to row 3 and the cursor follows.
    QTest::keyClick(m_grid->view(), Qt::Key_Tab);
    QCOMPARE(m_grid->view()->currentIndex().row(), 2);
    m_grid->setTabWrapsToNextRow(true);
    QTest::keyClick(m_grid->view(), Qt::Key_Tab);
    QCOMPARE(m_grid->view()->currentIndex().row(), 3);
    QCOMPARE(m_table->currentRow(), 3);

    // A record inserted elsewhere (the navigator) is typed into the new-item row from its first cell.
    m_grid->setNewItemRow(true);
    // An insert started on the table puts the grid on the new-item row, row 0, at the first
    // column.
    m_table->insert();
    QCOMPARE(m_grid->view()->currentIndex().row(), 0);
    QCOMPARE(m_grid->currentColumn(), first);
    m_table->cancel();

    // Enter inside an editor commits the value and moves on; the record stays in edit until left.
    m_grid->setNewItemRow(false);
    const int poradi = m_grid->columnOf(QStringLiteral("PORADI"));
    m_grid->setCurrentCell(0, poradi);
    // Typing into PORADI opens an editor. Enter commits 7 to the field and moves on to the next
    // column, ODSTRANENO.
    type(m_grid->view(), QStringLiteral("7"));
    pressEnter(m_grid->view());
    QCOMPARE(m_table->state(), DataSetState::Edit);
    QCOMPARE(m_table->fieldByName(QStringLiteral("PORADI")).asInteger(), 7);
    QCOMPARE(m_grid->currentColumn(), m_grid->columnOf(QStringLiteral("ODSTRANENO")));
    // Row 0's vertical header shows "✎" while its record is being edited.
    QCOMPARE(m_grid->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("✎"));
    m_grid->setCurrentCell(1, poradi); // leaving the row posts it
    QCOMPARE(m_table->state(), DataSetState::Browse);
    // The value is read by table row, which confirms it was stored in record 0.
    QCOMPARE(m_table->valueAt(0, m_table->fieldByName(QStringLiteral("PORADI")).index()).toInt(), 7);
}

void tst_DataGrid::refusedPostKeepsRow()
{
    show(QStringLiteral("Os"), QStringLiteral("OS"));
    m_grid->setNewItemRow(true, QStringLiteral("Nový záznam - středisko"));
    m_grid->setCurrentCell(0, 0);
    // Code 01 already exists, so storing the new record is refused with an error. The state stays
    // Insert and the typed values stay in the fields.
    type(m_grid->view(), QStringLiteral("01")); // "01 Praha" exists
    pressEnter(m_grid->view());
    type(m_grid->view(), QStringLiteral("Kolín"));
    pressEnter(m_grid->view());

    QCOMPARE(m_ui.texts(QStringLiteral("error")).size(), 1);
    QCOMPARE(m_table->state(), DataSetState::Insert);
    QCOMPARE(m_table->fieldByName(QStringLiteral("OS")).asString(), QStringLiteral("01"));
    QCOMPARE(m_table->fieldByName(QStringLiteral("STREDISKO")).asString(), QStringLiteral("Kolín"));
    QCOMPARE(m_table->recordCount(), 2);

    // Clicking another row tries again, is refused again, and the focus stays in the new record.
    m_grid->setCurrentCell(2, 1);
    QCoreApplication::processEvents();
    QCOMPARE(m_ui.texts(QStringLiteral("error")).size(), 2);
    QCOMPARE(m_grid->view()->currentIndex().row(), 0);
    // The typed name is still shown in the new-item row after the refusal.
    QCOMPARE(m_grid->model()->data(m_grid->model()->index(0, 1)).toString(), QStringLiteral("Kolín"));

    // Corrected, the record is stored on leaving.
    m_grid->setCurrentCell(0, 0);
    // 09 is a free code, so leaving the row stores the record and the table grows to 3.
    type(m_grid->view(), QStringLiteral("09"));
    pressEnter(m_grid->view());
    m_grid->setCurrentCell(2, 1);
    QCOMPARE(m_table->state(), DataSetState::Browse);
    QCOMPARE(m_table->recordCount(), 3);
}

void tst_DataGrid::editors_data()
{
    QTest::addColumn<QString>("field");
    // The editor column holds an object name. Empty means no editor is looked for, because the
    // check box toggles in place.
    QTest::addColumn<QString>("typed"); // " " toggles a check box
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QString>("editor"); // object name of the editor that opens
    // The field stores five characters, so "1234567" is cut to "12345". The other rows show a
    // decimal comma, 2,5 read as 2.5, and the date 4.5.2008 read as 4 May 2008.
    QTest::newRow("text cut to size") << "CISLO"
                                      << "1234567" << QVariant("12345") << "textEdit";
    QTest::newRow("number, decimal comma") << "KM"
                                           << "2,5" << QVariant(2.5) << "numberEdit";
    QTest::newRow("date, short format") << "DATUM"
                                        << "4.5.2008" << QVariant(QDate(2008, 5, 4)) << "dateEdit";
    QTest::newRow("lookup by code") << "OS"
                                    << "02" << QVariant("02") << "lookupBox";
    QTest::newRow("check box") << "ODSTRANENO"
                               << " " << QVariant(true) << "";
}

void tst_DataGrid::editors()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QVariant, expected);
    QFETCH(QString, editor);
    m_table = m_fx->open(QStringLiteral("Zavady"), QStringLiteral("IN"));
    auto os = m_fx->open(QStringLiteral("Os"), QStringLiteral("OS"));
    m_grid = std::make_unique<DataGrid>();
    m_grid->setUi(&m_ui);
    QList<GridColumn> columns;
    // Only these five columns are shown, and only OS gets a lookup list.
    for (const char *name : {"CISLO", "OS", "DATUM", "KM", "ODSTRANENO"}) {
        GridColumn c;
        c.field = QString::fromLatin1(name);
        columns << c;
    }
    columns[1].lookup = LookupList{
        os.get(), QStringLiteral("OS"), {QStringLiteral("OS"), QStringLiteral("STREDISKO")}, {}, 10, 0,
        false};
    m_grid->setColumns(columns);
    m_grid->setDataSet(m_table.get());
    m_grid->resize(800, 400);
    m_grid->show();
    QApplication::setActiveWindow(m_grid.get());
    QVERIFY(QTest::qWaitForWindowActive(m_grid.get()));
    m_grid->view()->setFocus();
    m_grid->setCurrentCell(0, m_grid->columnOf(field));
    type(m_grid->view(), typed);
    if (!editor.isEmpty()) {
        QVERIFY(QApplication::focusWidget());
        QWidget *open = QApplication::focusWidget();
        // The focus may be on a child of the editor, so the search walks up the parents until one
        // carries the expected object name.
        while (open && open->objectName() != editor)
            open = open->parentWidget();
        QVERIFY2(open, qPrintable(QApplication::focusWidget()->objectName()));
        // Enter commits the editor's value. The record stays in Edit because the row is never
        // left.
        pressEnter(m_grid->view());
    }
    // After the commit the record is in Edit and the field holds the expected value.
    QCOMPARE(m_table->state(), DataSetState::Edit);
    QCOMPARE(m_table->fieldByName(field).value(), expected);
    QVERIFY(m_ui.texts().isEmpty());
}

void tst_DataGrid::focusAndCursorFollowEachOther()
{
    show(QStringLiteral("Zavady"), QStringLiteral("IN"));
    m_grid->setNewItemRow(true);
    // The new-item row takes grid row 0, so grid row 4 is table row 3. Table row 5 then shows as
    // grid row 6, in the same column.
    m_grid->setCurrentCell(4, 2);
    QCOMPARE(m_table->currentRow(), 3); // below the new-item row
    m_table->goToRow(5);
    QCOMPARE(m_grid->view()->currentIndex().row(), 6);
    QCOMPARE(m_grid->currentColumn(), 2);
    m_table->first();
    QCOMPARE(m_grid->view()->currentIndex().row(), 1);

    // A record in a collapsed group opens its group.
    m_grid->groupBy(QStringLiteral("OKRUH"));
    m_grid->collapseAll();
    m_table->last(); // IN 106, district 0201
    const int row = m_grid->view()->currentIndex().row();
    QCOMPARE(m_grid->model()->datasetRowAt(row), m_table->currentRow());
    QCOMPARE(m_table->fieldByName(QStringLiteral("IN")).asInteger(), 106);
}

void tst_DataGrid::grouping()
{
    show(QStringLiteral("Zavady"), QStringLiteral("IN"));
    m_grid->setGroupByBoxVisible(true);
    m_grid->groupBy(QStringLiteral("OKRUH"));
    QCOMPARE(m_grid->groupByBox()->captions(), QStringList{QStringLiteral("OKRUH")});
    // The column a grid is grouped by is hidden from the data columns.
    QVERIFY(m_grid->view()->isColumnHidden(m_grid->columnOf(QStringLiteral("OKRUH"))));

    m_grid->collapseAll();
    DataSetModel *model = m_grid->model();
    // The six records split into district 0105 with 4 records and 0201 with 2. Collapsed, only the
    // two group headers remain.
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->groupText(model->data(model->index(0, 0), DataSetModel::GroupNodeRole).toInt()),
             QStringLiteral("OKRUH : 0105 (počet 4)"));
    QCOMPARE(model->groupText(model->data(model->index(1, 0), DataSetModel::GroupNodeRole).toInt()),
             QStringLiteral("OKRUH : 0201 (počet 2)"));

    m_grid->expandAll();
    QCOMPARE(model->rowCount(), 8);
    // The rows of a group follow its header, in the table's order.
    QCOMPARE(model->rowKind(5), DataSetModel::RowKind::GroupHeader);
    const int in = m_table->fieldByName(QStringLiteral("IN")).index();
    QCOMPARE(m_table->valueAt(model->datasetRowAt(6), in).toInt(), 105);

    // Collapsing one group by keyboard.
    m_grid->setCurrentCell(0, 0);
    // Minus on the first group's header collapses it. Its four records leave, so 8 rows become 4.
    QTest::keyClick(m_grid->view(), Qt::Key_Minus);
    QCOMPARE(model->rowCount(), 4);

    // Two levels, and group footers with their sums.
    m_grid->groupBy(QStringLiteral("SILNICE"));
    m_grid->setGroupFooterSummary(m_grid->columnOf(QStringLiteral("KM")),
                                  Summary{SummaryKind::Sum, QStringLiteral("0.00")});
    m_grid->setGroupFootersVisible(true);
    QCoreApplication::processEvents();
    m_grid->expandAll();
    // The rows are 2 district headers, 4 road headers, 6 records, 2 district footers and 4 road
    // footers.
    QCOMPARE(model->rowCount(), 2 + 4 + 6 + 2 + 4);
    const int kmColumn = m_grid->columnOf(QStringLiteral("KM"));
    QStringList footers;
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->rowKind(r) == DataSetModel::RowKind::GroupFooter)
            footers << model->data(model->index(r, kmColumn)).toString();
    // Each district's road footers come before its own footer: 10,50 + 0,50 = 11,00 for 0105 and
    // 3,25 + 4,00 = 7,25 for 0201.
    QCOMPARE(footers, (QStringList{"Součet: 10,50", "Součet: 0,50", "Součet: 11,00", "Součet: 3,25",
                                   "Součet: 4,00", "Součet: 7,25"}));

    m_grid->ungroup(QStringLiteral("OKRUH"));
    m_grid->ungroup(QStringLiteral("SILNICE"));
    // Removing both groups brings back the flat list of six records.
    QCOMPARE(model->rowCount(), 6);

    // A column header dropped on the grouping box groups by its column.
    QMimeData mime;
    // The drop carries the header's own drag data for CISLO. The grouping box has to accept the
    // drag-enter before the drop is sent.
    mime.setData(GridHeader::mimeType(),
                 GridHeader::dragData(m_grid->header(), m_grid->columnOf(QStringLiteral("CISLO"))));
    QDragEnterEvent enter(QPoint(20, 10), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_grid->groupByBox(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(20, 10), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_grid->groupByBox(), &drop);
    QCOMPARE(m_grid->groupFields(), QStringList{QStringLiteral("CISLO")});
    m_grid->collapseAll();
    // CISLO holds two distinct values, so collapsing shows two group headers.
    QCOMPARE(model->rowCount(), 2);
    m_grid->ungroup(QStringLiteral("CISLO"));
    QCOMPARE(model->rowCount(), 6);
    // Ungrouping shows OKRUH again, the column hidden when it was first grouped by.
    QVERIFY(!m_grid->view()->isColumnHidden(m_grid->columnOf(QStringLiteral("OKRUH"))));
}

void tst_DataGrid::footerSums_data()
{
    QTest::addColumn<bool>("viewTable");
    QTest::newRow("grid opened on the table") << true;
    QTest::newRow("table opened before the grid") << false;
}

void tst_DataGrid::footerSums()
{
    QFETCH(bool, viewTable);
    std::unique_ptr<Table> plain;
    if (viewTable) {
        show(QStringLiteral("Zavady"), QStringLiteral("IN"));
    } else {
        // The second row opens the table directly, without the fixture's order, and the grid is
        // never shown. Both cases must give the same footers.
        plain =
            std::make_unique<Table>(m_fx->session(), QStringLiteral("DevaReru"), QStringLiteral("Zavady"));
        plain->open();
        m_grid = std::make_unique<DataGrid>();
        m_grid->setUi(&m_ui);
        m_grid->setDataSet(plain.get());
    }
    m_grid->setFooterVisible(true);
    m_grid->setFooterSummary(m_grid->columnOf(QStringLiteral("KM")),
                             Summary{SummaryKind::Sum, QStringLiteral("###0")});
    m_grid->setFooterSummary(m_grid->columnOf(QStringLiteral("CISLO")),
                             Summary{SummaryKind::Count, QStringLiteral("###0")});
    m_grid->setFooterSummary(m_grid->columnOf(QStringLiteral("PORADI")),
                             Summary{SummaryKind::Average, QStringLiteral("0.00")});
    m_grid->setFooterSummary(m_grid->columnOf(QStringLiteral("DATUM")), Summary{SummaryKind::Max, {}});
    QCoreApplication::processEvents();
    // The six KM values add up to 18.25, as in the grouping test, and the "###0" format shows it
    // as 18. The average uses two decimals with a decimal comma, and Max with no format shows the
    // date as d.M.yyyy.
    QCOMPARE(m_grid->footerText(m_grid->columnOf(QStringLiteral("KM"))), QStringLiteral("Součet: 18"));
    QCOMPARE(m_grid->footerText(m_grid->columnOf(QStringLiteral("CISLO"))), QStringLiteral("Počet: 6"));
    QCOMPARE(m_grid->footerText(m_grid->columnOf(QStringLiteral("PORADI"))), QStringLiteral("Průměr: 1,67"));
    QCOMPARE(m_grid->footerText(m_grid->columnOf(QStringLiteral("DATUM"))), QStringLiteral("Max: 4.5.2008"));
    // The checks on filters and edits run only for the grid opened by show.
    if (!viewTable)
        return;

    // The footer follows the grid's filter and a change of a value.
    ColumnFilter f = m_grid->columnFilterFor(m_grid->columnOf(QStringLiteral("OKRUH")));
    f.conditions = {FilterCondition{FilterOperator::Equal, QStringLiteral("0201"), {}, {}}};
    m_grid->setColumnFilter(f);
    QCoreApplication::processEvents();
    // The grid filter leaves the two records of 0201, which hold 3.25 and 4 km. Their sum, 7.25,
    // shows as 7.
    QCOMPARE(m_grid->footerText(m_grid->columnOf(QStringLiteral("KM"))), QStringLiteral("Součet: 7"));
    // first moves to the first record inside the filter, the one with 3.25 km. Setting it to 10
    // gives 10 + 4 = 14.
    m_table->first();
    m_table->edit();
    m_table->fieldByName(QStringLiteral("KM")).setValue(10.0);
    m_table->post();
    QCoreApplication::processEvents();
    QCOMPARE(m_grid->footerText(m_grid->columnOf(QStringLiteral("KM"))), QStringLiteral("Součet: 14"));
}

void tst_DataGrid::gridFilterOnTopOfTableFilter()
{
    show(QStringLiteral("Zavady"), QStringLiteral("IN"));
    m_table->setFilter(QStringLiteral("Odstraneno=False"));
    m_table->setFiltered(true);
    m_grid->setFilterPanelMode(DataGrid::FilterPanelMode::Always);
    QCOMPARE(m_grid->filterPanel()->shownText(), QStringLiteral("<Filtr je prázdný>"));
    // The table's own filter leaves 4 records, and the panel shows its empty text because the grid
    // has no filter of its own yet.
    QCOMPARE(m_table->recordCount(), 4);

    ColumnFilter f = m_grid->columnFilterFor(m_grid->columnOf(QStringLiteral("SILNICE")));
    f.conditions = {FilterCondition{FilterOperator::BeginsWith, QStringLiteral("I/"), {}, {}}};
    m_grid->setColumnFilter(f);
    // The grid's filter narrows the 4 records to 3. The table's own filter text is left unchanged,
    // because the grid keeps its expression separate.
    QCOMPARE(m_table->recordCount(), 3);
    QCOMPARE(m_table->filter(), QStringLiteral("Odstraneno=False"));
    QCOMPARE(m_grid->filterExpression(), QStringLiteral("SILNICE LIKE 'I/%'"));
    QCOMPARE(m_grid->filterText(), QStringLiteral("SILNICE začíná 'I/'"));
    QCOMPARE(m_grid->filterPanel()->shownText(), QStringLiteral("SILNICE začíná 'I/'"));

    // A window changing its own filter keeps the grid's.
    m_table->setFilter(QStringLiteral("OKRUH='0201'"));
    QCOMPARE(m_table->recordCount(), 1); // 105: I/3 in 0201

    m_grid->setFilterActive(false);
    QCOMPARE(m_grid->filterExpression(), QString());
    // With the grid filter off, only the table filter applies and 2 records of 0201 remain.
    // Switching it on again keeps the condition, back to 1 record.
    QCOMPARE(m_table->recordCount(), 2);
    QVERIFY(!m_grid->filterPanel()->isFilterActive());
    m_grid->setFilterActive(true);
    QCOMPARE(m_table->recordCount(), 1);
    // Clearing removes the condition itself, not just its effect, so the panel shows its empty
    // text again.
    m_grid->clearFilter();
    QCOMPARE(m_grid->filterPanel()->shownText(), QStringLiteral("<Filtr je prázdný>"));
    QCOMPARE(m_table->recordCount(), 2);
}

void tst_DataGrid::deleting_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("remaining");
    QTest::newRow("asks, no") << true << false << 6;
    QTest::newRow("asks, yes") << true << true << 5;
    QTest::newRow("without asking") << false << false << 5;
}

void tst_DataGrid::deleting()
{
    QFETCH(bool, confirm);
    QFETCH(bool, answer);
    QFETCH(int, remaining);
    show(QStringLiteral("Zavady"), QStringLiteral("IN"));
    m_grid->setConfirmDelete(confirm);
    // The answer is queued before the key press, and it is only used when the grid asks.
    m_ui.answers.enqueue(answer);
    m_grid->setCurrentCell(2, 0);
    // Ctrl+Delete on row 2 deletes the current record, after a question when confirm is set.
    QTest::keyClick(m_grid->view(), Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(m_table->recordCount(), remaining);
    QCOMPARE(m_ui.texts(QStringLiteral("question")),
             confirm ? QStringList{QStringLiteral("Smazat záznam ?")} : QStringList());
    // Whether or not the record went, the grid's current row and the table cursor point at the
    // same record.
    QCOMPARE(m_grid->model()->datasetRowAt(m_grid->view()->currentIndex().row()), m_table->currentRow());
}

void tst_DataGrid::czechTexts()
{
    show(QStringLiteral("Zavady"), QStringLiteral("IN"));
    const int datum = m_grid->columnOf(QStringLiteral("DATUM"));
    // Submenu entries follow their parent entry. "Zarovnání" is followed by its three alignment
    // entries.
    const QStringList header =
        menuTexts([&] { m_grid->showColumnMenu(datum, m_grid->mapToGlobal(QPoint(10, 10))); });
    QCOMPARE(header, (QStringList{"Seřadit vzestupně ", "Seřadit sestupně ", "Zrušit seřazení ",
                                  "Seskupit podle tohoto sloupce ", "Skrýt/zobrazit slučovací panel ",
                                  "Zarovnání", "Zarovnat doleva", "Zarovnat doprava", "Zarovnat na střed",
                                  "Skrýt tento sloupec", "Zobrazit sloupec", "Best Fit - sloupec",
                                  "Best Fit - všechny sloupce", "Zápatí", "Zápatí skupin"}));
    m_grid->groupBy(QStringLiteral("DATUM"));
    // With the grid grouped by DATUM, the same column's menu gains an entry for removing it from
    // the groups.
    QVERIFY(menuTexts([&] {
                m_grid->showColumnMenu(datum, QPoint(10, 10));
            }).contains(QStringLiteral("Odstranit ze skupiny ")));
    m_grid->ungroup(QStringLiteral("DATUM"));

    const QStringList summary =
        menuTexts([&] { m_grid->showSummaryMenu(m_grid->columnOf(QStringLiteral("KM")), QPoint(10, 10)); });
    QVERIFY(summary.contains(QStringLiteral("Count - počet")));
    QVERIFY(summary.contains(QStringLiteral("Average - průměr")));
    QVERIFY(summary.contains(QStringLiteral("None - žádný")));

    // The filter list is not a QMenu. It is found as a child of the grid and closed by hand.
    m_grid->showFilterMenu(m_grid->columnOf(QStringLiteral("OKRUH")), QPoint(10, 10));
    auto *drop = m_grid->findChild<FilterDropDown *>();
    QVERIFY(drop);
    const QStringList filter = drop->texts();
    drop->close();
    // The first four entries are fixed. The rest are the column's distinct values, in this case
    // the two districts.
    QCOMPARE(filter.mid(0, 4), (QStringList{"(Vše)", "Upravit ... ", "je prázdné", "není prázdné"}));
    QCOMPARE(filter.mid(4), (QStringList{"0105", "0201"}));

    // The dialog is built straight from the column's filter and the session's formats, and is
    // never shown. Only its operator texts and buttons are read.
    FilterDialog dialog(m_grid->columnFilterFor(datum), m_fx->session().formats());
    QStringList ops;
    for (int i = 0; i < dialog.operatorBox(0)->count(); ++i)
        ops << dialog.operatorBox(0)->itemText(i);
    for (const QString &op :
         {QStringLiteral("rovná se ="), QStringLiteral("menší než < "), QStringLiteral("mezi"),
          QStringLiteral("ne v"), QStringLiteral("je dnes"), QStringLiteral("je posledníchch 14 dnů"),
          QStringLiteral("je posledních rok "), QStringLiteral("je budoucnoct")})
        QVERIFY2(ops.contains(op), qPrintable(op));
    QCOMPARE(dialog.orButton()->text(), QStringLiteral("nebo"));
    QCOMPARE(dialog.notBox()->text(), QStringLiteral("ne"));

    QCOMPARE(m_grid->groupByBox()->prompt(),
             QStringLiteral("Přetáhněte sem záhlaví sloupce pro seskupení podle tohoto sloupce"));
    m_grid->setNewItemRow(true);
    QCOMPARE(m_grid->newItemRowText(), QStringLiteral("Klikněte sem pro přidání nového záznamu "));
}

void tst_DataGrid::incrementalSearch()
{
    show(QStringLiteral("Zavady"), QStringLiteral("IN"));
    const int zavada = m_grid->columnOf(QStringLiteral("ZAVADA"));
    // All columns are copied with ZAVADA marked read-only. Typed keys on that column then search
    // instead of opening an editor.
    m_grid->setColumns([&] {
        QList<GridColumn> cs = m_grid->model()->columns();
        cs[zavada].readOnly = true;
        return cs;
    }());
    m_grid->setCurrentCell(0, zavada);
    // Without a new-item row, grid row 2 is table row 2, the record with IN 103.
    QTest::keyClicks(m_grid->view(), QStringLiteral("pro"));
    QCOMPARE(m_table->fieldByName(QStringLiteral("IN")).asInteger(), 103);
    QCOMPARE(m_grid->view()->currentIndex().row(), 2);
    // Over a sorted text column the search halves the rows.
    m_grid->setSortKeys({SortKey{QStringLiteral("ZAVADA"), false}});
    // incrementalSearch returns whether a record was found and moves the cursor to it.
    QVERIFY(m_grid->incrementalSearch(zavada, QStringLiteral("VÝM")));
    QCOMPARE(m_table->fieldByName(QStringLiteral("IN")).asInteger(), 104);
}

void tst_DataGrid::incrementalSearchCzech_data()
{
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found"); // empty: nothing found

    // Each case runs twice, once unsorted and once sorted by name, and the rows are named after
    // the order.
    for (const bool sorted : {false, true}) {
        const char *order = sorted ? "sorted" : "unsorted";
        QTest::addRow("%s z after alej", order) << sorted << "z"
                                                << "Zelená";
        QTest::addRow("%s ch", order) << sorted << "ch"
                                      << "chodník";
        QTest::addRow("%s c may start ch", order) << sorted << "c"
                                                  << "chodník";
        QTest::addRow("%s č is a letter of its own", order) << sorted << "č"
                                                            << "Čáslav";
        QTest::addRow("%s accents ignored", order) << sorted << "bŘi"
                                                   << "bříza";
        QTest::addRow("%s ř is not r", order) << sorted << "bri"
                                              << "";
    }
}

void tst_DataGrid::incrementalSearchCzech()
{
    QFETCH(bool, sorted);
    QFETCH(QString, typed);
    QFETCH(QString, found);
    // Byte order puts the capitals first; a halving that ignores case over it misses "Zelená".
    insertRows(m_fx->deva(), QStringLiteral("Os"), {QStringLiteral("OS"), QStringLiteral("STREDISKO")},
               {{"03", "alej"},
                {"04", "bříza"},
                {"05", "Zelená"},
                {"06", "chodník"},
                {"07", "Čáslav"},
                {"08", "žlab"},
                {"09", "dub"},
                {"10", "hrad"}});
    show(QStringLiteral("Os"), QStringLiteral("OS"));
    const int name = m_grid->columnOf(QStringLiteral("STREDISKO"));
    if (sorted)
        m_grid->setSortKeys({SortKey{QStringLiteral("STREDISKO"), false}});
    // The search starts from "alej". When nothing is found, the cursor is expected to stay there.
    QVERIFY(m_table->locate(QStringLiteral("STREDISKO"), {QStringLiteral("alej")}));
    // Keeps the current grid row and moves only to the name column.
    m_grid->setCurrentCell(m_grid->view()->currentIndex().row(), name);
    // The cases expect that case does not matter, that í matches i, and that r does not match ř.
    QCOMPARE(m_grid->incrementalSearch(name, typed), !found.isEmpty());
    QCOMPARE(m_table->fieldByName(QStringLiteral("STREDISKO")).asString(),
             found.isEmpty() ? QStringLiteral("alej") : found);
}

QTEST_MAIN(tst_DataGrid)
#include "tst_datagrid.moc"
