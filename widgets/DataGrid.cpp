/*
 * Shows a DataSet as an editable table and keeps the view's current cell and the dataset's current
 * record in step. DataGrid wires a DataSetModel into a GridView, with a GridHeader for sorting and
 * filter buttons, a GroupByBox, a GridFooter for totals and a FilterPanel. Moving to another row
 * stores or discards the record being edited, and the new-item row at model row 0 starts an
 * insert; a refused store puts the focus back. applyView combines the sort keys, group keys and
 * filter into the table's view, then the rows and groups are rebuilt and totals recomputed on a
 * zero-delay timer. m_syncing marks moves the grid makes itself, so its own signals do not loop
 * back, and guarded turns exceptions in signal handlers into error messages.
 */
#include "DataGrid.h"

#include "Aggregate.h"
#include "BusyCursor.h"
#include "Clock.h"
#include "DataSet.h"
#include "ErrorText.h"
#include "FilterPanel.h"
#include "GridDelegate.h"
#include "GridFooter.h"
#include "GridHeader.h"
#include "GridSummaries.h"
#include "GridTexts.h"
#include "GridView.h"
#include "GroupByBox.h"
#include "QtUi.h"
#include "Session.h"
#include "StyleRepository.h"
#include "Value.h"

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QLoggingCategory>
#include <QScrollBar>
#include <QVBoxLayout>

// Logging category for footer failures, which are logged rather than shown.
Q_LOGGING_CATEGORY(lcGrid, "lerk.grid")

namespace lerk {

namespace {

// Sets a flag for a scope and puts its old value back.
struct FlagScope
{
    // Saves the flag's current value and sets the new one; the destructor restores the saved
    // value, so nested scopes unwind in order and an exception still resets the flag.
    FlagScope(bool &flag, bool value = true) : m_flag(flag), m_old(flag) { flag = value; }
    ~FlagScope() { m_flag = m_old; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    // Held by reference, so a scope must not outlive the flag it guards.
    bool &m_flag;
    bool m_old;
};

} // namespace

// Runs a signal handler so that no std exception leaves the slot. Silent engine errors vanish,
// other engine errors show their message, and other std exceptions show a generic text; anything
// not derived from std::exception still propagates.
template <typename F> void DataGrid::guarded(F &&f)
{
    try {
        f();
    } catch (const EngineError &e) {
        if (!e.isSilent())
            showError(e.message());
    } catch (const std::exception &e) {
        showError(unexpectedErrorText(e));
    }
}

// The model, delegate and widgets are parented on this grid or the view, so Qt deletes them. The
// footer is made after the header exists, because it is given the header.
DataGrid::DataGrid(QWidget *parent)
    : QWidget(parent), m_model(new DataSetModel(this)), m_view(new GridView(this)),
      m_header(new GridHeader(m_view)), m_delegate(new GridDelegate(m_model, this)),
      m_groupBox(new GroupByBox(this)), m_footer(nullptr), m_filterPanel(new FilterPanel(this))
{
    // The custom header is installed on the view first, so the footer and group box created below
    // attach to the header the view really uses.
    m_view->setHorizontalHeader(m_header);
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    m_footer = new GridFooter(m_header, this);
    m_groupBox->setHeader(m_header);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_groupBox);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);
    layout->addWidget(m_filterPanel);
    // Group box, footer and filter panel start hidden; the options below and updateFilterPanel
    // show them when wanted.
    m_groupBox->hide();
    m_footer->hide();
    m_filterPanel->hide();
    // The grid owns a fallback style repository, which setStyleRepository returns to when given
    // null.
    m_ownStyles = std::make_unique<StyleRepository>();
    m_styles = m_ownStyles.get();
    setFocusProxy(m_view);

    // A zero-interval single shot, so several scheduleSummaries calls in one event-loop turn
    // collapse into one group rebuild and footer refresh once control returns to the loop.
    m_summaryTimer.setSingleShot(true);
    m_summaryTimer.setInterval(0);
    connect(&m_summaryTimer, &QTimer::timeout, this, [this] {
        guarded([this] {
            if (m_groupsDirty)
                rebuildGroups();
            refreshFooter();
        });
    });
    m_searchTimer.setSingleShot(true);
    // Typed characters accumulate in m_search; after 1.5 seconds without typing it is cleared, so
    // the next key starts a new search.
    m_searchTimer.setInterval(1500);
    connect(&m_searchTimer, &QTimer::timeout, this, [this] { m_search.clear(); });

