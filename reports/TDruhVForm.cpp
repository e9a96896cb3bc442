/*
 * Shows the defect-type catalogue from the data module's CDruhSource in a grid where only the
 * Vyber check box can be changed, and turns the ticked types into a selection condition when the
 * window closes. Every way out goes through done, which runs FormClose. FormClose stores a pending
 * edit, re-reads the dataset, flushes a table's buffers and lets buildCondition walk every row.
 * When FormClose fails the dialog stays open; otherwise it ends as accepted. Both activation and
 * showing open the dataset if it is closed, with errors reported through Ui.
 */
#include "TDruhVForm.h"

#include "CloseButton.h"
#include "DBNavigator.h"
#include "DBStatusLabel.h"
#include "DataGrid.h"
#include "DialogSteps.h"
#include "GridView.h"
#include "QtUi.h"
#include "ReportFilters.h"
#include "StyleRepository.h"
#include "TDataModule1.h"
#include "Ui.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace lerk {

TDruhVForm::TDruhVForm(TDataModule1 &dataModule, Ui &ui, QWidget *parent)
    : QDialog(parent), m_dm(dataModule), m_ui(ui)
{
    setObjectName(QStringLiteral("TDruhVForm"));
    setWindowTitle(QStringLiteral("Výběr druhů závady"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    new MinimizeWholeApplication(this);
    resize(620, 520);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(4, 4, 4, 4);

    DBStatusLabel1 = new DBStatusLabel(Panel1);
    DBStatusLabel1->setObjectName(QStringLiteral("DBStatusLabel1"));
    DBStatusLabel1->setMinimumWidth(90);
    bar->addWidget(DBStatusLabel1);

    DBNavigator1 = new DBNavigator(Panel1);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setUi(&ui);
    // The listed buttons cover browsing, editing, posting, cancelling and refreshing only, so no
    // row can be added or deleted from this window.
    DBNavigator1->setVisibleButtons({DBNavigator::First, DBNavigator::Prior, DBNavigator::Next,
                                     DBNavigator::Last, DBNavigator::Edit, DBNavigator::Post,
                                     DBNavigator::Cancel, DBNavigator::Refresh});
    bar->addSpacing(12);
    bar->addWidget(DBNavigator1);
    bar->addStretch(1);

    BitBtn1 = makeCloseButton(Panel1);
    bar->addWidget(BitBtn1);

    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setToolTip(QStringLiteral("Číselník druhu závad"));
    cxGrid1->setUi(&ui);
    cxGrid1->setRowIndicatorVisible(true);
    cxGrid1->setGroupByBoxVisible(false);
    cxGrid1->setNewItemRow(false);
    cxGrid1->setStyleSheetName(StyleRepository::Ciselniky);
    cxGrid1->setOddRowStyle(StyleRepository::ZelenoCerna);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(cxGrid1, 1);

    // The navigator, the status label and the grid are all given this one dataset pointer.
    DataSet *ds = m_dm.CDruhSource.dataSet();
    DBNavigator1->setDataSet(ds);
    DBStatusLabel1->setDataSet(ds);
    cxGrid1->setDataSet(ds);

    // DRUH and Popis are read-only, so Vyber is the only visible column that can be edited;
    // Poznamka is bound but hidden.
    GridColumn druh;
    druh.field = QStringLiteral("DRUH");
    druh.alignment = Qt::AlignCenter;
    druh.readOnly = true;
    GridColumn popis;
    popis.field = QStringLiteral("Popis");
    popis.caption = QStringLiteral("Popis druhu závady");
    popis.readOnly = true;
    GridColumn vyber;
    vyber.field = QStringLiteral("Vyber");
    vyber.editor = EditorKind::CheckBox;
    GridColumn poznamka;
    poznamka.field = QStringLiteral("Poznamka");
    poznamka.visible = false;
    cxGrid1->setColumns({druh, popis, vyber, poznamka});

    // After any navigator button, focus goes back to the grid's view, so keyboard work continues
    // in the grid.
    connect(DBNavigator1, &DBNavigator::clicked, this,
            [this] { cxGrid1->view()->setFocus(Qt::OtherFocusReason); });
    // The close button goes through done like every other exit, so it also runs FormClose.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
}

TDruhVForm::~TDruhVForm() = default;

void TDruhVForm::FormActivate()
{
    // Only a closed dataset is opened; an open one is left as it is, so reactivating the window
    // does not reopen it.
    if (DataSet *ds = m_dm.CDruhSource.dataSet(); ds && !ds->isActive())
        ds->open();
}

bool TDruhVForm::FormClose()
{
    DataSet *ds = m_dm.CDruhSource.dataSet();
    // Without a dataset the close goes ahead, and m_condition keeps its earlier value, which is
    // empty before the first successful close.
    if (!ds)
        return true;
    return showingErrors(m_ui, [this, ds] {
        if (!ds->isActive())
            ds->open();
        if (ds->isEditing()) {
            GridView *view = cxGrid1->view();
            // When the view has a leaveEditor hook, it is asked to leave the cell editor first; a
            // refusal, like a failed postEdits, returns false and keeps the window open.
            if (view->leaveEditor && !view->leaveEditor())
                return false;
            if (!cxGrid1->postEdits())
                return false;
        }
        // The refresh happens after the post, so the loop in buildCondition reads the stored rows.
        ds->refresh();
        // Only a Table has buffers to flush; other kinds of dataset skip this step.
        if (auto *table = qobject_cast<Table *>(ds))
            table->flushBuffers();
        return buildCondition();
    });
}

bool TDruhVForm::buildCondition()
{
    // The pointer is used without a check because FormClose calls this only after it has already
    // returned for a null dataset.
    DataSet &types = *m_dm.CDruhSource.dataSet();
    // Every type counts, not only those a grid filter leaves in sight, and in the catalogue's order.
    cxGrid1->clearFilter();
    cxGrid1->setSortKeys({});
    QStringList ticked;
    // The loop ends with the cursor past the last row. For example, ticks on the rows 01 and 05
    // give ticked = {"01", "05"} in catalogue order.
    for (types.first(); !types.eof(); types.next())
        if (types.fieldByName(QStringLiteral("Vyber")).asBoolean())
            ticked << types.fieldByName(QStringLiteral("DRUH")).asString();
    m_condition = ReportFilters::typeCondition(ticked);
    return true;
}

void TDruhVForm::done(int result)
{
    Q_UNUSED(result);
    // m_closing blocks a nested call while QDialog::done is running, and a failed FormClose leaves
    // the window open.
    if (m_closing || !FormClose())
        return;
    m_closing = true;
    // Whatever result was asked for, including the reject from Escape or the title bar, the dialog
    // ends as accepted.
    QDialog::done(QDialog::Accepted);
    m_closing = false;
}

bool TDruhVForm::event(QEvent *event)
{
    // Every activation, not only the first show, opens the dataset again if it was closed in the
    // meantime.
    if (event->type() == QEvent::WindowActivate)
        showingErrors(m_ui, [this] { FormActivate(); });
    return QDialog::event(event);
}

void TDruhVForm::showEvent(QShowEvent *event)
{
    showingErrors(m_ui, [this] { FormActivate(); });
    QDialog::showEvent(event);
}

} // namespace lerk
