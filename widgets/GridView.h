#pragma once

#include <QPointer>
#include <QTableView>
#include <functional>

namespace lerk {

class DataSetModel;

// The table part of a DataGrid: paints the new-item row's info text and the group rows across the
// whole width, and turns the grid's keys (Enter, Ctrl+Delete, typing in a read-only cell, + and - on a
// group) into signals the grid acts on.
class GridView : public QTableView
{
    Q_OBJECT
public:
    explicit GridView(QWidget *parent = nullptr);

    DataSetModel *gridModel() const;
    void setTabWrapsToNextRow(bool wraps) { m_tabWraps = wraps; }
    // Asked before an editor opens: puts the record into edit or insert state; false keeps the cell
    // closed (a read-only table, a refused post of another record).
    std::function<bool(const QModelIndex &)> beginEdit;
    // Asked before the focus leaves a cell whose editor is open: stores the typed value; false keeps
    // the editor open (the value was refused and the person was told).
    std::function<bool()> leaveEditor;
    // Asked when the focus comes to the view without a current cell: makes the cell of the record the
    // data stands on current.
    std::function<void()> restoreCurrent;
    // Left edge of the expander of a group row's level, in viewport coordinates.
    QRect expanderRect(int row) const;

signals:
    void enterPressed();
    void escapePressed(); // with no editor open
    void deletePressed();
    void searchTyped(const QString &text);
    void groupToggled(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    int firstVisualColumn() const;
    int firstRecordRow() const;
    bool mayLeaveEditor();
    bool pressEditButton(const QModelIndex &index, const QPoint &at);
    // Makes a check-box cell current before Qt ticks it; false when the click must tick nothing.
    bool focusCheckBox(const QModelIndex &index, const QPoint &at);
    QRect checkBoxRect(const QModelIndex &index) const;
    void updateRow(int row);
    bool m_tabWraps = false;
    bool m_pressTaken = false;             // the last press was handled here, not passed to Qt
    QPointer<QWidget> m_dropDownOnRelease; // the editor a button press opened, whose list the release opens
};

} // namespace lerk
