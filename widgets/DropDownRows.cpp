#include "DropDownRows.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QScreen>
#include <QTreeView>

namespace lerk::DropDownRows {

namespace {

// The height of one row as the view paints it, from a column the view shows.
int rowHeight(const QAbstractItemView &view, const QAbstractItemModel &model, const QModelIndex &root)
{
    const auto *tree = qobject_cast<const QTreeView *>(&view);
    for (int c = 0; c < model.columnCount(root); ++c) {
        if (tree && tree->isColumnHidden(c))
            continue;
        const int h = view.visualRect(model.index(0, c, root)).height();
        if (h > 0)
            return h;
    }
    return std::max(1, view.sizeHintForRow(0));
}

} // namespace

void limit(QComboBox &combo, int rows)
{
    combo.setMaxVisibleItems(std::max(1, rows));
    // The style's list "as a menu" is what ignores the rows; the combo's own list keeps them.
    combo.setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
}

void fitOpenList(QComboBox &combo, int rows)
{
    QAbstractItemView *view = combo.view();
    QWidget *popup = view ? view->window() : nullptr;
    QAbstractItemModel *model = combo.model();
    if (!popup || popup == combo.window() || !popup->isVisible() || !model)
        return;
    const QModelIndex root = combo.rootModelIndex();
    const int items = model->rowCount(root);
    if (items == 0)
        return;
    const int shown = std::clamp(items, 1, std::max(1, rows));
    const int delta = shown * rowHeight(*view, *model, root) - view->viewport()->height();
    if (delta == 0)
        return;

    QRect geometry = popup->geometry();
    const QRect comboRect(combo.mapToGlobal(QPoint(0, 0)), combo.size());
    const bool above = geometry.bottom() < comboRect.center().y();
    geometry.setHeight(geometry.height() + delta);
    const QScreen *screen = combo.screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    if (above) {
        geometry.moveBottom(comboRect.top() - 1);
    } else if (available.isValid() && geometry.bottom() > available.bottom() &&
               comboRect.top() - geometry.height() >= available.top()) {
        // No room below any more: the list opens above the combo box instead.
        geometry.moveBottom(comboRect.top() - 1);
    }
    if (available.isValid() && geometry.top() < available.top())
        geometry.moveTop(available.top());
    popup->setGeometry(geometry);
    view->scrollTo(view->currentIndex());
}

} // namespace lerk::DropDownRows
