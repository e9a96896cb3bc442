#pragma once

#include "GridColumn.h"

#include <QString>

class QPushButton;

namespace lerk {

class CatalogueWindow;

namespace catalogue {

// A column of a catalogue grid by its field, aligned as given; everything else as the grid's default.
GridColumn column(const char *field, Qt::Alignment alignment = {});

// A push button of the window's own at the end of its toolbar, left out of the focus chain and never the
// default button, so that Enter and the typing stay with the grid.
QPushButton *addToolbarButton(CatalogueWindow &window, const char *objectName, const QString &text,
                              const QString &toolTip);

} // namespace catalogue
} // namespace lerk
