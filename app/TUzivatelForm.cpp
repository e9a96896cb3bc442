/*
 * Shows the log of user logins from the Uzivatel table as two read-only grids on tabs: a flat list
 * and a list grouped by user. Only the grid on the shown tab is bound to the table. showTab posts
 * the hidden grid's edits and moves the binding over. A list filled from a query of the distinct
 * names filters the table by one user, and its first item removes the filter. The constructor
 * sizes the window from the main window through FormCreate. FormActivate opens the table and the
 * query once. FormClose stores a pending edit through the shown grid before the table is closed.
 */
#include "TUzivatelForm.h"

#include "CloseButton.h"
#include "DBNavigator.h"
#include "DBStatusLabel.h"
#include "DataGrid.h"
#include "DataWindowOps.h"
#include "DefaultAliases.h"
#include "EngineError.h"
#include "QtUi.h"
#include "Query.h"
#include "Session.h"
#include "SystemReason.h"
#include "Table.h"
#include "Ui.h"
#include "UserRecords.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lerk {

TUzivatelForm *UzivatelForm = nullptr;

const QString TUzivatelForm::EmptyChoiceText = QStringLiteral("         Výběr uživatele");

namespace {

const QString Caption = QStringLiteral("Přehled uživatelských přístupů do programu");

// Every column built here is read-only. A grid that uses only these columns cannot edit a value,
// although rows can still be deleted.
GridColumn column(const char *field, const char *caption)
{
    GridColumn c;
    c.field = QString::fromLatin1(field);
    c.caption = QString::fromUtf8(caption);
    // The log is a record of what happened: it is read and searched, not changed.
    c.readOnly = true;
    return c;
}

// With the level, the columns are Jmeno, Kod (centred), DatumP, CasP, Datum and CasU, six in all.
// Without it they are the same minus Kod, five in all. Both grids sort by Jmeno and delete without
// asking.
DataGrid *makeGrid(QWidget *parent, const char *name, Ui &ui, bool withLevel)
{
    auto *grid = new DataGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setUi(&ui);
    grid->setConfirmDelete(false);
    grid->setRowIndicatorVisible(true);
    QList<GridColumn> columns{column("Jmeno", "Uživatel")};
    if (withLevel) {
        GridColumn level = column("Kod", "Kód");
        level.alignment = Qt::AlignCenter;
        columns << level;
    }
    columns << column("DatumP", "Datum vstupu") << column("CasP", "Čas vstupu")
            << column("Datum", "Datum výstupu") << column("CasU", "Čas výstupu");
    grid->setColumns(columns);
    grid->setSortKeys({SortKey{QStringLiteral("Jmeno")}});
    return grid;
}

} // namespace

