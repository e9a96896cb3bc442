/*
 * Presents a dataset's records as a flat Qt table model, reading each cell from the dataset on
 * demand through fieldOf and valueAt. Rows are mapped through a GroupLayout, so a view row can be
 * a group header, data row or footer, and an optional new-item row at index 0 shifts every other
 * row by firstDataRow. adoptRows snapshots the dataset's row-set generation and record count at
 * each reset. When either drifts, isStale makes data answer nothing and setData refuse, while
 * noticeStale queues settle to reset later. setData moves the dataset to the edited record, opens
 * an edit or an append, writes the field and repaints that row.
 */
#include "DataSetModel.h"

#include "DataSet.h"
#include "ErrorText.h"
#include "Field.h"
#include "GridTexts.h"
#include "Session.h"
#include "Value.h"

#include <QFont>

namespace lerk {

DataSetModel::DataSetModel(QObject *parent) : QAbstractTableModel(parent) {}

// The field cache and the group layout are cleared, so a new dataset starts ungrouped; adoptRows
// runs inside the reset so the view's first rowCount matches the new snapshot.
void DataSetModel::setDataSet(DataSet *dataSet)
{
    beginResetModel();
    m_dataSet = dataSet;
    m_fields.clear();
    m_layout.clear();
    m_groupFields.clear();
    adoptRows();
    endResetModel();
}

// Only the field cache is dropped here; fieldOf rebuilds it on the next lookup because its size no
// longer matches the column list.
void DataSetModel::setColumns(const QList<GridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    m_fields.clear();
    endResetModel();
}

// Returns null without a dataset or for a column out of range; otherwise each entry of the rebuilt
// cache is whatever findField gives for that column's field name.
Field *DataSetModel::fieldOf(int column) const
{
    if (!m_dataSet || column < 0 || column >= m_columns.size())
        return nullptr;
    // Field objects can be rebuilt by the dataset (a query's new statement), so they are looked up
    // again after every reset.
    if (m_fields.size() != m_columns.size()) {
        m_fields.clear();
        for (const GridColumn &c : m_columns)
            m_fields << m_dataSet->findField(c.field);
    }
    return m_fields[column];
}

// An explicit caption wins, then the field's display label, then the raw field name when the field
// is not found; the column must be in range because it indexes m_columns directly.
QString DataSetModel::captionOf(int column) const
{
    const GridColumn &c = m_columns[column];
    if (!c.caption.isEmpty())
        return c.caption;
    Field *f = fieldOf(column);
    return f ? f->displayLabel() : c.field;
}

// Nothing happens when the value is unchanged; toggling shifts every row by one, which is why a
// full reset is needed.
void DataSetModel::setNewItemRow(bool shown)
{
    if (m_newItemRow == shown)
        return;
    beginResetModel();
    m_newItemRow = shown;
    endResetModel();
}

// No reset here: the rows stay the same, so one dataChanged over the whole table repaints them
// with the new styles.
void DataSetModel::setStyles(const StyleRepository *repository, const QString &sheet,
                             const QString &oddRowStyle, const QString &newItemRowStyle)
{
    m_styles = repository;
    m_sheetName = sheet;
    m_oddRowStyle = oddRowStyle;
    m_newItemStyle = newItemRowStyle;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Without a repository or with an empty sheet name, a default-constructed sheet is returned.
StyleRepository::Sheet DataSetModel::sheet() const
{
    return m_styles && !m_sheetName.isEmpty() ? m_styles->sheet(m_sheetName) : StyleRepository::Sheet();
}

// Everything happens inside one reset: the snapshot is retaken, then the layout is rebuilt from
// the leaves with the key comparator, or cleared when there are no group fields.
void DataSetModel::setGroups(const QStringList &groupFields, const std::vector<GroupLayout::Leaf> &leaves,
                             const QList<int> &summaryColumns)
{
    beginResetModel();
    // A different list of group fields drops the current layout before it is rebuilt below.
    if (groupFields != m_groupFields)
        m_layout.clear();
    m_groupFields = groupFields;
    m_groupSummaryColumns = summaryColumns;
    QList<FieldType> types;
    for (const QString &g : groupFields) {
        Field *f = m_dataSet ? m_dataSet->findField(g) : nullptr;
        types << (f ? f->type() : FieldType::Text);
    }
    adoptRows();
    if (groupFields.isEmpty())
        m_layout.clear();
    else
        m_layout.build(leaves, int(groupFields.size()), [](const QVariant &a, const QVariant &b) {
            // Two null keys match and a null never matches a non-null; otherwise keys match when
            // their texts are equal ignoring case, or, for non-string variants, when the variants
            // are equal, so "abc" and "ABC" fall into one group.
            if (a.isNull() || b.isNull())
                return a.isNull() == b.isNull();
            return a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0 ||
                   (a.typeId() != QMetaType::QString && a == b);
        });
    endResetModel();
}

// Expanding or collapsing changes which rows exist, so this and the next two setters reset the
// whole model.
void DataSetModel::setExpanded(int node, bool expanded)
{
    beginResetModel();
    m_layout.setExpanded(node, expanded);
    endResetModel();
}

void DataSetModel::setAllExpanded(bool expanded)
{
    beginResetModel();
    m_layout.setAllExpanded(expanded);
    endResetModel();
}

void DataSetModel::setGroupFooters(bool shown)
{
    beginResetModel();
    m_layout.setShowFooters(shown);
    endResetModel();
}

// Builds "caption : value (count)" for a header; the value stays empty when the group field is not
// found in the dataset.
QString DataSetModel::groupText(int node) const
{
    if (node < 0 || node >= m_layout.nodeCount() || !m_dataSet)
        return {};
    const GroupLayout::Node &n = m_layout.node(node);
    const QString fieldName = m_groupFields.value(n.level);
    Field *f = m_dataSet->findField(fieldName);
    QString caption = fieldName;
    // There is no break, so when several columns show the group field, the caption of the last one
    // is used.
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].field.compare(fieldName, Qt::CaseInsensitive) == 0)
            caption = captionOf(c);
    QString value;
    if (f) {
        // A key another program stored in a shape of its own is still shown, as it is.
        const std::optional<QVariant> v = Value::fromStored(n.key, f->type());
        value = !v ? n.key.toString() : textOf(*v, f);
    }
    return QStringLiteral("%1 : %2 (%3)").arg(caption, value, GridTexts::GroupCount.arg(n.rows));
}