    // Callbacks into the grid: the model reports errors and stale rows, and the view asks whether
    // an edit may start, whether the open editor may be left, and for the current cell to be
    // restored.
    m_model->onError = [this](const QString &message) { showError(message); };
    m_model->onStale = [this] { rowsChanged(); };
    m_view->beginEdit = [this](const QModelIndex &index) { return beginEdit(index); };
    m_view->leaveEditor = [this] { return m_delegate->commitOpenEditor(); };
    m_view->restoreCurrent = [this] { guarded([this] { syncFromDataSet(); }); };
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                // Remembers the last focused column, so syncFromDataSet can return to it after a
                // reset loses the current index.
                if (current.isValid())
                    m_focusColumn = current.column();
                guarded([&] { onCurrentChanged(current, previous); });
            });
    connect(m_view, &GridView::enterPressed, this, [this] { guarded([this] { moveToNextCell(); }); });
    connect(m_delegate, &GridDelegate::enterCommitted, this, [this] {
        // The editor is closed only after this returns; move once it is gone.
        QTimer::singleShot(0, this, [this] { guarded([this] { moveToNextCell(); }); });
    });
    connect(m_view, &GridView::escapePressed, this, [this] { guarded([this] { cancelRow(); }); });
    connect(m_view, &GridView::deletePressed, this, [this] { guarded([this] { deleteCurrentRecord(); }); });
    connect(m_view, &GridView::groupToggled, this, [this](int row) {
        guarded([&] {
            // GroupNodeRole in column 0 gives a row's group node; a negative value means the row
            // is no group heading, and the click is ignored.
            const int node = m_model->data(m_model->index(row, 0), DataSetModel::GroupNodeRole).toInt();
            if (node >= 0)
                setGroupExpanded(node, !m_model->layout().node(node).expanded);
        });
    });
    connect(m_view, &GridView::searchTyped, this, [this](const QString &text) {
        guarded([&] {
            m_search += text;
            m_searchTimer.start();
            incrementalSearch(currentColumn(), m_search);
        });
    });
    connect(m_header, &QHeaderView::customContextMenuRequested, this, [this](const QPoint &pos) {
        guarded([&] { showColumnMenu(m_header->logicalIndexAt(pos), m_header->mapToGlobal(pos)); });
    });
    connect(m_header, &GridHeader::filterButtonClicked, this,
            [this](int section, const QPoint &pos) { guarded([&] { showFilterMenu(section, pos); }); });
    connect(m_header, &QHeaderView::sectionClicked, this, [this](int section) {
        guarded([&] {
            // Nothing is sorted when sorting is not allowed or the click hit no section (-1).
            if (!canSortAndFilter() || section < 0)
                return;
            const QString field = column(section).field;
            if (m_header->clickModifiers() & Qt::ShiftModifier) {
                // Shift adds the column as the next key, or turns round a key already there.
                QList<SortKey> keys = m_sort;
                auto it = std::find_if(keys.begin(), keys.end(), [&](const SortKey &k) {
                    return k.field.compare(field, Qt::CaseInsensitive) == 0;
                });
                if (it != keys.end())
                    it->descending = !it->descending;
                else
                    keys << SortKey{field, false};
                setSortKeys(keys);
                return;
            }
            // A plain click sorts by this column alone: descending only when it already is the
            // ascending first key. Example: sorted by Name ascending, a click on Name gives Name
            // descending, and a second click gives ascending again.
            const bool descending = !m_sort.isEmpty() &&
                                    m_sort.first().field.compare(field, Qt::CaseInsensitive) == 0 &&
                                    !m_sort.first().descending;
            setSortKeys({SortKey{field, descending}});
        });
    });
    connect(m_footer, &GridFooter::menuRequested, this,
            [this](int section, const QPoint &pos) { guarded([&] { showSummaryMenu(section, pos); }); });
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        guarded([&] {
            const QModelIndex index = m_view->indexAt(pos);
            // Only group-footer cells get a context menu, for choosing that column's group
            // summary.
            if (index.isValid() && m_model->rowKind(index.row()) == DataSetModel::RowKind::GroupFooter)
                showGroupSummaryMenu(index.column(), m_view->viewport()->mapToGlobal(pos));
        });
    });
    connect(m_groupBox, &GroupByBox::contextMenuAt, this,
            [this](int, const QPoint &globalPos) { guarded([&] { showGroupBoxMenu(globalPos); }); });
    connect(m_groupBox, &GroupByBox::columnDropped, this, [this](int section, int position) {
        guarded([&] {
            // The dropped section is checked against the column count before its field is grouped
            // at the drop position.
            if (section >= 0 && section < columnCount())
                groupBy(column(section).field, position);
        });
    });
    connect(m_groupBox, &GroupByBox::groupRemoved, this, [this](int index) {
        guarded([&] {
            if (index >= 0 && index < m_groups.size())
                ungroup(m_groups[index].field);
        });
    });
    connect(m_groupBox, &GroupByBox::groupClicked, this, [this](int index) {
        guarded([&] {
            if (index < 0 || index >= m_groups.size())
                return;
            // Clicking a group caption turns that group's order round.
            QList<SortKey> groups = m_groups;
            groups[index].descending = !groups[index].descending;
            setGroupFields(groups);
        });
    });
    connect(m_filterPanel, &FilterPanel::activeToggled, this,
            [this](bool active) { guarded([&] { setFilterActive(active); }); });
    connect(m_filterPanel, &FilterPanel::clearRequested, this,
            [this] { guarded([this] { clearFilter(); }); });
    connect(m_filterPanel, &FilterPanel::customizeRequested, this, [this] {
        guarded([this] {
            // Customizing opens on the first filtered column, or on the current column when there
            // is no filter; -1 from either falls back to column 0.
            const int c = m_filter.isEmpty() ? currentColumn() : columnOf(m_filter.columns().first().field);
            showCustomFilter(c >= 0 ? c : 0);
        });
    });
    // The footer's cells follow the scrolled columns, so it repaints on horizontal scrolling.
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer,
            qOverload<>(&QWidget::update));
    // Application-wide focus changes are watched so focusEntered and focusLeft describe the grid
    // as a whole, editors and popups included.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *old, QWidget *now) { guarded([&] { onFocusChanged(old, now); }); });
    // Default sheet; setStyleSheetName also copies the sheet's colours into the view's palette.
    setStyleSheetName(StyleRepository::Ciselniky);
    updateFilterPanel();
    updateGroupBox();
}

DataGrid::~DataGrid()
{
    // The children die after this object has stopped being a DataGrid; nothing may call back into it.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    // Also stops the application focus handler, which would otherwise reach into a grid being
    // destroyed.
    disconnect(qApp, nullptr, this, nullptr);
    // Removes the pending-input hook, so a later store of the record no longer calls
    // storeOpenEditor on this grid.
    if (m_dataSet)
        m_dataSet->clearPendingInput(this);
    m_view->selectionModel()->disconnect(this);
    m_view->disconnect(this);
    m_delegate->disconnect(this);
    m_summaryTimer.stop();
}

void DataGrid::setUi(Ui *ui)
{
    m_ui = ui;
}

// The injected Ui is returned as given. Without one, a QtUi is created on first need and kept for
// the grid's lifetime.
Ui &DataGrid::ui()
{
    if (m_ui)
        return *m_ui;
    if (!m_ownUi)
        m_ownUi = std::make_unique<QtUi>(this);
    return *m_ownUi;
}

// Null falls back to the grid's own repository; the sheet is applied again so the palette takes
// its colours from the new repository.
void DataGrid::setStyleRepository(const StyleRepository *repository)
{
    m_styles = repository ? repository : m_ownStyles.get();
    m_model->setStyles(m_styles, m_sheet, m_oddStyle, m_newItemStyle);
    setStyleSheetName(m_sheet);
}

// Only valid colours of the sheet replace the palette's, so a sheet that leaves selection or
// background unset keeps the style's colours. Selection is set separately for active and inactive
// windows.
void DataGrid::setStyleSheetName(const QString &name)
{
    m_sheet = name;
    m_model->setStyles(m_styles, m_sheet, m_oddStyle, m_newItemStyle);
    const StyleRepository::Sheet sheet = m_model->sheet();
    QPalette pal = m_view->palette();
    if (sheet.selection.background.isValid())
        pal.setColor(QPalette::Active, QPalette::Highlight, sheet.selection.background);
    if (sheet.selection.foreground.isValid())
        pal.setColor(QPalette::Active, QPalette::HighlightedText, sheet.selection.foreground);
    if (sheet.inactiveSelection.background.isValid())
        pal.setColor(QPalette::Inactive, QPalette::Highlight, sheet.inactiveSelection.background);
    if (sheet.inactiveSelection.foreground.isValid())
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText, sheet.inactiveSelection.foreground);
    if (sheet.content.background.isValid())
        pal.setColor(QPalette::Base, sheet.content.background);
    m_view->setPalette(pal);
}

// Each style change hands the model all four settings together, since setStyles takes them as one
// set.
void DataGrid::setOddRowStyle(const QString &name)
{
    m_oddStyle = name;
    m_model->setStyles(m_styles, m_sheet, m_oddStyle, m_newItemStyle);
}

void DataGrid::setNewItemRowStyle(const QString &name)
{
    m_newItemStyle = name;
    m_model->setStyles(m_styles, m_sheet, m_oddStyle, m_newItemStyle);
}

void DataGrid::setCellStyleCallback(DataSetModel::CellStyleCallback callback)
{
    m_model->setCellStyleCallback(std::move(callback));
    m_view->viewport()->update();
}

// ---------------------------------------------------------------------------------------------------
// binding

void DataGrid::setDataSet(DataSet *dataSet)
{
    // The old dataset's signals and its pending-input hook are removed before switching, so it no
    // longer drives or calls this grid.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    if (m_dataSet)
        m_dataSet->clearPendingInput(this);
    m_dataSet = dataSet;
    m_model->setDataSet(dataSet);
    if (dataSet)
        bindSignals();
    m_header->setFilterButtonsShown(canSortAndFilter());
    // A grid without configured columns gets one per field; configured columns are kept, and their
    // widths are fitted now that the fields exist.
    if (m_model->columns().isEmpty() && dataSet)
        setColumnsFromFields();
    else
        applyColumnSettings(); // fitted widths need the fields
    // The view is applied again only when the table carries an order or filter or the grid has
    // sort keys, so a plain table is not reopened.
    if (auto *t = viewTable();
        t && (!t->viewOrder().isEmpty() || !t->viewFilter().isEmpty() || !m_sort.isEmpty()))
        applyView();
    // Totals follow on the next loop turn, while the current cell follows the dataset's current
    // record at once.
    scheduleSummaries();
    syncFromDataSet();
}

