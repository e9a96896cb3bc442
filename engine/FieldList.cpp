/*
 * Rebuilds a dataset's field list from the source's stored definitions, putting the chosen fields
 * (or all stored fields) first and then the derived fields added earlier. Each rebuild makes new
 * Field objects, numbered by their position. It copies display settings and handlers over from the
 * matching old objects. find searches every field, while findStored searches only the stored
 * prefix that build records.
 */
#include "FieldList.h"

#include "EngineError.h"

#include <algorithm>

namespace lerk {

namespace {
std::unique_ptr<Field> copySettings(std::unique_ptr<Field> to, const Field &from)
{
    // A label equal to the name is not carried over, so the new field starts with an empty label
    // rather than a fixed copy of the name.
    to->setDisplayLabel(from.displayLabel() == from.name() ? QString() : from.displayLabel());
    to->setDisplayFormat(from.displayFormat());
    to->setVisible(from.isVisible());
    to->setLookup(from.lookup());
    to->onChange = from.onChange;
    to->onValidate = from.onValidate;
    return to;
}
} // namespace

void FieldList::build(const QList<FieldDef> &defs, const QString &displayName)
{
    QList<FieldDef> chosen;
    // With no chosen names, every definition is taken in the source's order; otherwise the chosen
    // order wins and names match without case.
    if (m_chosen.isEmpty()) {
        chosen = defs;
    } else {
        for (const QString &name : std::as_const(m_chosen)) {
            auto it = std::find_if(defs.begin(), defs.end(), [&](const FieldDef &d) {
                return d.name.compare(name, Qt::CaseInsensitive) == 0;
            });
            if (it == defs.end())
                throw EngineError(
                    ErrorCode::UnknownField,
                    QStringLiteral("Pole %1 v datové sadě %2 neexistuje.").arg(name, displayName));
            chosen << *it;
        }
    }
    // Derived fields added before the stored ones were known keep their settings; stored fields keep
    // theirs while name and type stay (a new statement of a query may change them).
    std::vector<std::unique_ptr<Field>> derived;
    std::vector<std::unique_ptr<Field>> stored;
    // The old objects are destroyed when build returns, so Field pointers taken from fields() or
    // find() before a rebuild must not be used after it.
    for (auto &f : m_store)
        (f->isStored() ? stored : derived).push_back(std::move(f));
    m_store.clear();
    m_fields.clear();
    for (const FieldDef &d : chosen) {
        auto f =
            std::make_unique<Field>(m_owner, int(m_store.size()), Field::Kind::Data, d.name, d.type, d.size);
        // A field whose type changed, say from Text to Integer, starts with default settings.
        auto existing = std::find_if(stored.begin(), stored.end(), [&](const std::unique_ptr<Field> &s) {
            return s->name().compare(d.name, Qt::CaseInsensitive) == 0 && s->type() == d.type;
        });
        if (existing != stored.end())
            f = copySettings(std::move(f), **existing);
        f->setCollation(d.collation);
        m_fields << f.get();
        m_store.push_back(std::move(f));
    }
    // Set before the derived fields are appended; for example, 5 stored and 2 derived fields give
    // storedCount 5 and count 7.
    m_storedCount = int(m_store.size());
    for (auto &old : derived) {
        auto f = copySettings(std::make_unique<Field>(m_owner, int(m_store.size()), old->kind(), old->name(),
                                                      old->type(), old->size()),
                              *old);
        m_fields << f.get();
        m_store.push_back(std::move(f));
    }
    m_built = true;
}

Field *FieldList::find(const QString &name) const
{
    for (Field *f : m_fields)
        if (f->name().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

Field *FieldList::findStored(const QString &name) const
{
    for (int i = 0; i < m_storedCount; ++i)
        if (m_fields[i]->name().compare(name, Qt::CaseInsensitive) == 0)
            return m_fields[i];
    return nullptr;
}

Field &FieldList::addDerived(Field::Kind kind, const QString &name, FieldType type, int size,
                             const QString &label)
{
    auto f = std::make_unique<Field>(m_owner, int(m_store.size()), kind, name, type, size);
    f->setDisplayLabel(label);
    m_fields << f.get();
    m_store.push_back(std::move(f));
    return *m_fields.last();
}

} // namespace lerk
