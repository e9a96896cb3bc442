/*
 * Draws and edits the grid's cells for a DataSetModel: it picks an editor kind for each column,
 * paints a drop-down button in the current row's lookup and date cells, and shows a cell's hint
 * only when its text is cut off. Editors are created by kind, filled from FieldValueRole and
 * written back through setData, and m_editor tracks the one that is open. Leaving an editor by
 * focus, Enter or Tab goes through commit, which emits commitData and keeps the editor open and
 * focused while the model refuses the value, without repeating a refusal for unchanged text.
 */
#include "GridDelegate.h"

#include "Aggregate.h"
#include "DataSet.h"
#include "DataSetModel.h"
#include "DateEdit.h"
#include "LookupBox.h"
#include "Session.h"
#include "Value.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionButton>
#include <QTimer>
#include <QToolTip>

namespace lerk {

namespace {

// The column's explicit editor wins, then a lookup source; without a field it is Text, otherwise
// the field type decides, with numeric types getting Number.
EditorKind editorOf(const GridColumn &column, const Field *field)
{
    if (column.editor != EditorKind::Auto)
        return column.editor;
    if (column.lookup.source)
        return EditorKind::Lookup;
    if (!field)
        return EditorKind::Text;
    switch (field->type()) {
    case FieldType::Date:
        return EditorKind::Date;
    case FieldType::Logical:
        return EditorKind::CheckBox;
    default:
        return isNumericType(field->type()) ? EditorKind::Number : EditorKind::Text;
    }
}

} // namespace

void GridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // A group footer's summary keeps its value when its column is too narrow for the label as well.
    if (!option->text.isEmpty() &&
        index.data(DataSetModel::RowKindRole).toInt() == int(DataSetModel::RowKind::GroupFooter)) {
        const QWidget *w = option->widget;
        const QStyle *style = w ? w->style() : QApplication::style();
        // The focus frame margin plus one pixel, taken off both sides of the cell.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
        option->text = fitSummaryText(option->text, option->fontMetrics, option->rect.width() - 2 * margin);
    }
}

NumberValidator::NumberValidator(bool negative, bool decimals, QObject *parent)
    : QValidator(parent), m_negative(negative), m_decimals(decimals)
{}

// With decimals, every dot is turned into a comma in the input itself. Only ASCII digits, one
// leading minus when negatives are allowed and a single comma pass: "-12,5" and "" are Acceptable,
// "-" is Intermediate, "1,2,3" is Invalid.
QValidator::State NumberValidator::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos);
    if (m_decimals)
        input.replace(QLatin1Char('.'), QLatin1Char(','));
    bool digits = false;
    bool comma = false;
    for (int i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (c.isDigit() && c.unicode() < 128)
            digits = true;
        else if (c == QLatin1Char('-') && i == 0 && m_negative)
            continue;
        else if (c == QLatin1Char(',') && m_decimals && !comma)
            comma = true;
        else
            return Invalid;
    }
    // Empty is no value; a lone minus or comma can still become a number.
    return digits || input.isEmpty() ? Acceptable : Intermediate;
}

GridDelegate::GridDelegate(DataSetModel *model, QObject *parent) : QStyledItemDelegate(parent), m_model(model)
{}

// A static Formats stands in while the model has no data set.
const Formats &GridDelegate::formats() const
{
    static const Formats defaults;
    return m_model->dataSet() ? m_model->dataSet()->session().formats() : defaults;
}

// True only when edit buttons are on, the cell is in the view's current row, is editable, lies
// inside the model's columns and gets a Lookup or Date editor.
bool GridDelegate::showsEditButton(const QModelIndex &index, const QWidget *view) const
{
    const auto *itemView = qobject_cast<const QAbstractItemView *>(view);
    if (!m_editButtons || !itemView || !index.isValid() || index.row() != itemView->currentIndex().row() ||
        !(index.flags() & Qt::ItemIsEditable) || index.column() >= m_model->columns().size())
        return false;
    const EditorKind kind = editorOf(m_model->columns().at(index.column()), m_model->fieldOf(index.column()));
    return kind == EditorKind::Lookup || kind == EditorKind::Date;
}