// Row 0 is the new-item row when it is shown; every other row is looked up in the layout after
// removing that offset, and any item that is not a header or footer counts as data.
DataSetModel::RowKind DataSetModel::rowKind(int row) const
{
    if (m_newItemRow && row == 0)
        return RowKind::NewItem;
    switch (m_layout.item(row - firstDataRow()).kind) {
    case GroupLayout::Kind::Header:
        return RowKind::GroupHeader;
    case GroupLayout::Kind::Footer:
        return RowKind::GroupFooter;
    default:
        return RowKind::Data;
    }
}

// Rows above firstDataRow, and header or footer rows, give -1.
int DataSetModel::datasetRowAt(int row) const
{
    if (row < firstDataRow())
        return -1;
    const GroupLayout::Item it = m_layout.item(row - firstDataRow());
    return it.kind == GroupLayout::Kind::Data ? it.datasetRow : -1;
}

int DataSetModel::rowOfDataSetRow(int datasetRow) const
{
    if (datasetRow < 0)
        return -1;
    // The layout answers in rows below the new-item row, so the offset is added back unless the
    // record is hidden.
    const int r = m_layout.displayRowOf(datasetRow);
    return r < 0 ? -1 : r + firstDataRow();
}

bool DataSetModel::isInserting() const
{
    return m_dataSet && m_dataSet->state() == DataSetState::Insert;
}

// The new-item row shows the buffer only while inserting; a data row shows it only in Edit state
// when it is the current record, so an open insert never makes a data row show the buffer.
bool DataSetModel::showsEditBuffer(int row) const
{
    if (!m_dataSet)
        return false;
    if (m_newItemRow && row == 0)
        return isInserting();
    return m_dataSet->state() == DataSetState::Edit && datasetRowAt(row) == m_dataSet->currentRow();
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_dataSet)
        return 0;
    // The rows the view was told of, until it is told of others.
    noticeStale();
    // The count comes from the snapshot m_count rather than the live dataset, so the view sees a
    // steady row count until the queued reset runs.
    return firstDataRow() + m_layout.rowCount(m_count);
}

// An absent or inactive dataset is recorded as generation 0 with 0 rows, the same values isStale
// substitutes, so a dataset that stays inactive is never stale; clearing m_settleQueued lets a
// later change queue settle again.
void DataSetModel::adoptRows()
{
    const bool active = m_dataSet && m_dataSet->isActive();
    m_generation = active ? m_dataSet->rowSetGeneration() : 0;
    m_count = active ? m_dataSet->recordCount() : 0;
    m_settleQueued = false;
}

