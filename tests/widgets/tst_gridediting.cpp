// Editing in the grid by keys and clicks: Esc undoing the cell then the row, new rows that are never
// stored, refused values keeping their editor, what number and date cells let through, Ctrl+Home, the
// focus of a stored new record, and group headings kept in sight with the focused record.

#include "DBStatusLabel.h"
#include "DataGrid.h"
#include "DateEdit.h"
#include "GridDelegate.h"
#include "GridFixture.h"
#include "GridHeader.h"
#include "GridView.h"
#include "ScriptedUi.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>

using namespace lerk;
using namespace lerk::test;

namespace {

QWidget *focused(QWidget *fallback)
{
    return QApplication::focusWidget() ? QApplication::focusWidget() : fallback;
}

// Keys by their text into whatever has the focus: the grid, then the editor the first key opened.
void type(QWidget *grid, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, focused(grid), Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void press(QWidget *grid, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(focused(grid), key, modifiers);
    QCoreApplication::processEvents();
}

} // namespace

class tst_GridEditing : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void escapeUndoesCellThenRow();
    void newRowNeverTypedIsNotStored_data();
    void newRowNeverTypedIsNotStored();
    void refusedValueKeepsEditor_data();
    void refusedValueKeepsEditor();
    void keysTypedIntoCells_data();
    void keysTypedIntoCells();
    void ctrlHomeGoesToFirstRecord();
    void groupHeadingsStayInSight();
    void headerClickKeepsFocusedCell();
    void failuresAreShown_data();
    void failuresAreShown();
    void staleRowsShowNothingAndSettle();
    void unknownLookupCodeKeepsEditor();
    void editButtonsOfFocusedRow();
    void cellHintsShowCutTexts();
    void focusWithoutCurrentCell();
    void dropDownOfHalfTypedNewRow_data();
    void dropDownOfHalfTypedNewRow();

private:
    void show(int extraRows = 0);
    int column(const char *field) const { return m_grid->columnOf(QString::fromLatin1(field)); }
    QString cell(int row, const char *field) const
    {
        return m_grid->model()->data(m_grid->model()->index(row, column(field))).toString();
    }
    QVariant stored(int in, const char *field)
    {
        return selectValue(
            m_fx->deva(),
            QStringLiteral("SELECT %1 FROM Zavady WHERE \"IN\" = ?").arg(QString::fromLatin1(field)), {in});
    }
    // The counter speaks of the focused record.
    void verifyCounter();
    // A column of the defect's centre, chosen from the centres' list.
    static GridColumn centreLookup(Table &centres)
    {
        GridColumn lookup;
        lookup.field = QStringLiteral("OS");
        lookup.lookup = LookupList{
            &centres, QStringLiteral("OS"), {QStringLiteral("OS"), QStringLiteral("STREDISKO")}, {}, 10, 0,
            false};
        return lookup;
    }

    std::unique_ptr<GridFixture> m_fx;
    std::unique_ptr<Table> m_table;
    std::unique_ptr<QWidget> m_window;
    DataGrid *m_grid = nullptr;
    DBStatusLabel *m_counter = nullptr;
    ScriptedUi m_ui;
};

void tst_GridEditing::init()
{
    m_fx = std::make_unique<GridFixture>();
    m_ui = ScriptedUi();
}

void tst_GridEditing::cleanup()
{
    m_window.reset();
    m_table.reset();
    m_fx.reset();
}

