#pragma once

#include <QIcon>
#include <QPixmap>

namespace lerk::AppIcon {

// The program's picture: a warning triangle over a road, drawn so that no image file has to travel
// with the program.
QPixmap programPixmap(int size);
QIcon programIcon();
// The fixed user picture of the status bar.
QPixmap userPixmap(int size);

} // namespace lerk::AppIcon
