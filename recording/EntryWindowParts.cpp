/*
 * Builds the widgets the protocol entry and correction windows share, and the two steps that store
 * grid edits before either window closes.
 */
#include "EntryWindowParts.h"

#include "CloseButton.h"
#include "DBStatusLabel.h"
#include "DataGrid.h"
#include "GridView.h"

#include <QDialog>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

namespace lerk::EntryWindowParts {

DBStatusLabel *statusLabel(QWidget *parent, const char *name)
{
    auto *l = new DBStatusLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setMinimumWidth(90);
    return l;
}

QPushButton *closeButton(QWidget *parent)
{
    QPushButton *b = makeCloseButton(parent);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

void stackGrids(QDialog *window, QWidget *upperBar, DataGrid *upperGrid, QWidget *lowerBar,
                DataGrid *lowerGrid)
{
    // Each half puts its bar at its natural height above its grid, which has stretch 1 and takes
    // all remaining height, with no margins or spacing between them.
    auto half = [window](QWidget *bar, DataGrid *grid) {
        auto *w = new QWidget(window);
        auto *layout = new QVBoxLayout(w);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(bar);
        layout->addWidget(grid, 1);
        return w;
    };
    QWidget *upper = half(upperBar, upperGrid);
    QWidget *lower = half(lowerBar, lowerGrid);
    auto *splitter = new QSplitter(Qt::Vertical, window);
    // Neither half can be dragged down to zero height and disappear.
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(upper);
    splitter->addWidget(lower);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
}

bool postGrid(DataGrid *grid)
{
    GridView *view = grid->view();
    // leaveEditor is optional; when it is set and refuses, nothing is posted and false is
    // returned.
    if (view->leaveEditor && !view->leaveEditor())
        return false;
    return grid->postEdits(false);
}

bool commitEditorsForClosing(std::initializer_list<DataGrid *> grids)
{
    // Stops at the first grid that refuses, so later grids are not tried.
    for (DataGrid *grid : grids)
        if (!grid->commitOpenEditorAgain())
            return false;
    return true;
}

} // namespace lerk::EntryWindowParts
