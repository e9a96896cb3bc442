// The grid's menus and dialogs: column header menu, summary menu, filter drop-down, custom filter and
// field chooser. Every text is from GridTexts.

#include "BusyCursor.h"
#include "Clock.h"
#include "DataGrid.h"
#include "DataSet.h"
#include "ErrorText.h"
#include "FilterDialog.h"
#include "FilterDropDown.h"
#include "GridHeader.h"
#include "GridSummaries.h"
#include "GridTexts.h"
#include "GridView.h"
#include "GroupByBox.h"
#include "QtUi.h"
#include "Session.h"
#include "Value.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace lerk {

void DataGrid::showColumnMenu(int c, const QPoint &globalPos)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("columnMenu"));
    // c can be out of range, for example when the menu opens outside every column. The
    // column-dependent actions are then shown disabled, and field stays empty.
    const bool valid = c >= 0 && c < columnCount();
    const bool sortable = valid && canSortAndFilter();
    const QString field = valid ? column(c).field : QString();

    // Sorting from the menu replaces every sort key with this one column; the key's flag is false
    // for ascending and true for descending.
    QAction *asc = menu.addAction(GridTexts::SortAscending, this, [this, field] {
        setSortKeys({SortKey{field, false}});
    });
    QAction *desc = menu.addAction(GridTexts::SortDescending, this, [this, field] {
        setSortKeys({SortKey{field, true}});
    });
    QAction *clear = menu.addAction(GridTexts::ClearSorting, this, [this] { setSortKeys({}); });
    asc->setEnabled(sortable);
    desc->setEnabled(sortable);
    // Clearing is offered only while some sort is set.
    clear->setEnabled(sortable && !m_sort.isEmpty());
    menu.addSeparator();
    // Field names are compared with the grouping fields without regard to case.
    const bool grouped = valid && groupFields().contains(field, Qt::CaseInsensitive);
    QAction *group =
        menu.addAction(grouped ? GridTexts::RemoveFromGrouping : GridTexts::GroupByThisField, this,
                       [this, field, grouped] { grouped ? ungroup(field) : groupBy(field); });
    group->setEnabled(sortable);
    QAction *box =
        menu.addAction(GridTexts::GroupByBox, this, [this] { setGroupByBoxVisible(!isGroupByBoxVisible()); });
    box->setCheckable(true);
    box->setChecked(isGroupByBoxVisible());
    menu.addSeparator();
    QMenu *align = menu.addMenu(GridTexts::Alignment);
    const Qt::Alignment current = valid ? column(c).alignment : Qt::Alignment();
    auto addAlign = [&](const QString &text, Qt::Alignment a) {
        QAction *act = align->addAction(text, this, [this, c, a] { setColumnAlignment(c, a); });
        act->setCheckable(true);
        // The test is a bitwise one, so an alignment that also carries vertical flags still checks
        // its horizontal entry.
        act->setChecked(current & a);
    };
    addAlign(GridTexts::AlignLeft, Qt::AlignLeft);
    addAlign(GridTexts::AlignRight, Qt::AlignRight);
    addAlign(GridTexts::AlignCenter, Qt::AlignHCenter);
    align->setEnabled(valid);
    menu.addAction(GridTexts::RemoveThisColumn, this, [this, c] { setColumnVisible(c, false); })
        ->setEnabled(valid);
    menu.addAction(GridTexts::FieldChooser, this, &DataGrid::showFieldChooser);
    menu.addSeparator();
    menu.addAction(GridTexts::BestFit, this, [this, c] { bestFit(c); })->setEnabled(valid);
    menu.addAction(GridTexts::BestFitAll, this, &DataGrid::bestFitAll);
    menu.addSeparator();
    QAction *footer =
        menu.addAction(GridTexts::Footer, this, [this] { setFooterVisible(!isFooterVisible()); });
    footer->setCheckable(true);
    footer->setChecked(isFooterVisible());
    QAction *groupFooters = menu.addAction(GridTexts::GroupFooters, this,
                                           [this] { setGroupFootersVisible(!groupFootersVisible()); });
    groupFooters->setCheckable(true);
    groupFooters->setChecked(groupFootersVisible());
    // Group footers depend on sorting and filtering being available, while the grid footer toggle
    // does not.
    groupFooters->setEnabled(canSortAndFilter());
    // exec blocks until the menu closes. The chosen action's lambda runs before the function
    // returns, while the captured values are still current.
    menu.exec(globalPos);
}

