// The grid driven through a long sequence a person goes through (jump to the end, sort by header
// clicks, filter on and off, group, edit, insert, delete, another program writing), comparing after
// every step each cell on screen with what SQL reads from the file in the grid's order and filter.

#include "DBNavigator.h"
#include "DBStatusLabel.h"
#include "DataGrid.h"
#include "GridFixture.h"
#include "GridHeader.h"
#include "GridView.h"
#include "ScriptedUi.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace lerk;
using namespace lerk::test;

namespace {

const QStringList shownFields{QStringLiteral("IN"),      QStringLiteral("CISLO"),  QStringLiteral("OKRUH"),
                              QStringLiteral("SILNICE"), QStringLiteral("ZAVADA"), QStringLiteral("PORADI")};

// 400 defects whose sorted columns collate alike in SQLite and in Czech, so that plain SQL can order them.
void fillDefects(Database &db)
{
    // Cleared first so that the table holds only the 400 rows below and the dataset's recordCount
    // can be compared with the SQL count.
    db.exec(QStringLiteral("DELETE FROM Zavady"));
    QList<QVariantList> rows;
    // i % 3 picks the OKRUH value. The 400 values of i split 134/133/133, and i % 3 == 1 (1, 4, …,
    // 400) gives "0201", so the filter step expects 134 rows.
    const char *districts[] = {"0105", "0201", "0302"};
    // ZAVADA is "zav" plus (i*37) % 400 padded to three digits. 37 and 400 share no factor, so it
    // takes each value 0..399 once and sorting by ZAVADA has no ties. For example, i=11 gives 407
    // % 400 = 7, so "zav007". SILNICE has five values, 80 rows each.
    for (int i = 1; i <= 400; ++i)
        rows << QVariantList{i,
                             QString::number(10 + i % 7),
                             QString::fromLatin1(districts[i % 3]),
                             QStringLiteral("S%1").arg(i % 5),
                             QStringLiteral("zav%1").arg((i * 37) % 400, 3, 10, QLatin1Char('0')),
                             i % 11,
                             false};
    // The column list follows the order of the values in each row built above.
    insertRows(db, QStringLiteral("Zavady"),
               {QStringLiteral("IN"), QStringLiteral("CISLO"), QStringLiteral("OKRUH"),
                QStringLiteral("SILNICE"), QStringLiteral("ZAVADA"), QStringLiteral("PORADI"),
                QStringLiteral("ODSTRANENO")},
               rows);
}

// A NULL read by SQL compares as an empty string, the same text a null QVariant gives through
// toString on the model side.
QString cellText(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

} // namespace

// A failed comparison inside the helper ends the test: later steps would only repeat it.
#define VERIFY_SCREEN(step)                                                                                  \
    do {                                                                                                     \
        verifyScreen(step);                                                                                  \
        if (QTest::currentTestFailed())                                                                      \
            return;                                                                                          \
    } while (false)

// Each step acts on the grid, then sets m_where and m_order to describe what the file should look
// like through the grid, then calls verifyScreen. The members are shared state that every step
// relies on.
class tst_GridSequence : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyStepShowsTheFile();

private:
    // The grid's rows as SQL reads them from the file: the filter and order the test keeps in step with
    // what it did to the grid, ties in the table's own order.
    QList<QStringList> expectedRows() const;
    // Checks row counts, every visible cell, group headings, and the focused record and counter. A
    // failing QVERIFY2 returns only from this helper, which is why callers go through
    // VERIFY_SCREEN.
    void verifyScreen(const char *step);
    // Clicks one third of the way across the field's header section, at half the header's height.
    void clickHeader(const QString &field);
    // row is a model row, not a record ordinal; the model can hold rows of kinds other than Data.
    void clickCell(int row, const QString &field);

    // Owns the database files; cleanup destroys it last, after everything that reads them.
    std::unique_ptr<GridFixture> m_fx;
    std::unique_ptr<Table> m_table;
    std::unique_ptr<QWidget> m_window;
    DataGrid *m_grid = nullptr;
    DBStatusLabel *m_counter = nullptr;
    DBNavigator *m_navigator = nullptr;
    ScriptedUi m_ui;
    // A separate QSqlDatabase connection on the same file, so expectations come from the file and
    // not from the grid's Table.
    QString m_connection;
    // Text put after WHERE; empty means no filter.
    QString m_where;
    // ORDER BY terms without the tie-breaker; expectedRows appends "IN" itself.
    QStringList m_order;
};