// Stale when either the generation or the record count differs from the snapshot; with no dataset,
// including one destroyed under the QPointer, the model is never stale.
bool DataSetModel::isStale() const
{
    if (!m_dataSet)
        return false;
    const bool active = m_dataSet->isActive();
    return (active ? m_dataSet->rowSetGeneration() : 0) != m_generation ||
           (active ? m_dataSet->recordCount() : 0) != m_count;
}

void DataSetModel::noticeStale() const
{
    // The flag makes many calls during one paint queue a single settle.
    if (m_settleQueued || !isStale())
        return;
    // Called while the view paints or lays out: a reset now would pull the rows from under it.
    m_settleQueued = true;
    // const_cast is needed because this is reached from const methods such as rowCount and data.
    QMetaObject::invokeMethod(const_cast<DataSetModel *>(this), &DataSetModel::settle, Qt::QueuedConnection);
}

// The check is repeated because a reset may already have happened before the queued call runs.
// onStale goes first, and if it brought the model up to date through setGroups or resetRows, the
// last check finds it fresh and no second reset follows.
void DataSetModel::settle()
{
    m_settleQueued = false;
    if (!isStale())
        return;
    if (onStale)
        onStale();
    if (isStale())
        resetRows();
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

// Returns an invalid variant for an unknown column, an inactive dataset, a row outside 0 to
// recordCount - 1, or when reading the row throws EngineError, so a failed read shows an empty
// cell instead of propagating.
QVariant DataSetModel::valueAt(int datasetRow, int column) const
{
    Field *f = fieldOf(column);
    if (!f || !m_dataSet || !m_dataSet->isActive() || datasetRow < 0 ||
        datasetRow >= m_dataSet->recordCount())
        return {};
    try {
        return m_dataSet->rowAt(datasetRow).value(f->index());
    } catch (const EngineError &) {
        return {};
    }
}

QString DataSetModel::textOf(const QVariant &value, int column) const
{
    return textOf(value, fieldOf(column));
}

// A null value or a missing field gives an empty string; other values use the same format call
// that data uses for DisplayRole.
QString DataSetModel::textOf(const QVariant &value, const Field *f)
{
    if (!f || value.isNull())
        return {};
    // The grid's own words for a logical value, as its filters show them.
    if (f->type() == FieldType::Logical)
        return value.toBool() ? GridTexts::Yes : GridTexts::No;
    return f->format(value, true);
}

// A missing field or dataset counts as read-only; the column must be in range because it indexes
// m_columns.
bool DataSetModel::cellReadOnly(int column) const
{
    Field *f = fieldOf(column);
    return m_columns[column].readOnly || !f || f->isReadOnly() || !m_dataSet || !m_dataSet->canModify();
}

// Layers styles with over(), each later layer on top of the earlier ones. The sheet's content
// style is the base, and the new-item row and group rows add one layer and stop. Data rows add the
// odd-row style, the column style and then the callback. Striping follows the dataset row, not the
// view row, so dataset row 3 is striped wherever a header puts it.
CellStyle DataSetModel::cellStyle(int row, int column, RowKind kind, int datasetRow) const
{
    const StyleRepository::Sheet s = sheet();
    CellStyle style = s.content;
    if (!m_styles)
        return style;
    if (kind == RowKind::NewItem)
        return m_styles->style(m_newItemStyle).over(style);
    if (kind == RowKind::GroupHeader || kind == RowKind::GroupFooter)
        return (kind == RowKind::GroupHeader ? s.group : s.footer).over(style);
    Q_UNUSED(row);
    if (datasetRow % 2 == 1 && !m_oddRowStyle.isEmpty())
        style = m_styles->style(m_oddRowStyle).over(style);
    const QString &columnStyle = m_columns[column].styleName;
    if (!columnStyle.isEmpty())
        style = m_styles->style(columnStyle).over(style);
    if (m_cellStyle)
        style = m_cellStyle(datasetRow, column).over(style);
    return style;
}

// Structural roles answer before the staleness check, so they work even on a stale model. Cell
// values follow, taken from the group totals, the edit buffer or the stored row.
QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_dataSet)
        return {};
    const int row = index.row();
    const int column = index.column();
    const RowKind kind = rowKind(row);
    // The new-item row is exempt because it reads the edit buffer, not a row number that could now
    // name another record.
    if (kind != RowKind::NewItem && isStale()) {
        noticeStale();
        return {};
    }
    switch (role) {
    case RowKindRole:
        return int(kind);
    case DataSetRowRole:
        return datasetRowAt(row);
    case GroupNodeRole: {
        if (row < firstDataRow())
            return -1;
        const GroupLayout::Item it = m_layout.item(row - firstDataRow());
        return it.kind == GroupLayout::Kind::Data ? -1 : it.node;
    }
    default:
        break;
    }
    Field *f = fieldOf(column);
    if (!f)
        return {};
    const GridColumn &col = m_columns[column];

    if (kind == RowKind::GroupFooter && role == Qt::BackgroundRole) {
        // Nested footers close one after another: each level has its own shade.
        const int node = data(index, GroupNodeRole).toInt();
        // A footer without a node falls back to level 0.
        const int level = node >= 0 ? m_layout.node(node).level : 0;
        return sheet().groupFooter(level, m_layout.levels()).background;
    }
    if (role == Qt::BackgroundRole || role == Qt::ForegroundRole || role == Qt::FontRole) {
        const CellStyle style = cellStyle(row, column, kind, datasetRowAt(row));
        if (role == Qt::BackgroundRole)
            return style.background.isValid() ? QVariant(style.background) : QVariant();
        if (role == Qt::ForegroundRole)
            return style.foreground.isValid() ? QVariant(style.foreground) : QVariant();
        // Footers are always bold, whatever their style says.
        if (style.bold || kind == RowKind::GroupFooter) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    }
    if (role == Qt::TextAlignmentRole) {
        if (col.alignment)
            return int(col.alignment | Qt::AlignVCenter);
        return int((isNumericType(f->type()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }

    // Header rows carry no cell values; their text comes from groupText.
    if (kind == RowKind::GroupHeader)
        return {};
    if (kind == RowKind::GroupFooter) {
        if (role != Qt::DisplayRole)
            return {};
        const int node = data(index, GroupNodeRole).toInt();
        // Only columns listed among the summary columns show a total, and the column's position in
        // that list indexes the node's totals: with summary columns [2, 5], column 5 reads
        // totals[1].
        const int slot = int(m_groupSummaryColumns.indexOf(column));
        if (node < 0 || slot < 0)
            return {};
        const GroupLayout::Node &n = m_layout.node(node);
        if (slot >= n.totals.size())
            return {};
        const QVariant v = n.totals[slot].value(col.groupFooter.kind, f->type());
        return summaryText(v, col.groupFooter.kind, f->type(), col.groupFooter.format,
                           m_dataSet->session().formats());
    }

    QVariant value;
    // The edit buffer comes first, so the row being edited or inserted shows what was typed; a
    // new-item row with no insert open has no value and only answers its tooltip.
    if (showsEditBuffer(row))
        value = f->value();
    else if (kind == RowKind::Data)
        value = valueAt(datasetRowAt(row), column);
    else
        return role == Qt::ToolTipRole ? QVariant(m_newItemInfo) : QVariant();

    const bool logical = f->type() == FieldType::Logical;
    switch (role) {
    case Qt::DisplayRole:
        // Logical cells show no text; CheckStateRole paints them instead, with null counting as
        // unchecked.
        return logical ? QVariant() : QVariant(f->format(value, true));
    case Qt::EditRole:
    case FieldValueRole:
        return value;
    case Qt::CheckStateRole:
        if (!logical)
            return {};
        return value.isNull() ? Qt::Unchecked : (value.toBool() ? Qt::Checked : Qt::Unchecked);
    case Qt::ToolTipRole: {
        // Cell hints: the whole text of a cell that may be cut.
        const QString text = logical ? QString() : f->format(value, true);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    default:
        return {};
    }
}

// Only the edit and check-state roles are accepted, and only on data or new-item rows of writable
// columns. A check state becomes a bool and an empty string becomes null, so clearing a cell
// stores null. The dataset is touched only after these checks pass.
bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !m_dataSet || (role != Qt::EditRole && role != Qt::CheckStateRole))
        return false;
    const int row = index.row();
    const int column = index.column();
    Field *f = fieldOf(column);
    const RowKind kind = rowKind(row);
    if (!f || cellReadOnly(column) || (kind != RowKind::NewItem && kind != RowKind::Data))
        return false;
    if (kind == RowKind::Data && isStale())
        return false; // the row may be another record now
    QVariant v = value;
    if (role == Qt::CheckStateRole)
        v = value.toInt() == Qt::Checked;
    if (v.typeId() == QMetaType::QString && v.toString().isEmpty())
        v = QVariant();
    // Confirming a cell without changing it leaves the record as it was.
    const QVariant shown = showsEditBuffer(row)    ? f->value()
                           : kind == RowKind::Data ? valueAt(datasetRowAt(row), column)
                                                   : QVariant();
    // The isNull test keeps a null from matching a non-null value that compares equal. Check
    // toggles always proceed.
    if (shown == v && shown.isNull() == v.isNull() && role != Qt::CheckStateRole)
        return true;
    try {
        if (kind == RowKind::NewItem) {
            if (!isInserting())
                m_dataSet->append();
        } else {
            const int datasetRow = datasetRowAt(row);
            // A pending edit of another record is posted before moving, so goToRow starts from a
            // settled record.
            if (m_dataSet->currentRow() != datasetRow) {
                if (m_dataSet->isEditing())
                    m_dataSet->post();
                m_dataSet->goToRow(datasetRow);
            }
            if (!m_dataSet->isEditing())
                m_dataSet->edit();
        }
        const QVariant old = f->value();
        // The buffer is checked again after edit or append, since it can hold other values than
        // the cell showed.
        if (old == v && old.isNull() == v.isNull())
            return true;
        f->setValue(v);
        // newRowEdited reports this until setNewRowEdited clears it.
        if (kind == RowKind::NewItem)
            m_newRowEdited = true;
    } catch (const EngineError &e) {
        // The row is not refreshed: that would put the stored value back into the open editor, and the
        // refused text stays there to be corrected.
        if (!e.isSilent() && onError)
            onError(e.message());
        return false;
    } catch (const std::exception &e) {
        if (onError)
            onError(unexpectedErrorText(e));
        return false;
    }
    // Reached only on success; the row's cells and its row indicator are repainted.
    refreshRow(row);
    return true;
}

// Group rows can be selected but never edited; writable logical cells are checkable instead of
// editable, matching their check-box display.
Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const RowKind kind = rowKind(index.row());
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (kind == RowKind::GroupHeader || kind == RowKind::GroupFooter)
        return flags;
    Field *f = fieldOf(index.column());
    if (!cellReadOnly(index.column())) {
        if (f && f->type() == FieldType::Logical)
            flags |= Qt::ItemIsUserCheckable;
        else
            flags |= Qt::ItemIsEditable;
    }
    return flags;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_columns.size())
            return {};
        if (role == Qt::DisplayRole)
            return captionOf(section);
        if (role == Qt::ToolTipRole && !m_columns[section].hint.isEmpty())
            return m_columns[section].hint;
        if (role == Qt::TextAlignmentRole) {
            // The caption sits where the values sit.
            if (m_columns[section].alignment)
                return int(m_columns[section].alignment | Qt::AlignVCenter);
            Field *f = fieldOf(section);
            return int((f && isNumericType(f->type()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        }
        return {};
    }
    // The vertical header answers only DisplayRole.
    if (role != Qt::DisplayRole || !m_dataSet)
        return {};
    // The row indicator: the current record, the record being edited, the new-item row.
    const RowKind kind = rowKind(section);
    // The new-item row marks whether an insert is open; a data row is marked only when it is the
    // current record with no insert open, with a different mark in Edit state.
    if (kind == RowKind::NewItem)
        return isInserting() ? QStringLiteral("✎") : QStringLiteral("*");
    if (kind == RowKind::Data && datasetRowAt(section) == m_dataSet->currentRow() && !isInserting())
        return m_dataSet->state() == DataSetState::Edit ? QStringLiteral("✎") : QStringLiteral("▶");
    return QString();
}

// Retaking the snapshot clears the stale state, and the field cache is dropped with it.
void DataSetModel::resetRows()
{
    beginResetModel();
    m_fields.clear();
    adoptRows();
    endResetModel();
}

void DataSetModel::refreshRow(int row)
{
    // Rows outside the current count, or a table without columns, are ignored; the vertical header
    // is refreshed too so the row indicator follows.
    if (row < 0 || row >= rowCount() || columnCount() == 0)
        return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, row, row);
}

} // namespace lerk
