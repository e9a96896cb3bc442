#pragma once

#include "Field.h"
#include "TableDef.h"

#include <QList>
#include <QStringList>
#include <memory>
#include <vector>

namespace lerk {

class DataSet;

// The fields of a dataset: its stored fields (all of the source's, or a chosen list in that order),
// then the calculated and lookup fields added to it. Field objects and their settings survive a
// rebuild as long as the field keeps its name and type.
class FieldList
{
public:
    explicit FieldList(DataSet &owner) : m_owner(owner) {}

    bool isBuilt() const { return m_built; }
    void invalidate() { m_built = false; }
    // Builds from the source's stored definitions; throws UnknownField for a chosen name it lacks.
    void build(const QList<FieldDef> &defs, const QString &displayName);

    void setChosenNames(const QStringList &names) { m_chosen = names; }
    const QList<Field *> &fields() const { return m_fields; }
    int count() const { return int(m_fields.size()); }
    int storedCount() const { return m_storedCount; }
    bool hasDerived() const { return m_storedCount != m_fields.size(); }
    Field *find(const QString &name) const; // without case
    Field *findStored(const QString &name) const;
    // Width of a row: every field plus the row version.
    int rowWidth() const { return int(m_fields.size()) + 1; }

    Field &addDerived(Field::Kind kind, const QString &name, FieldType type, int size, const QString &label);

private:
    DataSet &m_owner;
    std::vector<std::unique_ptr<Field>> m_store;
    QList<Field *> m_fields;
    QStringList m_chosen;
    int m_storedCount = 0;
    bool m_built = false;
};

} // namespace lerk
