#pragma once

#include <initializer_list>

class QDialog;
class QPushButton;
class QWidget;

namespace lerk {

class DBStatusLabel;
class DataGrid;

// The parts the protocol entry window and the correction window share: both show protocols above and
// defects below, each under its own bar, and both close by the same steps.
namespace EntryWindowParts {

// "Current record / record count" beside a bar's navigator.
DBStatusLabel *statusLabel(QWidget *parent, const char *name);

// The bar's close button; a click leaves the focus where it was, so a defect being typed is still its
// grid's on closing.
QPushButton *closeButton(QWidget *parent);

// Lays the two bars with their grids one above the other, split so that either can be made taller.
void stackGrids(QDialog *window, QWidget *upperBar, DataGrid *upperGrid, QWidget *lowerBar,
                DataGrid *lowerGrid);

// Stores the grid's record in editing; a value still in a cell's editor is part of the record the person
// means to keep. False when it cannot be stored.
bool postGrid(DataGrid *grid);

// Closing is the person's explicit request to store what is typed: a cell value refused before (by a
// lock that may have gone meanwhile) is offered once more, and a new refusal is told, never passed
// over in silence. False when an editor still refuses its value; it keeps its text and the focus.
bool commitEditorsForClosing(std::initializer_list<DataGrid *> grids);

} // namespace EntryWindowParts

} // namespace lerk
