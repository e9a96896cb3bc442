/*
 * Fills the lookup fields of rows from other tables. setUp makes one Lookup per lookup field,
 * recording its database and the positions and types of the row's key fields. On its first
 * resolve, each lookup reads the target table's definition for the real table name and the result
 * field's type, then takes one of two paths. A cached lookup loads the whole table into a map
 * keyed by key text until it is invalidated. Any other lookup runs one query per call for the
 * distinct complete keys of the rows. m_statements counts every query either path runs.
 */
#include "LookupResolver.h"

#include "DataSet.h"
#include "Database.h"
#include "FieldList.h"
#include "Session.h"

namespace lerk {

namespace {
// Placed between key parts so that a key of several columns becomes one hash string.
const QChar KeySeparator(0x1f);

// Example: stored keys 12 and "A" give "12", the separator, then "A"; a one-part key is just its
// own text, and a null part adds empty text.
QString keyText(const QVariantList &storedKeys)
{
    QString out;
    for (int i = 0; i < storedKeys.size(); ++i) {
        if (i > 0)
            out += KeySeparator;
        out += storedKeys[i].toString();
    }
    return out;
}
} // namespace

// The state of one lookup field, kept across resolve calls until setUp or clear.
struct LookupResolver::Lookup
{
    Field *field = nullptr;
    Database *database = nullptr;
    // Parallel to keyTypes and to the lookup's tableKeyFields, in the order the lookup lists its
    // key fields.
    QList<int> keyIndexes; // this dataset's key fields
    QList<FieldType> keyTypes;
    bool typed = false;
    // Stays Text when the target table has no field named like the result field.
    FieldType resultType = FieldType::Text;
    QString tableName; // real name, known once typed
    // False makes the next cached resolve re-read the whole table.
    bool loaded = false;
    QHash<QString, QVariant> cache; // cached lookups: the whole table by key text
};

LookupResolver::LookupResolver() = default;
LookupResolver::~LookupResolver() = default;

// Clearing first makes each call replace the earlier setup. A key field missing from the list
// throws UnknownField, leaving only the lookups built before it.
void LookupResolver::setUp(const FieldList &fields, Session &session, Database &home)
{
    m_lookups.clear();
    for (Field *f : fields.fields()) {
        if (f->kind() != Field::Kind::Lookup)
            continue;
        auto l = std::make_unique<Lookup>();
        l->field = f;
        // An empty alias means the lookup's table lives in the home database.
        l->database = f->lookup().alias.isEmpty() ? &home : &session.database(f->lookup().alias);
        for (const QString &k : f->lookup().keyFields) {
            Field *kf = fields.find(k);
            if (!kf)
                throw EngineError(
                    ErrorCode::UnknownField,
                    QStringLiteral("Klíčové pole %1 vyhledávacího pole %2 neexistuje.").arg(k, f->name()));
            l->keyIndexes << kf->index();
            l->keyTypes << kf->type();
        }
        m_lookups.push_back(std::move(l));
    }
}

void LookupResolver::clear()
{
    m_lookups.clear();
}

// Each database appears once, in the order of the first lookup that uses it.
QList<Database *> LookupResolver::databases() const
{
    QList<Database *> out;
    for (const auto &l : m_lookups)
        if (!out.contains(l->database))
            out << l->database;
    return out;
}

// Compares against the table name as the lookup definition writes it, ignoring case. Non-cached
// lookups are reset too, though their path never reads the map.
bool LookupResolver::invalidate(const QString &table)
{
    bool any = false;
    for (auto &l : m_lookups) {
        if (l->field->lookup().table.compare(table, Qt::CaseInsensitive) == 0) {
            l->loaded = false;
            l->cache.clear();
            any = true;
        }
    }
    return any;
}

void LookupResolver::invalidateAll()
{
    for (auto &l : m_lookups) {
        l->loaded = false;
        l->cache.clear();
    }
}

void LookupResolver::resolve(Row *const *rows, int n)
{
    for (auto &l : m_lookups) {
        // Done once per lookup, so later resolve calls do not read the table definition again.
        if (!l->typed) {
            const TableDef &target = l->database->tableDef(l->field->lookup().table);
            if (const FieldDef *rd = target.field(l->field->lookup().resultField))
                l->resultType = rd->type;
            l->tableName = target.name;
            l->typed = true;
        }
        if (l->field->lookup().cached)
            resolveCached(*l, rows, n);
        else
            resolveBatch(*l, rows, n);
    }
}

void LookupResolver::resolveCached(Lookup &l, Row *const *rows, int n)
{
    const Field::LookupDef &def = l.field->lookup();
    // Duplicate keys in the table keep the first row read, matching the batch path.
    if (!l.loaded) {
        QStringList cols;
        for (const QString &k : def.tableKeyFields)
            cols << quoteIdentifier(k);
        QSqlQuery q =
            l.database->exec(QStringLiteral("SELECT %1, %2 FROM %3")
                                 .arg(cols.join(QStringLiteral(", ")), quoteIdentifier(def.resultField),
                                      quoteIdentifier(l.tableName)),
                             {}, def.table);
        ++m_statements;
        l.cache.clear();
        while (q.next()) {
            QVariantList key;
            for (int i = 0; i < cols.size(); ++i)
                key << q.value(i);
            const QString text = keyText(key);
            if (!l.cache.contains(text))
                l.cache.insert(text, DataSet::fromStorage(q.value(int(cols.size())), l.resultType));
        }
        l.loaded = true;
    }
    for (int r = 0; r < n; ++r) {
        Row &row = *rows[r];
        QVariantList key;
        bool complete = true;
        // Stops at the first null key part. A row with any null key gets a null result instead of
        // a lookup.
        for (int i = 0; i < l.keyIndexes.size() && complete; ++i) {
            const QVariant k = row.value(l.keyIndexes[i]);
            complete = !k.isNull();
            // Converting to the stored form makes the key text match the text of the stored
            // columns read into the map.
            key << DataSet::toStorage(k, l.keyTypes[i]);
        }
        // A complete key absent from the map also yields a null QVariant.
        row[l.field->index()] = complete ? l.cache.value(keyText(key)) : QVariant();
    }
}

// Example: rows keyed 5, 7, 5 give keys [5, 7] and rowKey [0, 1, 0], so one query asks "k IN (?,
// ?)" with binds 5 and 7.
void LookupResolver::resolveBatch(Lookup &l, Row *const *rows, int n)
{
    const Field::LookupDef &def = l.field->lookup();
    // The distinct complete keys of the batch, and which rows want each.
    QHash<QString, int> keyOf;
    QList<QVariantList> keys;
    std::vector<int> rowKey(size_t(n), -1);
    for (int r = 0; r < n; ++r) {
        QVariantList key;
        bool complete = true;
        for (int i = 0; i < l.keyIndexes.size() && complete; ++i) {
            const QVariant k = rows[r]->value(l.keyIndexes[i]);
            complete = !k.isNull();
            key << DataSet::toStorage(k, l.keyTypes[i]);
        }
        (*rows[r])[l.field->index()] = QVariant();
        if (!complete)
            continue;
        const QString text = keyText(key);
        auto it = keyOf.find(text);
        if (it == keyOf.end()) {
            it = keyOf.insert(text, int(keys.size()));
            keys << key;
        }
        rowKey[size_t(r)] = *it;
    }
    // No complete key means no query is run and no statement is counted.
    if (keys.isEmpty())
        return;
    QStringList cols;
    for (const QString &k : def.tableKeyFields)
        cols << quoteIdentifier(k);
    QString where;
    QVariantList binds;
    // A single key column uses IN. Several columns use one bracketed AND term per key joined by
    // OR, so keys (1, x) and (2, y) bind 1, x, 2, y in that order.
    if (cols.size() == 1) {
        QStringList marks(keys.size(), QStringLiteral("?"));
        where = cols[0] + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        for (const QVariantList &k : std::as_const(keys))
            binds << k[0];
    } else {
        QStringList terms;
        for (int i = 0; i < cols.size(); ++i)
            terms << cols[i] + QStringLiteral(" = ?");
        const QString one = QLatin1Char('(') + terms.join(QStringLiteral(" AND ")) + QLatin1Char(')');
        QStringList alternatives(keys.size(), one);
        where = alternatives.join(QStringLiteral(" OR "));
        for (const QVariantList &k : std::as_const(keys))
            binds << k;
    }
    QSqlQuery q = l.database->exec(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4")
                                       .arg(cols.join(QStringLiteral(", ")), quoteIdentifier(def.resultField),
                                            quoteIdentifier(l.tableName), where),
                                   binds, def.table);
    ++m_statements;
    // Stored columns compare exactly, so every row returned carries one of the asked keys as it was
    // asked; the first row of a key wins, as a single-row search would.
    QHash<QString, QVariant> found;
    while (q.next()) {
        QVariantList key;
        for (int i = 0; i < cols.size(); ++i)
            key << q.value(i);
        const QString text = keyText(key);
        if (!found.contains(text))
            found.insert(text, DataSet::fromStorage(q.value(int(cols.size())), l.resultType));
    }
    // Resolved once per distinct key, then copied to every row that shares it.
    std::vector<QVariant> resultOfKey(size_t(keys.size()));
    for (int k = 0; k < keys.size(); ++k)
        resultOfKey[size_t(k)] = found.value(keyText(keys[k]));
    for (int r = 0; r < n; ++r)
        if (rowKey[size_t(r)] >= 0)
            (*rows[r])[l.field->index()] = resultOfKey[size_t(rowKey[size_t(r)])];
}

} // namespace lerk
