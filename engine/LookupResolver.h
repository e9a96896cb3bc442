#pragma once

#include "Row.h"

#include <QHash>
#include <memory>
#include <vector>

namespace lerk {

class Database;
class Field;
class FieldList;
class Session;

// Fills the lookup fields of rows. A cached lookup reads its table once into a map and keeps it until
// the table changes; any other lookup asks its table once per batch of rows (a page), for the distinct
// keys of the batch, never once per row.
class LookupResolver
{
public:
    LookupResolver();
    ~LookupResolver();
    LookupResolver(const LookupResolver &) = delete;
    LookupResolver &operator=(const LookupResolver &) = delete;

    // Takes the lookup fields of the list; home is the database of lookups that name no alias.
    void setUp(const FieldList &fields, Session &session, Database &home);
    void clear();
    bool isEmpty() const { return m_lookups.empty(); }
    // The databases whose changes may change a lookup result.
    QList<Database *> databases() const;

    // Fills every lookup field of the rows from their stored key fields. Throws EngineError.
    void resolve(Row *const *rows, int n);
    // Forgets cached maps of lookups into this table; true when there was such a lookup.
    bool invalidate(const QString &table);
    void invalidateAll();

    // Statements run so far to resolve rows (for tests and diagnostics).
    int statementCount() const { return m_statements; }

private:
    struct Lookup;
    void resolveCached(Lookup &l, Row *const *rows, int n);
    void resolveBatch(Lookup &l, Row *const *rows, int n);

    std::vector<std::unique_ptr<Lookup>> m_lookups;
    int m_statements = 0;
};

} // namespace lerk
