#pragma once

#include "ColumnInfo.h"
#include "EngineError.h"
#include "Field.h"
#include "FieldList.h"
#include "FilterExpr.h"
#include "LookupResolver.h"
#include "MasterLink.h"
#include "Row.h"
#include "RowPlacement.h"
#include "RowSelection.h"
#include "RowSet.h"
#include "RowSource.h"
#include "TableDef.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace lerk {

class Session;
class Database;

enum class DataSetState { Inactive, Browse, Edit, Insert };

// What a post-error or delete-error handler answers.
enum class DataAction {
    Fail,  // the error reaches the caller, which shows it
    Abort, // cancel silently: the handler has already spoken
    Retry, // repeat the operation at once
};

// A cursor over rows: a table, or the result of a local SQL SELECT. The cursor holds the state machine
// (inactive, browse, edit, insert), the current record and the signals; its parts hold the rest: the
// field list, the row source (where rows come from and go to), the row set with its pages, the row
// selection (which rows in what order), the row placement (where a written row goes), the lookup
// resolver and the master link.
//
// Events run in this order when a field of the record being edited gets a new value: the value is
// validated and stored, calculated and lookup fields are recomputed, then the field's change handler
// runs. Moving the cursor while editing posts the record first, and a master posts the pending edits of
// its details before it moves, so that a refused post reaches the caller that moved, never a signal.
class DataSet : public QObject
{
    Q_OBJECT
public:
    explicit DataSet(Session &session, QObject *parent = nullptr);
    ~DataSet() override;

    Session &session() const { return m_session; }

    // --- fields (stored fields are known as soon as the table exists; add derived ones before use)
    QList<Field *> fields();
    int fieldCount();
    Field *findField(const QString &name);   // without case; nullptr when unknown
    Field &fieldByName(const QString &name); // throws UnknownField
    Field &field(int index);
    // Restricts the stored fields to these, in this order (before the first use of fields()).
    void setFieldNames(const QStringList &names) { m_fields.setChosenNames(names); }
    Field &addCalculatedField(const QString &name, FieldType type, int size = 0, const QString &label = {});
    Field &addLookupField(const QString &name, FieldType type, int size, const Field::LookupDef &def,
                          const QString &label = {});

    // --- open state
    void open();
    void close();
    bool isActive() const { return m_state != DataSetState::Inactive; }
    void setActive(bool active) { active ? open() : close(); }
    DataSetState state() const { return m_state; }
    bool isEditing() const { return m_state == DataSetState::Edit || m_state == DataSetState::Insert; }
    virtual bool canModify() const { return false; }

    // --- navigation
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const;
    int recordCount() const; // rows that pass filter and range
    int recNo() const;       // 1-based, 0 when empty or inserting
    void setRecNo(int recNo);
    int currentRow() const { return m_pos; } // 0-based, -1 when empty
    void goToRow(int row);

    using Bookmark = QVariant;
    Bookmark bookmark() const;
    bool bookmarkValid(const Bookmark &bookmark) const;
    void gotoBookmark(const Bookmark &bookmark); // throws when the record is gone

    // First record, in the current order, whose fields equal the values; moves there and returns true.
    bool locate(const QString &fieldNames, const QVariantList &values, bool caseInsensitive = false);
    // The result field of the first record with the key values, without moving the cursor.
    QVariant lookupValue(const QString &keyFields, const QVariantList &values, const QString &resultField);

    // --- reading rows without moving the cursor (grids)
    const Row &rowAt(int row);
    QVariant valueAt(int row, int fieldIndex) { return rowAt(row).value(fieldIndex); }
    bool isRowCached(int row) const;
    // The generation of the row set shown: it changes whenever which rows show or where they stand
    // changes (open, close, filter, view, range, order, refresh, a posted row moving, a deletion), never
    // on a plain move of the cursor or a row changing values in place (rowUpdated). A reader that keeps
    // rows by number resets when it differs from the one it last read under.
    quint64 rowSetGeneration() const { return m_rows->generation(); }

    // --- editing
    void edit();
    void insert();
    void append();
    void post();
    void cancel();
    void deleteRecord();
    void checkBrowseMode(); // posts pending edits of the details, then its own
    bool isModified() const { return m_modified; }
    void refresh(); // re-reads, keeping the cursor on the same record when it still shows
    // As refresh, for callers inside a signal: a failure empties the dataset and goes to errorOccurred
    // instead of being thrown. Returns whether the refresh succeeded.
    bool tryRefresh() noexcept;

    // --- filter
    void setFilter(const QString &text); // throws FilterSyntax; takes effect at once when filtered
    QString filter() const { return m_filter.text(); }
    void setFiltered(bool on);
    bool isFiltered() const { return m_filtered; }
    // While on, the filter (while switched on) also bounds what may be stored: a post whose record
    // would not pass it is refused (OutsideFilter) and nothing is stored, so that a record never
    // vanishes from under the person who typed it, leaving another record current without a word.
    void setFilterBoundsPosts(bool on) { m_filterBoundsPosts = on; }
    bool filterBoundsPosts() const { return m_filterBoundsPosts; }

    // --- view: a grid's own filter and sort on top of the filter, range and order the windows set.
    // filter() and the order keep answering what the windows set. Checked before anything changes: an
    // unknown field or a value that does not fit leaves the previous view (throws EngineError).
    void setView(const FilterExpr &filter, const QList<SortKey> &order);
    const FilterExpr &viewFilter() const { return m_viewFilter; }
    const QList<SortKey> &viewOrder() const { return m_viewOrder; }
    ColumnResolver columnResolver();

