#pragma once

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <functional>

namespace lerk {

class DataSet;

// A detail's link to its master: the detail shows the rows whose detail fields equal the master's
// current values of the master fields. The link follows the master's signals and hands each change to
// onChange; the master knows its details so that it can have their pending edits posted before it
// moves (see DataSet::checkBrowseMode).
class MasterLink
{
public:
    explicit MasterLink(DataSet &detail) : m_detail(detail) {}
    ~MasterLink();
    MasterLink(const MasterLink &) = delete;
    MasterLink &operator=(const MasterLink &) = delete;

    // detailFields may be empty: then the first fields of defaultDetailFields, one per master field.
    void set(DataSet *master, const QStringList &masterFields, const QStringList &detailFields,
             const QStringList &defaultDetailFields);
    DataSet *master() const { return m_master; }
    bool isLinked() const { return !m_master.isNull(); }
    const QStringList &masterFields() const { return m_masterFields; }
    const QStringList &detailFields() const { return m_detailFields; }

    // The master's current values of the master fields (empty values while it is closed).
    QVariantList masterValues() const;
    // The values the detail's rows were last read for.
    const QVariantList &range() const { return m_range; }
    void setRange(const QVariantList &values)
    {
        m_range = values;
        m_rangeValid = true;
    }
    // After a failed read: the next master change reads again even when its values are the same.
    void forgetRange() { m_rangeValid = false; }
    bool isCurrent(const QVariantList &values) const { return m_rangeValid && values == m_range; }

    std::function<void()> onChange; // the detail's reaction; must not throw (it runs inside signals)

private:
    void disconnectAll();

    DataSet &m_detail;
    QPointer<DataSet> m_master;
    QStringList m_masterFields;
    QStringList m_detailFields;
    QVariantList m_range;
    bool m_rangeValid = false;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace lerk