// The table and the query are parented to the window, which deletes them with itself.
TUzivatelForm::TUzivatelForm(Session &session, Ui &ui, QWidget *mainWindow)
    : StepDialog(ui, mainWindow),
      UzivatelTable(*new Table(session, DataAlias, QStringLiteral("Uzivatel"), this)),
      Query1(*new Query(session, DataAlias, this)), m_ui(ui), m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("TUzivatelForm"));
    setWindowTitle(Caption);
    setToolTip(Caption);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    new MinimizeWholeApplication(this);

    UzivatelTable.setObjectName(QStringLiteral("UzivatelTable"));
    UzivatelTable.setIndexName(QStringLiteral("Sestup"));
    Query1.setObjectName(QStringLiteral("Query1"));
    // GROUP BY gives each user name once, for the filter list.
    Query1.setSql({QStringLiteral("SELECT Jmeno FROM Uzivatel"), QStringLiteral("GROUP BY Jmeno")});

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(4, 4, 4, 4);
    DBStatusLabel1 = new DBStatusLabel(Panel1);
    DBStatusLabel1->setObjectName(QStringLiteral("DBStatusLabel1"));
    DBStatusLabel1->setMinimumWidth(90);
    DBStatusLabel1->setAlignment(Qt::AlignCenter);
    DBStatusLabel1->setFrameShape(QFrame::StyledPanel);
    bar->addWidget(DBStatusLabel1);
    DBNavigator1 = new DBNavigator(Panel1);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setUi(&ui);
    DBNavigator1->setConfirmDelete(false);
    // Only the moves and delete are offered, so the navigator neither inserts nor edits.
    DBNavigator1->setVisibleButtons(
        {DBNavigator::First, DBNavigator::Prior, DBNavigator::Next, DBNavigator::Last, DBNavigator::Delete});
    bar->addWidget(DBNavigator1);
    bar->addSpacing(12);
    RxDBLookupCombo1 = new QComboBox(Panel1);
    RxDBLookupCombo1->setObjectName(QStringLiteral("RxDBLookupCombo1"));
    RxDBLookupCombo1->setToolTip(QStringLiteral("Výběr uživatele"));
    RxDBLookupCombo1->setMinimumWidth(220);
    RxDBLookupCombo1->setMaxVisibleItems(20);
    RxDBLookupCombo1->installEventFilter(this);
    bar->addWidget(RxDBLookupCombo1);
    bar->addStretch(1);
    BitBtn1 = makeCloseButton(Panel1);
    // The close button takes the focus only by Tab, so a mouse click does not move the focus off
    // the grid.
    BitBtn1->setFocusPolicy(Qt::TabFocus);
    bar->addWidget(BitBtn1);

    cxGrid1 = new QTabWidget(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1DBTableView1 = makeGrid(cxGrid1, "cxGrid1DBTableView1", ui, true);
    cxGrid1DBTableView1->setToolTip(QStringLiteral("Tabulka druhu příslušenství"));
    // Grouped by user; the level is not shown in this view. A grid groups only what it is bound to.
    cxGrid1DBTableView2 = makeGrid(cxGrid1, "cxGrid1DBTableView2", ui, false);
    cxGrid1DBTableView2->setDataSet(&UzivatelTable);
    cxGrid1DBTableView2->setGroupFields({SortKey{QStringLiteral("Jmeno")}});
    // The grid is unbound again at once. At the start, only the first tab's grid, bound below,
    // follows the table.
    cxGrid1DBTableView2->setDataSet(nullptr);
    cxGrid1->addTab(cxGrid1DBTableView1, QStringLiteral("Seznam"));
    cxGrid1->addTab(cxGrid1DBTableView2, QStringLiteral("dle jména"));
    cxGrid1->setTabPosition(QTabWidget::South);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(cxGrid1, 1);

    DBStatusLabel1->setDataSet(&UzivatelTable);
    DBNavigator1->setDataSet(&UzivatelTable);
    cxGrid1DBTableView1->setDataSet(&UzivatelTable);
    // After any navigator button, the focus goes back to the grid on the shown tab.
    connect(DBNavigator1, &DBNavigator::clicked, this,
            [this] { currentGrid()->setFocus(Qt::OtherFocusReason); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(cxGrid1, &QTabWidget::currentChanged, this,
            [this](int index) { guardedStep(m_ui, [&] { showTab(index); }); });
    // m_filling stops filtering while fillNames rebuilds the list. Both clearing the list and
    // adding its first item change the current index.
    connect(RxDBLookupCombo1, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            guardedStep(m_ui, [this] { RxDBLookupCombo1Change(); });
    });

    FormCreate();
}

TUzivatelForm::~TUzivatelForm() = default;

DataGrid *TUzivatelForm::currentGrid() const
{
    // Index 1 is the "dle jména" tab. Any other index, including -1, means the first grid.
    return cxGrid1->currentIndex() == 1 ? cxGrid1DBTableView2 : cxGrid1DBTableView1;
}

void TUzivatelForm::showTab(int index)
{
    DataGrid *shown = index == 1 ? cxGrid1DBTableView2 : cxGrid1DBTableView1;
    DataGrid *hidden = index == 1 ? cxGrid1DBTableView1 : cxGrid1DBTableView2;
    // If the hidden grid's edits cannot be posted, the binding stays as it was and the newly shown
    // grid stays unbound.
    if (!hidden->postEdits(false))
        return;
    // The old grid is unbound before the new one is bound, so the table feeds one grid at a time.
    hidden->setDataSet(nullptr);
    shown->setDataSet(&UzivatelTable);
}

void TUzivatelForm::FormCreate()
{
    if (!m_mainWindow)
        return;
    const QRect main = m_mainWindow->geometry();
    // The window takes the main window's position and size, 30 pixels shorter. For example,
    // 0,0,1024×768 gives 0,0,1024×738.
    setGeometry(main.left(), main.top(), main.width(), main.height() - 30);
}

void TUzivatelForm::FormActivate()
{
    // The step runs once per object. Errors from opening are not caught here and go to the caller.
    if (m_activated)
        return;
    m_activated = true;
    UzivatelTable.open();
    UzivatelTable.first();
    Query1.open();
    fillNames();
}

void TUzivatelForm::fillNames()
{
    m_filling = true;
    RxDBLookupCombo1->clear();
    // Item 0 carries no data. RxDBLookupCombo1Change reads it as "no user".
    RxDBLookupCombo1->addItem(EmptyChoiceText);
    const int jmeno = Query1.fieldByName(QStringLiteral("Jmeno")).index();
    for (int r = 0; r < Query1.recordCount(); ++r) {
        const QVariant name = Query1.rowAt(r).value(jmeno);
        // The name is also kept as item data, which the filter reads back.
        RxDBLookupCombo1->addItem(name.toString(), name);
    }
    // Because m_filling is still set, choosing item 0 here does not touch the table's filter.
    RxDBLookupCombo1->setCurrentIndex(0);
    m_filling = false;
}

void TUzivatelForm::RxDBLookupCombo1Change()
{
    const QVariant name = RxDBLookupCombo1->currentData();
    // For example, picking a user at index 3 filters the table with UserRecords::nameFilter of
    // that name. Picking item 0, or an item without data, removes the filter.
    if (RxDBLookupCombo1->currentIndex() > 0 && name.isValid()) {
        UzivatelTable.setFilter(UserRecords::nameFilter(name.toString()));
        UzivatelTable.setFiltered(true);
    } else {
        UzivatelTable.setFilter(QString());
        UzivatelTable.setFiltered(false);
    }
}

bool TUzivatelForm::FormClose()
{
    try {
        // A pending edit is stored through the shown grid, the one bound to the table.
        return DataWindowOps::closeDataSet(UzivatelTable, [this] { return currentGrid()->postEdits(); });
    } catch (const EngineError &e) {
        if (!e.isSilent())
            m_ui.error(e.message());
    } catch (const std::exception &e) {
        m_ui.error(exceptionReason(e));
    }
    // After an error, the window may close only if the table has left its edit state.
    return !UzivatelTable.isEditing();
}

bool TUzivatelForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == RxDBLookupCombo1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // The choice is emptied from the keyboard as well as by its first item.
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            // Moving back to item 0 clears the filter through currentIndexChanged. If item 0 is
            // already current, nothing is emitted and nothing changes.
            RxDBLookupCombo1->setCurrentIndex(0);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace lerk