void tst_GridEditing::show(int extraRows)
{
    if (extraRows > 0) {
        QList<QVariantList> rows;
        const char *districts[] = {"0105", "0201", "0302"};
        for (int i = 1; i <= extraRows; ++i)
            rows << QVariantList{200 + i, QString::fromLatin1(districts[i % 3]),
                                 QStringLiteral("S%1").arg(i % 2), QStringLiteral("z%1").arg(i)};
        insertRows(m_fx->deva(), QStringLiteral("Zavady"),
                   {QStringLiteral("IN"), QStringLiteral("OKRUH"), QStringLiteral("SILNICE"),
                    QStringLiteral("ZAVADA")},
                   rows);
    }
    m_table = m_fx->open(QStringLiteral("Zavady"), QStringLiteral("IN"));
    m_window = std::make_unique<QWidget>();
    m_counter = new DBStatusLabel(m_window.get());
    m_grid = new DataGrid(m_window.get());
    m_counter->move(0, 0);
    m_grid->setGeometry(0, 30, 900, 420);
    m_grid->setUi(&m_ui);
    QList<GridColumn> columns;
    for (const char *name : {"IN", "CISLO", "OKRUH", "SILNICE", "DATUM", "KM", "PORADI", "ZAVADA"}) {
        GridColumn c;
        c.field = QString::fromLatin1(name);
        c.width = 100;
        columns << c;
    }
    m_grid->setColumns(columns);
    m_grid->setDataSet(m_table.get());
    m_grid->setNewItemRow(true);
    m_counter->setDataSet(m_table.get());
    m_window->resize(900, 450);
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_grid->view()->setFocus();
    QCoreApplication::processEvents();
}

void tst_GridEditing::verifyCounter()
{
    const QModelIndex current = m_grid->view()->currentIndex();
    QVERIFY(current.isValid());
    if (m_grid->model()->rowKind(current.row()) == DataSetModel::RowKind::NewItem) {
        QCOMPARE(m_table->state(), DataSetState::Insert);
        QCOMPARE(m_counter->text(), QStringLiteral("* / %1").arg(m_table->recordCount()));
        return;
    }
    QCOMPARE(m_grid->model()->datasetRowAt(current.row()), m_table->currentRow());
    QCOMPARE(m_counter->text(),
             QStringLiteral("%1 / %2").arg(m_table->currentRow() + 1).arg(m_table->recordCount()));
}

void tst_GridEditing::escapeUndoesCellThenRow()
{
    show();
    GridView *view = m_grid->view();
    m_grid->setCurrentCell(2, column("ZAVADA")); // IN 102, "trhlina"
    type(view, QStringLiteral("díra"));
    QCOMPARE(qobject_cast<QLineEdit *>(QApplication::focusWidget())->text(), QStringLiteral("díra"));
    press(view, Qt::Key_Escape);
    // The cell editor is gone and the cell shows what it had.
    QCOMPARE(QApplication::focusWidget(), view);
    QCOMPARE(cell(2, "ZAVADA"), QStringLiteral("trhlina"));

    // A value confirmed in one cell, then Esc outside an editor: the row's changes go.
    m_grid->setCurrentCell(2, column("SILNICE"));
    type(view, QStringLiteral("D1"));
    press(view, Qt::Key_Return);
    QCOMPARE(m_table->state(), DataSetState::Edit);
    QCOMPARE(cell(2, "SILNICE"), QStringLiteral("D1"));
    press(view, Qt::Key_Escape);
    QCOMPARE(m_table->state(), DataSetState::Browse);
    QCOMPARE(cell(2, "SILNICE"), QStringLiteral("I/3"));
    press(view, Qt::Key_Down);
    QCOMPARE(stored(102, "SILNICE").toString(), QStringLiteral("I/3"));
    QCOMPARE(stored(102, "ZAVADA").toString(), QStringLiteral("trhlina"));
    verifyCounter();
    QVERIFY(m_ui.texts().isEmpty());
}

void tst_GridEditing::newRowNeverTypedIsNotStored_data()
{
    // Keys after a click into the new-item row's SILNICE cell; "Esc", "Enter", "Down", "Left", "Clear"
    // (emptying the editor) are keys, anything else is typed.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("stored");
    QTest::newRow("clicked and left") << QStringList{"Down"} << false;
    QTest::newRow("typed, Esc twice, Down") << QStringList{"díra", "Esc", "Esc", "Down"} << false;
    QTest::newRow("typed, Esc once, Down") << QStringList{"díra", "Esc", "Down"} << false;
    QTest::newRow("typed, emptied again")
        << QStringList{"díra", "Enter", "Left", "Clear", "Enter", "Down"} << false;
    QTest::newRow("typed and left") << QStringList{"díra", "Enter", "Down"} << true;
}

