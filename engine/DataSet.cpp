/*
 * Keeps a list of row ids loaded from a source by the filter, view order and master range, and
 * reads the rows themselves lazily in pages with lookup and calculated fields added. open() builds
 * the fields, creates the source, sets up lookups and watches each involved database for table
 * changes; requery() then loads the ids and chooses a position. Navigation and changes of filter,
 * view or link first call checkBrowseMode(), which settles pending edits in the details and then
 * in this dataset. A post writes through the source's writer and then places the written row into
 * the id list without reloading it. Re-reads driven by the master, in masterChanged(), send their
 * failures to failRows() because that path must not throw.
 */
#include "DataSet.h"

#include "Database.h"
#include "RecordWriter.h"
#include "RowPlacement.h"
#include "RowSearch.h"
#include "Session.h"
#include "SystemReason.h"
#include "Value.h"

#include <QLoggingCategory>
#include <QMetaMethod>
#include <algorithm>
#include <optional>

namespace lerk {

// Used for warnings when nothing is connected to errorOccurred.
Q_LOGGING_CATEGORY(lcDataSet, "lerk.engine.dataset")

namespace {

// Splits a semicolon-separated list of field names and trims each one; for example " id ; ;name"
// gives ["id", "name"], and an empty text gives an empty list.
QStringList splitFieldList(const QString &list)
{
    QStringList out;
    for (const QString &part : list.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            out << part.trimmed();
    return out;
}

// The error thrown by requireActive().
EngineError notActive(const QString &name)
{
    return EngineError(ErrorCode::NotOpen, QStringLiteral("Datová sada %1 není otevřena.").arg(name));
}

} // namespace

// The link's change callback goes to masterChanged(), which lets no exception out.
DataSet::DataSet(Session &session, QObject *parent)
    : QObject(parent), m_session(session), m_fields(*this), m_rows(std::make_unique<RowSet>()), m_link(*this)
{
    m_link.onChange = [this] { masterChanged(); };
}

DataSet::~DataSet()
{
    // Unlinking edits the list; walk a copy.
    const QList<DataSet *> details = m_details;
    // Each detail is unlinked, so no detail is left with this dataset as its master.
    for (DataSet *d : details)
        d->m_link.set(nullptr, {}, {}, {});
}

// ---------------------------------------------------------------------------------------------------
// fields

void DataSet::buildFields()
{
    // Fields are built once, on first use, from storedFieldDefs() and the display name. Every
    // accessor calls this first, so fields exist even before open().
    if (!m_fields.isBuilt())
        m_fields.build(storedFieldDefs(), displayName());
}

QList<Field *> DataSet::fields()
{
    buildFields();
    return m_fields.fields();
}

int DataSet::fieldCount()
{
    buildFields();
    return m_fields.count();
}

Field *DataSet::findField(const QString &name)
{
    buildFields();
    return m_fields.find(name);
}

Field &DataSet::fieldByName(const QString &name)
{
    if (Field *f = findField(name))
        return *f;
    // Unlike findField(), which returns null, an unknown name throws UnknownField here.
    throw EngineError(ErrorCode::UnknownField,
                      QStringLiteral("Pole %1 v datové sadě %2 neexistuje.").arg(name, displayName()));
}

Field &DataSet::field(int index)
{
    buildFields();
    return *m_fields.fields().at(index);
}

Field &DataSet::addCalculatedField(const QString &name, FieldType type, int size, const QString &label)
{
    buildFields();
    // Derived fields are added after the stored ones are built; their values are filled in only by
    // computeDerived().
    return m_fields.addDerived(Field::Kind::Calculated, name, type, size, label);
}

Field &DataSet::addLookupField(const QString &name, FieldType type, int size, const Field::LookupDef &def,
                               const QString &label)
{
    buildFields();
    Field &f = m_fields.addDerived(Field::Kind::Lookup, name, type, size, label);
    f.setLookup(def);
    return f;
}

// ---------------------------------------------------------------------------------------------------
// storage conversion

QVariant DataSet::toStorage(const QVariant &v, FieldType type)
{
    // Converts with default Formats(), not the session's. A value that cannot be converted throws,
    // with an empty field name in the error.
    const std::optional<QVariant> stored = Value::toStored(v, type, Formats());
    if (!stored)
        throw Value::invalid(v, QString(), type);
    return *stored;
}

QVariant DataSet::fromStorage(const QVariant &v, FieldType type)
{
    const std::optional<QVariant> typed = Value::fromStored(v, type);
    if (!typed)
        throw Value::invalid(v, QString(), type);
    return *typed;
}

// ---------------------------------------------------------------------------------------------------
// conditions and order

RowSelection DataSet::selection() const
{
    // Bundles everything that decides which rows are listed: the fields, the filter only while
    // filtering is on, the link range, and the view order.
    return RowSelection{m_fields, displayName(), m_filtered ? &m_filter : nullptr, m_link, m_viewOrder};
}

RowConditions DataSet::conditions(const FilterExpr &view) const
{
    return selection().conditions(view);
}

ColumnResolver DataSet::columnResolver()
{
    buildFields();
    // Once the dataset is open, the source's resolver decides which names are columns.
    if (m_source)
        return m_source->resolver();
    // Not open: the fields alone.
    return [this](const QString &name) -> std::optional<ColumnInfo> {
        if (const Field *f = m_fields.findStored(name))
            return ColumnInfo{f->name(), quoteIdentifier(f->name()), f->type(), f->size(), f->collation()};
        return std::nullopt;
    };
}

void DataSet::setView(const FilterExpr &filter, const QList<SortKey> &order)
{
    // The view is checked before anything changes, so an invalid filter or order throws with the
    // old view still in place.
    const QList<SortKey> resolved =
        RowSelection::checkView(columnResolver(), filter, order, m_session.formats(), displayName());
    if (isActive())
        checkBrowseMode();
    const FilterExpr oldFilter = m_viewFilter;
    const QList<SortKey> oldOrder = m_viewOrder;
    m_viewFilter = filter;
    m_viewOrder = resolved;
    if (!isActive())
        return;
    try {
        // Keeping the position lets requery() return to the same record by its id. If the new view
        // fails, the old one is restored and read again before the error is rethrown.
        requery(true);
    } catch (...) {
        m_viewFilter = oldFilter;
        m_viewOrder = oldOrder;
        requery(true);
        throw;
    }
}

// ---------------------------------------------------------------------------------------------------
// open and close

void DataSet::open()
{
    // Opening an open dataset does nothing.
    if (isActive())
        return;
    buildFields();
    m_source = createSource();
    try {
        // If lookup setup fails, the source is dropped so the dataset stays inactive.
        m_lookups.setUp(m_fields, m_session, m_source->database());
    } catch (...) {
        m_source.reset();
        throw;
    }
    // The databases watched are those of the lookups plus the source's own, each one only once.
    QList<Database *> watched = m_lookups.databases();
    if (!watched.contains(&m_source->database()))
        watched << &m_source->database();
    for (Database *db : std::as_const(watched))
        m_tableChangedConnections << connect(db, &Database::tableChanged, this, [this](const QString &t) {
            // Lookup values kept in pages may be stale now; the ids still hold.
            if (m_lookups.invalidate(t))
                m_rows->pages().clear();
        });
    // A linked detail takes its range from the master's current values before its first load.
    if (m_link.isLinked())
        m_link.setRange(m_link.masterValues());
    // Browse is set before requery() because recordCount() and rowAt() treat an inactive dataset
    // as having no rows.
    m_state = DataSetState::Browse;
    try {
        requery(false);
    } catch (...) {
        // Undoes every step of open(), so a failed open leaves nothing connected.
        m_state = DataSetState::Inactive;
        for (const auto &c : std::as_const(m_tableChangedConnections))
            disconnect(c);
        m_tableChangedConnections.clear();
        m_source.reset();
        m_lookups.clear();
        throw;
    }
    emit stateChanged();
}

void DataSet::reorder()
{
    if (!isActive())
        return;
    checkBrowseMode();
    // A fresh source is swapped in. On failure the previous one is swapped back and its rows are
    // read again.
    auto fresh = createSource();
    std::swap(m_source, fresh);
    try {
        requery(true);
    } catch (...) {
        std::swap(m_source, fresh);
        requery(true);
        throw;
    }
}

void DataSet::close()
{
    if (!isActive())
        return;
    // Pending edits of the details are posted before this dataset stops being active.
    prepareDetails();
    m_state = DataSetState::Inactive;
    for (const auto &c : std::as_const(m_tableChangedConnections))
        disconnect(c);
    m_tableChangedConnections.clear();
    m_rows = std::make_unique<RowSet>();
    m_source.reset();
    m_lookups.clear();
    m_current.clear();
    m_editRow.clear();
    m_modified = false;
    m_pos = -1;
    m_bof = m_eof = true;
    emit rowsReset();
    emit stateChanged();
}

void DataSet::requireActive() const
{
    if (!isActive())
        throw notActive(displayName());
}

void DataSet::replaceRows(std::unique_ptr<RowSet> rows)
{
    m_rows = std::move(rows);
    // With -2, the next readCurrent() treats any row that is not in a page as a jump. For row 0
    // the distance is |0 - (-2)| = 2, which is more than 1.
    m_lastRead = -2;
    emit rowsReset();
}

void DataSet::requery(bool keepPosition)
{
    // The id under the current row is taken before the old list is replaced.
    const qint64 keepId = keepPosition && m_pos >= 0 && m_pos < recordCount() ? m_rows->idAt(m_pos) : -1;
    const int oldPos = m_pos;
    auto fresh = std::make_unique<RowSet>(m_source->loadIds(conditions()));
    // The record keeps its place when its id is still listed. Otherwise the old row number is
    // clamped, or the first row is chosen. For example, with old position 7, the id gone and 5 new
    // rows, the position becomes 4. An empty list gives -1.
    int pos = keepId >= 0 ? fresh->indexOf(keepId) : -1;
    if (pos < 0 && fresh->count() > 0)
        pos = keepPosition ? std::clamp(oldPos, 0, fresh->count() - 1) : 0;
    replaceRows(std::move(fresh));
    setPosition(pos);
    // bof is true on the first row and also when there is no row.
    m_bof = pos <= 0;
    m_eof = recordCount() == 0;
}

void DataSet::refresh()
{
    requireActive();
    checkBrowseMode();
    m_lookups.invalidateAll();
    requery(true);
}

// For callers that cannot take exceptions. It returns false after the failure has been passed to
// failRows().
bool DataSet::tryRefresh() noexcept
{
    try {
        if (isActive())
            refresh();
        return true;
    } catch (const EngineError &e) {
        failRows(e);
    } catch (const std::exception &e) {
        failRows(EngineError(ErrorCode::General, exceptionReason(e)));
    }
    return false;
}

// The rows could not be read where nobody can take an exception: show none rather than rows of another
// master or another moment, and tell whoever listens.
void DataSet::failRows(const EngineError &error) noexcept
{
    try {
        m_link.forgetRange();
        if (isActive()) {
            m_editRow.clear();
            m_modified = false;
            // Read before the state is forced to Browse, so stateChanged is emitted only when the
            // state really changed.
            const bool wasEditing = isEditing();
            m_state = DataSetState::Browse;
            replaceRows(std::make_unique<RowSet>());
            setPosition(-1);
            m_bof = m_eof = true;
            if (wasEditing)
                emit stateChanged();
        }
        if (error.isSilent())
            return;
        // When nothing listens to errorOccurred, the error is logged instead.
        if (isSignalConnected(QMetaMethod::fromSignal(&DataSet::errorOccurred)))
            emit errorOccurred(error);
        else
            qCWarning(lcDataSet) << displayName() << error.message();
    } catch (...) {
        qCWarning(lcDataSet) << "failure while reporting a failure of" << displayName();
    }
}

// ---------------------------------------------------------------------------------------------------
// rows

int DataSet::recordCount() const
{
    // An inactive dataset reports 0 rows.
    return isActive() ? m_rows->count() : 0;
}

bool DataSet::isEmpty() const
{
    // A new record being inserted into an empty set makes the set count as not empty.
    return recordCount() == 0 && m_state != DataSetState::Insert;
}

bool DataSet::isRowCached(int row) const
{
    return m_rows->pages().contains(row);
}

// Reads rows by id from the source. Derived fields are optional; placement() skips them.
std::vector<Row> DataSet::fetchRows(const qint64 *ids, int n, bool withDerived)
{
    std::vector<Row> rows = m_source->fetch(ids, n);
    if (withDerived)
        computeDerived(rows);
    return rows;
}

const Row &DataSet::rowAt(int row)
{
    requireActive();
    // A cached row is returned directly. Otherwise the whole page holding it is read, from the
    // page's first row up to the page end or recordCount(), whichever comes first.
    if (const Row *cached = m_rows->pages().row(row))
        return *cached;
    const int page = PageCache::pageOf(row);
    const int from = page * PageCache::PageSize;
    const int to = std::min(from + PageCache::PageSize, recordCount());
    // The range is checked only after the cache lookup misses. A negative row or one past the last
    // row throws WrongState.
    if (row < 0 || row >= to)
        throw EngineError(ErrorCode::WrongState,
                          QStringLiteral("Datová sada %1 nemá řádek %2.").arg(displayName()).arg(row + 1));
    // A walk through the rows drops a page for every page it reads: its rows take the new values in
    // place, sparing a value's construction and destruction per cell.
    std::vector<Row> rows = m_rows->pages().takeOldestIfFull();
    m_source->fetchInto(m_rows->ids(from), to - from, rows);
    computeDerived(rows);
    m_rows->pages().store(page, std::move(rows));
    return *m_rows->pages().row(row);
}

void DataSet::computeDerived(std::vector<Row> &rows)
{
    // With no derived fields, or no rows, there is nothing to compute.
    if (!m_fields.hasDerived() || rows.empty())
        return;
    std::vector<Row *> pointers;
    pointers.reserve(rows.size());
    for (Row &r : rows)
        pointers.push_back(&r);
    // Lookups are resolved for all rows in one call. onCalcFields then runs once per row, with
    // m_calcTarget pointing at that row so that fieldValue() and setFieldValue() act on it.
    m_lookups.resolve(pointers.data(), int(pointers.size()));
    if (!onCalcFields)
        return;
    // The previous target is restored on both paths, so a handler that reads rows, and so computes
    // again, leaves the outer computation intact.
    Row *saved = m_calcTarget;
    try {
        for (Row &r : rows) {
            m_calcTarget = &r;
            onCalcFields(*this);
        }
    } catch (...) {
        m_calcTarget = saved;
        throw;
    }
    m_calcTarget = saved;
}

void DataSet::computeDerived(Row &row)
{
    if (!m_fields.hasDerived())
        return;
    // The single row is copied into a one-element batch to reuse the batch path, then moved back.
    std::vector<Row> one{row};
    computeDerived(one);
    row = std::move(one.front());
}

// ---------------------------------------------------------------------------------------------------
// current record

void DataSet::readCurrent()
{
    if (m_pos < 0 || m_pos >= recordCount()) {
        // Without a current row, a null row of full width lets fieldValue() read nulls.
        m_current = Row(m_fields.rowWidth());
        return;
    }
    // A jump to a row far from the pages read is served by that row alone; moving step by step
    // reads whole pages.
    if (!isRowCached(m_pos) && std::abs(m_pos - m_lastRead) > 1)
        m_current = fetchRows(m_rows->ids(m_pos), 1).front();
    else
        m_current = rowAt(m_pos);
    m_lastRead = m_pos;
}

void DataSet::setPosition(int row)
{
    // Announced even when the row number stays: the row under it may be another one (a re-read).
    m_pos = row;
    readCurrent();
    emit currentChanged();
    emit afterScroll();
}

QVariant DataSet::fieldValue(const Field &f) const
{
    // Values are taken first from the row being calculated, then from the edit row while editing,
    // and otherwise from the row as read.
    if (m_calcTarget)
        return m_calcTarget->value(f.index());
    if (isEditing())
        return m_editRow.value(f.index());
    return m_current.value(f.index());
}

QVariant DataSet::oldFieldValue(const Field &f) const
{
    // During an insert there is no old value, so it is null.
    return m_state == DataSetState::Insert ? QVariant() : m_current.value(f.index());
}

void DataSet::setFieldValue(Field &f, const QVariant &value)
{
    // While calculating, only derived fields may be set. A null value is stored as null without
    // conversion.
    if (m_calcTarget) {
        if (f.isStored())
            throw EngineError(ErrorCode::WrongState,
                              QStringLiteral("Při výpočtu polí nelze měnit uložené pole %1.").arg(f.name()));
        (*m_calcTarget)[f.index()] = value.isNull() ? QVariant() : f.convert(value);
        return;
    }
    requireActive();
    if (!isEditing())
        throw EngineError(ErrorCode::WrongState,
                          QStringLiteral("Datová sada %1 není v režimu úprav; pole %2 nelze změnit.")
                              .arg(displayName(), f.name()));
    if (!f.isStored())
        throw EngineError(ErrorCode::WrongState,
                          QStringLiteral("Pole %1 je odvozené a nelze je měnit.").arg(f.name()));
    // The value is converted, the validation handler may replace it, and the result is converted
    // again.
    QVariant v = f.convert(value);
    if (f.onValidate) {
        f.onValidate(f, v);
        v = f.convert(v);
    }
    // A new value of a link field moves the details: their pending edits are posted first, here.
    prepareDetails(&f);
    m_editRow[f.index()] = v;
    m_modified = true;
    // Derived fields are recomputed on the edit row so calculated values follow the input.
    computeDerived(m_editRow);
    if (f.onChange)
        f.onChange(f);
    emit fieldChanged(&f);
}

// ---------------------------------------------------------------------------------------------------
// navigation

void DataSet::first()
{
    requireActive();
    checkBrowseMode();
    setPosition(recordCount() > 0 ? 0 : -1);
    // bof is true even on an empty set.
    m_bof = true;
    m_eof = recordCount() == 0;
}

void DataSet::last()
{
    requireActive();
    checkBrowseMode();
    // On an empty set this is -1, so there is no current row.
    setPosition(recordCount() - 1);
    m_eof = true;
    m_bof = recordCount() == 0;
}

void DataSet::next()
{
    moveBy(1);
}

void DataSet::prior()
{
    moveBy(-1);
}

// Returns how many rows the position actually moved. For example, with 5 rows, position 3 and
// distance 4, the target is 7, which is clamped to 4: eof becomes true and the result is 1.
int DataSet::moveBy(int distance)
{
    requireActive();
    checkBrowseMode();
    const int count = recordCount();
    if (count == 0) {
        m_bof = m_eof = true;
        return 0;
    }
    const int target = m_pos + distance;
    const int clamped = std::clamp(target, 0, count - 1);
    m_eof = target > count - 1;
    m_bof = target < 0;
    const int moved = clamped - m_pos;
    // At an end, no signals are emitted because the position does not change.
    if (clamped != m_pos)
        setPosition(clamped);
    return moved;
}

int DataSet::recNo() const
{
    // Record numbers start at 1. The result is 0 during an insert and when there is no current
    // row.
    if (m_state == DataSetState::Insert || m_pos < 0)
        return 0;
    return m_pos + 1;
}

void DataSet::setRecNo(int recNo)
{
    goToRow(recNo - 1);
}

void DataSet::goToRow(int row)
{
    requireActive();
    checkBrowseMode();
    if (recordCount() == 0)
        return;
    // The row is clamped into range, and both bof and eof are cleared even at the ends.
    setPosition(std::clamp(row, 0, recordCount() - 1));
    m_bof = m_eof = false;
}

DataSet::Bookmark DataSet::bookmark() const
{
    if (!isActive() || m_pos < 0 || m_pos >= recordCount())
        return {};
    // A bookmark is the row's id. It is null when there is no current row.
    return m_rows->idAt(m_pos);
}

bool DataSet::bookmarkValid(const Bookmark &bookmark) const
{
    return isActive() && !bookmark.isNull() && m_rows->indexOf(bookmark.toLongLong()) >= 0;
}

void DataSet::gotoBookmark(const Bookmark &bookmark)
{
    requireActive();
    checkBrowseMode();
    // A null bookmark, or an id no longer listed, throws RecordDeleted.
    const int row = bookmark.isNull() ? -1 : m_rows->indexOf(bookmark.toLongLong());
    if (row < 0)
        throw EngineError(ErrorCode::RecordDeleted,
                          QStringLiteral("Záznam v datové sadě %1 už neexistuje.").arg(displayName()));
    setPosition(row);
    m_bof = m_eof = false;
}

bool DataSet::locate(const QString &fieldNames, const QVariantList &values, bool caseInsensitive)
{
    requireActive();
    checkBrowseMode();
    // RowSearch gives the index of the first matching row, or -1 when none matches.
    const int row = RowSearch(*this, fieldNames, values, caseInsensitive).first();
    if (row < 0)
        return false;
    setPosition(row);
    m_bof = m_eof = false;
    return true;
}

QVariant DataSet::lookupValue(const QString &keyFields, const QVariantList &values,
                              const QString &resultField)
{
    requireActive();
    // The result field is resolved before searching, so an unknown name throws even when no row
    // matches. The position does not move.
    const int result = fieldByName(resultField).index();
    const int row = RowSearch(*this, keyFields, values, false).first();
    return row < 0 ? QVariant() : rowAt(row).value(result);
}

// ---------------------------------------------------------------------------------------------------
// editing

void DataSet::checkCanModify() const
{
    throw EngineError(
        ErrorCode::ReadOnly,
        QStringLiteral("Datová sada %1 je jen pro čtení; změny nejsou povoleny.").arg(displayName()));
}

RecordWriter &DataSet::writer()
{
    checkCanModify();
    // A source without a writer makes the dataset read-only.
    if (RecordWriter *w = m_source->writer())
        return *w;
    throw EngineError(
        ErrorCode::ReadOnly,
        QStringLiteral("Datová sada %1 je jen pro čtení; změny nejsou povoleny.").arg(displayName()));
}

void DataSet::setState(DataSetState state)
{
    // stateChanged is emitted only when the state actually changes.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void DataSet::edit()
{
    requireActive();
    if (isEditing())
        return;
    checkCanModify();
    // On an empty set, edit() starts a new record instead.
    if (recordCount() == 0) {
        insert();
        return;
    }
    // The edit row starts as a copy of the row as read, and m_modified stays false until a field
    // is set.
    m_editRow = m_current;
    m_modified = false;
    setState(DataSetState::Edit);
}

void DataSet::insert()
{
    requireActive();
    checkBrowseMode();
    checkCanModify();
    checkMasterStored();
    // Remembered so that a cancel, or a new record that leaves the set, returns near this row.
    m_posBeforeInsert = m_pos;
    m_editRow = Row(m_fields.rowWidth());
    m_modified = false;
    setState(DataSetState::Insert);
    // Link fields are written directly into the edit row, bypassing the fields' validation and
    // change handlers.
    applyMasterValues();
    computeDerived(m_editRow);
    if (onNewRecord)
        onNewRecord(*this);
    // Values set by the new-record handler do not make an untouched new record worth posting.
    m_modified = false;
}

void DataSet::append()
{
    insert();
}

void DataSet::applyMasterValues()
{
    DataSet *master = m_link.master();
    if (!master || !master->isActive())
        return;
    const QVariantList values = m_link.masterValues();
    for (int i = 0; i < m_link.detailFields().size(); ++i) {
        Field &f = fieldByName(m_link.detailFields()[i]);
        // When the master gives fewer values than there are detail fields, the missing ones are
        // null.
        m_editRow[f.index()] = f.convert(values.value(i));
    }
}

bool DataSet::storedWith(const QStringList &fieldNames)
{
    // Tells whether the current record exists in storage with these fields as stored. An inserted
    // record never does, a browsed row always does, and an edited row does only while the named
    // fields are unchanged.
    if (!isActive() || m_state == DataSetState::Insert || m_pos < 0 || m_pos >= recordCount())
        return false;
    if (m_state == DataSetState::Browse)
        return true;
    for (const QString &name : fieldNames) {
        const Field *f = findField(name);
        if (!f)
            continue;
        const QVariant &read = m_current.value(f->index());
        const QVariant &edited = m_editRow.value(f->index());
        // Null-ness is compared as well as the values themselves.
        if (read != edited || read.isNull() != edited.isNull())
            return false;
    }
    return true;
}

// A detail stored for a master that is not would stay behind, an orphan, when the master's new record
// or its new key is cancelled.
void DataSet::checkMasterStored()
{
    DataSet *master = m_link.master();
    // Passes when there is no master, or when the master is stored with its link fields.
    if (!master || master->storedWith(m_link.masterFields()))
        return;
    throw EngineError(ErrorCode::NoMasterRecord,
                      QStringLiteral("Záznam tabulky %1 nelze přidat: jeho nadřízený záznam tabulky %2 není "
                                     "uložen. Nejprve uložte záznam tabulky %2.")
                          .arg(displayName(), master->displayName()));
}

void DataSet::prepareDetails(const Field *linkField)
{
    // A copy: a detail's post may (through its handlers) link or unlink datasets.
    const QList<DataSet *> details = m_details;
    for (DataSet *d : details) {
        // Skips a detail that an earlier detail's post has unlinked.
        if (!m_details.contains(d))
            continue;
        // With a link field given, only details whose master fields name it (case-insensitive) are
        // settled.
        if (linkField && !d->m_link.masterFields().contains(linkField->name(), Qt::CaseInsensitive))
            continue;
        d->checkBrowseMode();
    }
}

void DataSet::checkBrowseMode()
{
    if (!isActive())
        return;
    prepareDetails();
    // Details are settled before this dataset's own edit. An edit is always posted; a new record
    // is posted only when modified, and cancelled otherwise.
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) {
        // A value typed into a new record makes it one worth keeping.
        storePendingInput();
        if (m_modified || m_state == DataSetState::Edit)
            post();
        else
            cancel();
    }
}

void DataSet::post()
{
    requireActive();
    if (!isEditing())
        return;
    storePendingInput();
    prepareDetails();
    if (beforePost)
        beforePost(*this);
    for (;;) {
        try {
            doPost();
            break;
        } catch (const EngineError &e) {
            // Silent errors pass through untouched. For other errors, onPostError chooses whether
            // to retry, abort with the aborted error, or let the error through.
            if (e.isSilent())
                throw;
            const DataAction action = onPostError ? onPostError(*this, e) : DataAction::Fail;
            if (action == DataAction::Retry)
                continue;
            if (action == DataAction::Abort)
                throw EngineError::aborted();
            throw;
        }
    }
    emit afterPost();
}

void DataSet::setPendingInput(QObject *owner, std::function<bool()> store)
{
    // Each owner has at most one entry; a new one replaces the old.
    clearPendingInput(owner);
    m_pendingInputs.append({QPointer<QObject>(owner), std::move(store)});
}

void DataSet::clearPendingInput(QObject *owner)
{
    // Also drops entries whose owner has been destroyed, since the QPointer is then null.
    m_pendingInputs.removeIf([owner](const auto &entry) { return !entry.first || entry.first == owner; });
}

void DataSet::storePendingInput()
{
    // A copy: storing a value runs the field's handlers, which may register or clear controls.
    const auto inputs = m_pendingInputs;
    for (const auto &[owner, store] : inputs)
        if (owner && store && !store())
            throw EngineError::aborted();
}

void DataSet::doPost()
{
    RecordWriter &w = writer();
    // An edit with no change returns to Browse without writing.
    if (m_state == DataSetState::Edit && !m_modified) {
        setState(DataSetState::Browse);
        return;
    }
    const bool inserting = m_state == DataSetState::Insert;
    if (inserting)
        checkMasterStored();
    // A bounding filter is tested on the record as stored, by the same statement that lists the rows;
    // a record outside it is taken back.
    std::optional<Transaction> bounded;
    // The transaction is used only when bounding is enabled, filtering is on and the filter is not
    // empty. commit() is reached only after the written record passes the filter check.
    if (m_filterBoundsPosts && m_filtered && !m_filter.isEmpty())
        bounded.emplace(w.database());
    // An insert gets its id from the writer; an update is given both the row as read and the
    // edited row.
    const qint64 id = inserting ? w.insert(m_editRow) : m_rows->idAt(m_pos);
    if (!inserting)
        w.update(id, m_current, m_editRow);
    if (bounded) {
        checkPassesFilter(id);
        bounded->commit();
    }
    // The edit is finished before notifyChanged() and the repositioning, because both of them read
    // rows.
    m_state = DataSetState::Browse;
    m_modified = false;
    m_editRow.clear();
    w.database().notifyChanged(w.table());
    repositionAfterWrite(id, inserting);
    emit stateChanged();
}

void DataSet::checkPassesFilter(qint64 id)
{
    RowConditions filterOnly;
    // Only the filter is tested here, without the link range or the order.
    filterOnly.filter = m_filter;
    bool visible = false;
    m_source->readWritten(id, filterOnly, &visible);
    if (!visible)
        throw EngineError(ErrorCode::OutsideFilter,
                          QStringLiteral("Záznam tabulky %1 nelze uložit: nevyhovuje filtru %2, kterým jsou "
                                         "data omezena, a ze seznamu by zmizel. Opravte hodnoty, nebo změny "
                                         "zrušte.")
                              .arg(displayName(), m_filter.text()));
}

// Placing rows by the order they were read in. A row's stored values come from a cached page when
// there is one, otherwise read alone, without derived fields, and not kept.
RowPlacement DataSet::placement()
{
    return RowPlacement(selection().order(*m_source), *m_rows, [this](int row) {
        return isRowCached(row) ? rowAt(row) : fetchRows(m_rows->ids(row), 1, false).front();
    });
}

// After a post the row takes its place in the order, or leaves the set when it no longer passes the
// filter or range, without reading the whole id list again.
void DataSet::repositionAfterWrite(qint64 id, bool inserted)
{
    bool visible = false;
    // Reads the written row back, and learns whether it still passes the filter and range.
    Row row = m_source->readWritten(id, conditions(), &visible);
    computeDerived(row);

    const int oldIndex =
        inserted ? -1 : (m_pos >= 0 && m_rows->idAt(m_pos) == id ? m_pos : m_rows->indexOf(id));
    const RowPlacement place = placement();
    if (!inserted && visible && oldIndex >= 0 && place.staysAt(oldIndex, row, id)) {
        // Still between the same neighbours: the row keeps its place, and the row set stays.
        m_rows->pages().replace(oldIndex, row);
        m_current = row;
        emit rowUpdated(oldIndex);
        return;
    }
    // A new place is computed only for a visible row. withMoved() takes the id out of its old
    // index and puts it at the new one, where -1 means none.
    const int newIndex = visible ? place.lowerBound(row, id, oldIndex) : -1;
    if (oldIndex >= 0 || newIndex >= 0)
        replaceRows(m_rows->withMoved(oldIndex, newIndex, id));
    if (newIndex >= 0)
        setPosition(newIndex);
    else
        setPosition(recordCount() == 0
                        ? -1
                        : std::clamp(oldIndex >= 0 ? oldIndex : m_posBeforeInsert, 0, recordCount() - 1));
    m_bof = m_eof = recordCount() == 0;
}

void DataSet::cancel()
{
    if (!isEditing())
        return;
    prepareDetails();
    const bool wasInsert = m_state == DataSetState::Insert;
    m_editRow.clear();
    m_modified = false;
    m_state = DataSetState::Browse;
    // A cancelled insert returns to the row where it began; a cancelled edit re-reads the current
    // row.
    if (wasInsert && recordCount() > 0)
        setPosition(std::clamp(m_posBeforeInsert, 0, recordCount() - 1));
    else
        readCurrent();
    emit stateChanged();
}

void DataSet::deleteRecord()
{
    requireActive();
    // Deleting a new record only cancels it.
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (m_state == DataSetState::Edit)
        cancel();
    prepareDetails();
    RecordWriter &w = writer();
    if (recordCount() == 0)
        throw EngineError(ErrorCode::WrongState,
                          QStringLiteral("Datová sada %1 je prázdná; není co smazat.").arg(displayName()));
    if (beforeDelete)
        beforeDelete(*this);
    // onDeleteError, when set, decides what happens when the removal fails.
    w.remove(m_rows->idAt(m_pos), m_current.last(), [this](const EngineError &e) {
        return onDeleteError ? onDeleteError(*this, e) : DataAction::Fail;
    });
    const int old = m_pos;
    // The row leaves the list without a requery. The position stays at the same index, or moves to
    // the new last row; for example, deleting row index 2 of 3 leaves position 1.
    replaceRows(m_rows->withRemoved(old));
    w.database().notifyChanged(w.table());
    setPosition(recordCount() == 0 ? -1 : std::min(old, recordCount() - 1));
    m_bof = m_eof = recordCount() == 0;
}

// ---------------------------------------------------------------------------------------------------
// filter and master link

void DataSet::setFilter(const QString &text)
{
    // The text is parsed first, so bad text throws with nothing changed. When filtering is off,
    // the filter is only stored, for later use.
    FilterExpr parsed = FilterExpr::parse(text);
    if (isActive() && m_filtered)
        checkBrowseMode();
    const FilterExpr previous = m_filter;
    m_filter = parsed;
    if (isActive() && m_filtered) {
        try {
            requery(false);
        } catch (...) {
            m_filter = previous;
            requery(false);
            throw;
        }
    }
}

void DataSet::setFiltered(bool on)
{
    if (m_filtered == on)
        return;
    if (isActive())
        checkBrowseMode();
    // If the rows cannot be read, the previous setting is restored and read again before the error
    // is rethrown.
    m_filtered = on;
    if (isActive()) {
        try {
            requery(false);
        } catch (...) {
            m_filtered = !on;
            requery(false);
            throw;
        }
    }
}

void DataSet::setMasterSource(DataSet *master, const QString &masterFields, const QString &detailFields)
{
    if (isActive())
        checkBrowseMode();
    m_link.set(master, splitFieldList(masterFields), splitFieldList(detailFields),
               master ? defaultLinkFields() : QStringList());
    // An active detail takes the new master's range and reloads at once.
    if (isActive()) {
        m_link.setRange(m_link.masterValues());
        requery(false);
    }
}

// Runs inside the master's signals: nothing may leave it. The master has had this detail's pending
// edit posted before it changed (prepareDetails), so what remains is reading the rows.
void DataSet::masterChanged() noexcept
{
    try {
        if (!isActive() || !m_link.isLinked())
            return;
        const QVariantList values = m_link.masterValues();
        // Nothing is read when the master's values are the ones the current rows were read for.
        if (m_link.isCurrent(values))
            return;
        checkBrowseMode();
        m_link.setRange(values);
        requery(false);
    } catch (const EngineError &e) {
        failRows(e);
    } catch (const std::exception &e) {
        failRows(EngineError(ErrorCode::General, exceptionReason(e)));
    }
}

} // namespace lerk
