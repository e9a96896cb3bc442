#include "GridView.h"

#include "DataSetModel.h"
#include "GridDelegate.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <utility>

namespace lerk {

GridView::GridView(QWidget *parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("gridView"));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    verticalHeader()->setFixedWidth(22);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setHighlightSections(false);
}

DataSetModel *GridView::gridModel() const
{
    return qobject_cast<DataSetModel *>(model());
}

int GridView::firstVisualColumn() const
{
    for (int v = 0; v < horizontalHeader()->count(); ++v) {
        const int logical = horizontalHeader()->logicalIndex(v);
        if (!isColumnHidden(logical))
            return logical;
    }
    return 0;
}

QRect GridView::expanderRect(int row) const
{
    DataSetModel *m = gridModel();
    const int node = m ? m->data(m->index(row, 0), DataSetModel::GroupNodeRole).toInt() : -1;
    if (node < 0)
        return {};
    const int level = m->layout().node(node).level;
    const int h = rowHeight(row);
    return QRect(level * 18 + 2, rowViewportPosition(row), 16, h);
}

void GridView::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    DataSetModel *m = gridModel();
    if (!m || m->columnCount() == 0)
        return;
    QPainter p(viewport());
    const int width = viewport()->width();
    const int first = rowAt(0);
    int last = rowAt(viewport()->height() - 1);
    if (first < 0)
        return;
    if (last < 0)
        last = m->rowCount() - 1;
    for (int row = first; row <= last; ++row) {
        const auto kind = DataSetModel::RowKind(m->data(m->index(row, 0), DataSetModel::RowKindRole).toInt());
        const QRect rowRect(0, rowViewportPosition(row), width, rowHeight(row));
        if (kind == DataSetModel::RowKind::NewItem && !m->isInserting() && !m->newItemInfo().isEmpty()) {
            // The info text stands for the whole row until something is typed into it.
            p.setPen(palette().color(QPalette::PlaceholderText));
            QFont f = font();
            f.setItalic(true);
            p.setFont(f);
            p.drawText(rowRect.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, m->newItemInfo());
        } else if (kind == DataSetModel::RowKind::GroupHeader) {
            const int node = m->data(m->index(row, 0), DataSetModel::GroupNodeRole).toInt();
            if (node < 0)
                continue;
            const QVariant bg = m->data(m->index(row, 0), Qt::BackgroundRole);
            p.fillRect(rowRect.adjusted(0, 0, 0, -1),
                       bg.isValid() ? bg.value<QColor>() : palette().color(QPalette::AlternateBase));
            if (currentIndex().row() == row) {
                QColor sel = palette().color(QPalette::Highlight);
                sel.setAlpha(70);
                p.fillRect(rowRect.adjusted(0, 0, 0, -1), sel);
            }
            p.setPen(palette().color(QPalette::Mid));
            p.drawLine(rowRect.bottomLeft(), rowRect.bottomRight());
            const QRect ex = expanderRect(row);
            const QRect box(ex.left() + 2, ex.center().y() - 5, 10, 10);
            p.setPen(palette().color(QPalette::Text));
            p.drawRect(box);
            p.drawLine(box.left() + 2, box.center().y(), box.right() - 2, box.center().y());
            if (!m->layout().node(node).expanded)
                p.drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
            QFont f = font();
            f.setBold(true);
            p.setFont(f);
            p.drawText(QRect(ex.right() + 4, rowRect.top(), width - ex.right() - 8, rowRect.height()),
                       Qt::AlignVCenter | Qt::AlignLeft, m->groupText(node));
        }
    }
}

int GridView::firstRecordRow() const
{
    DataSetModel *m = gridModel();
    if (!m)
        return 0;
    const int rows = m->rowCount();
    for (int r = m->firstDataRow(); r < rows; ++r)
        if (m->rowKind(r) == DataSetModel::RowKind::Data)
            return r;
    return std::min(m->firstDataRow(), std::max(0, rows - 1));
}

bool GridView::mayLeaveEditor()
{
    return state() != EditingState || !leaveEditor || leaveEditor();
}