void tst_GridEditing::newRowNeverTypedIsNotStored()
{
    QFETCH(QStringList, keys);
    QFETCH(bool, stored);
    show();
    GridView *view = m_grid->view();
    const QModelIndex newCell = m_grid->model()->index(0, column("SILNICE"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(newCell).center());
    QCOMPARE(view->currentIndex().row(), 0);
    verifyCounter();
    for (const QString &k : keys) {
        if (k == QLatin1String("Esc"))
            press(view, Qt::Key_Escape);
        else if (k == QLatin1String("Enter"))
            press(view, Qt::Key_Return);
        else if (k == QLatin1String("Down"))
            press(view, Qt::Key_Down);
        else if (k == QLatin1String("Left"))
            press(view, Qt::Key_Left);
        else if (k == QLatin1String("Clear")) {
            press(view, Qt::Key_F2);
            auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            QVERIFY(edit);
            edit->selectAll();
            press(edit, Qt::Key_Delete);
        } else
            type(view, k);
    }
    QVERIFY(m_ui.texts().isEmpty());
    QCOMPARE(m_table->state(), DataSetState::Browse);
    QCOMPARE(rowCount(m_fx->deva(), QStringLiteral("Zavady")), stored ? 7 : 6);
    QCOMPARE(m_table->recordCount(), stored ? 7 : 6);
    verifyCounter();
    if (stored) // the stored record keeps the focus
        QCOMPARE(m_table->fieldByName(QStringLiteral("SILNICE")).asString(), QStringLiteral("díra"));
}

void tst_GridEditing::refusedValueKeepsEditor_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("corrected");
    QTest::addColumn<QVariant>("storedValue");
    QTest::newRow("no such day") << "DATUM"
                                 << "31.2.2021"
                                 << "28.2.2021" << QVariant(QStringLiteral("2021-02-28"));
    QTest::newRow("lone minus in km") << "KM"
                                      << "-"
                                      << "-2,5" << QVariant(-2.5);
    QTest::newRow("too large an integer") << "PORADI"
                                          << "99999999999"
                                          << "12" << QVariant(12);
}

void tst_GridEditing::refusedValueKeepsEditor()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, corrected);
    QFETCH(QVariant, storedValue);
    show();
    GridView *view = m_grid->view();
    const int c = m_grid->columnOf(field);
    m_grid->setCurrentCell(3, c); // IN 103
    type(view, typed);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->text(), typed);
    press(view, Qt::Key_Return);
    QCOMPARE(m_ui.texts(QStringLiteral("error")).size(), 1);
    // Still there, with what was typed, and in the same cell.
    QCOMPARE(QApplication::focusWidget(), editor);
    QCOMPARE(editor->text(), typed);
    QCOMPARE(view->currentIndex(), m_grid->model()->index(3, c));

    // Leaving by a key or a click is refused without telling it again.
    press(view, Qt::Key_Down);
    const QModelIndex other = m_grid->model()->index(5, column("ZAVADA"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(other).center());
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), editor);
    QCOMPARE(editor->text(), typed);
    QCOMPARE(view->currentIndex(), m_grid->model()->index(3, c));
    QCOMPARE(m_ui.texts(QStringLiteral("error")).size(), 1);

    // Corrected, it goes in and the row is stored on leaving.
    editor->selectAll();
    type(view, corrected);
    press(view, Qt::Key_Return);
    press(view, Qt::Key_Down);
    QCOMPARE(m_table->state(), DataSetState::Browse);
    QCOMPARE(stored(103, field.toLatin1().constData()), storedValue);
    QCOMPARE(m_ui.texts(QStringLiteral("error")).size(), 1);
}

void tst_GridEditing::keysTypedIntoCells_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("held");
    QTest::newRow("km: digits and a comma") << "KM"
                                            << "12,5"
                                            << "12,5";
    QTest::newRow("km: a point becomes the comma") << "KM"
                                                   << "1.5"
                                                   << "1,5";
    QTest::newRow("km: one comma only") << "KM"
                                        << "1,2,3"
                                        << "1,23";
    QTest::newRow("km: letters refused") << "KM"
                                         << "3a4b"
                                         << "34";
    QTest::newRow("km: leading minus") << "KM"
                                       << "-7"
                                       << "-7";
    QTest::newRow("km: minus only in front") << "KM"
                                             << "7-1"
                                             << "71";
    QTest::newRow("integer: no comma") << "PORADI"
                                       << "1,5"
                                       << "15";
    QTest::newRow("integer: minus") << "PORADI"
                                    << "-3"
                                    << "-3";
    QTest::newRow("date: digits and points") << "DATUM"
                                             << "4.5.2008"
                                             << "4.5.2008";
    QTest::newRow("date: other signs refused") << "DATUM"
                                               << "4,5-2008"
                                               << "4520";
    QTest::newRow("date: three parts at most") << "DATUM"
                                               << "1.2.3.4"
                                               << "1.2.34";
    QTest::newRow("date: letters refused") << "DATUM"
                                           << "1x.1y.2000"
                                           << "1.1.2000";
}