// The button is square to the cell up to 18 pixels: a 22-pixel cell gets a 17 × 20 button at its
// right edge, inset by one pixel.
QRect GridDelegate::editButtonRect(const QRect &cell)
{
    const int width = std::min(cell.height(), 18);
    return QRect(cell.right() - width + 1, cell.top() + 1, width - 1, cell.height() - 2);
}

void GridDelegate::dropDown(QWidget *editor)
{
    if (auto *box = qobject_cast<LookupBox *>(editor))
        box->showPopup();
    else if (auto *date = qobject_cast<DateEdit *>(editor))
        date->showCalendar();
}

// The background is drawn over the whole cell without text or icon, then the value in the cell
// narrowed to end before the button, then the button's bevel and an arrow inset 3 pixels.
void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    if (!showsEditButton(index, option.widget)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    // The cell's background across its whole width, its value beside the button (a right-aligned
    // number would be hidden under it).
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);
    QStyleOptionButton button;
    button.rect = editButtonRect(option.rect);
    QStyleOptionViewItem beside = option;
    beside.rect.setRight(button.rect.left() - 1);
    QStyledItemDelegate::paint(painter, beside, index);
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    button.palette = option.palette;
    style->drawControl(QStyle::CE_PushButtonBevel, &button, painter, option.widget);
    QStyleOption arrow = button;
    arrow.rect = button.rect.adjusted(3, 3, -3, -3);
    style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, option.widget);
}

bool GridDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                             const QModelIndex &index)
{
    // Only tooltip events on valid cells are handled here; everything else goes to the base class.
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QStyle *style = view ? view->style() : QApplication::style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, view);
    const QString hint = index.data(Qt::ToolTipRole).toString();
    // The cell's own hint shows only when its text is wider than the room it has.
    if (hint.isEmpty() || cell.fontMetrics.horizontalAdvance(cell.text) <= textRect.width()) {
        // Passed on to the grid, whose own hint shows.
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    QToolTip::showText(event->globalPos(), hint, view, option.rect);
    return true;
}

QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const GridColumn &column = m_model->columns().at(index.column());
    Field *field = m_model->fieldOf(index.column());
    // The open editor and its index are recorded for commit and setEditorData.
    QWidget *editor = nullptr;
    switch (editorOf(column, field)) {
    case EditorKind::Date:
        editor = new DateEdit(formats(), parent);
        break;
    case EditorKind::Lookup: {
        auto *box = new LookupBox(parent);
        try {
            box->setLookup(column.lookup);
        } catch (const EngineError &e) {
            // The list could not be read: the code can still be typed, and the person is told why.
            if (!e.isSilent() && m_model->onError)
                m_model->onError(e.message());
        }
        editor = box;
        break;
    }
    case EditorKind::Number: {
        auto *edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("numberEdit"));
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Negatives are refused only for AutoInc fields and a decimal comma is allowed only for
        // Number fields, so an integer field takes "-5" but not "1,5".
        if (field && isNumericType(field->type()))
            edit->setValidator(new NumberValidator(field->type() != FieldType::AutoInc,
                                                   field->type() == FieldType::Number, edit));
        editor = edit;
        break;
    }
    case EditorKind::CheckBox:
        // Logical fields get no editor widget at all.
        return nullptr;
    default: {
        auto *edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("textEdit"));
        // The field's size caps the typed length only when it is positive.
        if (field && field->type() == FieldType::Text && field->size() > 0)
            edit->setMaxLength(field->size());
        editor = edit;
        break;
    }
    }
    Q_UNUSED(option);
    editor->setAutoFillBackground(true);
    m_editor = editor;
    m_editorIndex = index;
    return editor;
}

void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // Rows repainted while a value is being stored leave the text being stored alone.
    if (m_committing && editor == m_editor)
        return;
    const QVariant value = index.data(DataSetModel::FieldValueRole);
    if (auto *date = qobject_cast<DateEdit *>(editor)) {
        date->setDate(value.toDate());
        date->selectAll();
        return;
    }
    if (auto *box = qobject_cast<LookupBox *>(editor)) {
        box->setKey(value);
        box->lineEdit()->selectAll();
        return;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        Field *field = m_model->fieldOf(index.column());
        // The form a person reads (decimal comma), without the display format's rounding; it reads back
        // to the same value.
        edit->setText(field ? Value::toDisplay(value, field->type(), formats()) : QString());
        edit->selectAll();
    }
}

void GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // Whether the value went in: a refused one keeps its editor open.
    m_stored = true;
    // m_stored reports the model's answer to commit, which reads it after commitData returns.
    const auto store = [&](const QVariant &value) { m_stored = model->setData(index, value); };
    if (auto *date = qobject_cast<DateEdit *>(editor)) {
        // A text that is no date goes to the field as typed, so that the field's own rule (or its error)
        // decides.
        if (date->text().trimmed().isEmpty())
            store(QVariant());
        else if (date->isValidText())
            store(date->date());
        else
            store(date->text());
        return;
    }
    if (auto *box = qobject_cast<LookupBox *>(editor)) {
        if (const auto key = box->key()) {
            store(*key);
        } else {
            // A code the list does not know is refused like any other value, not dropped unseen.
            m_stored = false;
            if (m_model->onError)
                m_model->onError(
                    QStringLiteral("Hodnota „%1“ není v seznamu.").arg(box->currentText().trimmed()));
        }
        return;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        Field *field = m_model->fieldOf(index.column());
        const QString text = edit->text();
        if (field && field->type() != FieldType::Text) {
            // Non-text fields get the trimmed text or null when blank; text fields get the text
            // exactly as typed.
            store(text.trimmed().isEmpty() ? QVariant() : QVariant(text.trimmed()));
            return;
        }
        store(text);
    }
}

void GridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                        const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

// Clearing m_editor keeps commitOpenEditor from reaching a destroyed editor.
void GridDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    if (m_editor == editor)
        m_editor = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

// For compound editors the first child line edit is read; an editor with none gives an empty text.
QString GridDelegate::textOf(QWidget *editor)
{
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        return edit->text();
    if (auto *edit = editor->findChild<QLineEdit *>())
        return edit->text();
    return {};
}

bool GridDelegate::commitOpenEditor(bool again)
{
    // With no open editor there is nothing to store, and the result is true.
    return !m_editor || commit(m_editor, again);
}

bool GridDelegate::commit(QWidget *editor, bool again)
{
    // A commit already in progress makes any further call return false right away.
    if (m_committing)
        return false;
    // The same editor refused again with unchanged text is not sent again unless again is true, so
    // the same refusal is not reported twice.
    if (!again && m_refused == editor && textOf(editor) == m_refusedText)
        return false;
    m_refused = nullptr;
    // m_stored starts true; only setModelData can set it false, so a commitData that does not
    // reach setModelData counts as stored.
    m_stored = true;
    m_committing = true;
    emit commitData(editor);
    m_committing = false;
    if (m_stored)
        return true;
    m_refused = editor;
    m_refusedText = textOf(editor);
    editor->setFocus();
    return false;
}

bool GridDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<QWidget *>(object);
    if (editor && event->type() == QEvent::FocusOut) {
        // The focus taken by the message of a refused value is no leaving.
        if (m_committing)
            return false;
        // Focus that moved into a child of the editor, such as its own line edit, is not leaving
        // it.
        for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (w == editor)
                return false;
        if (!commit(editor)) {
            // After a refusal the focus is given back once the focus change in progress is done,
            // and the event is consumed.
            QTimer::singleShot(0, editor, [editor] { editor->setFocus(); });
            return true;
        }
    }
    if (editor && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter stores the value, closes the editor without moving and emits enterCommitted; a
        // refused value keeps the editor open.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (!commit(editor))
                return true;
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            emit enterCommitted();
            return true;
        }
        // Tab and Backtab store the value and then move editing to the next or previous cell.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            if (!commit(editor))
                return true;
            emit closeEditor(editor, key->key() == Qt::Key_Tab ? QAbstractItemDelegate::EditNextItem
                                                               : QAbstractItemDelegate::EditPreviousItem);
            return true;
        }
        // Escape forgets the refusal, so the next commit of this editor is sent to the model
        // again.
        if (key->key() == Qt::Key_Escape)
            m_refused = nullptr;
        // Alt+Down opens a date editor's calendar; other editors receive the key as usual.
        if (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier)) {
            if (auto *date = qobject_cast<DateEdit *>(editor)) {
                date->showCalendar();
                return true;
            }
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace lerk