void GridView::keyPressEvent(QKeyEvent *event)
{
    DataSetModel *m = gridModel();
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // Keys an editor does not take move the focus: the typed value is stored first, or stays.
        if (!mayLeaveEditor()) {
            event->accept();
            return;
        }
        break;
    case Qt::Key_Escape:
        if (state() != EditingState) {
            emit escapePressed();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    const QModelIndex current = currentIndex();
    const auto kind = m && current.isValid()
                          ? DataSetModel::RowKind(m->data(current, DataSetModel::RowKindRole).toInt())
                          : DataSetModel::RowKind::Data;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (kind == DataSetModel::RowKind::GroupHeader) {
            emit groupToggled(current.row());
            return;
        }
        emit enterPressed();
        return;
    case Qt::Key_Delete:
        if (event->modifiers() & Qt::ControlModifier) {
            emit deletePressed();
            return;
        }
        break;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (kind == DataSetModel::RowKind::GroupHeader) {
            const int node = m->data(current, DataSetModel::GroupNodeRole).toInt();
            const bool expanded = m->layout().node(node).expanded;
            const bool open = event->key() == Qt::Key_Plus || event->key() == Qt::Key_Right;
            if (open != expanded)
                emit groupToggled(current.row());
            return;
        }
        break;
    default:
        break;
    }
    // Typing into a cell that cannot be edited searches its column instead.
    const QString text = event->text();
    if (m && current.isValid() && !text.isEmpty() && text.at(0).isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
        (!(m->flags(current) & Qt::ItemIsEditable) || kind == DataSetModel::RowKind::GroupHeader) &&
        !(m->flags(current) & Qt::ItemIsUserCheckable)) {
        emit searchTyped(text);
        return;
    }
    QTableView::keyPressEvent(event);
    // On the first record, what stands above it (the new-item row, its group headings) shows too.
    if ((event->key() == Qt::Key_PageUp ||
         (event->key() == Qt::Key_Home && (event->modifiers() & Qt::ControlModifier))) &&
        currentIndex().isValid() && currentIndex().row() == firstRecordRow())
        scrollToTop();
}

void GridView::mousePressEvent(QMouseEvent *event)
{
    m_pressTaken = true;
    m_dropDownOnRelease = nullptr;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index != currentIndex() && !mayLeaveEditor()) {
        event->accept();
        return;
    }
    if (index.isValid() && event->button() == Qt::LeftButton &&
        expanderRect(index.row()).contains(event->position().toPoint())) {
        setCurrentIndex(index);
        emit groupToggled(index.row());
        return;
    }
    if (event->button() == Qt::LeftButton && pressEditButton(index, event->position().toPoint())) {
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && !focusCheckBox(index, event->position().toPoint())) {
        event->accept();
        return;
    }
    m_pressTaken = false;
    QTableView::mousePressEvent(event);
}

void GridView::mouseReleaseEvent(QMouseEvent *event)
{
    // The release of a press the grid acted on itself is no click for Qt: it would act on the cell of an
    // earlier press.
    if (std::exchange(m_pressTaken, false)) {
        event->accept();
        // The list opens when the button is let go: opened at the press, a window system hands the
        // release to the list, which takes it for a click outside and closes again at once.
        if (QWidget *editor = m_dropDownOnRelease.data())
            GridDelegate::dropDown(editor);
        m_dropDownOnRelease = nullptr;
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

bool GridView::focusCheckBox(const QModelIndex &index, const QPoint &at)
{
    // Qt ticks a box without making its cell current, and the keys after the click would go to the cell
    // the focus was on before. The cell becomes current first; when that moves the records (a post that
    // re-sorts them), another record may stand under the mouse now, and the click ticks nothing.
    // Only a click on the box itself: elsewhere in the cell Qt makes it current, and a cell made current
    // before Qt sees the press counts as clicked while selected, which opens its editor.
    if (!index.isValid() || !(index.flags() & Qt::ItemIsUserCheckable) || index == currentIndex() ||
        !checkBoxRect(index).contains(at))
        return true;
    const QPersistentModelIndex clicked(index);
    setCurrentIndex(index);
    return clicked.isValid() && currentIndex() == clicked;
}

QRect GridView::checkBoxRect(const QModelIndex &index) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

bool GridView::pressEditButton(const QModelIndex &index, const QPoint &at)
{
    auto *delegate = qobject_cast<GridDelegate *>(itemDelegate());
    if (!delegate || !delegate->showsEditButton(index, this) || indexWidget(index) ||
        !GridDelegate::editButtonRect(visualRect(index)).contains(at))
        return false;
    setCurrentIndex(index);
    m_dropDownOnRelease = edit(index, AllEditTriggers, nullptr) ? delegate->openEditor() : nullptr;
    return true;
}

void GridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // The focused row's edit buttons move with it.
    if (previous.row() != current.row()) {
        updateRow(previous.row());
        updateRow(current.row());
    }
}

void GridView::updateRow(int row)
{
    if (row < 0 || !model())
        return;
    viewport()->update(QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row)));
}

