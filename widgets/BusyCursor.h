#pragma once

#include <QApplication>
#include <QCursor>

namespace lerk {

// The wait cursor while something slow runs, put back however it ends.
struct BusyCursor
{
    BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace lerk
