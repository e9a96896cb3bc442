/*
 * Binds a detail dataset to a master dataset. set registers the detail in the master's list of
 * details. It also connects the master's current, reset, state, update and linked field change
 * signals to the onChange callback. masterValues reads the current values of the linked master
 * fields. disconnectAll undoes both the registration and the connections, and the destructor calls
 * it.
 */
#include "MasterLink.h"

#include "DataSet.h"

namespace lerk {

MasterLink::~MasterLink()
{
    disconnectAll();
}

void MasterLink::disconnectAll()
{
    for (const auto &c : std::as_const(m_connections))
        QObject::disconnect(c);
    m_connections.clear();
    if (m_master)
        m_master->m_details.removeAll(&m_detail);
}

void MasterLink::set(DataSet *master, const QStringList &masterFields, const QStringList &detailFields,
                     const QStringList &defaultDetailFields)
{
    // Detaches from any earlier master before binding the new one. A null master leaves the link
    // empty.
    disconnectAll();
    m_master = master;
    m_masterFields = masterFields;
    m_detailFields = detailFields;
    m_rangeValid = false;
    if (!master)
        return;
    if (m_detailFields.isEmpty())
        m_detailFields = defaultDetailFields.mid(0, m_masterFields.size());
    master->m_details << &m_detail;
    // onChange is checked when a signal fires, so it may be assigned after set.
    auto changed = [this] {
        if (onChange)
            onChange();
    };
    // With the detail as context object, these connections also end when the detail is destroyed.
    m_connections << QObject::connect(master, &DataSet::currentChanged, &m_detail, changed);
    m_connections << QObject::connect(master, &DataSet::rowsReset, &m_detail, changed);
    m_connections << QObject::connect(master, &DataSet::stateChanged, &m_detail, changed);
    m_connections << QObject::connect(master, &DataSet::rowUpdated, &m_detail, changed);
    // Only changes to one of the linked master fields, matched ignoring case, count.
    m_connections << QObject::connect(master, &DataSet::fieldChanged, &m_detail, [this, changed](Field *f) {
        for (const QString &n : std::as_const(m_masterFields))
            if (n.compare(f->name(), Qt::CaseInsensitive) == 0)
                changed();
    });
    // Forgets a destroyed master so later calls do not touch it.
    m_connections << QObject::connect(master, &QObject::destroyed, &m_detail, [this] { m_master = nullptr; });
}

// One entry per master field name, null when that field is missing or the master is inactive. The
// list is empty when there is no master.
QVariantList MasterLink::masterValues() const
{
    QVariantList values;
    if (!m_master)
        return values;
    for (const QString &name : m_masterFields) {
        Field *f = m_master->findField(name);
        values << (f && m_master->isActive() ? f->value() : QVariant());
    }
    return values;
}

} // namespace lerk