void tst_GridSequence::init()
{
    m_fx = std::make_unique<GridFixture>();
    // Filled before the Table is opened, so the grid's first read already sees the 400 rows.
    fillDefects(m_fx->deva());
    // A fresh ScriptedUi, so texts recorded by an earlier test function cannot reach the error
    // checks here.
    m_ui = ScriptedUi();
    m_where.clear();
    m_order.clear();
    m_connection = QStringLiteral("sequence-reader");
    {
        // The handle lives only inside this block, so no QSqlDatabase object is left open when
        // cleanup calls removeDatabase.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(m_fx->deva().filePath());
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    }

    // Opens Zavady keyed on IN; the same Table feeds the grid, navigator and counter.
    m_table = m_fx->open(QStringLiteral("Zavady"), QStringLiteral("IN"));
    m_window = std::make_unique<QWidget>();
    // The widgets are parented to m_window, so resetting m_window deletes them; the raw member
    // pointers only observe.
    auto *layout = new QVBoxLayout(m_window.get());
    m_navigator = new DBNavigator(m_window.get());
    m_counter = new DBStatusLabel(m_window.get());
    m_grid = new DataGrid(m_window.get());
    layout->addWidget(m_navigator);
    layout->addWidget(m_counter);
    layout->addWidget(m_grid, 1);
    // Both widgets report through m_ui, so the test can read back what they said with m_ui.texts.
    m_grid->setUi(&m_ui);
    m_navigator->setUi(&m_ui);
    QList<GridColumn> columns;
    for (const QString &f : shownFields) {
        GridColumn c;
        c.field = f;
        c.width = 110;
        columns << c;
    }
    m_grid->setColumns(columns);
    m_grid->setDataSet(m_table.get());
    m_grid->setNewItemRow(true);
    m_grid->setConfirmDelete(false);
    // With the panel shown, the grid has the child check box named filterActive that the filter
    // steps look up.
    m_grid->setFilterPanelMode(DataGrid::FilterPanelMode::Always);
    m_navigator->setDataSet(m_table.get());
    m_counter->setDataSet(m_table.get());
    m_window->resize(900, 480);
    m_window->show();
    // Key and mouse clicks need an active window; init fails here if the window never becomes
    // active.
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_grid->view()->setFocus();
    QCoreApplication::processEvents();
}

void tst_GridSequence::cleanup()
{
    // The window and its widgets go before the Table they use. The Table and the reader connection
    // go before the fixture that owns the file.
    m_window.reset();
    m_table.reset();
    QSqlDatabase::removeDatabase(m_connection);
    m_fx.reset();
}

QList<QStringList> tst_GridSequence::expectedRows() const
{
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    QStringList order = m_order;
    // "IN" is quoted because IN is an SQL keyword. It comes last so ties keep the table's key
    // order; for example, the 80 rows with SILNICE = S0 come in rising IN.
    order << QStringLiteral("\"IN\"");
    QSqlQuery q(db);
    // With m_where "OKRUH = '0201'" and m_order {"CISLO"} this reads … FROM Zavady WHERE OKRUH =
    // '0201' ORDER BY CISLO, "IN".
    const QString sql =
        QStringLiteral("SELECT \"IN\", CISLO, OKRUH, SILNICE, ZAVADA, PORADI FROM Zavady%1 ORDER BY %2")
            .arg(m_where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + m_where,
                 order.join(QStringLiteral(", ")));
    // qFatal stops the whole run: a query that fails means the expectation itself cannot be built.
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    QList<QStringList> rows;
    while (q.next()) {
        QStringList row;
        // Indexes follow the SELECT list, which is in shownFields order.
        for (int i = 0; i < shownFields.size(); ++i)
            row << cellText(q.value(i));
        rows << row;
    }
    return rows;
}