namespace {

// The summary kinds a footer cell offers, the current one checked; sums and averages only for numbers.
void addSummaryActions(QMenu &menu, QObject *context, bool numeric, SummaryKind current,
                       const std::function<void(SummaryKind)> &choose)
{
    // Each action copies the callback and its kind into its lambda, so nothing refers back to this
    // function's parameters.
    auto add = [&](const QString &text, SummaryKind kind, bool enabled) {
        QAction *a = menu.addAction(text, context, [choose, kind] { choose(kind); });
        a->setCheckable(true);
        a->setChecked(current == kind);
        a->setEnabled(enabled);
    };
    // For non-numeric columns, Sum and Average are shown but disabled.
    add(GridTexts::SummarySum, SummaryKind::Sum, numeric);
    add(GridTexts::SummaryMin, SummaryKind::Min, true);
    add(GridTexts::SummaryMax, SummaryKind::Max, true);
    add(GridTexts::SummaryCount, SummaryKind::Count, true);
    add(GridTexts::SummaryAverage, SummaryKind::Average, numeric);
    add(GridTexts::SummaryNone, SummaryKind::None, true);
}

} // namespace

void DataGrid::showSummaryMenu(int c, const QPoint &globalPos)
{
    if (c < 0 || c >= columnCount())
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("summaryMenu"));
    // A null field counts as non-numeric, so Sum and Average stay disabled.
    Field *f = m_model->fieldOf(c);
    addSummaryActions(menu, this, f && isNumericType(f->type()), column(c).footer.kind,
                      [this, c](SummaryKind kind) {
                          // The column's summary is copied and only its kind changes, so its other
                          // settings stay as they were.
                          Summary s = column(c).footer;
                          s.kind = kind;
                          setFooterSummary(c, s);
                      });
    menu.exec(globalPos);
}

void DataGrid::showGroupSummaryMenu(int c, const QPoint &globalPos)
{
    if (c < 0 || c >= columnCount())
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("groupSummaryMenu"));
    Field *f = m_model->fieldOf(c);
    addSummaryActions(menu, this, f && isNumericType(f->type()), column(c).groupFooter.kind,
                      [this, c](SummaryKind kind) {
                          // As in the footer menu, only the kind of the group footer's summary
                          // changes.
                          Summary s = column(c).groupFooter;
                          s.kind = kind;
                          setGroupFooterSummary(c, s);
                      });
    menu.exec(globalPos);
}

void DataGrid::showGroupBoxMenu(const QPoint &globalPos)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("groupBoxMenu"));
    // Every grouping action is disabled while nothing is grouped.
    const bool grouped = !m_groups.isEmpty();
    menu.addAction(GridTexts::ClearGrouping, this, [this] { setGroupFields({}); })->setEnabled(grouped);
    menu.addSeparator();
    menu.addAction(GridTexts::ExpandAll, this, &DataGrid::expandAll)->setEnabled(grouped);
    menu.addAction(GridTexts::CollapseAll, this, &DataGrid::collapseAll)->setEnabled(grouped);
    menu.exec(globalPos);
}