    // --- master link: the detail shows the rows whose detail fields (default: the first fields of its
    // order) equal the master's current values, and takes those values when a record is inserted. When
    // reading the detail's rows for a new master record fails, the detail shows no rows and reports the
    // failure through errorOccurred. A new detail record is refused (NoMasterRecord), at insert and at
    // post, while the master's record is not stored with those values: none, a new one, or one whose
    // link fields were changed and not yet posted.
    void setMasterSource(DataSet *master, const QString &masterFields, const QString &detailFields = {});
    DataSet *masterSource() const { return m_link.master(); }
    QString masterFields() const { return m_link.masterFields().join(QLatin1Char(';')); }

    // --- handlers
    std::function<void(DataSet &)> onNewRecord;
    std::function<void(DataSet &)> onCalcFields;
    std::function<void(DataSet &)> beforePost;
    std::function<void(DataSet &)> beforeDelete;
    std::function<DataAction(DataSet &, const EngineError &)> onPostError;
    std::function<DataAction(DataSet &, const EngineError &)> onDeleteError;

    // --- controls that hold a typed value outside the record (a grid's open cell editor). Before the
    // record is posted, or left by a move that posts it, each puts its value into the record; one that
    // cannot (the value was refused, and the person was told) answers false, and the post is abandoned
    // silently. One registration per owner, which clears it before it goes.
    void setPendingInput(QObject *owner, std::function<bool()> store);
    void clearPendingInput(QObject *owner);

    // Internal to Field: the record field values are read from and written to.
    QVariant fieldValue(const Field &f) const;
    QVariant oldFieldValue(const Field &f) const;
    void setFieldValue(Field &f, const QVariant &value);

    // Storage conversion shared with statements and readers.
    static QVariant toStorage(const QVariant &value, FieldType type);
    static QVariant fromStorage(const QVariant &value, FieldType type);

    // Statements run so far to fill lookup fields (for tests and diagnostics).
    int lookupStatementCount() const { return m_lookups.statementCount(); }

signals:
    void stateChanged();
    void rowsReset();                      // the row set changed (a new rowSetGeneration)
    void currentChanged();                 // the cursor moved to another row
    void rowUpdated(int row);              // a posted row kept its place and changed values
    void fieldChanged(lerk::Field *field); // a field of the record being edited changed
    void afterPost();
    void afterScroll();
    // A failure that happened where no caller could take an exception (a master moved, a refresh from a
    // signal). The dataset shows no rows afterwards. Without a receiver the failure is logged.
    void errorOccurred(const lerk::EngineError &error);

protected:
    // Where the rows come from; called at every opening and order change.
    virtual std::unique_ptr<RowSource> createSource() = 0;
    virtual QList<FieldDef> storedFieldDefs() = 0; // known without opening
    virtual QString displayName() const = 0;       // for messages
    // The fields a master link uses when it names none: the first fields of the order.
    virtual QStringList defaultLinkFields() { return {}; }
    virtual void checkCanModify() const;
    const FieldList &fieldList()
    {
        buildFields();
        return m_fields;
    }
    void resetFieldsCache() { m_fields.invalidate(); }
    // Takes a new source (a new order) and reads the rows with it.
    void reorder();
    void requery(bool keepPosition);

private:
    friend class MasterLink;
    friend class DataSetSummary;
    friend class RowSearch;

    void buildFields();
    RowSelection selection() const;
    RowConditions conditions(const FilterExpr &view) const;
    RowConditions conditions() const { return conditions(m_viewFilter); }
    RowPlacement placement();
    void replaceRows(std::unique_ptr<RowSet> rows);
    std::vector<Row> fetchRows(const qint64 *ids, int n, bool withDerived = true);
    void computeDerived(std::vector<Row> &rows);
    void computeDerived(Row &row);
    void readCurrent();
    void setPosition(int row);
    void doPost();
    void repositionAfterWrite(qint64 id, bool inserted);
    RecordWriter &writer();
    void applyMasterValues();
    // Whether the current record is stored with the values it shows in these fields.
    bool storedWith(const QStringList &fieldNames);
    void checkMasterStored();
    void checkPassesFilter(qint64 id);
    void masterChanged() noexcept;
    // Posts the pending edits of the details (of those linked through linkField, when given).
    void prepareDetails(const Field *linkField = nullptr);
    void failRows(const EngineError &error) noexcept;
    void setState(DataSetState state);
    void requireActive() const;
    void storePendingInput();

    Session &m_session;
    FieldList m_fields;
    DataSetState m_state = DataSetState::Inactive;
    std::unique_ptr<RowSource> m_source;
    std::unique_ptr<RowSet> m_rows;
    LookupResolver m_lookups;
    int m_pos = -1;
    int m_lastRead = -2;

    Row m_current;
    Row m_editRow;
    Row *m_calcTarget = nullptr;
    bool m_modified = false;
    int m_posBeforeInsert = -1;
    bool m_bof = true;
    bool m_eof = true;

    FilterExpr m_filter;
    bool m_filtered = false;
    bool m_filterBoundsPosts = false;
    FilterExpr m_viewFilter;
    QList<SortKey> m_viewOrder;

    MasterLink m_link;
    QList<DataSet *> m_details; // datasets linked to this one as their master
    QList<QMetaObject::Connection> m_tableChangedConnections;
    QList<std::pair<QPointer<QObject>, std::function<bool()>>> m_pendingInputs;
};

} // namespace lerk