void tst_GridEditing::keysTypedIntoCells()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, held);
    show();
    m_grid->setCurrentCell(1, m_grid->columnOf(field));
    type(m_grid->view(), typed);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->text(), held);
}

void tst_GridEditing::ctrlHomeGoesToFirstRecord()
{
    show(60);
    GridView *view = m_grid->view();
    press(view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(m_table->currentRow(), m_table->recordCount() - 1);
    verifyCounter();
    press(view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(view->currentIndex().row(), 1);
    QCOMPARE(m_table->currentRow(), 0);
    QCOMPARE(m_table->state(), DataSetState::Browse);
    verifyCounter();
    // The new-item row is in sight above it.
    QVERIFY(view->rowViewportPosition(0) >= 0);

    // Paging up stops at the first record as well.
    press(view, Qt::Key_PageDown);
    press(view, Qt::Key_PageUp);
    press(view, Qt::Key_PageUp);
    QCOMPARE(view->currentIndex().row(), 1);
    verifyCounter();

    // Grouped, it is the first record under the first heading.
    m_grid->groupBy(QStringLiteral("OKRUH"));
    m_grid->expandAll();
    press(view, Qt::Key_End, Qt::ControlModifier);
    press(view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(m_grid->model()->rowKind(view->currentIndex().row()), DataSetModel::RowKind::Data);
    QCOMPARE(m_table->currentRow(), 0);
    verifyCounter();
}

void tst_GridEditing::groupHeadingsStayInSight()
{
    show(300);
    GridView *view = m_grid->view();
    // The first record of the district 0302, whose group comes last.
    QVERIFY(m_table->locate(QStringLiteral("IN"), {202}));
    m_grid->groupBy(QStringLiteral("OKRUH"));
    m_grid->groupBy(QStringLiteral("SILNICE"));
    m_grid->expandAll();
    QCoreApplication::processEvents();
    const int row = view->currentIndex().row();
    QCOMPARE(m_grid->model()->datasetRowAt(row), m_table->currentRow());
    QCOMPARE(m_table->fieldByName(QStringLiteral("IN")).asInteger(), 202);
    const auto inSight = [&](int r) {
        return view->rowViewportPosition(r) >= 0 &&
               view->rowViewportPosition(r) + view->rowHeight(r) <= view->viewport()->height();
    };
    QVERIFY(inSight(row));
    // Both headings of its groups are on screen above it.
    QStringList headings;
    for (int r = 0; r < row; ++r)
        if (inSight(r) && m_grid->model()->rowKind(r) == DataSetModel::RowKind::GroupHeader)
            headings << m_grid->model()->groupText(
                m_grid->model()->data(m_grid->model()->index(r, 0), DataSetModel::GroupNodeRole).toInt());
    QVERIFY2(headings.size() >= 2 &&
                 headings.at(headings.size() - 2).startsWith(QStringLiteral("OKRUH : 0302")) &&
                 headings.last().startsWith(QStringLiteral("SILNICE : S")),
             qPrintable(headings.join(QLatin1Char('/'))));
    verifyCounter();

    // Ungrouped, the record is still focused and on screen.
    m_grid->ungroup(QStringLiteral("SILNICE"));
    m_grid->ungroup(QStringLiteral("OKRUH"));
    QCOMPARE(m_table->fieldByName(QStringLiteral("IN")).asInteger(), 202);
    QVERIFY(inSight(view->currentIndex().row()));
    verifyCounter();
}

void tst_GridEditing::headerClickKeepsFocusedCell()
{
    show(60);
    GridView *view = m_grid->view();
    m_grid->setCurrentCell(5, column("ZAVADA")); // IN 105
    GridHeader *header = m_grid->header();
    const int section = column("SILNICE");
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(section) + 10, header->height() / 2));
    QCoreApplication::processEvents();
    QCOMPARE(m_grid->sortKeys().value(0).field, QStringLiteral("SILNICE"));
    // The same record, in the same column, where the sort put it.
    QCOMPARE(m_grid->currentColumn(), column("ZAVADA"));
    QCOMPARE(m_table->fieldByName(QStringLiteral("IN")).asInteger(), 105);
    QCOMPARE(m_grid->model()->datasetRowAt(view->currentIndex().row()), m_table->currentRow());
    verifyCounter();
}

void tst_GridEditing::failuresAreShown_data()
{
    QTest::addColumn<bool>("engineError"); // otherwise a std::exception
    QTest::addColumn<bool>("newRow");      // fails when a new record starts, otherwise when one is stored
    QTest::newRow("engine error storing") << true << false;
    QTest::newRow("other exception storing") << false << false;
    QTest::newRow("engine error starting a new row") << true << true;
    QTest::newRow("other exception starting a new row") << false << true;
}

void tst_GridEditing::failuresAreShown()
{
    QFETCH(bool, engineError);
    QFETCH(bool, newRow);
    show();
    const auto fail = [engineError](DataSet &) {
        if (engineError)
            throw EngineError(ErrorCode::General, QStringLiteral("Záznam nelze uložit."));
        throw std::runtime_error("disk full");
    };
    if (newRow)
        m_table->onNewRecord = fail;
    else
        m_table->beforePost = fail;
    GridView *view = m_grid->view();
    m_grid->setCurrentCell(2, column("SILNICE"));
    if (newRow) {
        // Up into the new-item row, which cannot start a record.
        press(view, Qt::Key_Up);
        press(view, Qt::Key_Up);
        QCOMPARE(m_table->state(), DataSetState::Browse);
        QCOMPARE(m_grid->model()->rowKind(view->currentIndex().row()), DataSetModel::RowKind::Data);
    } else {
        type(view, QStringLiteral("D1"));
        press(view, Qt::Key_Return);
        press(view, Qt::Key_Down); // leaving the row stores it, which fails
        QCOMPARE(m_table->state(), DataSetState::Edit);
        QCOMPARE(view->currentIndex().row(), 2);
        QCOMPARE(cell(2, "SILNICE"), QStringLiteral("D1"));
    }
    const QStringList errors = m_ui.texts(QStringLiteral("error"));
    QVERIFY2(!errors.isEmpty(), "the failure is told");
    QVERIFY(errors.first().contains(engineError ? QStringLiteral("Záznam nelze uložit.")
                                                : QStringLiteral("disk full")));
    verifyCounter();
}

void tst_GridEditing::staleRowsShowNothingAndSettle()
{
    show();
    insertRows(m_fx->deva(), QStringLiteral("Zavady"), {QStringLiteral("IN"), QStringLiteral("ZAVADA")},
               {{100, QStringLiteral("nová")}});
    {
        // The rows change without the grid being told.
        const QSignalBlocker quiet(m_table.get());
        m_table->refresh();
    }
    DataSetModel *model = m_grid->model();
    QVERIFY(model->isStale());
    // Row numbers may name other records now: nothing is shown, nothing is taken.
    QCOMPARE(cell(1, "IN"), QString());
    QVERIFY(!model->setData(model->index(1, column("ZAVADA")), QStringLiteral("x")));
    QCOMPARE(m_table->state(), DataSetState::Browse);
    QCoreApplication::processEvents();
    QVERIFY(!model->isStale());
    QCOMPARE(model->rowCount(), 1 + 7);
    QCOMPARE(cell(1, "IN"), QStringLiteral("100"));
    QCOMPARE(m_grid->view()->verticalHeader()->count(), 1 + 7);
    // The focus is on the current record (the counter, told nothing either, is not asked).
    QCOMPARE(model->datasetRowAt(m_grid->view()->currentIndex().row()), m_table->currentRow());
}

void tst_GridEditing::unknownLookupCodeKeepsEditor()
{
    auto os = m_fx->open(QStringLiteral("Os"), QStringLiteral("OS"));
    show();
    QList<GridColumn> columns = m_grid->model()->columns();
    columns << centreLookup(*os);
    m_grid->setColumns(columns);
    GridView *view = m_grid->view();
    m_grid->setCurrentCell(1, column("OS")); // IN 101, district 01
    type(view, QStringLiteral("07"));
    auto *box = qobject_cast<QComboBox *>(QApplication::focusWidget());
    QVERIFY(box && box->lineEdit());
    QLineEdit *edit = box->lineEdit();
    QCOMPARE(edit->text(), QStringLiteral("07"));
    press(view, Qt::Key_Return);
    QCOMPARE(m_ui.texts(QStringLiteral("error")),
             QStringList{QStringLiteral("Hodnota „07“ není v seznamu.")});
    QCOMPARE(QApplication::focusWidget(), box);
    QCOMPARE(edit->text(), QStringLiteral("07"));
    QCOMPARE(view->currentIndex(), m_grid->model()->index(1, column("OS")));

    edit->selectAll();
    type(view, QStringLiteral("02"));
    press(view, Qt::Key_Return);
    press(view, Qt::Key_Down);
    QCOMPARE(stored(101, "OS").toString(), QStringLiteral("02"));
    QCOMPARE(m_ui.texts(QStringLiteral("error")).size(), 1);
}

// A date or lookup cell of the focused row shows its drop-down button: a click on it opens the list at
// once. The same place in another row only moves the focus there, and a read-only column has no button.
void tst_GridEditing::editButtonsOfFocusedRow()
{
    auto os = m_fx->open(QStringLiteral("Os"), QStringLiteral("OS"));
    show();
    QList<GridColumn> columns = m_grid->model()->columns();
    columns << centreLookup(*os);
    columns[column("KM")].readOnly = true;
    m_grid->setColumns(columns);
    m_grid->setEditButtonsOnFocusedRow(true);
    GridView *view = m_grid->view();
    auto buttonOf = [&](int row, const char *field) {
        return GridDelegate::editButtonRect(view->visualRect(m_grid->model()->index(row, column(field))))
            .center();
    };

    m_grid->setCurrentCell(1, column("IN"));
    // Another row's button place: the focus moves there, no list opens.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, buttonOf(2, "DATUM"));
    QCOMPARE(view->currentIndex(), m_grid->model()->index(2, column("DATUM")));
    QVERIFY(!qobject_cast<DateEdit *>(QApplication::focusWidget()));
    QCOMPARE(m_table->state(), DataSetState::Browse);

    // Now the row is focused: its date button opens the calendar, its lookup button the list.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, buttonOf(2, "DATUM"));
    QTRY_VERIFY(QApplication::activePopupWidget());
    // Esc closes the calendar, then the editor, then leaves the record unchanged.
    for (int i = 0; i < 3; ++i)
        press(view, Qt::Key_Escape);
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(m_table->state(), DataSetState::Browse);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, buttonOf(2, "OS"));
    auto *box = qobject_cast<QComboBox *>(view->indexWidget(m_grid->model()->index(2, column("OS"))));
    QVERIFY(box);
    QTRY_VERIFY(box->view()->isVisible());
    press(view, Qt::Key_Escape);
    QTRY_VERIFY(!box->view()->isVisible());
    // A window system gives the focus back to the box when its list closes, the offscreen one does not:
    // the keys go where the focus is under a window system.
    QTest::keyClick(box, Qt::Key_Escape);
    QTest::keyClick(view, Qt::Key_Escape);
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(m_table->state(), DataSetState::Browse);

    // A read-only column: the click only focuses the cell.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, buttonOf(2, "KM"));
    QCOMPARE(view->currentIndex(), m_grid->model()->index(2, column("KM")));
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(m_table->state(), DataSetState::Browse);
}

