/*
 * Brings the stored designation of every section of "Silnice" up to date with one UPDATE that
 * builds the text in SQL from class and road number, writes only rows whose value differs, and
 * notifies listeners only if any changed.
 */
#include "RoadDesignationUpdate.h"

#include "ColumnInfo.h"
#include "Database.h"
#include "TableDef.h"

namespace lerk {

int storeRoadDesignations(Database &db)
{
    const TableDef &def = db.tableDef(QStringLiteral("Silnice"));
    const QString table = quoteIdentifier(def.name);
    const QString trida = quoteIdentifier(QStringLiteral("TRIDA"));
    const QString number = quoteIdentifier(QStringLiteral("SILNICE1"));
    const QString stored = quoteIdentifier(QStringLiteral("Silnice"));
    const QString version = quoteIdentifier(RowVersionColumn);
    // The cut length falls back to 10 unless a field named Silnice, in any case, gives a positive
    // size.
    int size = 10;
    for (const FieldDef &f : def.fields)
        if (f.name.compare(QStringLiteral("Silnice"), Qt::CaseInsensitive) == 0 && f.size > 0)
            size = f.size;
    // The same text RoadDesignation gives, as the field stores it: an empty designation is no value.
    const QString designation =
        QStringLiteral("CASE WHEN %2 IS NULL OR %2 = '' THEN NULL ELSE substr(CASE %1 WHEN ? THEN ? "
                       "WHEN ? THEN ? WHEN ? THEN ? ELSE ? END || %2, 1, ?) END")
            .arg(trida, number);
    // Bound in placeholder order: three class/prefix pairs, the fallback prefix, then the cut
    // length; e.g. class 2, number 35 gives "II/35". The designation occurs twice in the
    // statement, so the list is bound twice.
    const QVariantList prefixes = {
        QStringLiteral("1"), QStringLiteral("I/"),   QStringLiteral("2"),  QStringLiteral("II/"),
        QStringLiteral("3"), QStringLiteral("III/"), QStringLiteral("?/"), size};
    Transaction t(db);
    // "IS NOT" compares NULLs as values, so a row whose stored and computed designations are both
    // NULL is not rewritten.
    const int changed =
        db.execAffected(QStringLiteral("UPDATE %1 SET %2 = %3, %4 = %4 + 1 WHERE %2 IS NOT %3")
                            .arg(table, stored, designation, version),
                        prefixes + prefixes, def.name);
    t.commit();
    if (changed > 0)
        db.notifyChanged(def.name);
    return changed;
}

} // namespace lerk
