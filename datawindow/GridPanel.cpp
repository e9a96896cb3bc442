/*
 * Builds one toolbar-and-grid pair on the dataset its DataSource holds, and carries out what the
 * pair's buttons ask. The constructor binds the navigator, record counter and grid to that one
 * dataset. It connects each button to a step run through guarded, so an exception is shown instead
 * of leaving the slot. Print, export and close each store a pending edit through postGrid first
 * and stop when it is refused; print and close hand their table work to DataWindowOps. setColumns
 * and activate share m_viewApplied, so a given sort order is applied once per column set, and only
 * while the table is open.
 */
#include "GridPanel.h"

#include "DBNavigator.h"
#include "DBStatusLabel.h"
#include "DataGrid.h"
#include "DataSource.h"
#include "DataWindowOps.h"
#include "EngineError.h"
#include "GridView.h"
#include "StyleRepository.h"
#include "SystemReason.h"
#include "TTiskFastForm.h"
#include "Ui.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace lerk {

const QString GridPanel::ExportTitle = QStringLiteral("Uložit jako - export");
const QString GridPanel::ExportFilter = QStringLiteral("Sešit Excelu (*.xlsx)");

// The icon arrives as an int and is cast back to QStyle::StandardPixmap. With NoFocus a click
// leaves keyboard focus where it was, so pressing a button does not pull focus out of the grid.
QToolButton *GridPanel::toolButton(QWidget *parent, const QString &name, const QString &hint,
                                   int standardIcon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setIcon(parent->style()->standardIcon(QStyle::StandardPixmap(standardIcon)));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

GridPanel::GridPanel(DataSource &source, Ui &ui, TTiskFastForm *reports, const Settings &settings,
                     QWidget *parent)
    : QWidget(parent), m_source(source), m_ui(ui), m_reports(reports), m_settings(settings)
{
    const Names &n = settings.names;
    Toolbar = new QWidget(this);
    Toolbar->setObjectName(n.toolbar);
    Toolbar->setToolTip(settings.hint);
    m_bar = new QHBoxLayout(Toolbar);
    m_bar->setContentsMargins(4, 4, 4, 4);

    if (!settings.label.isEmpty()) {
        Label = new QLabel(settings.label, Toolbar);
        QFont bold = Label->font();
        bold.setBold(true);
        Label->setFont(bold);
        Label->setMinimumWidth(60);
        m_bar->addWidget(Label);
    }

    Navigator = new DBNavigator(Toolbar);
    Navigator->setObjectName(n.navigator);
    Navigator->setUi(&ui);
    Navigator->setConfirmDelete(false);
    m_bar->addWidget(Navigator);

    PrintButton =
        toolButton(Toolbar, n.print, QStringLiteral("Tisk číselníku"), QStyle::SP_FileDialogDetailedView);
    ExportButton = toolButton(Toolbar, n.exportButton, QStringLiteral("Převod   do Excelu"),
                              QStyle::SP_DialogSaveButton);
    m_bar->addSpacing(12);
    m_bar->addWidget(PrintButton);
    m_bar->addWidget(ExportButton);

    StatusLabel = new DBStatusLabel(Toolbar);
    StatusLabel->setObjectName(n.status);
    StatusLabel->setToolTip(QStringLiteral("Aktuální věta / Počet vět (záznamů)"));
    StatusLabel->setMinimumWidth(90);
    StatusLabel->setAlignment(Qt::AlignCenter);
    StatusLabel->setFrameShape(QFrame::StyledPanel);
    m_bar->addSpacing(12);
    m_bar->addWidget(StatusLabel);

    ExpandButton =
        toolButton(Toolbar, n.expand, QStringLiteral("Rozbalení stromové struktury"), QStyle::SP_ArrowDown);
    CollapseButton =
        toolButton(Toolbar, n.collapse, QStringLiteral("Stažení stromové struktury"), QStyle::SP_ArrowUp);
    ExpandButton->setVisible(settings.treeButtons);
    CollapseButton->setVisible(settings.treeButtons);
    m_bar->addWidget(ExpandButton);
    m_bar->addWidget(CollapseButton);
    // This is the index the stretch is about to take. addToolbarWidget inserts there and moves it
    // on, so added widgets keep their call order ahead of the stretch. Without a label the count
    // is 8 (navigator, spacing, print, export, spacing, counter, expand, collapse), so the first
    // added widget goes to 8 and the next to 9.
    m_stretchAt = m_bar->count();
    m_bar->addStretch(1);

    Grid = new DataGrid(this);
    Grid->setObjectName(n.grid);
    Grid->setToolTip(settings.gridHint.isEmpty() ? settings.hint : settings.gridHint);
    Grid->setUi(&ui);
    Grid->setConfirmDelete(false);
    Grid->setRowIndicatorVisible(true);
    Grid->setGroupByBoxVisible(settings.groupByBox);
    Grid->setStyleSheetName(StyleRepository::Ciselniky);
    Grid->setOddRowStyle(StyleRepository::ZelenoCerna);
    Grid->setNewItemRow(true, settings.newItemInfo);
    // The last column takes the rest of the window, so a long name is read whole in a wide window.
    Grid->view()->horizontalHeader()->setStretchLastSection(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Toolbar);
    layout->addWidget(Grid, 1);

    DataSet *ds = source.dataSet();
    Navigator->setDataSet(ds);
    StatusLabel->setDataSet(ds);
    Grid->setDataSet(ds);

    // A navigator click hands focus back to the grid view, so the keyboard keeps working on the
    // rows.
    connect(Navigator, &DBNavigator::clicked, this, [this] { focusGrid(); });
    // Through guarded, an error from a step is shown in place, and a step that returns bool yields
    // false after it.
    connect(PrintButton, &QToolButton::clicked, this, [this] { guarded([this] { return print(); }); });
    connect(ExportButton, &QToolButton::clicked, this, [this] { guarded([this] { return exportGrid(); }); });
    connect(ExpandButton, &QToolButton::clicked, this, [this] { guarded([this] { expandAll(); }); });
    connect(CollapseButton, &QToolButton::clicked, this, [this] { guarded([this] { collapseAll(); }); });
}

GridPanel::~GridPanel() = default;

DataSet *GridPanel::dataSet() const
{
    return m_source.dataSet();
}

// A silent EngineError shows nothing, a loud one shows its own message, and any other exception is
// shown through exceptionReason.
void GridPanel::showError(const std::exception &e)
{
    if (const auto *engine = dynamic_cast<const EngineError *>(&e)) {
        if (!engine->isSilent())
            m_ui.error(engine->message());
        return;
    }
    m_ui.error(exceptionReason(e));
}

// The columns go to the grid at once, and the order is kept for activate. Clearing m_viewApplied
// makes the order apply again: now if the table is already open, otherwise at the next activate.
void GridPanel::setColumns(const QList<GridColumn> &columns, const QList<SortKey> &order)
{
    m_columns = columns;
    m_order = order;
    Grid->setColumns(columns);
    m_viewApplied = false;
    if (dataSet() && dataSet()->isActive())
        activate();
}

void GridPanel::addToolbarWidget(QWidget *widget)
{
    widget->setParent(Toolbar);
    m_bar->insertWidget(m_stretchAt++, widget);
}

void GridPanel::addTrailingWidget(QWidget *widget)
{
    widget->setParent(Toolbar);
    m_bar->addWidget(widget);
}

// Can be called on every showing. It opens the table only when it is closed, and it applies the
// order and the scroll only once per setColumns. An empty order leaves the grid's own sort alone.
void GridPanel::activate()
{
    DataSet *ds = dataSet();
    if (!ds)
        return;
    if (!ds->isActive())
        ds->open();
    if (!m_viewApplied) {
        m_viewApplied = true;
        if (!m_order.isEmpty() && Grid->sortKeys() != m_order)
            Grid->setSortKeys(m_order);
        // Following the current record scrolls the new-item row out of sight when it is the first;
        // the window opens on the top of its table.
        if (ds->recNo() <= 1)
            Grid->view()->scrollToTop();
    }
}

bool GridPanel::postGrid()
{
    // A value still in a cell's editor is part of the record the person means to keep. One refused
    // before is offered once more: the button pressed is a new request, and the person hears again why
    // nothing happens.
    if (!Grid->commitOpenEditorAgain())
        return false;
    // postEdits then stores the pending record. A refusal at either step gives false, which print,
    // export and close all take as a reason to stop.
    return Grid->postEdits();
}

// With no dataset, or a closed one, this returns false without posting. The report runs only while
// the report form still exists, because m_reports is a QPointer. Without the form, the post and
// the return to the record still happen.
bool GridPanel::print()
{
    DataSet *ds = dataSet();
    if (!ds || !ds->isActive())
        return false;
    return DataWindowOps::printKeepingRecord(
        *ds, [this] { return postGrid(); },
        [this] {
            if (m_reports)
                m_reports->RunReport(m_settings.reportNumber);
        });
}

bool GridPanel::exportGrid()
{
    return exportGrid(m_ui, *Grid, m_settings.exportName, [this] { return postGrid(); });
}

// The order of steps matters. First the dialog, then the question about a completed name, then the
// post, so cancelling at either question leaves a pending edit unstored. For example, typing ceny
// gives ceny.xlsx, and if that file exists the person is asked before anything is posted or
// written.
bool GridPanel::exportGrid(Ui &ui, DataGrid &grid, const QString &baseName, const std::function<bool()> &post)
{
    const QString proposal = DataWindowOps::exportProposal(QDir::currentPath(), baseName);
    QString path = ui.chooseSaveFile(ExportTitle, proposal, ExportFilter);
    if (path.isEmpty())
        return false;
    const QString chosen = path;
    path = DataWindowOps::withExtension(path, QStringLiteral("xlsx"));
    // The dialog asked about the name as typed; a file under the completed name is asked about here.
    if (path != chosen && QFileInfo::exists(path) &&
        !ui.question(QStringLiteral("Soubor %1 již existuje.\nChcete jej nahradit?")
                         .arg(QDir::toNativeSeparators(path))))
        return false;
    // The export shows what the grid shows: a typed row goes in once it is stored.
    if (!post())
        return false;
    if (!grid.exportTo(path, DataGrid::ExportFormat::Xlsx))
        return false;
    DataWindowOps::openExported(ui, path);
    return true;
}

// The buttons are hidden when treeButtons is off, and this check also stops a direct call from
// expanding a grid that has no tree.
void GridPanel::expandAll()
{
    if (m_settings.treeButtons)
        Grid->expandAll();
}

void GridPanel::collapseAll()
{
    if (m_settings.treeButtons)
        Grid->collapseAll();
}

void GridPanel::focusGrid()
{
    Grid->view()->setFocus(Qt::OtherFocusReason);
}

// Without a dataset there is nothing to store, so the window may close. The lambda keeps the
// post's result in posted. If the post succeeded and the re-read or flush then throws, the error
// is shown and true lets the window close. A refused post makes closeDataSet return false without
// throwing.
bool GridPanel::closeTable()
{
    DataSet *ds = dataSet();
    if (!ds)
        return true;
    bool posted = true;
    try {
        return DataWindowOps::closeDataSet(*ds, [this, &posted] { return posted = postGrid(); });
    } catch (const std::exception &e) {
        // The record is stored; a failed re-read must not keep the person in the window.
        showError(e);
    }
    return posted;
}

} // namespace lerk