// The drop-down button of the new-item row while its record is half typed: the record stays unstored
// and current, the list opens at the first click, and on that row.
void tst_GridEditing::dropDownOfHalfTypedNewRow_data()
{
    QTest::addColumn<bool>("editorOpen"); // the typed cell's editor still open, or closed with Enter
    QTest::newRow("cell being typed") << true;
    QTest::newRow("cell typed") << false;
}

void tst_GridEditing::dropDownOfHalfTypedNewRow()
{
    QFETCH(bool, editorOpen);
    auto os = m_fx->open(QStringLiteral("Os"), QStringLiteral("OS"));
    show();
    QList<GridColumn> columns = m_grid->model()->columns();
    columns << centreLookup(*os);
    m_grid->setColumns(columns);
    m_grid->setEditButtonsOnFocusedRow(true);
    GridView *view = m_grid->view();
    const int before = rowCount(m_fx->deva(), QStringLiteral("Zavady"));

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(m_grid->model()->index(0, column("SILNICE"))).center());
    type(view, QStringLiteral("díra"));
    if (!editorOpen)
        press(view, Qt::Key_Return);
    const QPoint button =
        GridDelegate::editButtonRect(view->visualRect(m_grid->model()->index(0, column("OS")))).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, button);

    QCOMPARE(rowCount(m_fx->deva(), QStringLiteral("Zavady")), before);
    QCOMPARE(m_table->state(), DataSetState::Insert);
    QCOMPARE(view->currentIndex().row(), 0);
    QCOMPARE(view->currentIndex().column(), column("OS"));
    auto *box = qobject_cast<QComboBox *>(view->indexWidget(m_grid->model()->index(0, column("OS"))));
    QVERIFY(box);
    QTRY_VERIFY(box->view()->isVisible());
    QCOMPARE(m_table->fieldByName(QStringLiteral("SILNICE")).asString(), QStringLiteral("díra"));
    QVERIFY(m_ui.texts().isEmpty());
    box->hidePopup();
}