void tst_GridSequence::verifyScreen(const char *step)
{
    // Lets pending events run before the model and view are read.
    QCoreApplication::processEvents();
    const QList<QStringList> expected = expectedRows();
    DataSetModel *model = m_grid->model();
    GridView *view = m_grid->view();
    const QByteArray at = QByteArray("after ") + step;

    // The view knows as many rows as the model has, and the model holds a row for every record.
    QVERIFY2(view->verticalHeader()->count() == model->rowCount(), at.constData());
    // Only Data rows are counted, since the model also holds rows of other kinds such as group
    // headings.
    int dataRows = 0;
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->rowKind(r) == DataSetModel::RowKind::Data)
            ++dataRows;
    QVERIFY2(dataRows == expected.size(),
             qPrintable(at + QByteArray(": rows ") + QByteArray::number(dataRows) + " expected " +
                        QByteArray::number(expected.size())));
    QVERIFY2(m_table->recordCount() == expected.size(), at.constData());

    // Every cell in the viewport shows the record SQL puts at that place.
    const int first = view->rowAt(0);
    // rowAt gives -1 when the rows end above the viewport's bottom pixel; the last model row is
    // then the last one shown.
    int last = view->rowAt(view->viewport()->height() - 1);
    if (last < 0)
        last = model->rowCount() - 1;
    QVERIFY2(first >= 0, at.constData());
    // ordinal becomes the number of records above the viewport, that is, the index in expected of
    // the first record on screen.
    int ordinal = 0;
    for (int r = 0; r < first; ++r)
        if (model->rowKind(r) == DataSetModel::RowKind::Data)
            ++ordinal;
    for (int r = first; r <= last; ++r) {
        const DataSetModel::RowKind kind = model->rowKind(r);
        // A heading comes before its records, so it must name the OKRUH (index 2) of the next
        // expected record, as in ": 0201 (". The check skips the heading without advancing
        // ordinal.
        if (kind == DataSetModel::RowKind::GroupHeader) {
            // The heading names the group of the records under it.
            QVERIFY2(ordinal < expected.size(), at.constData());
            const QString heading =
                model->groupText(model->data(model->index(r, 0), DataSetModel::GroupNodeRole).toInt());
            QVERIFY2(heading.contains(QStringLiteral(": ") + expected[ordinal][2] + QStringLiteral(" (")),
                     qPrintable(at + ": " + heading.toUtf8()));
            continue;
        }
        if (kind != DataSetModel::RowKind::Data)
            continue;
        QStringList shown;
        for (int c = 0; c < shownFields.size(); ++c)
            shown << model->data(model->index(r, c), Qt::DisplayRole).toString();
        // expected.value returns an empty list past the end, so a surplus row fails the comparison
        // instead of indexing out of range.
        QVERIFY2(shown == expected.value(ordinal),
                 qPrintable(at + QByteArray(": row ") + QByteArray::number(r) + " shows " +
                            shown.join(QLatin1Char('|')).toUtf8() + " expected " +
                            expected.value(ordinal).join(QLatin1Char('|')).toUtf8()));
        ++ordinal;
    }

    // The counter tells the focused record, which is on screen and is the dataset's current record.
    const QModelIndex current = view->currentIndex();
    QVERIFY2(current.isValid(), at.constData());
    // Only a focused Data row has a dataset record to compare; other kinds of row skip these
    // checks.
    if (model->rowKind(current.row()) == DataSetModel::RowKind::Data) {
        QVERIFY2(model->datasetRowAt(current.row()) == m_table->currentRow(), at.constData());
        const QRect cell = view->visualRect(current);
        // The centre of the focused cell must lie in the viewport, which requires the current
        // record to be scrolled into view.
        QVERIFY2(cell.isValid() && view->viewport()->rect().contains(cell.center()), at.constData());
        // The counter is one-based over the record count. For example, dataset row 0 with the
        // filter on reads "1 / 134".
        QVERIFY2(m_counter->text() ==
                     QStringLiteral("%1 / %2").arg(m_table->currentRow() + 1).arg(expected.size()),
                 qPrintable(at + ": counter " + m_counter->text().toUtf8()));
    }
}

