#pragma once

// What the catalogue window tests share: typing and pressing keys where the focus is, as a person does,
// and reading and clicking the cells of a grid.

#include "DataGrid.h"
#include "GridView.h"

#include <QApplication>
#include <QTest>

namespace lerk::test {

// The widget a key goes to: the one with the focus, else the given one.
inline QWidget *focused(QWidget *fallback)
{
    return QApplication::focusWidget() ? QApplication::focusWidget() : fallback;
}

inline void type(QWidget *fallback, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, focused(fallback), Qt::Key_unknown, QString(c), Qt::NoModifier);
}

inline void press(QWidget *fallback, Qt::Key key)
{
    QTest::keyClick(focused(fallback), key);
    QCoreApplication::processEvents();
}

// A control of a window by its name; a missing one ends the test run, since every later step needs it.
template <typename T> T *controlOf(const QWidget *window, const char *name)
{
    auto *c = window->findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// Clicks the centre of a cell as it is painted.
inline void clickCellOf(DataGrid *grid, int row, const QString &field)
{
    const QModelIndex index = grid->model()->index(row, grid->columnOf(field));
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      grid->view()->visualRect(index).center());
    QCoreApplication::processEvents();
}

// The text a cell shows.
inline QString cellOf(const DataGrid *grid, int row, const QString &field)
{
    return grid->model()->data(grid->model()->index(row, grid->columnOf(field))).toString();
}

} // namespace lerk::test