// Every connection goes into m_connections, so setDataSet and the destructor can cut them.
void DataGrid::bindSignals()
{
    DataSet *ds = m_dataSet;
    m_connections << connect(ds, &DataSet::rowsReset, this, [this] { guarded([this] { rowsChanged(); }); });
    m_connections << connect(ds, &DataSet::errorOccurred, this,
                             [this](const EngineError &e) { showError(e.message()); });
    m_connections << connect(ds, &DataSet::currentChanged, this, [this] {
        guarded([this] {
            // Record moves the grid started itself are not synced back; the row indicator repaints
            // either way.
            if (!m_syncing)
                syncFromDataSet();
            m_view->verticalHeader()->viewport()->update();
        });
    });
    m_connections << connect(ds, &DataSet::rowUpdated, this, [this](int row) {
        guarded([&] {
            m_model->refreshRow(m_model->rowOfDataSetRow(row));
            // A record that kept its place may still have left its group or changed its totals.
            m_groupsDirty = !m_groups.isEmpty();
            scheduleSummaries();
        });
    });
    m_connections << connect(ds, &DataSet::fieldChanged, this, [this] {
        guarded([this] {
            // While inserting, the record being typed is the new-item row at model row 0.
            if (m_model->isInserting())
                m_model->refreshRow(0);
            else
                m_model->refreshRow(m_model->rowOfDataSetRow(m_dataSet->currentRow()));
        });
    });
    m_connections << connect(ds, &DataSet::stateChanged, this,
                             [this] { guarded([this] { stateChanged(); }); });
    // A stored record can change the totals, so they are recomputed.
    m_connections << connect(ds, &DataSet::afterPost, this, [this] { scheduleSummaries(); });
    // Whoever stores the record (the navigator, a timer, a window's step) stores the cell being typed
    // with it. A cancel needs nothing here: the row shown again puts the stored value into the editor.
    ds->setPendingInput(this, [this] { return storeOpenEditor(); });
}

// True only when the cell shows the record the dataset is editing: the new-item row during an
// insert, or a data row mapped to the current record during an edit. Invalid cells, a stale model,
// headings and footers give false.
bool DataGrid::editsCurrentRecord(const QModelIndex &cell) const
{
    if (!cell.isValid() || !m_dataSet || m_model->isStale())
        return false;
    switch (m_model->rowKind(cell.row())) {
    case DataSetModel::RowKind::NewItem:
        return m_dataSet->state() == DataSetState::Insert;
    case DataSetModel::RowKind::Data:
        return m_dataSet->state() == DataSetState::Edit &&
               m_model->datasetRowAt(cell.row()) == m_dataSet->currentRow();
    default:
        return false;
    }
}

bool DataGrid::storeOpenEditor()
{
    // While a value is being stored, the post it causes is part of that storing.
    if (m_delegate->isCommitting() || !editsCurrentRecord(m_delegate->openEditorIndex()))
        return true;
    // The editor's answer goes back to the dataset's store as the pending input's result.
    return m_delegate->commitOpenEditor();
}

void DataGrid::rowsChanged()
{
    // A view being applied reopens the table; the grid settles once, when it is done.
    if (m_applyingView || !m_dataSet)
        return;
    {
        // The reset's own index changes must not be taken as the person moving rows, so they run
        // under the syncing flag.
        FlagScope syncing(m_syncing);
        m_model->resetRows();
        // Groups are rebuilt when the model is grouped or group keys exist, so both switching
        // grouping on and leaving it are covered.
        if (m_model->layout().isGrouped() || !m_groups.isEmpty())
            rebuildGroups(false);
    }
    scheduleSummaries();
    // Runs after the flag is restored, so the focus goes back to the current record.
    syncFromDataSet();
}

// Repaints the new-item row and the current record so their editing look updates, then keeps the
// focus in line with inserts started or ended outside the grid.
void DataGrid::stateChanged()
{
    if (!m_dataSet)
        return;
    if (m_model->hasNewItemRow())
        m_model->refreshRow(0);
    m_model->refreshRow(m_model->rowOfDataSetRow(m_dataSet->currentRow()));
    m_view->verticalHeader()->viewport()->update();
    m_view->viewport()->update();
    // Moves the grid made itself, and grids without a new-item row, need no focus change.
    if (m_syncing || !m_model->hasNewItemRow())
        return;
    const bool inserting = m_dataSet->state() == DataSetState::Insert;
    if (inserting && m_view->currentIndex().row() != 0) {
        // A record inserted from elsewhere (the navigator) is typed into the new-item row.
        m_model->setNewRowEdited(true); // whoever inserted it decides whether it is kept
        FlagScope syncing(m_syncing);
        m_view->setCurrentIndex(m_model->index(0, firstVisibleColumn()));
    } else if (!inserting && m_view->currentIndex().row() == 0) {
        // A record no longer inserted (cancelled, or stored by the navigator) gives the focus back to
        // the current record: the new-item row is focused only while it holds a record.
        syncFromDataSet();
    }
}

// Puts the view's current cell on the dataset's current record and scrolls it into view, opening
// collapsed groups when the record is hidden in one. Nothing happens without an active dataset, a
// current record or a row for it.
void DataGrid::syncFromDataSet()
{
    if (!m_dataSet || !m_dataSet->isActive())
        return;
    // Pending model changes are settled first, so row numbers are mapped against the dataset as it
    // is now.
    m_model->settle();
    int row = -1;
    if (m_dataSet->state() == DataSetState::Insert && m_model->hasNewItemRow()) {
        row = 0;
    } else {
        const int dsRow = m_dataSet->currentRow();
        if (dsRow < 0)
            return;
        row = m_model->rowOfDataSetRow(dsRow);
        // A record inside a collapsed group has no row; its groups are opened and the rows rebuilt
        // to find it.
        if (row < 0 && m_model->layout().isGrouped()) {
            m_model->layout().expandTo(dsRow);
            FlagScope syncing(m_syncing);
            m_model->resetRows();
            row = m_model->rowOfDataSetRow(dsRow);
        }
    }
    if (row < 0)
        return;
    // A reset of the rows forgets the focused cell; the column stays the one the person was in.
    int column = currentColumn() >= 0 ? currentColumn() : m_focusColumn;
    // A hidden or out-of-range column falls back to the first visible one.
    if (column < 0 || column >= columnCount() || m_view->isColumnHidden(column))
        column = firstVisibleColumn();
    // The grid's own index change must not run onCurrentChanged's store-and-move steps.
    FlagScope syncing(m_syncing);
    m_view->setCurrentIndex(m_model->index(row, column));
    revealRow(row);
}