void GridView::focusInEvent(QFocusEvent *event)
{
    // Qt makes the first cell current when the focus comes to a view without one. Here that is the
    // record the data stands on: the first row may be the new-item row, and focusing it starts a new
    // record. A click brings its own cell: moving first would scroll the clicked row from under the mouse.
    if (!currentIndex().isValid() && event->reason() != Qt::MouseFocusReason && model() &&
        model()->rowCount() > 0) {
        if (restoreCurrent)
            restoreCurrent();
        if (!currentIndex().isValid())
            setCurrentIndex(model()->index(firstRecordRow(), firstVisualColumn()));
    }
    QTableView::focusInEvent(event);
}

void GridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    DataSetModel *m = gridModel();
    if (index.isValid() && m &&
        DataSetModel::RowKind(m->data(index, DataSetModel::RowKindRole).toInt()) ==
            DataSetModel::RowKind::GroupHeader) {
        emit groupToggled(index.row());
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

QModelIndex GridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    DataSetModel *m = gridModel();
    if (m && current.isValid()) {
        // Jumps to the top land on the first record: the new-item row is reached by Up or a click.
        const int column = current.column();
        if (action == MoveHome && (modifiers & Qt::ControlModifier))
            return m->index(firstRecordRow(), column);
        if (action == MovePageUp && current.row() >= m->firstDataRow()) {
            const QModelIndex to = QTableView::moveCursor(action, modifiers);
            return to.isValid() && to.row() < m->firstDataRow() ? m->index(firstRecordRow(), column) : to;
        }
    }
    if ((action != MoveNext && action != MovePrevious) || !current.isValid() || !model())
        return QTableView::moveCursor(action, modifiers);
    // Tab goes through the visible cells in their on-screen order, and past the row's end only when
    // the grid wraps.
    QHeaderView *h = horizontalHeader();
    const int step = action == MoveNext ? 1 : -1;
    for (int v = h->visualIndex(current.column()) + step; v >= 0 && v < h->count(); v += step)
        if (!isColumnHidden(h->logicalIndex(v)))
            return model()->index(current.row(), h->logicalIndex(v));
    const int row = current.row() + step;
    if (!m_tabWraps || row < 0 || row >= model()->rowCount())
        return current;
    for (int v = step > 0 ? 0 : h->count() - 1; v >= 0 && v < h->count(); v += step)
        if (!isColumnHidden(h->logicalIndex(v))) {
            return model()->index(row, h->logicalIndex(v));
        }
    return current;
}

bool GridView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Only what really opens an editor starts editing the record: a trigger the view reacts to on an
    // editable cell, and for typed keys a key that types something.
    const bool opens = state() != EditingState && index.isValid() && (index.flags() & Qt::ItemIsEditable) &&
                       (trigger == AllEditTriggers || (editTriggers() & trigger));
    bool typed = true;
    if (trigger == AnyKeyPressed) {
        auto *key = event && event->type() == QEvent::KeyPress ? static_cast<QKeyEvent *>(event) : nullptr;
        typed = key && !key->text().isEmpty() && key->text().at(0).isPrint() &&
                !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    }
    if (!typed)
        return false;
    if (opens && beginEdit && !beginEdit(index))
        return false;
    return QTableView::edit(index, trigger, event);
}

} // namespace lerk
