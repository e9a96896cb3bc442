/*
 * Builds the table, index and relation definitions of the shared data directory and of the
 * workstation's own directory, and creates whatever is missing of them. Small factories in the
 * anonymous namespace make FieldDef and IndexDef values; sharedTables, localTables and
 * sharedRelations assemble fresh lists from them on each call, and table() searches both lists by
 * name. ensureSchema first hands the definitions to the session through expectSchema, then opens
 * each alias's database with CreateIfMissing and, in one transaction per database, creates only
 * the absent tables plus the relations whose master it has just created. The protocol key (CISLO,
 * OS, DATUM, OKRUH) is shared by Protokol's primary index, two Zavady indexes and the
 * ProtokolZavady relation, so changing it changes all of them.
 */
#include "Schema.h"

#include "Database.h"
#include "DefaultAliases.h"
#include "EngineError.h"
#include "Session.h"

namespace lerk::schema {

namespace {

// Text field under the FieldDef's default collation, unlike code(), which asks for Binary.
FieldDef text(const char *name, int size)
{
    return FieldDef{QString::fromLatin1(name), FieldType::Text, size};
}

// A code or key: ordered by character code, as its indexes keep it, never the Czech way.
FieldDef code(const char *name, int size)
{
    return FieldDef{QString::fromLatin1(name), FieldType::Text, size, Collation::Binary};
}

// Field whose type alone describes it: the size is always passed as 0, while text() and code()
// take a width from the caller.
FieldDef typed(const char *name, FieldType type)
{
    return FieldDef{QString::fromLatin1(name), type, 0};
}

// The defaults make a plain non-unique, case-sensitive, ascending index. The flags are positional,
// so a descending index must also pass the two before it (Sestup passes false, true, true).
IndexDef index(const char *name, const QStringList &fields, bool unique = false, bool caseInsensitive = false,
               bool descending = false)
{
    IndexDef idx;
    idx.name = QString::fromLatin1(name);
    idx.fields = fields;
    idx.unique = unique;
    idx.caseInsensitive = caseInsensitive;
    idx.descending = descending;
    return idx;
}

// One builder for Protokol and ProtokolE, so both tables get the same columns in the same order. A
// field added here appears in both.
QList<FieldDef> protokolFields()
{
    return {code("CISLO", 5),
            code("OSP", 2),
            code("OKRUH", 4),
            typed("DATUM", FieldType::Date),
            text("JMENO", 20),
            typed("PZ", FieldType::Short),
            typed("PN", FieldType::Short),
            code("OS", 2)};
}

// Shared by Zavady and ZavadyE in the same way. IN is the AutoInc column that completes the
// protocol key in Zavady's indexes, so that rows of one protocol stay distinct.
QList<FieldDef> zavadyFields()
{
    return {code("CISLO", 5),
            code("OS", 2),
            typed("DATUM", FieldType::Date),
            code("OKRUH", 4),
            typed("IN", FieldType::AutoInc),
            code("SILNICE", 10),
            typed("PORADI", FieldType::Integer),
            text("USEK", 40),
            code("DRUH", 3),
            code("CAS", 3),
            typed("ODSTRANENO", FieldType::Logical),
            typed("DATUMO", FieldType::Date),
            text("ZAVADA", 70),
            text("POPIS", 45),
            typed("TERMINO", FieldType::Date),
            typed("KM", FieldType::Number)};
}

// The order matters: it is the column order of Protokol's primary index, the leading columns of
// Zavady's Protokol index, and both sides of the ProtokolZavady relation. The data module keeps an
// equal list of its own.
const QStringList ProtocolKey = {QStringLiteral("CISLO"), QStringLiteral("OS"), QStringLiteral("DATUM"),
                                 QStringLiteral("OKRUH")};

// The planned weeks of one district's patrols.
TableDef tydenTable()
{
    // Built by a function because both sharedTables and localTables include it, so each directory
    // gets its own Tyden with the same columns and index.
    TableDef tyden;
    tyden.name = QStringLiteral("Tyden");
    tyden.fields = {code("Okruh", 4), typed("Tyden", FieldType::Number)};
    tyden.indexes = {index("Okruh", {QStringLiteral("Okruh")})};
    return tyden;
}

} // namespace

// Rebuilt on every call: table() and ensureSchema call it again each time and get equal lists.
QList<TableDef> sharedTables()
{
    QList<TableDef> out;

    TableDef uzivatel;
    uzivatel.name = QStringLiteral("Uzivatel");
    uzivatel.fields = {text("Jmeno", 15),
                       typed("DatumP", FieldType::Date),
                       typed("CasP", FieldType::Time),
                       typed("Kod", FieldType::Integer),
                       typed("Datum", FieldType::Date),
                       typed("CasU", FieldType::Time),
                       code("Klic", 30)};
    // Primary is unique over name, date and time. KlicX is unique and case-insensitive, so two
    // keys that differ only in case collide. Sestup covers the same columns as DatumCas but is
    // descending, so it lists the latest date and time first.
    uzivatel.indexes = {
        index("Primary", {QStringLiteral("Jmeno"), QStringLiteral("DatumP"), QStringLiteral("CasP")}, true),
        index("KlicX", {QStringLiteral("Klic")}, true, true),
        index("DatumCas", {QStringLiteral("DatumP"), QStringLiteral("CasP")}, false, true),
        index("Sestup", {QStringLiteral("DatumP"), QStringLiteral("CasP")}, false, true, true)};
    out << uzivatel;

    TableDef hesla;
    hesla.name = QStringLiteral("Hesla");
    hesla.fields = {text("Jmeno", 15), code("Heslo", 10), typed("Kod", FieldType::Integer), code("OS", 40)};
    hesla.indexes = {index("Jmeno", {QStringLiteral("Jmeno")})};
    out << hesla;

    TableDef podnik;
    podnik.name = QStringLiteral("Podnik");
    podnik.fields = {text("Podnik", 30), code("ICO", 10),  code("DIC", 14),
                     text("Adresa", 50), code("Heslo", 6), typed("Rok", FieldType::Integer)};
    // Podnik declares no index.
    out << podnik;

    TableDef os;
    os.name = QStringLiteral("Os");
    os.fields = {code("OS", 2), text("STREDISKO", 20)};
    os.indexes = {index("Primary", {QStringLiteral("OS")}, true)};
    out << os;

    TableDef ciszav;
    ciszav.name = QStringLiteral("Ciszav");
    ciszav.fields = {code("DRUH", 3), text("Popis", 50), typed("Vyber", FieldType::Logical),
                     text("Poznamka", 50)};
    ciszav.indexes = {index("Primary", {QStringLiteral("DRUH")}, true)};
    out << ciszav;

    TableDef okruh;
    okruh.name = QStringLiteral("Okruh");
    okruh.fields = {code("OS", 2),
                    code("OKRUH", 4),
                    typed("POCTYDEN", FieldType::Number),
                    typed("PRICTI", FieldType::Number),
                    text("CESTMISTR", 15),
                    typed("DELKA", FieldType::Number),
                    typed("P", FieldType::Short)};
    // The unique key includes POCTYDEN, so one OS and OKRUH may occur in several rows with
    // different POCTYDEN. The Okruh index on OKRUH alone is therefore non-unique.
    okruh.indexes = {
        index("Primary", {QStringLiteral("OS"), QStringLiteral("OKRUH"), QStringLiteral("POCTYDEN")}, true),
        index("Okruh", {QStringLiteral("OKRUH")})};
    out << okruh;

    TableDef silnice;
    silnice.name = QStringLiteral("Silnice");
    silnice.fields = {code("OKRUH", 4),    code("TRIDA", 1),
                      code("SILNICE1", 6), typed("PORADI", FieldType::Short),
                      text("POPIS", 50),   code("Silnice", 10)};
    // Primary makes a road section unique by district, class, road and order. OkruhPoradi
    // (non-unique) matches the Okruh;PORADI lookups that the data module makes into Silnice.
    silnice.indexes = {index("Primary",
                             {QStringLiteral("OKRUH"), QStringLiteral("TRIDA"), QStringLiteral("SILNICE1"),
                              QStringLiteral("PORADI")},
                             true),
                       index("OkruhPoradi", {QStringLiteral("OKRUH"), QStringLiteral("PORADI")})};
    out << silnice;

    out << tydenTable();

    TableDef protokol;
    protokol.name = QStringLiteral("Protokol");
    protokol.fields = protokolFields();
    // A second protocol with the same four key values breaks this unique index and ends in a
    // KeyViolation.
    protokol.indexes = {index("Primary", ProtocolKey, true)};
    out << protokol;

    TableDef zavady;
    zavady.name = QStringLiteral("Zavady");
    zavady.fields = zavadyFields();
    // The first index serves the order of the entry window and the relation to the protocols; the others
    // the defect query's order and the overview filters by centre and by removal. The removal index goes on
    // in the protocols' order, so that the overview of removed defects (nine in ten of a register) reads its
    // rows in order from the index alone instead of sorting them all before the first page shows.
    zavady.indexes = {index("Protokol", ProtocolKey + QStringList{QStringLiteral("IN")}),
                      index("OkruhPoradi", {QStringLiteral("OKRUH"), QStringLiteral("PORADI"),
                                            QStringLiteral("KM"), QStringLiteral("DATUM")}),
                      index("OS", {QStringLiteral("OS")}),
                      index("Odstraneno", QStringList{QStringLiteral("ODSTRANENO")} + ProtocolKey +
                                              QStringList{QStringLiteral("IN")})};
    out << zavady;

    // The exchange tables carry no keys: they only pass rows through.
    TableDef protokolE;
    protokolE.name = QStringLiteral("ProtokolE");
    // Same builder as Protokol, so the exchange table's columns match it exactly.
    protokolE.fields = protokolFields();
    out << protokolE;

    TableDef zavadyE;
    zavadyE.name = QStringLiteral("ZavadyE");
    // Same builder as Zavady, including the IN column.
    zavadyE.fields = zavadyFields();
    out << zavadyE;

    return out;
}

QList<TableDef> localTables()
{
    // PARAM declares no index.
    TableDef param;
    param.name = QStringLiteral("PARAM");
    param.fields = {typed("DruhT", FieldType::Logical),
                    code("Druh", 3),
                    typed("ROK", FieldType::Integer),
                    typed("RokT", FieldType::Logical),
                    typed("RokOD", FieldType::Integer),
                    typed("RokDO", FieldType::Integer),
                    typed("CisloT", FieldType::Logical),
                    typed("CisloOD", FieldType::Integer),
                    typed("CisloDO", FieldType::Integer),
                    typed("DatumUzT", FieldType::Logical),
                    typed("DatumUzOd", FieldType::Date),
                    typed("DatumUzDo", FieldType::Date),
                    typed("DatumUkT", FieldType::Logical),
                    typed("DatumUkOd", FieldType::Date),
                    typed("DatumUkDo", FieldType::Date),
                    typed("DatumPrT", FieldType::Logical),
                    typed("DatumPrOd", FieldType::Date),
                    typed("DatumPrDo", FieldType::Date),
                    typed("Tridit", FieldType::Integer),
                    typed("Obsahuji", FieldType::Integer),
                    typed("NazevT", FieldType::Logical),
                    text("Nazev", 150),
                    typed("ICOT", FieldType::Logical),
                    code("ICO", 10),
                    typed("Prij_jmenoT", FieldType::Logical),
                    text("Prij_Jmeno", 30),
                    typed("Filtr", FieldType::Logical),
                    typed("SkupinaT", FieldType::Logical),
                    code("Skupina", 3),
                    typed("DatumUhOd", FieldType::Date),
                    typed("DatumUhDo", FieldType::Date),
                    typed("Ukoncene", FieldType::Logical),
                    typed("Platne", FieldType::Logical),
                    text("P_jmeno", 15),
                    typed("P_kod", FieldType::Integer),
                    typed("P_DatumP", FieldType::Date),
                    typed("P_CasP", FieldType::Time),
                    code("Klic", 30),
                    code("Silnice", 1),
                    code("CSilnice", 12),
                    code("CESTA", 100),
                    text("Tisk", 100),
                    code("OkruhP", 4),
                    code("SilniceP", 10),
                    code("OS", 2),
                    code("Import", 100),
                    code("Export", 100)};
    // The schedule the districts window prints is each workstation's own: two workstations printing
    // at the same moment never meet in it.
    return {param, tydenTable()};
}

// Each relation pairs master and detail columns by position. ensureTables creates a relation only
// together with its newly created master.
QList<RelationDef> sharedRelations()
{
    RelationDef protokolZavady;
    protokolZavady.name = QStringLiteral("ProtokolZavady");
    protokolZavady.master = QStringLiteral("Protokol");
    protokolZavady.masterFields = ProtocolKey;
    protokolZavady.detail = QStringLiteral("Zavady");
    protokolZavady.detailFields = ProtocolKey;

    RelationDef okruhSilnice;
    okruhSilnice.name = QStringLiteral("OkruhSilnice");
    okruhSilnice.master = QStringLiteral("Okruh");
    okruhSilnice.masterFields = {QStringLiteral("OKRUH")};
    okruhSilnice.detail = QStringLiteral("Silnice");
    okruhSilnice.detailFields = {QStringLiteral("OKRUH")};

    return {protokolZavady, okruhSilnice};
}

TableDef table(const QString &name)
{
    // Shared tables are searched before local ones. Tyden exists in both lists, so table("Tyden")
    // always returns the shared entry; both are built by tydenTable and so are equal.
    for (const QList<TableDef> &set : {sharedTables(), localTables()})
        for (const TableDef &def : set)
            if (def.name.compare(name, Qt::CaseInsensitive) == 0)
                return def;
    // Reached only when neither list has the name.
    throw EngineError(ErrorCode::UnknownTable, QStringLiteral("Tabulka \"%1\" neexistuje.").arg(name));
}

} // namespace lerk::schema