// Scrolls the row into view. For a data row in a grouped layout, it first tries to put the
// record's nearest enclosing group heading at the top.
void DataGrid::revealRow(int row)
{
    const int column = std::max(0, currentColumn());
    const QModelIndex index = m_model->index(row, column);
    if (!index.isValid())
        return;
    const int height = m_view->viewport()->height();
    const auto shown = [&](int r) {
        const int top = m_view->rowViewportPosition(r);
        return top >= 0 && top + m_view->rowHeight(r) <= height;
    };
    // The new-item row stays in sight while the first record is current.
    int top = row == m_model->firstDataRow() ? 0 : row;
    if (m_model->layout().isGrouped() && m_model->rowKind(row) == DataSetModel::RowKind::Data) {
        // The headings of the record's groups show above it: the outermost one that fits on a page
        // with the record goes to the top, unless it is on screen already.
        QSet<int> chain;
        // Collects the record's group node and each of its ancestors, following parent links until
        // a negative one.
        for (int node = m_model->layout().item(row - m_model->firstDataRow()).node; node >= 0;
             node = m_model->layout().node(node).parent)
            chain.insert(node);
        // Rows per page, estimated from the default row height, at least 1. Example: a 400-pixel
        // viewport with 20-pixel rows gives 20, so headings up to 19 rows above the record are
        // considered.
        const int page = std::max(1, height / std::max(1, m_view->verticalHeader()->defaultSectionSize()));
        // Walking upward, each matching heading replaces top, so the one farthest up within a page
        // wins, which is the outermost.
        for (int r = row - 1; r >= m_model->firstDataRow() && r > row - page; --r)
            if (m_model->rowKind(r) == DataSetModel::RowKind::GroupHeader &&
                chain.contains(m_model->data(m_model->index(r, 0), DataSetModel::GroupNodeRole).toInt()))
                top = r;
    }
    // Scrolls only when the heading and the record are not both fully shown; if the heading's page
    // does not reach the record, a second scroll brings the record in.
    if (top != row && !(shown(top) && shown(row))) {
        m_view->scrollTo(m_model->index(top, column), QAbstractItemView::PositionAtTop);
        if (!shown(row))
            m_view->scrollTo(index);
        return;
    }
    m_view->scrollTo(index);
}

// Reacts to the person moving to another row: stores or drops the edited record, starts an insert
// on the new-item row, or moves the dataset to the chosen record. Column moves within a row and
// moves the grid made itself are ignored.
void DataGrid::onCurrentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    m_view->verticalHeader()->viewport()->update();
    if (m_syncing || !m_dataSet || !m_dataSet->isActive() || !current.isValid())
        return;
    if (previous.isValid() && current.row() == previous.row())
        return;
    m_model->settle();
    const auto kind = m_model->rowKind(current.row());
    const int target = m_model->datasetRowAt(current.row());
    if (kind == DataSetModel::RowKind::NewItem) {
        // Already inserting: the focus only came back to the record being typed.
        if (m_model->isInserting())
            return;
        if (!finishRow()) {
            revertCurrent(previous);
            return;
        }
        // The focused new-item row holds a record being inserted, so that the counter and the
        // navigator speak of the row in focus; left untouched, it goes away silently.
        if (!m_readOnly && m_dataSet->canModify()) {
            // A read-only grid or dataset leaves the new-item row focused with no record behind
            // it.
            try {
                startNewRow();
            } catch (...) {
                // No record to type into: the focus goes back to the current one, then the person is told.
                syncFromDataSet();
                throw;
            }
        }
        return;
    }
    // Leaving a row posts it; a refused post keeps the focus and the typed values where they were.
    const quint64 generation = m_dataSet->rowSetGeneration();
    if (!finishRow()) {
        revertCurrent(previous);
        return;
    }
    if (m_dataSet->rowSetGeneration() != generation) {
        // The post moved the record (a new one took its place in the order): row numbers name other
        // records now, and the focus stays with the record just stored.
        syncFromDataSet();
        return;
    }
    // Only data rows move the dataset; headings and footers leave the current record as it is.
    if (kind != DataSetModel::RowKind::Data || target < 0 || target == m_dataSet->currentRow())
        return;
    try {
        // Without the flag, the dataset's currentChanged would call syncFromDataSet in the middle
        // of this move.
        FlagScope syncing(m_syncing);
        m_dataSet->goToRow(target);
    } catch (const EngineError &e) {
        if (!e.isSilent())
            showError(e.message());
        // A refused move puts the focus back on the record that is still current.
        syncFromDataSet();
    }
}

// Puts the focus back after a refused store: on the new-item row while inserting, else on the
// previous cell. An invalid previous index has column -1, clamped to 0. The index is set now and
// once more after control returns to the event loop, so the focus ends there even if the view
// moves it again while finishing this event.
void DataGrid::revertCurrent(const QModelIndex &previous)
{
    const int row = m_model->isInserting() && m_model->hasNewItemRow() ? 0 : previous.row();
    const int column = previous.column();
    QTimer::singleShot(0, this, [this, row, column] {
        FlagScope syncing(m_syncing);
        m_view->setCurrentIndex(m_model->index(row, std::max(0, column)));
    });
    FlagScope syncing(m_syncing);
    m_view->setCurrentIndex(m_model->index(row, std::max(0, column)));
}

// Appends under the syncing flag, so the dataset's signals do not move the focus; the row starts
// as not edited, so leaving it untouched cancels it.
void DataGrid::startNewRow()
{
    FlagScope syncing(m_syncing);
    try {
        m_dataSet->append();
    } catch (...) {
        // The dataset stays in insert when its new-record handler fails: the half-started record goes.
        try {
            if (m_dataSet->state() == DataSetState::Insert)
                m_dataSet->cancel();
        } catch (...) {
        }
        // The original error is rethrown after the cleanup; a failing cancel is ignored so it
        // cannot replace that error.
        throw;
    }
    m_model->setNewRowEdited(false);
}

// True only during an insert where nothing was typed, or where every stored, editable column is
// null or an empty text. Fields without a column and read-only fields or columns do not count, so
// defaults there do not make the record worth keeping.
bool DataGrid::newRowIsEmpty()
{
    if (!m_dataSet || m_dataSet->state() != DataSetState::Insert)
        return false;
    if (!m_model->newRowEdited())
        return true;
    for (int c = 0; c < columnCount(); ++c) {
        Field *f = m_model->fieldOf(c);
        if (f && f->isStored() && !f->isReadOnly() && !column(c).readOnly && !f->value().isNull() &&
            !(f->type() == FieldType::Text && f->value().toString().isEmpty()))
            return false;
    }
    return true;
}

// Ends the edit before the row is left. Not editing needs nothing, and an empty new row is
// cancelled; anything else is posted, and false comes back only when the post is refused.
bool DataGrid::finishRow()
{
    if (!m_dataSet || !m_dataSet->isEditing())
        return true;
    if (newRowIsEmpty()) {
        // A new row nobody typed into, or one emptied again, is not a record.
        FlagScope syncing(m_syncing);
        m_dataSet->cancel();
        return true;
    }
    // follow is false: the caller decides where the focus goes.
    return postEdits(false);
}

// Cancels under the syncing flag so the dataset's signals do not move the focus midway; the focus
// is then put on the current record explicitly.
void DataGrid::cancelRow()
{
    if (!m_dataSet || !m_dataSet->isEditing())
        return;
    {
        FlagScope syncing(m_syncing);
        m_dataSet->cancel();
    }
    m_model->setNewRowEdited(false);
    syncFromDataSet();
    m_view->viewport()->update();
}

