#pragma once

#include <QPointer>
#include <QStyledItemDelegate>
#include <QValidator>

namespace lerk {

class DataSetModel;
struct Formats;

// What can become a number of a field while it is typed: digits, a leading minus when the field takes
// negative numbers, one decimal comma when it takes decimals (a typed point becomes the comma).
class NumberValidator : public QValidator
{
    Q_OBJECT
public:
    NumberValidator(bool negative, bool decimals, QObject *parent = nullptr);
    State validate(QString &input, int &pos) const override;

private:
    bool m_negative;
    bool m_decimals;
};

// In-place editors of a DataGrid: text cut to the field size, numbers, dates typed in the short date
// format with a calendar drop-down, and lookup lists of another dataset. Check boxes need no editor.
class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    GridDelegate(DataSetModel *model, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;

    // Stores what the open editor holds before the focus leaves its cell. false: the value was
    // refused (the person was told once), and the editor stays open with the text and the focus.
    // again: offers a text refused before once more and tells a new refusal (a person's explicit
    // request to store, such as closing the window; the refusal may have been a passing lock).
    bool commitOpenEditor(bool again = false);
    QWidget *openEditor() const { return m_editor; }
    // The cell of the open editor; invalid without one, or once the rows were read again.
    QModelIndex openEditorIndex() const { return m_editor ? QModelIndex(m_editorIndex) : QModelIndex(); }
    // Whether a value of an editor is being stored now.
    bool isCommitting() const { return m_committing; }

    // Lookup and date cells of the focused row show their drop-down button while no editor is open.
    void setEditButtonsOnFocusedRow(bool on) { m_editButtons = on; }
    // Cell hints: a cell too narrow for its text shows the whole text under the mouse; over a cell whose
    // text fits, the grid's own hint shows.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    bool showsEditButton(const QModelIndex &index, const QWidget *view) const;
    static QRect editButtonRect(const QRect &cell);
    // Opens the drop-down of an open lookup or date editor.
    static void dropDown(QWidget *editor);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

signals:
    // Enter was pressed in an editor: its value is committed and the grid moves on.
    void enterCommitted();

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    const Formats &formats() const;
    bool commit(QWidget *editor, bool again = false);
    static QString textOf(QWidget *editor);

    DataSetModel *m_model;
    mutable QPointer<QWidget> m_editor;
    mutable QPersistentModelIndex m_editorIndex;
    // The editor whose value was refused, and the text it held then: the same text is not offered,
    // nor reported, again.
    QPointer<QWidget> m_refused;
    QString m_refusedText;
    mutable bool m_stored = true;
    bool m_committing = false;
    bool m_editButtons = false;
};

} // namespace lerk
