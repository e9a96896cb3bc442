/*
 * Fills a combo box from the records of a source dataset and maps between typed text and key
 * values. fill reads every record into a standard item model, one column per list field, and
 * always puts the key field's column first. It shows that column only when the key is itself the
 * first list field. Each item keeps the formatted text for display and the raw value under
 * Qt::UserRole. key() and setKey compare typed text with the column-0 text, ignoring case, and
 * reload keeps what was typed across a refill.
 */
#include "LookupBox.h"

#include "DataSet.h"
#include "DropDownRows.h"
#include "EngineError.h"
#include "ErrorText.h"
#include "QtUi.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTreeView>

namespace lerk {

LookupBox::LookupBox(QWidget *parent)
    : QComboBox(parent), m_items(new QStandardItemModel(this)), m_view(new QTreeView)
{
    setObjectName(QStringLiteral("lookupBox"));
    setEditable(true);
    // The typed text is never added as a new item; it only picks an existing row or stays as free
    // text.
    setInsertPolicy(QComboBox::NoInsert);
    m_view->setRootIsDecorated(false);
    m_view->setUniformRowHeights(true);
    m_view->setAllColumnsShowFocus(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->header()->setStretchLastSection(true);
    setModel(m_items);
    setView(m_view);
}

void LookupBox::setLookup(const LookupList &lookup)
{
    m_lookup = lookup;
    reload();
}

void LookupBox::reload()
{
    const QString typed = currentText();
    try {
        fill();
    } catch (const EngineError &e) {
        m_items->clear();
        if (!e.isSilent())
            reportError(e.message());
    } catch (const std::exception &e) {
        m_items->clear();
        reportError(unexpectedErrorText(e));
    }
    // Clearing the model resets the edit text, so the selection is dropped and the text typed
    // before the refill is put back.
    setCurrentIndex(-1);
    setEditText(typed);
}

void LookupBox::reportError(const QString &message)
{
    if (onError)
        onError(message);
    else
        QtUi(this).error(message);
}

void LookupBox::fill()
{
    m_items->clear();
    DataSet *source = m_lookup.source;
    if (!source || !source->isActive())
        return;
    QStringList fields = m_lookup.listFields;
    if (fields.isEmpty())
        fields << m_lookup.keyField;
    // The key goes into the first model column, which the combo shows and completes on.
    Field *key = source->findField(m_lookup.keyField);
    QList<Field *> shown;
    QStringList headers;
    for (const QString &f : std::as_const(fields)) {
        Field *field = source->findField(f);
        shown << field;
        headers << (field ? field->displayLabel() : f);
    }
    // Example: list fields "Name, Code" with key "Code" get the key prepended as a hidden column
    // 0, giving Code, Name, Code; list fields "Code, Name" show the key as it is.
    const bool keyFirst = !shown.isEmpty() && shown.first() == key;
    if (!keyFirst) {
        shown.prepend(key);
        headers.prepend(key ? key->displayLabel() : m_lookup.keyField);
    }
    m_items->setHorizontalHeaderLabels(headers);
    for (int r = 0; r < source->recordCount(); ++r) {
        const Row &row = source->rowAt(r);
        QList<QStandardItem *> items;
        for (Field *f : std::as_const(shown)) {
            // A list field name the source does not have gives empty cells and its own name as the
            // header.
            const QVariant v = f ? row.value(f->index()) : QVariant();
            auto *item = new QStandardItem(f ? f->format(v, true) : QString());
            item->setData(v, Qt::UserRole);
            item->setEditable(false);
            items << item;
        }
        m_items->appendRow(items);
    }
    setModelColumn(0);
    m_view->setColumnHidden(0, !keyFirst);
    // Columns without a width of their own are as wide as their contents.
    for (int c = 0; c < int(fields.size()); ++c) {
        // listWidths is indexed by list field, so when a hidden key column was prepended every
        // width moves one model column to the right.
        const int column = keyFirst ? c : c + 1;
        if (c < m_lookup.listWidths.size() && m_lookup.listWidths[c] > 0)
            m_view->setColumnWidth(column, m_lookup.listWidths[c]);
        else
            m_view->resizeColumnToContents(column);
    }
    // A rows setting of zero or less still lets the list show one row.
    setMaxVisibleItems(std::max(1, m_lookup.rows));
}

void LookupBox::setKey(const QVariant &key)
{
    const QString text = key.isNull() ? QString() : key.toString();
    // MatchFixedString compares without case, so a key "ab" finds the item "AB".
    const int at = findText(text, Qt::MatchFixedString);
    setCurrentIndex(at);
    setEditText(at >= 0 ? itemText(at) : text);
}

std::optional<QVariant> LookupBox::key() const
{
    const QString text = currentText().trimmed();
    if (text.isEmpty())
        return QVariant();
    for (int r = 0; r < m_items->rowCount(); ++r) {
        QStandardItem *item = m_items->item(r, 0);
        // The match is on the formatted text, but the raw value is what is returned.
        if (item->text().compare(text, Qt::CaseInsensitive) == 0)
            return item->data(Qt::UserRole);
    }
    if (m_lookup.freeText)
        return QVariant(currentText());
    return std::nullopt;
}

void LookupBox::showPopup()
{
    int width = m_lookup.dropDownWidth;
    // Each visible column counts at least 60 pixels; widths 40 and 120 give 180, and the list is
    // never narrower than the combo itself.
    if (width <= 0) {
        width = 0;
        for (int c = 0; c < m_items->columnCount(); ++c)
            if (!m_view->isColumnHidden(c))
                width += std::max(m_view->columnWidth(c), 60);
    }
    m_view->setMinimumWidth(std::max(width, this->width()));
    QComboBox::showPopup();
    // The combo box measures its list by its own column, which the view hides when the key is not
    // the first list column; it would open the list a row and a half high.
    DropDownRows::fitOpenList(*this, m_lookup.rows);
}

} // namespace lerk