void tst_GridSequence::clickHeader(const QString &field)
{
    GridHeader *header = m_grid->header();
    // The same section index serves as the model column in clickCell.
    const int section = m_grid->columnOf(field);
    const QPoint centre(header->sectionViewportPosition(section) + header->sectionSize(section) / 3,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
}

void tst_GridSequence::clickCell(int row, const QString &field)
{
    GridView *view = m_grid->view();
    const QModelIndex index = m_grid->model()->index(row, m_grid->columnOf(field));
    // Scrolling first puts the cell's visualRect inside the viewport, so the click lands on it.
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
}

void tst_GridSequence::everyStepShowsTheFile()
{
    GridView *view = m_grid->view();
    VERIFY_SCREEN("opening");

    // From the opening position straight to the last record, so the view must scroll to the far
    // end.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    VERIFY_SCREEN("Ctrl+End");

    clickHeader(QStringLiteral("ZAVADA"));
    // m_order is set after each click because verifyScreen reads it. A second click on the same
    // header is expected to reverse the order.
    m_order = {QStringLiteral("ZAVADA")};
    VERIFY_SCREEN("sorting by ZAVADA");
    clickHeader(QStringLiteral("ZAVADA"));
    m_order = {QStringLiteral("ZAVADA DESC")};
    VERIFY_SCREEN("sorting by ZAVADA descending");
    // Sorting is started from the end, and below after two PageUps, so it is tried from positions
    // away from the top.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    clickHeader(QStringLiteral("SILNICE"));
    m_order = {QStringLiteral("SILNICE")};
    VERIFY_SCREEN("sorting by SILNICE after Ctrl+End");
    clickHeader(QStringLiteral("SILNICE"));
    m_order = {QStringLiteral("SILNICE DESC")};
    VERIFY_SCREEN("sorting by SILNICE descending");
    QTest::keyClick(view, Qt::Key_PageUp);
    QTest::keyClick(view, Qt::Key_PageUp);
    clickHeader(QStringLiteral("CISLO"));
    m_order = {QStringLiteral("CISLO")};
    VERIFY_SCREEN("sorting by CISLO after paging");

    // Filter on, then off and on through the panel's check box.
    ColumnFilter filter = m_grid->columnFilterFor(m_grid->columnOf(QStringLiteral("OKRUH")));
    // One Equal condition on OKRUH; the SQL twin in m_where expects 134 rows.
    filter.conditions = {FilterCondition{FilterOperator::Equal, QStringLiteral("0201"), {}, {}}};
    m_grid->setColumnFilter(filter);
    m_where = QStringLiteral("OKRUH = '0201'");
    VERIFY_SCREEN("filtering");
    auto *active = m_grid->findChild<QCheckBox *>(QStringLiteral("filterActive"));
    QVERIFY(active && active->isChecked());
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    // x = 6 clicks near the left edge of the check box, vertically centred.
    QTest::mouseClick(active, Qt::LeftButton, Qt::NoModifier, QPoint(6, active->height() / 2));
    QVERIFY(!active->isChecked());
    m_where.clear();
    VERIFY_SCREEN("unticking the filter");
    QTest::mouseClick(active, Qt::LeftButton, Qt::NoModifier, QPoint(6, active->height() / 2));
    m_where = QStringLiteral("OKRUH = '0201'");
    VERIFY_SCREEN("ticking the filter");
    // The third click unticks the filter again. No check follows here; the grouping step verifies
    // the unfiltered rows.
    QTest::mouseClick(active, Qt::LeftButton, Qt::NoModifier, QPoint(6, active->height() / 2));
    m_where.clear();
    // The check box clicks may have taken focus, and the later editing steps read
    // QApplication::focusWidget.
    view->setFocus();

    // Grouped, every group opened, then ungrouped.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    m_grid->groupBy(QStringLiteral("OKRUH"));
    // Grouping puts OKRUH first, and within a group the rows are expected to keep the earlier
    // CISLO order.
    m_order = {QStringLiteral("OKRUH"), QStringLiteral("CISLO")};
    // Every group is opened so each record is a Data row; otherwise the count of 400 could not
    // match.
    m_grid->expandAll();
    VERIFY_SCREEN("grouping by OKRUH");
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    clickHeader(QStringLiteral("SILNICE"));
    // Sorting while grouped is expected to keep OKRUH as the first key.
    m_order = {QStringLiteral("OKRUH"), QStringLiteral("SILNICE")};
    VERIFY_SCREEN("sorting while grouped");
    m_grid->ungroup(QStringLiteral("OKRUH"));
    m_order = {QStringLiteral("SILNICE")};
    VERIFY_SCREEN("ungrouping");

    // Editing a sorted value moves the record; the grid follows it.
    clickHeader(QStringLiteral("ZAVADA"));
    // The expectation is read from the file after the edit, so whatever value was stored, the
    // screen must show the record where SQL now puts it.
    m_order = {QStringLiteral("ZAVADA")};
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    // The model row of the last record under the ZAVADA order, where the edited cell is clicked.
    const int lastRow = view->currentIndex().row();
    clickCell(lastRow, QStringLiteral("ZAVADA"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("aaa"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    QTest::keyClick(view, Qt::Key_Up); // leaving the row stores it
    VERIFY_SCREEN("editing a sorted value");

    // A new record typed into the new-item row.
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    clickCell(0, QStringLiteral("CISLO"));
    // Values for CISLO, OKRUH, SILNICE, ZAVADA and PORADI in turn, each confirmed with Return.
    for (const QString &typed : {QStringLiteral("77"), QStringLiteral("0302"), QStringLiteral("S9"),
                                 QStringLiteral("zav500"), QStringLiteral("5")}) {
        // Typing goes to the focused widget (such as an open editor), or to the view when nothing
        // has focus.
        QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : view, typed);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // After the last Return the record must be posted, not left in an editing state.
    QCOMPARE(m_table->state(), DataSetState::Browse);
    QVERIFY(m_ui.texts(QStringLiteral("error")).isEmpty());
    VERIFY_SCREEN("inserting");

    // Deleting the focused record.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    // Ctrl+Delete then removes the record one above the last.
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Delete, Qt::ControlModifier);
    VERIFY_SCREEN("deleting");

    // Another program writes a record that sorts first; the navigator's refresh shows it.
    {
        // A second Session with its own alias to the file, so the write goes through a separate
        // connection like another program would.
        Session other(m_fx->path(QStringLiteral("config")));
        other.aliases().add(QStringLiteral("DevaReru"), QStringLiteral("SQLITE"),
                            {QStringLiteral("PATH=") + m_fx->path(QStringLiteral("devareru"))});
        Table t(other, QStringLiteral("DevaReru"), QStringLiteral("Zavady"));
        t.open();
        t.append();
        t.fieldByName(QStringLiteral("CISLO")).setValue(QStringLiteral("99"));
        t.fieldByName(QStringLiteral("OKRUH")).setValue(QStringLiteral("0105"));
        t.fieldByName(QStringLiteral("SILNICE")).setValue(QStringLiteral("S0"));
        // "zaa" sorts before every "zav…" value, so under the ZAVADA order the new record is
        // expected first.
        t.fieldByName(QStringLiteral("ZAVADA")).setValue(QStringLiteral("zaa"));
        t.fieldByName(QStringLiteral("PORADI")).setValue(1);
        t.post();
    }
    // The expectation reads the file, so this step passes only if Refresh brings the grid up to
    // date with it.
    QTest::mouseClick(m_navigator->button(DBNavigator::Refresh), Qt::LeftButton);
    VERIFY_SCREEN("another program's record and a refresh");

    // Another program deletes the focused record.
    const int focusedIn = m_table->fieldByName(QStringLiteral("IN")).asInteger();
    {
        Session other(m_fx->path(QStringLiteral("config")));
        other.aliases().add(QStringLiteral("DevaReru"), QStringLiteral("SQLITE"),
                            {QStringLiteral("PATH=") + m_fx->path(QStringLiteral("devareru"))});
        Table t(other, QStringLiteral("DevaReru"), QStringLiteral("Zavady"));
        t.open();
        QVERIFY(t.locate(QStringLiteral("IN"), {focusedIn}));
        t.deleteRecord();
    }
    QTest::mouseClick(m_navigator->button(DBNavigator::Refresh), Qt::LeftButton);
    VERIFY_SCREEN("another program deleting the focused record and a refresh");
    // After the refresh the current record must have moved off the deleted one.
    QVERIFY(m_table->fieldByName(QStringLiteral("IN")).asInteger() != focusedIn);
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    // A final jump to the top, checked against the file's first rows.
    VERIFY_SCREEN("Ctrl+Home");
    QVERIFY(m_ui.texts(QStringLiteral("error")).isEmpty());
}

// QTEST_MAIN builds the main function with a QApplication, which the widgets need.
QTEST_MAIN(tst_GridSequence)
#include "tst_gridsequence.moc"