void DataGrid::showFilterMenu(int c, const QPoint &globalPos)
{
    try {
        // The menu silently does not open without a data set or where sorting and filtering are
        // unavailable.
        if (c < 0 || c >= columnCount() || !m_dataSet || !canSortAndFilter())
            return;
        const QString field = column(c).field;
        Field *f = m_model->fieldOf(c);
        if (!f)
            return;
        // The values offered are those the other columns' filters leave.
        GridFilter others = m_filter;
        others.removeColumn(field);
        FilterExpr view;
        // The view stays an empty expression, meaning no restriction, when the grid filter is
        // switched off or only this column was filtered. A throw from toFilter lands in the
        // handlers below.
        if (others.isActive() && !others.isEmpty())
            view = others.toFilter(m_dataSet->session().formats(), Clock::today());
        bool cut = false;
        QVariantList values;
        {
            // A column without an index is read whole: a second on a million defects.
            const BusyCursor busy;
            // At most ValueLimit distinct values are read, and cut reports that the list stopped
            // there.
            values = GridSummaries::distinctValues(*m_dataSet, field, view, FilterDropDown::ValueLimit,
                                                   nullptr, &cut);
        }
        // Values are ordered as the field compares them, by type and collation.
        FilterDropDown::sortValues(values, f->type(), f->collation());

        // One list at a time: a second click on a filter button replaces the first list.
        for (FilterDropDown *open : findChildren<FilterDropDown *>(QString(), Qt::FindDirectChildrenOnly))
            delete open;
        auto *drop = new FilterDropDown(this, f->collation());
        drop->setObjectName(QStringLiteral("filterList"));
        using Choice = FilterDropDown::Choice;
        drop->addChoice(Choice::All, GridTexts::FilterAll);
        drop->addChoice(Choice::Custom, GridTexts::Customize);
        drop->addChoice(Choice::Blank, GridTexts::Blank);
        drop->addChoice(Choice::NotBlank, GridTexts::IsNotBlank);
        // The rows are 0 All, 1 Custom, 2 Blank, 3 Not blank, and then the values from row 4 on,
        // in the order they are added below.
        int current = 0; // "(Vše)" while the column has no filter
        const ColumnFilter *own = m_filter.isActive() ? m_filter.column(field) : nullptr;
        const FilterCondition *single =
            own && own->conditions.size() == 1 && !own->negated ? &own->conditions.first() : nullptr;
        // A null value, or an empty text in a text field, counts as blank, so Equal to '' marks
        // the Blank row.
        const bool blankValue =
            single &&
            (single->value.isNull() || (f->type() == FieldType::Text && single->value.toString().isEmpty()));
        // Any filter on the column starts at Custom and may be narrowed below to a more exact row.
        if (own)
            current = 1;
        if (single &&
            (single->op == FilterOperator::Blank || (single->op == FilterOperator::Equal && blankValue)))
            current = 2;
        else if (single && (single->op == FilterOperator::NotBlank ||
                            (single->op == FilterOperator::NotEqual && blankValue)))
            current = 3;
        for (const QVariant &v : std::as_const(values)) {
            // With Equal '05' and values '01', '05', the value '05' takes row 5: the four fixed
            // rows plus '01'.
            if (single && single->op == FilterOperator::Equal && !blankValue &&
                Value::compare(v, single->value, f->type(), f->collation()) == 0)
                current = drop->list()->count(); // the row this value is about to take
            // The row shows the model's text for column c and keeps the raw value that chosen
            // hands back.
            drop->addValue(m_model->textOf(v, c), v);
        }
        drop->markCurrent(current);
        if (cut)
            drop->setNote(
                GridTexts::FilterListCut.arg(QLocale(QLocale::Czech).toString(FilterDropDown::ValueLimit)));
        connect(drop, &FilterDropDown::chosen, this, [this, field](Choice choice, const QVariant &value) {
            // The column is found again by its field: the columns may have changed meanwhile.
            const int at = columnOf(field);
            if (at < 0)
                return;
            try {
                if (choice == Choice::Custom) {
                    // After the list's own key or click handling has returned.
                    QTimer::singleShot(0, this, [this, field] {
                        if (const int col = columnOf(field); col >= 0)
                            showCustomFilter(col);
                    });
                    return;
                }
                // All removes only this column's filter and keeps the others.
                if (choice == Choice::All) {
                    GridFilter g = m_filter;
                    g.removeColumn(field);
                    setFilter(g);
                    return;
                }
                // A value row becomes Equal with that value; Blank and Not blank carry no value.
                const FilterOperator op = choice == Choice::Blank      ? FilterOperator::Blank
                                          : choice == Choice::NotBlank ? FilterOperator::NotBlank
                                                                       : FilterOperator::Equal;
                // Only the conditions and the two flags are overwritten, so the field, caption and
                // type that columnFilterFor fills in are kept. One row thus yields exactly one
                // plain condition.
                ColumnFilter cf = columnFilterFor(at);
                cf.conditions = {FilterCondition{op, choice == Choice::Value ? value : QVariant(), {}, {}}};
                cf.orJoin = false;
                cf.negated = false;
                setColumnFilter(cf);
            } catch (const EngineError &e) {
                showError(e.message());
            } catch (const std::exception &e) {
                showError(unexpectedErrorText(e));
            }
        });
        // Under the header section the button belongs to; globalPos is the section's bottom left.
        const QRect anchor(globalPos - QPoint(0, m_header->height()),
                           QSize(m_header->sectionSize(c), m_header->height()));
        // The drop-down's parent is the grid, which is how the loop above finds it and deletes it
        // on the next click.
        drop->popup(anchor);
    } catch (const EngineError &e) {
        showError(e.message());
    } catch (const std::exception &e) {
        showError(unexpectedErrorText(e));
    }
}