// A text cut by its column shows whole as the hint under the mouse; over a text that fits, the grid's
// own hint shows.
void tst_GridEditing::cellHintsShowCutTexts()
{
    const QString cut = QStringLiteral("Uvolněné kamenivo na vozovce před obcí Týnec nad Sázavou");
    insertRows(m_fx->deva(), QStringLiteral("Zavady"), {QStringLiteral("IN"), QStringLiteral("ZAVADA")},
               {QVariantList{300, cut}});
    show();
    GridView *view = m_grid->view();
    int row = -1;
    for (int r = 0; r < m_grid->model()->rowCount(); ++r)
        if (cell(r, "IN") == QLatin1String("300"))
            row = r;
    QVERIFY(row >= 0);
    auto hintAt = [&](const char *field) {
        QToolTip::hideText();
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
            return QStringLiteral("(the earlier hint stayed)");
        const QPoint at = view->visualRect(m_grid->model()->index(row, column(field))).center();
        QHelpEvent event(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QCOMPARE(hintAt("ZAVADA"), cut);
    QCOMPARE(hintAt("IN"), QString());
    // Over a text that fits, the grid's own hint shows.
    m_grid->setToolTip(QStringLiteral("Přehled závad"));
    QCOMPARE(hintAt("IN"), QStringLiteral("Přehled závad"));
    QCOMPARE(hintAt("ZAVADA"), cut);
}

// The current cell lost (rows read again): the focus coming back by the keyboard lands on the record the
// data stands on, not on the first one, and a click that brings the focus lands on the clicked record
// without the rows moving under the mouse first.
void tst_GridEditing::focusWithoutCurrentCell()
{
    show(60);
    auto *other = new QLineEdit(m_window.get());
    other->move(300, 0);
    other->show();
    GridView *view = m_grid->view();
    m_table->last();
    QCoreApplication::processEvents();
    const int last = m_table->currentRow();
    QVERIFY(last > 40);

    other->setFocus();
    view->selectionModel()->clearCurrentIndex();
    view->setFocus(Qt::TabFocusReason);
    QCOMPARE(m_grid->model()->datasetRowAt(view->currentIndex().row()), last);
    verifyCounter();

    other->setFocus();
    view->selectionModel()->clearCurrentIndex();
    const int row = view->rowAt(view->viewport()->height() / 2);
    const int record = m_grid->model()->datasetRowAt(row);
    QVERIFY(record >= 0 && record != last);
    const QModelIndex clicked = m_grid->model()->index(row, column("ZAVADA"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(clicked).center());
    QCoreApplication::processEvents();
    QCOMPARE(view->currentIndex(), clicked);
    QCOMPARE(m_table->currentRow(), record);
    verifyCounter();
}

QTEST_MAIN(tst_GridEditing)
#include "tst_gridediting.moc"