// Asked by the view before an editor opens; returns whether editing may start. Moves the dataset
// onto the cell's record in edit or insert mode, first storing or dropping the record being
// edited.
bool DataGrid::beginEdit(const QModelIndex &index)
{
    if (!m_dataSet || !m_dataSet->isActive() || m_readOnly)
        return false;
    if (m_model->isStale()) {
        // The cell may show another record after the rows are read again: the person looks first.
        m_model->settle();
        return false;
    }
    const auto kind = m_model->rowKind(index.row());
    try {
        FlagScope syncing(m_syncing);
        const quint64 generation = m_dataSet->rowSetGeneration();
        if (kind == DataSetModel::RowKind::NewItem) {
            if (!m_model->isInserting()) {
                // The record being edited is stored before a new one is appended, so its changes
                // are kept.
                if (m_dataSet->isEditing())
                    m_dataSet->post();
                startNewRow();
            }
            return true;
        }
        if (kind != DataSetModel::RowKind::Data)
            return false;
        const int dsRow = m_model->datasetRowAt(index.row());
        // Another record, or leaving an insert, first ends the open edit: an empty new row is
        // dropped, otherwise the edit is posted.
        if (m_dataSet->currentRow() != dsRow || m_model->isInserting()) {
            if (newRowIsEmpty())
                m_dataSet->cancel();
            else if (m_dataSet->isEditing())
                m_dataSet->post();
            if (m_dataSet->rowSetGeneration() != generation)
                return false; // the stored record moved, and the row shows another one now
            m_dataSet->goToRow(dsRow);
        }
        if (!m_dataSet->isEditing())
            m_dataSet->edit();
    } catch (const EngineError &e) {
        if (!e.isSilent())
            showError(e.message());
        return false;
    } catch (const std::exception &e) {
        showError(unexpectedErrorText(e));
        return false;
    }
    return true;
}

// Stores the edited record, or drops an untouched new row, and reports a refused store. follow
// puts the focus back on the record afterwards. Returns false only on a refused store, leaving the
// typed values in place.
bool DataGrid::postEdits(bool follow)
{
    if (!m_dataSet || !m_dataSet->isEditing())
        return true;
    const quint64 generation = m_dataSet->rowSetGeneration();
    try {
        FlagScope syncing(m_syncing);
        if (newRowIsEmpty())
            m_dataSet->cancel();
        else
            m_dataSet->post();
    } catch (const EngineError &e) {
        if (!e.isSilent())
            showError(e.message());
        m_view->viewport()->update();
        return false;
    } catch (const std::exception &e) {
        showError(unexpectedErrorText(e));
        m_view->viewport()->update();
        return false;
    }
    // Once the stored record has moved in the order, the rows the view knows name other records: the
    // focus goes with the record whatever the caller asked, or it would stand on a record that is not
    // the current one.
    if (follow || m_dataSet->rowSetGeneration() != generation)
        syncFromDataSet();
    return true;
}

bool DataGrid::commitOpenEditorAgain()
{
    return m_delegate->commitOpenEditor(true);
}

void DataGrid::showError(const QString &message)
{
    ui().error(message);
}

// Emits focusEntered or focusLeft only when the focus crosses the grid's boundary.
void DataGrid::onFocusChanged(QWidget *old, QWidget *now)
{
    const bool inside = now && (now == this || isAncestorOf(now));
    // Popups of editors (calendar, lookup list) belong to the grid as well.
    const bool popup = now && now->window() != window() && old && isAncestorOf(old);
    if (inside == m_hasFocus || popup)
        return;
    m_hasFocus = inside;
    if (inside)
        emit focusEntered();
    else
        emit focusLeft();
}

// ---------------------------------------------------------------------------------------------------
// columns

void DataGrid::setColumns(const QList<GridColumn> &columns)
{
    // Visibility and widths are applied after the model takes the columns, because fitted widths
    // depend on the fields.
    m_model->setColumns(columns);
    applyColumnSettings();
    scheduleSummaries();
    // The new columns reset the model, and with it the current cell: without one, the rows under the
    // mouse and the record the data stands on no longer agree.
    syncFromDataSet();
}

// One column per field, visible as the field is; an unbound grid gets no columns.
void DataGrid::setColumnsFromFields()
{
    QList<GridColumn> columns;
    if (m_dataSet)
        for (Field *f : m_dataSet->fields()) {
            GridColumn c;
            c.field = f->name();
            c.visible = f->isVisible();
            columns << c;
        }
    setColumns(columns);
}

int DataGrid::footerWidth(const GridColumn &column, const Field *field) const
{
    // A total of up to seven digits is shown whole, with its label: a register of a hundred thousand
    // protocols must not lose "Počet:" or the leading digits.
    constexpr double WidestTotal = 9999999;
    const SummaryKind kind = column.footer.kind;
    // Only count, sum and average get this room; min, max and columns without a field add nothing.
    if (!field || (kind != SummaryKind::Count && kind != SummaryKind::Sum && kind != SummaryKind::Average))
        return 0;
    return m_footer->cellWidthFor(
        summaryText(WidestTotal, kind, field->type(), column.footer.format, Formats()));
}

// A column without a stored width gets the wider of its caption plus 36 pixels and a number of '0'
// digits plus 16, and at least its footer total. Example: a 30-character text field with a 7-pixel
// '0' gives 7*30+16 = 226 pixels, unless the caption is wider.
void DataGrid::applyColumnSettings()
{
    const QFontMetrics fm(m_view->font());
    for (int i = 0; i < columnCount(); ++i) {
        const GridColumn &c = column(i);
        m_view->setColumnHidden(i, !c.visible);
        int width = c.width;
        if (width <= 0) {
            Field *f = m_model->fieldOf(i);
            int chars = 10;
            if (f) {
                switch (f->type()) {
                case FieldType::Text:
                    // Text width follows the field size, kept between 3 and 40 characters.
                    chars = std::clamp(f->size(), 3, 40);
                    break;
                case FieldType::Date:
                    chars = 10;
                    break;
                case FieldType::Logical:
                    chars = 3;
                    break;
                default:
                    chars = 8;
                }
            }
            width = std::max(fm.horizontalAdvance(captionOf(i)) + 36,
                             fm.horizontalAdvance(QLatin1Char('0')) * chars + 16);
            width = std::max(width, footerWidth(c, f));
        }
        m_view->setColumnWidth(i, width);
    }
    updateHeaderMarks();
}

int DataGrid::columnCount() const
{
    return int(m_model->columns().size());
}

const GridColumn &DataGrid::column(int index) const
{
    return m_model->columns().at(index);
}