void DataGrid::showCustomFilter(int c)
{
    try {
        if (c < 0 || c >= columnCount() || !m_dataSet || !canSortAndFilter())
            return;
        // The dialog edits a copy of the column's filter; nothing changes unless it is accepted.
        FilterDialog dialog(columnFilterFor(c), m_dataSet->session().formats(), this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        GridFilter g = m_filter;
        const ColumnFilter result = dialog.result();
        // An emptied result leaves no filter on the column on either path, since setColumn also
        // removes a column that has no conditions.
        if (result.conditions.isEmpty())
            g.removeColumn(result.field);
        else
            g.setColumn(result);
        // Accepting the dialog switches a disabled filter back on, so the new conditions take
        // effect at once.
        g.setActive(true);
        setFilter(g);
    } catch (const EngineError &e) {
        showError(e.message());
    } catch (const std::exception &e) {
        showError(unexpectedErrorText(e));
    }
}

void DataGrid::showFieldChooser()
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("fieldChooser"));
    dialog.setWindowTitle(GridTexts::Customization);
    auto *layout = new QVBoxLayout(&dialog);
    auto *tabs = new QTabWidget(&dialog);
    auto *list = new QListWidget(tabs);
    list->setObjectName(QStringLiteral("columnList"));
    tabs->addTab(list, GridTexts::Columns);
    layout->addWidget(tabs);
    // Each column, hidden ones included, gets one checkable row that stores its column index under
    // UserRole.
    for (int c = 0; c < columnCount(); ++c) {
        auto *item = new QListWidgetItem(captionOf(c), list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(isColumnVisible(c) ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole, c);
    }
    // The connection is made after the rows are filled, so setting their initial check state does
    // not call setColumnVisible. Each later check change applies at once, and the dialog has only
    // a Close button.
    connect(list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        setColumnVisible(item->data(Qt::UserRole).toInt(), item->checkState() == Qt::Checked);
    });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    // The Close button's text is set directly in Czech.
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Zavřít"));
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    fitDialog(dialog);
    // The dialog is modal: changes are applied while it is open, and closing it undoes none of
    // them.
    dialog.exec();
}

} // namespace lerk