namespace lerk {

namespace {

// The hasTable check makes repeated runs harmless: an existing table is neither recreated nor
// altered. commit is reached only when every creation succeeded.
QStringList ensureTables(Database &db, const QList<TableDef> &tables, const QList<RelationDef> &relations)
{
    QStringList created;
    Transaction t(db);
    for (const TableDef &def : tables) {
        if (db.hasTable(def.name))
            continue;
        db.createTable(def);
        created << def.name;
    }
    // A relation lives with its master table: a master that already existed keeps the one it has.
    for (const RelationDef &rel : relations)
        if (created.contains(rel.master, Qt::CaseInsensitive))
            db.createRelation(rel);
    // Tables and relations are committed together.
    t.commit();
    return created;
}

} // namespace

// Registration only: nothing is opened or created here. ensureSchema calls it before it opens any
// database.
void expectSchema(Session &session)
{
    session.setExpectedTables(DataAlias, schema::sharedTables());
    session.setExpectedTables(LocalAlias, schema::localTables());
}

QStringList ensureSchema(Session &session)
{
    expectSchema(session);
    // The shared directory is set up before the local one, and the local one gets no relations.
    // The names are not prefixed by directory, so "Tyden" can appear twice in the result.
    QStringList created = ensureTables(session.database(DataAlias, Database::OpenMode::CreateIfMissing),
                                       schema::sharedTables(), schema::sharedRelations());
    created << ensureTables(session.database(LocalAlias, Database::OpenMode::CreateIfMissing),
                            schema::localTables(), {});
    return created;
}

} // namespace lerk