// Case-insensitive field match; -1 when no column shows the field.
int DataGrid::columnOf(const QString &field) const
{
    for (int i = 0; i < columnCount(); ++i)
        if (column(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString DataGrid::captionOf(int column) const
{
    return m_model->captionOf(column);
}

// The column itself is changed too, so applyColumnSettings keeps the choice; the footer repaints
// to follow.
void DataGrid::setColumnVisible(int c, bool visible)
{
    m_model->column(c).visible = visible;
    m_view->setColumnHidden(c, !visible);
    m_footer->update();
}

bool DataGrid::isColumnVisible(int c) const
{
    return !m_view->isColumnHidden(c);
}

void DataGrid::setColumnAlignment(int c, Qt::Alignment alignment)
{
    m_model->column(c).alignment = alignment;
    // Announces the header change so the header redraws with the new alignment.
    emit m_model->headerDataChanged(Qt::Horizontal, c, c);
    m_view->viewport()->update();
}

// The width is stored in the column, so applyColumnSettings keeps it instead of fitting one.
void DataGrid::setColumnWidth(int c, int width)
{
    m_model->column(c).width = width;
    m_view->setColumnWidth(c, width);
}

int DataGrid::columnWidth(int c) const
{
    return m_view->columnWidth(c);
}

void DataGrid::setFooterSummary(int c, const Summary &summary)
{
    m_model->column(c).footer = summary;
    scheduleSummaries();
}

// Group-footer totals live in the group rows, so they are rebuilt when groups exist.
void DataGrid::setGroupFooterSummary(int c, const Summary &summary)
{
    m_model->column(c).groupFooter = summary;
    m_groupsDirty = !m_groups.isEmpty();
    scheduleSummaries();
}

void DataGrid::bestFit(int c)
{
    // Fitted to the rows on screen and the caption: never a walk over every record.
    m_view->resizeColumnToContents(c);
    // Never narrower than the caption plus 40 pixels.
    const int caption = m_header->fontMetrics().horizontalAdvance(captionOf(c)) + 40;
    if (m_view->columnWidth(c) < caption)
        m_view->setColumnWidth(c, caption);
    // Stored in the column, so later column settings keep the fitted width.
    m_model->column(c).width = m_view->columnWidth(c);
}

void DataGrid::bestFitAll()
{
    for (int c = 0; c < columnCount(); ++c)
        if (isColumnVisible(c))
            bestFit(c);
}

// ---------------------------------------------------------------------------------------------------
// options

void DataGrid::setNewItemRow(bool shown, const QString &infoText)
{
    // An explicit text replaces the info; otherwise the default is set only when there is none
    // yet.
    if (!infoText.isEmpty())
        m_model->setNewItemInfo(infoText);
    else if (m_model->newItemInfo().isEmpty())
        m_model->setNewItemInfo(GridTexts::NewItemRowInfo);
    m_model->setNewItemRow(shown);
    // The default style is given only when no style was chosen.
    if (m_newItemStyle.isEmpty())
        setNewItemRowStyle(StyleRepository::LimeBlack);
    syncFromDataSet();
}

bool DataGrid::hasNewItemRow() const
{
    return m_model->hasNewItemRow();
}

QString DataGrid::newItemRowText() const
{
    return m_model->newItemInfo();
}

void DataGrid::setEditButtonsOnFocusedRow(bool on)
{
    m_delegate->setEditButtonsOnFocusedRow(on);
    m_view->viewport()->update();
}

void DataGrid::setTabWrapsToNextRow(bool wraps)
{
    m_view->setTabWrapsToNextRow(wraps);
}

void DataGrid::setRowIndicatorVisible(bool visible)
{
    m_view->verticalHeader()->setVisible(visible);
}

void DataGrid::setGroupByBoxVisible(bool visible)
{
    m_groupBox->setVisible(visible);
}

bool DataGrid::isGroupByBoxVisible() const
{
    return m_groupBox->isVisibleTo(this);
}

void DataGrid::setFooterVisible(bool visible)
{
    m_footer->setVisible(visible);
    // The footer starts after the row indicator and the frame, so its cells line up with the
    // columns.
    m_footer->setLeftMargin(m_view->verticalHeader()->isVisible()
                                ? m_view->verticalHeader()->width() + m_view->frameWidth()
                                : m_view->frameWidth());
    scheduleSummaries();
}

bool DataGrid::isFooterVisible() const
{
    return m_footer->isVisibleTo(this);
}

void DataGrid::setGroupFootersVisible(bool visible)
{
    m_model->setGroupFooters(visible);
    m_groupsDirty = !m_groups.isEmpty();
    scheduleSummaries();
}

bool DataGrid::groupFootersVisible() const
{
    return m_model->layout().showFooters();
}

void DataGrid::setFilterPanelMode(FilterPanelMode mode)
{
    m_filterPanelMode = mode;
    updateFilterPanel();
}

void DataGrid::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    // Read-only turns every edit trigger off; beginEdit also refuses edits in that case.
    m_view->setEditTriggers(readOnly
                                ? QAbstractItemView::NoEditTriggers
                                : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                      QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
}

// ---------------------------------------------------------------------------------------------------
// sort, groups, filter

QStringList DataGrid::groupFields() const
{
    QStringList out;
    for (const SortKey &k : m_groups)
        out << k.field;
    return out;
}

// A refused view brings the old keys back, so the marks match the rows.
void DataGrid::setSortKeys(const QList<SortKey> &keys)
{
    const QList<SortKey> old = m_sort;
    m_sort = keys;
    if (!applyView()) {
        // The marks tell the order the rows are in.
        m_sort = old;
        updateHeaderMarks();
    }
}

void DataGrid::setGroupFields(const QList<SortKey> &groups)
{
    // Grouping cannot be switched on while sorting and filtering are not allowed; clearing it
    // always can.
    if (!canSortAndFilter() && !groups.isEmpty())
        return;
    const QList<SortKey> old = m_groups;
    m_groups = groups;
    if (!applyView()) {
        m_groups = old;
        return;
    }
    updateGroupBox();
    emit groupingChanged();
}

// Moves or adds a group key: any key for the field is removed first, and the direction follows the
// field's sort key when there is one; an out-of-range position appends. Example: groups [A, B],
// grouping by A at position 2 gives [B, A], since the position is checked after the removal.
void DataGrid::groupBy(const QString &field, int position)
{
    QList<SortKey> groups = m_groups;
    // i-- keeps the index on the element that slid into the removed place.
    for (int i = 0; i < groups.size(); ++i)
        if (groups[i].field.compare(field, Qt::CaseInsensitive) == 0)
            groups.removeAt(i--);
    SortKey key{field, false};
    for (const SortKey &s : std::as_const(m_sort))
        if (s.field.compare(field, Qt::CaseInsensitive) == 0)
            key.descending = s.descending;
    if (position < 0 || position > groups.size())
        position = int(groups.size());
    groups.insert(position, key);
    setGroupFields(groups);
}

void DataGrid::ungroup(const QString &field)
{
    QList<SortKey> groups = m_groups;
    for (int i = 0; i < groups.size(); ++i)
        if (groups[i].field.compare(field, Qt::CaseInsensitive) == 0)
            groups.removeAt(i--);
    setGroupFields(groups);
}

void DataGrid::expandAll()
{
    // With every group open the current record has a row again, so the focus returns to it.
    m_model->setAllExpanded(true);
    syncFromDataSet();
}

void DataGrid::collapseAll()
{
    // Collapsed groups hide the records, so the focus goes to the first row rather than to the
    // current record.
    m_model->setAllExpanded(false);
    m_view->setCurrentIndex(m_model->index(m_model->firstDataRow(), std::max(0, currentColumn())));
}

void DataGrid::setGroupExpanded(int node, bool expanded)
{
    const int column = std::max(0, currentColumn());
    m_model->setExpanded(node, expanded);
    // The group's own row stays focused.
    for (int r = m_model->firstDataRow(); r < m_model->rowCount(); ++r) {
        if (m_model->data(m_model->index(r, 0), DataSetModel::GroupNodeRole).toInt() == node &&
            m_model->rowKind(r) == DataSetModel::RowKind::GroupHeader) {
            // Saved and restored as a FlagScope would, so onCurrentChanged ignores the move onto
            // the heading.
            const bool had = m_syncing;
            m_syncing = true;
            m_view->setCurrentIndex(m_model->index(r, column));
            m_syncing = had;
            break;
        }
    }
}

// Orders the table by the group keys first, then by each sort key whose field is not grouped, and
// applies that order with the filter. The edit is stored first, and a refused store returns false
// with nothing changed. A failing filter is reported and switched off, the order is applied
// without it, and the call still succeeds. Example: groups [Region] and sort [Name, Region desc]
// give [Region, Name].
bool DataGrid::applyView()
{
    updateHeaderMarks();
    DataSet *t = viewTable();
    if (!t)
        return true;
    QList<SortKey> order = m_groups;
    for (const SortKey &k : std::as_const(m_sort)) {
        const bool grouped = std::any_of(m_groups.begin(), m_groups.end(), [&](const SortKey &g) {
            return g.field.compare(k.field, Qt::CaseInsensitive) == 0;
        });
        if (!grouped)
            order << k;
    }
    FilterExpr expr;
    try {
        // The filter expression needs the session's formats and today's date.
        if (m_filter.isActive() && m_dataSet)
            expr = m_filter.toFilter(m_dataSet->session().formats(), Clock::today());
        if (!postEdits(false))
            return false;
        // While this flag is set, rowsChanged ignores the signals of the reopened table.
        FlagScope applying(m_applyingView);
        t->setView(expr, order);
    } catch (const std::exception &e) {
        // An engine error may be silent; any other exception gets the generic text.
        const auto *engine = dynamic_cast<const EngineError *>(&e);
        if (!engine || !engine->isSilent())
            showError(engine ? engine->message() : unexpectedErrorText(e));
        m_filter.setActive(false);
        try {
            FlagScope applying(m_applyingView);
            // A failure of the unfiltered retry is ignored; the rows are read again below either
            // way.
            t->setView(FilterExpr(), order);
        } catch (const std::exception &) {
        }
    }
    // Whatever the view did to the rows, the grid shows them anew: the table signalled while the grid
    // was not listening.
    {
        FlagScope syncing(m_syncing);
        m_model->resetRows();
        rebuildGroups(false);
    }
    syncFromDataSet();
    updateFilterPanel();
    scheduleSummaries();
    return true;
}

// Computes the group leaves and their summaries over the view table and hands them to the model.
// Without groups or an active table, any grouping left in the model is cleared. follow puts the
// focus back on the current record afterwards.
void DataGrid::rebuildGroups(bool follow)
{
    DataSet *t = viewTable();
    if (!t || m_groups.isEmpty() || !t->isActive()) {
        if (m_model->layout().isGrouped() || !m_model->groupFields().isEmpty())
            m_model->setGroups({}, {}, {});
        if (follow)
            syncFromDataSet();
        return;
    }
    const QList<int> summaries = summaryColumns(true);
    QStringList fields;
    for (int c : summaries)
        fields << column(c).field;
    // Cleared before computing, so a failing computation is not repeated by the next summary
    // refresh.
    m_groupsDirty = false;
    try {
        // Wait cursor for the walk over the table, restored on return or exception.
        BusyCursor busy;
        const auto leaves = GridSummaries::groups(*t, m_groups, fields);
        FlagScope syncing(m_syncing);
        m_model->setGroups(groupFields(), leaves, summaries);
    } catch (const EngineError &e) {
        showError(e.message());
    }
    if (follow)
        syncFromDataSet();
}

// Columns whose chosen summary is not None and that have a field; while a view table exists, only
// stored fields qualify.
QList<int> DataGrid::summaryColumns(bool groupFooter) const
{
    QList<int> out;
    for (int c = 0; c < columnCount(); ++c) {
        const Summary &s = groupFooter ? column(c).groupFooter : column(c).footer;
        Field *f = m_model->fieldOf(c);
        if (s.kind != SummaryKind::None && f && (f->isStored() || !viewTable()))
            out << c;
    }
    return out;
}

// Restarting the zero-delay timer folds repeated requests into one refresh.
void DataGrid::scheduleSummaries()
{
    m_summaryTimer.start();
}

// Recomputes the footer texts only while it is shown, and empties them otherwise. Totals come back
// in the order of the requested fields, so totals[i] belongs to columns[i], and a missing one
// gives a default Aggregate. Engine failures are logged and keep the texts gathered so far.
void DataGrid::refreshFooter()
{
    m_footerTexts.clear();
    if (!m_dataSet || !m_dataSet->isActive() || !m_footer->isVisibleTo(this)) {
        m_footer->setTexts(m_footerTexts);
        return;
    }
    const QList<int> columns = summaryColumns(false);
    QStringList fields;
    for (int c : columns)
        fields << column(c).field;
    try {
        const QList<Aggregate> totals = GridSummaries::totals(*m_dataSet, fields);
        for (int i = 0; i < columns.size(); ++i) {
            const GridColumn &c = column(columns[i]);
            Field *f = m_model->fieldOf(columns[i]);
            m_footerTexts.insert(columns[i],
                                 summaryText(totals.value(i).value(c.footer.kind, f->type()), c.footer.kind,
                                             f->type(), c.footer.format, m_dataSet->session().formats()));
        }
    } catch (const EngineError &e) {
        qCWarning(lcGrid) << "footer:" << e.message();
    }
    m_footer->setLeftMargin(m_view->verticalHeader()->isVisible()
                                ? m_view->verticalHeader()->width() + m_view->frameWidth()
                                : m_view->frameWidth());
    m_footer->setTexts(m_footerTexts);
}

QString DataGrid::footerText(int c) const
{
    return m_footerTexts.value(c);
}

// On a refused view the old filter comes back and the panel is redrawn; filterChanged is emitted
// only on success.
void DataGrid::setFilter(const GridFilter &filter)
{
    const GridFilter old = m_filter;
    m_filter = filter;
    if (!applyView()) {
        // The panel's check box and the marks tell the filter the rows are under.
        m_filter = old;
        updateFilterPanel();
        return;
    }
    emit filterChanged();
}

// Replaces that column's condition and switches the whole filter on.
void DataGrid::setColumnFilter(const ColumnFilter &filter)
{
    GridFilter f = m_filter;
    f.setColumn(filter);
    f.setActive(true);
    setFilter(f);
}

void DataGrid::clearFilter()
{
    GridFilter f;
    setFilter(f);
}

void DataGrid::setFilterActive(bool active)
{
    GridFilter f = m_filter;
    f.setActive(active);
    setFilter(f);
}

QString DataGrid::filterExpression() const
{
    if (!m_filter.isActive() || m_filter.isEmpty() || !m_dataSet)
        return {};
    try {
        return m_filter.expression(m_dataSet->session().formats(), Clock::today());
    } catch (const EngineError &) {
        // Applying such a filter failed and switched it off, so the grid shows every row.
        return {};
    }
}

QString DataGrid::filterText() const
{
    if (!m_filter.isActive() || m_filter.isEmpty() || !m_dataSet)
        return {};
    return m_filter.text(m_dataSet->session().formats());
}

// An existing condition is reused with the current caption; otherwise a new one takes the field's
// type, or Text when the column has no field.
ColumnFilter DataGrid::columnFilterFor(int c) const
{
    if (const ColumnFilter *existing = m_filter.column(column(c).field)) {
        ColumnFilter f = *existing;
        f.caption = captionOf(c);
        return f;
    }
    ColumnFilter f;
    f.field = column(c).field;
    f.caption = captionOf(c);
    Field *field = m_model->fieldOf(c);
    f.type = field ? field->type() : FieldType::Text;
    return f;
}

// Shown always in Always mode; in WhenFiltered, whenever a filter is set, active or not; otherwise
// hidden.
void DataGrid::updateFilterPanel()
{
    const QString text =
        m_dataSet && !m_filter.isEmpty() ? m_filter.text(m_dataSet->session().formats()) : QString();
    m_filterPanel->setFilter(text, m_filter.isActive());
    const bool shown = m_filterPanelMode == FilterPanelMode::Always ||
                       (m_filterPanelMode == FilterPanelMode::WhenFiltered && !m_filter.isEmpty());
    m_filterPanel->setVisible(shown);
    updateHeaderMarks();
}

// Filter marks appear only while the filter is active, and sort marks carry each column's
// direction; keys on fields without a column are left out.
void DataGrid::updateHeaderMarks()
{
    QSet<int> filtered;
    if (m_filter.isActive())
        for (const ColumnFilter &f : m_filter.columns())
            if (int c = columnOf(f.field); c >= 0)
                filtered.insert(c);
    m_header->setFilteredSections(filtered);
    QHash<int, bool> marks;
    for (const SortKey &k : std::as_const(m_sort))
        if (int c = columnOf(k.field); c >= 0)
            marks.insert(c, k.descending);
    m_header->setSortMarks(marks);
}

// A group key without a column shows its field name as caption.
void DataGrid::updateGroupBox()
{
    QStringList captions;
    QList<bool> descending;
    for (const SortKey &k : std::as_const(m_groups)) {
        const int c = columnOf(k.field);
        captions << (c >= 0 ? captionOf(c) : k.field);
        descending << k.descending;
    }
    m_groupBox->setGroups(captions, descending);
    for (int c = 0; c < columnCount(); ++c) {
        // A grouped column shows in the group rows, not as a column.
        const bool grouped = groupFields().contains(column(c).field, Qt::CaseInsensitive);
        m_view->setColumnHidden(c, grouped || !column(c).visible);
    }
}

// ---------------------------------------------------------------------------------------------------
// actions

int DataGrid::currentColumn() const
{
    return m_view->currentIndex().isValid() ? m_view->currentIndex().column() : -1;
}

// Walks the visual order, so a moved column counts where it is shown; 0 when every column is
// hidden.
int DataGrid::firstVisibleColumn() const
{
    for (int v = 0; v < m_header->count(); ++v)
        if (!m_view->isColumnHidden(m_header->logicalIndex(v)))
            return m_header->logicalIndex(v);
    return 0;
}

void DataGrid::setCurrentCell(int row, int c)
{
    m_view->setCurrentIndex(m_model->index(row, c));
}

// Enter moves to the next visible column in visual order. Past the last one it stores a new
// record, or goes to the first visible column of the next row.
void DataGrid::moveToNextCell()
{
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid())
        return;
    QHeaderView *h = m_header;
    int nextColumn = -1;
    for (int v = h->visualIndex(current.column()) + 1; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!m_view->isColumnHidden(logical)) {
            nextColumn = logical;
            break;
        }
    }
    if (nextColumn >= 0) {
        m_view->setCurrentIndex(m_model->index(current.row(), nextColumn));
        return;
    }
    const int firstColumn = firstVisibleColumn();
    if (m_model->rowKind(current.row()) == DataSetModel::RowKind::NewItem) {
        // The last cell of a new record stores it, and the focus goes with the record to its place.
        postEdits();
        return;
    }
    // On the last row the focus stays where it is.
    if (current.row() + 1 < m_model->rowCount())
        m_view->setCurrentIndex(m_model->index(current.row() + 1, firstColumn));
}

// Refuses headings, footers, the new-item row without an insert, and an empty set. Returns whether
// a record was deleted or an empty insert dropped.
bool DataGrid::deleteCurrentRecord()
{
    if (!m_dataSet || !m_dataSet->isActive() || m_readOnly)
        return false;
    const QModelIndex current = m_view->currentIndex();
    // Without a current cell, the dataset's current record is the target.
    const auto kind = current.isValid() ? m_model->rowKind(current.row()) : DataSetModel::RowKind::Data;
    if (kind == DataSetModel::RowKind::GroupHeader || kind == DataSetModel::RowKind::GroupFooter)
        return false;
    if (kind == DataSetModel::RowKind::NewItem && !m_model->isInserting())
        return false;
    if (m_dataSet->recordCount() == 0 && !m_model->isInserting())
        return false;
    if (newRowIsEmpty()) {
        // Nothing typed, nothing to ask about.
        cancelRow();
        return true;
    }
    if (m_confirmDelete && !ui().question(GridTexts::DeleteRecordQuestion))
        return false;
    try {
        m_dataSet->deleteRecord();
    } catch (const EngineError &e) {
        if (!e.isSilent())
            showError(e.message());
        return false;
    }
    syncFromDataSet();
    return true;
}

// Value::findTyped searches the shown texts of column c from the current record, by halving when
// the table is ordered ascending by this text column. On a hit the edit is stored and the dataset
// moves there; a miss beeps and changes nothing.
bool DataGrid::incrementalSearch(int c, const QString &text)
{
    if (!m_dataSet || !m_dataSet->isActive() || c < 0 || c >= columnCount() || text.isEmpty())
        return false;
    Field *f = m_model->fieldOf(c);
    if (!f)
        return false;
    DataSet *t = viewTable();
    // The halving needs the rows in the order of this column's collation; any other order is walked.
    const bool sorted = f->type() == FieldType::Text && t && !t->viewOrder().isEmpty() &&
                        t->viewOrder().first().field.compare(f->name(), Qt::CaseInsensitive) == 0 &&
                        !t->viewOrder().first().descending;
    const int found = Value::findTyped(
        m_dataSet->recordCount(), std::max(0, m_dataSet->currentRow()),
        [&](int row) { return m_model->textOf(m_model->valueAt(row, c), c); }, text, f->collation(), sorted);
    if (found < 0) {
        QApplication::beep();
        return false;
    }
    // A refused store keeps the focus on the record being edited.
    if (!postEdits())
        return false;
    try {
        m_dataSet->goToRow(found);
    } catch (const EngineError &e) {
        showError(e.message());
        return false;
    }
    syncFromDataSet();
    // Puts the focus back in the searched column after the sync chose its own.
    m_view->setCurrentIndex(m_model->index(m_view->currentIndex().row(), c));
    return true;
}

// Chosen by extension, case-insensitively; any other extension, or none, gives Xlsx.
DataGrid::ExportFormat DataGrid::formatForPath(const QString &path)
{
    const QString lower = path.toLower();
    if (lower.endsWith(QLatin1String(".csv")))
        return ExportFormat::Csv;
    if (lower.endsWith(QLatin1String(".html")) || lower.endsWith(QLatin1String(".htm")))
        return ExportFormat::Html;
    if (lower.endsWith(QLatin1String(".xml")))
        return ExportFormat::Xml;
    if (lower.endsWith(QLatin1String(".txt")))
        return ExportFormat::Text;
    return ExportFormat::Xlsx;
}

} // namespace lerk
