/*
 * Owns the program's tables, queries and data sources and, on construction, fixes their fields and
 * wires their event rules. The constructor names each object and then runs setUpTables (labels,
 * index orders, lookup and calculated fields), setUpQueries (statements and query fields) and
 * bindHandlers (field, calc, new-record, post-error and delete-error callbacks routed to member
 * methods). bindHandlers runs last because it fetches fields by name. Duplicate keys on posting
 * become a warning and an abort. A delete refused because of detail rows asks the user, deletes
 * the details and retries, and the detail views are re-read afterwards, as they are after a
 * master's key change. The public operations open, close and lock the tables, filter Protokol, and
 * recount the PZ and PN counts of one protocol or all of them.
 */
#include "TDataModule1.h"

#include "Calendar.h"
#include "Clock.h"
#include "Database.h"
#include "DefaultAliases.h"
#include "FilterSql.h"
#include "ProtocolCounts.h"
#include "Session.h"
#include "Ui.h"

#include <QSqlQuery>
#include <memory>
#include <utility>

namespace lerk {

namespace {

// Used both as ZavadyTable's name and as the detail table of the protocol cascade delete.
const QString Zavady = QStringLiteral("Zavady");
// Must keep the column order of the schema's protocol key, since cascadeDelete passes these names
// with values in this order.
const QStringList ProtocolKey = {QStringLiteral("CISLO"), QStringLiteral("OS"), QStringLiteral("DATUM"),
                                 QStringLiteral("OKRUH")};

// A value inside an apostrophe-quoted filter literal.
QString filterText(const QString &value)
{
    QString out = value;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return out;
}

void label(DataSet &dataSet, const char *field, const QString &text)
{
    dataSet.fieldByName(QString::fromLatin1(field)).setDisplayLabel(text);
}

// The key lists arrive as semicolon-separated strings, e.g. "Okruh;PORADI" becomes {Okruh,
// PORADI}. The LookupDef's sixth member is left at its default, whereas the centre lookup in
// setUpTables sets it to DataAlias.
Field::LookupDef lookup(const QString &keyFields, const QString &table, const QString &tableKeyFields,
                        const QString &resultField, bool cached)
{
    Field::LookupDef def;
    def.keyFields = keyFields.split(QLatin1Char(';'));
    def.table = table;
    def.tableKeyFields = tableKeyFields.split(QLatin1Char(';'));
    def.resultField = resultField;
    def.cached = cached;
    return def;
}

// Zavady's stored fields as the data module shows them: IN completes the key but is not shown.
QStringList zavadyFieldNames()
{
    return {QStringLiteral("CISLO"),      QStringLiteral("OS"),      QStringLiteral("DATUM"),
            QStringLiteral("OKRUH"),      QStringLiteral("SILNICE"), QStringLiteral("PORADI"),
            QStringLiteral("USEK"),       QStringLiteral("DRUH"),    QStringLiteral("CAS"),
            QStringLiteral("ODSTRANENO"), QStringLiteral("DATUMO"),  QStringLiteral("ZAVADA"),
            QStringLiteral("POPIS"),      QStringLiteral("TERMINO"), QStringLiteral("KM")};
}

} // namespace

// Every table, query and source is created with this module as its QObject parent, which deletes
// them with it. The members are references to those objects. SilniceVTable is a second,
// independent view of Silnice, and PARAM and Tyden are opened through the local alias.
TDataModule1::TDataModule1(Session &session, Ui &ui, QObject *parent)
    : QObject(parent), ParamTable(*new Table(session, LocalAlias, QStringLiteral("PARAM"), this)),
      UzivatelTable(*new Table(session, DataAlias, QStringLiteral("Uzivatel"), this)),
      PodnikTable(*new Table(session, DataAlias, QStringLiteral("Podnik"), this)),
      OSTable(*new Table(session, DataAlias, QStringLiteral("Os"), this)),
      OkruhTable(*new Table(session, DataAlias, QStringLiteral("Okruh"), this)),
      SilniceTable(*new Table(session, DataAlias, QStringLiteral("Silnice"), this)),
      SilniceVTable(*new Table(session, DataAlias, QStringLiteral("Silnice"), this)),
      CDruhTable(*new Table(session, DataAlias, QStringLiteral("Ciszav"), this)),
      TydenTable(*new Table(session, LocalAlias, QStringLiteral("Tyden"), this)),
      ProtokolTable(*new Table(session, DataAlias, QStringLiteral("Protokol"), this)),
      ZavadyTable(*new Table(session, DataAlias, Zavady, this)),
      PocetQuery(*new Query(session, DataAlias, this)), PocetNQuery(*new Query(session, DataAlias, this)),
      // The statement names its table by alias path, so the query needs no alias of its own.
      ZavadyQuery(*new Query(session, QString(), this)), ParamSource(*new DataSource(&ParamTable, this)),
      UzivatelSource(*new DataSource(&UzivatelTable, this)),
      PodnikSource(*new DataSource(&PodnikTable, this)), OSSource(*new DataSource(&OSTable, this)),
      CDruhSource(*new DataSource(&CDruhTable, this)), OkruhSource(*new DataSource(&OkruhTable, this)),
      SilniceSource(*new DataSource(&SilniceTable, this)),
      SilniceVSource(*new DataSource(&SilniceVTable, this)), TydenSource(*new DataSource(&TydenTable, this)),
      ProtokolSource(*new DataSource(&ProtokolTable, this)),
      ZavadySource(*new DataSource(&ZavadyTable, this)), PocetSource(*new DataSource(&PocetQuery, this)),
      PocetNSource(*new DataSource(&PocetNQuery, this)), ZavadyQSource(*new DataSource(&ZavadyQuery, this)),
      m_session(session), m_ui(ui)
{
    // Each object receives its member's name, so it can be found with QObject::findChild.
    setObjectName(QStringLiteral("DataModule1"));
    const std::pair<QObject *, const char *> names[] = {
        {&ParamTable, "ParamTable"},       {&UzivatelTable, "UzivatelTable"},
        {&PodnikTable, "PodnikTable"},     {&OSTable, "OSTable"},
        {&OkruhTable, "OkruhTable"},       {&SilniceTable, "SilniceTable"},
        {&SilniceVTable, "SilniceVTable"}, {&CDruhTable, "CDruhTable"},
        {&TydenTable, "TydenTable"},       {&ProtokolTable, "ProtokolTable"},
        {&ZavadyTable, "ZavadyTable"},     {&PocetQuery, "PocetQuery"},
        {&PocetNQuery, "PocetNQuery"},     {&ZavadyQuery, "ZavadyQuery"},
        {&ParamSource, "ParamSource"},     {&UzivatelSource, "UzivatelSource"},
        {&PodnikSource, "PodnikSource"},   {&OSSource, "OSSource"},
        {&CDruhSource, "CDruhSource"},     {&OkruhSource, "OkruhSource"},
        {&SilniceSource, "SilniceSource"}, {&SilniceVSource, "SilniceVSource"},
        {&TydenSource, "TydenSource"},     {&ProtokolSource, "ProtokolSource"},
        {&ZavadySource, "ZavadySource"},   {&PocetSource, "PocetSource"},
        {&PocetNSource, "PocetNSource"},   {&ZavadyQSource, "ZavadyQSource"}};
    for (const auto &[object, name] : names)
        object->setObjectName(QString::fromLatin1(name));

    // The calculated and lookup fields must exist before bindHandlers attaches callbacks and looks
    // fields up by name.
    setUpTables();
    setUpQueries();
    bindHandlers();

    // Report names map to a source, or for ZavadyQ to the query itself. reportDataSet searches
    // this list.
    m_reportDataSets = {{QStringLiteral("Silnice"), &SilniceSource, nullptr, false},
                        {QStringLiteral("Protokol"), &ProtokolSource, nullptr, true},
                        {QStringLiteral("Tyden"), &TydenSource, nullptr, false},
                        {QStringLiteral("Okruh"), &OkruhSource, nullptr, true},
                        {QStringLiteral("Zavady"), &ZavadySource, nullptr, false},
                        {QStringLiteral("ZavadyQ"), nullptr, &ZavadyQuery, false}};

    // Opened here, once: SilniceVTable is not in the OpenTables and CloseTables lists.
    SilniceVTable.open();
}

TDataModule1::~TDataModule1() = default;

void TDataModule1::setUpTables()
{
    // PARAM lives in the workstation's directory; the centres it names are in the shared one.
    Field::LookupDef centre{{QStringLiteral("OS")},
                            QStringLiteral("Os"),
                            {QStringLiteral("OS")},
                            QStringLiteral("STREDISKO"),
                            true,
                            DataAlias};
    // OS_Popis shows STREDISKO of the Os row whose OS equals PARAM's OS. The width 20 matches
    // Os.STREDISKO in the schema.
    ParamTable.addLookupField(QStringLiteral("OS_Popis"), FieldType::Text, 20, centre);

    // The organisation's name is changed only after the service password (the organisation window
    // lifts the mark for the rest of the run).
    PodnikTable.fieldByName(QStringLiteral("Podnik")).setReadOnly(true);

    // The same column as the Os table's unique Primary index.
    OSTable.setIndexFieldNames(QStringLiteral("OS"));
    label(OSTable, "STREDISKO", QStringLiteral("Středisko"));

    CDruhTable.setIndexFieldNames(QStringLiteral("DRUH"));
    label(CDruhTable, "DRUH", QStringLiteral("Druh"));
    label(CDruhTable, "Popis", QStringLiteral("Popis druhu závad"));
    label(CDruhTable, "Vyber", QStringLiteral("Výběr"));
    label(CDruhTable, "Poznamka", QStringLiteral("Poznámka"));

    OkruhTable.setIndexFieldNames(QStringLiteral("OKRUH"));
    label(OkruhTable, "OKRUH", QStringLiteral("Okruh"));
    label(OkruhTable, "POCTYDEN", QStringLiteral("Poč.týden"));
    label(OkruhTable, "PRICTI", QStringLiteral("Příčti"));
    label(OkruhTable, "CESTMISTR", QStringLiteral("Cestmistr"));
    label(OkruhTable, "DELKA", QStringLiteral("Délka"));
    // DELKA is displayed with three decimals.
    OkruhTable.fieldByName(QStringLiteral("DELKA")).setDisplayFormat(QStringLiteral("0.000"));
    // The same centre lookup as PARAM's but not cached, and without naming an alias.
    OkruhTable.addLookupField(QStringLiteral("OS_Popis"), FieldType::Text, 20,
                              lookup(QStringLiteral("OS"), QStringLiteral("Os"), QStringLiteral("OS"),
                                     QStringLiteral("STREDISKO"), false));

    // Same columns as Silnice's OkruhPoradi index.
    SilniceTable.setIndexFieldNames(QStringLiteral("OKRUH;PORADI"));
    label(SilniceTable, "OKRUH", QStringLiteral("Okruh"));
    label(SilniceTable, "TRIDA", QStringLiteral("Třída"));
    label(SilniceTable, "SILNICE1", QStringLiteral("Silnice"));
    label(SilniceTable, "PORADI", QStringLiteral("Pořadí"));
    label(SilniceTable, "POPIS", QStringLiteral("Popis"));
    // Silnicee is computed by SilniceTableCalcFields from TRIDA and SILNICE1. It is 12 wide, while
    // the stored Silnice it is copied into is 10 wide.
    SilniceTable.addCalculatedField(QStringLiteral("Silnicee"), FieldType::Text, 12)
        .setDependsOn({QStringLiteral("TRIDA"), QStringLiteral("SILNICE1")});

    SilniceVTable.setIndexFieldNames(QStringLiteral("OKRUH;PORADI"));
    // The second view exposes only these six stored columns, in this order.
    SilniceVTable.setFieldNames({QStringLiteral("OKRUH"), QStringLiteral("PORADI"), QStringLiteral("TRIDA"),
                                 QStringLiteral("SILNICE1"), QStringLiteral("POPIS"),
                                 QStringLiteral("Silnice")});

    TydenTable.setIndexFieldNames(QStringLiteral("Okruh"));

    // Rows follow the protocol key, the order of Protokol's unique Primary index.
    ProtokolTable.setIndexFieldNames(QStringLiteral("CISLO;OS;DATUM;OKRUH"));
    label(ProtokolTable, "CISLO", QStringLiteral("Číslo"));
    label(ProtokolTable, "OSP", QStringLiteral("OS-P"));
    label(ProtokolTable, "OKRUH", QStringLiteral("Okruh"));
    label(ProtokolTable, "DATUM", QStringLiteral("Datum"));
    label(ProtokolTable, "JMENO", QStringLiteral("Jméno"));
    ProtokolTable.addLookupField(QStringLiteral("OS_Popis"), FieldType::Text, 20,
                                 lookup(QStringLiteral("OS"), QStringLiteral("Os"), QStringLiteral("OS"),
                                        QStringLiteral("STREDISKO"), true));
    // Rok, Mesic and Tyden are filled from DATUM by ProtokolTableCalcFields. Mesic's fourth
    // argument is its display label.
    ProtokolTable.addCalculatedField(QStringLiteral("Rok"), FieldType::Integer)
        .setDependsOn({QStringLiteral("DATUM")});
    ProtokolTable.addCalculatedField(QStringLiteral("Mesic"), FieldType::Integer, 0, QStringLiteral("Měsíc"))
        .setDependsOn({QStringLiteral("DATUM")});
    // Okruh rows are unique only together with OS and POCTYDEN, so an OKRUH value may match
    // several rows there.
    ProtokolTable.addLookupField(QStringLiteral("Cestmistr"), FieldType::Text, 25,
                                 lookup(QStringLiteral("OKRUH"), QStringLiteral("Okruh"),
                                        QStringLiteral("OKRUH"), QStringLiteral("CESTMISTR"), false));
    ProtokolTable.addCalculatedField(QStringLiteral("Tyden"), FieldType::Integer)
        .setDependsOn({QStringLiteral("DATUM")});

    // IN is left out of the visible fields but stays the last column of the index order, so
    // defects of one protocol follow IN.
    ZavadyTable.setFieldNames(zavadyFieldNames());
    ZavadyTable.setIndexFieldNames(QStringLiteral("CISLO;OS;DATUM;OKRUH;IN"));
    label(ZavadyTable, "CISLO", QStringLiteral("Protokol"));
    label(ZavadyTable, "DATUM", QStringLiteral("Datum"));
    label(ZavadyTable, "OKRUH", QStringLiteral("Okruh"));
    label(ZavadyTable, "SILNICE", QStringLiteral("Silnice"));
    label(ZavadyTable, "PORADI", QStringLiteral("Pořadí"));
    label(ZavadyTable, "USEK", QStringLiteral("Úsek"));
    label(ZavadyTable, "DRUH", QStringLiteral("Druh"));
    label(ZavadyTable, "CAS", QStringLiteral("Čas"));
    label(ZavadyTable, "ODSTRANENO", QStringLiteral("Odstraněno"));
    label(ZavadyTable, "DATUMO", QStringLiteral("Dat.odstranění"));
    label(ZavadyTable, "ZAVADA", QStringLiteral("Závada"));
    label(ZavadyTable, "POPIS", QStringLiteral("Popis"));
    label(ZavadyTable, "KM", QStringLiteral("km"));
    // Reads the stored Silnice of the road section with the same Okruh and PORADI.
    // ZavadyTablePORADIChange copies the result into SILNICE.
    ZavadyTable.addLookupField(QStringLiteral("Silnicee"), FieldType::Text, 10,
                               lookup(QStringLiteral("Okruh;PORADI"), QStringLiteral("Silnice"),
                                      QStringLiteral("Okruh;PORADI"), QStringLiteral("Silnice"), false));
    // CisZavada is what ZavadyTableDRUHChange puts into an empty ZAVADA.
    ZavadyTable.addLookupField(QStringLiteral("CisZavada"), FieldType::Text, 50,
                               lookup(QStringLiteral("DRUH"), QStringLiteral("Ciszav"),
                                      QStringLiteral("DRUH"), QStringLiteral("Popis"), true));
    // In the table, Dnu, Mesic and Rok are Number fields filled with doubles. The query's Rok and
    // Mesic are text.
    ZavadyTable.addCalculatedField(QStringLiteral("Dnu"), FieldType::Number)
        .setDependsOn({QStringLiteral("DATUM"), QStringLiteral("DATUMO")});
    ZavadyTable.addCalculatedField(QStringLiteral("Mesic"), FieldType::Number, 0, QStringLiteral("Měsíc"))
        .setDependsOn({QStringLiteral("DATUM")});
    ZavadyTable.addCalculatedField(QStringLiteral("Rok"), FieldType::Number)
        .setDependsOn({QStringLiteral("DATUM")});
    // Vyber carries Ciszav's logical Vyber for the defect's DRUH.
    ZavadyTable.addLookupField(QStringLiteral("Vyber"), FieldType::Logical, 0,
                               lookup(QStringLiteral("DRUH"), QStringLiteral("Ciszav"),
                                      QStringLiteral("DRUH"), QStringLiteral("Vyber"), true));
}

void TDataModule1::setUpQueries()
{
    // PZ counts all defects per protocol key, and PN counts only those with Odstraneno false. Both
    // group by the full key, so the one-protocol filter of openCountQuery leaves at most one row.
    PocetQuery.setSql({QStringLiteral("SELECT Cislo,OS,Datum,Okruh,count(*) As PZ"),
                       QStringLiteral("FROM ZAVADY"), QStringLiteral("GROUP BY Cislo,OS,Datum,Okruh")});
    PocetNQuery.setSql({QStringLiteral("SELECT Cislo,OS,Datum,Okruh,count(*) As PN"),
                        QStringLiteral("FROM ZAVADY"), QStringLiteral("WHERE Odstraneno=false"),
                        QStringLiteral("GROUP BY Cislo,OS,Datum,Okruh")});

    // Sorted by Okruh, Poradi, KM and Datum, the columns of Zavady's OkruhPoradi index.
    ZavadyQuery.setSql({QStringLiteral("SELECT * FROM \":DevaReru:Zavady.DB\""),
                        QStringLiteral("ORDER BY Okruh,Poradi,KM,Datum")});
    label(ZavadyQuery, "CISLO", QStringLiteral("Číslo"));
    label(ZavadyQuery, "DATUM", QStringLiteral("Datum"));
    label(ZavadyQuery, "OKRUH", QStringLiteral("Okruh"));
    label(ZavadyQuery, "SILNICE", QStringLiteral("Silnice"));
    label(ZavadyQuery, "PORADI", QStringLiteral("Pořadí"));
    label(ZavadyQuery, "USEK", QStringLiteral("Úsek"));
    label(ZavadyQuery, "DRUH", QStringLiteral("Druh"));
    label(ZavadyQuery, "CAS", QStringLiteral("Čas"));
    label(ZavadyQuery, "ODSTRANENO", QStringLiteral("Odstraněno"));
    label(ZavadyQuery, "DATUMO", QStringLiteral("Datum odstranění"));
    label(ZavadyQuery, "ZAVADA", QStringLiteral("Závada"));
    label(ZavadyQuery, "TERMINO", QStringLiteral("Termín odstranění"));
    label(ZavadyQuery, "KM", QStringLiteral("km"));
    // Rok and Mesic are text of width 4 and 2 here, set as strings by ZavadyQueryCalcFields.
    ZavadyQuery.addCalculatedField(QStringLiteral("Rok"), FieldType::Text, 4)
        .setDependsOn({QStringLiteral("DATUM")});
    ZavadyQuery.addCalculatedField(QStringLiteral("Mesic"), FieldType::Text, 2, QStringLiteral("Měsíc"))
        .setDependsOn({QStringLiteral("DATUM")});
    ZavadyQuery.addCalculatedField(QStringLiteral("Dnu"), FieldType::Integer, 0, QStringLiteral("Dnů"))
        .setDependsOn({QStringLiteral("DATUM"), QStringLiteral("DATUMO")});
    ZavadyQuery.addLookupField(QStringLiteral("Silnicee"), FieldType::Text, 10,
                               lookup(QStringLiteral("OKRUH;Poradi"), QStringLiteral("Silnice"),
                                      QStringLiteral("OKRUH;Poradi"), QStringLiteral("Silnice"), false));
}

void TDataModule1::bindHandlers()
{
    // Each helper assigns the dataset's or field's single callback slot, so a later assignment
    // would replace an earlier one. The lambdas capture this; the datasets are children of this
    // module, which deletes them.
    auto change = [this](DataSet &dataSet, const char *field, void (TDataModule1::*handler)(Field &)) {
        dataSet.fieldByName(QString::fromLatin1(field)).onChange = [this, handler](Field &f) {
            (this->*handler)(f);
        };
    };
    auto postError = [this](DataSet &dataSet,
                            DataAction (TDataModule1::*handler)(DataSet &, const EngineError &)) {
        dataSet.onPostError = [this, handler](DataSet &d, const EngineError &e) {
            return (this->*handler)(d, e);
        };
    };
    auto calc = [this](DataSet &dataSet, void (TDataModule1::*handler)(DataSet &)) {
        dataSet.onCalcFields = [this, handler](DataSet &d) { (this->*handler)(d); };
    };

    postError(OSTable, &TDataModule1::OSTablePostError);
    postError(CDruhTable, &TDataModule1::CDruhTablePostError);
    postError(OkruhTable, &TDataModule1::OkruhTablePostError);
    // The delete-error slot is assigned directly: there is no helper for it.
    OkruhTable.onDeleteError = [this](DataSet &d, const EngineError &e) {
        return OkruhTableDeleteError(d, e);
    };

    calc(SilniceTable, &TDataModule1::SilniceTableCalcFields);
    postError(SilniceTable, &TDataModule1::SilniceTablePostError);
    change(SilniceTable, "TRIDA", &TDataModule1::SilniceTableTRIDAChange);
    change(SilniceTable, "SILNICE1", &TDataModule1::SilniceTableSILNICE1Change);
    change(SilniceTable, "PORADI", &TDataModule1::SilniceTablePORADIChange);

    calc(ProtokolTable, &TDataModule1::ProtokolTableCalcFields);
    ProtokolTable.onNewRecord = [this](DataSet &d) { ProtokolTableNewRecord(d); };
    postError(ProtokolTable, &TDataModule1::ProtokolTablePostError);
    ProtokolTable.onDeleteError = [this](DataSet &d, const EngineError &e) {
        return ProtokolTableDeleteError(d, e);
    };
    // The validator gets the value by reference, so it can replace a bad date before the field
    // stores it.
    ProtokolTable.fieldByName(QStringLiteral("DATUM")).onValidate = [this](Field &f, QVariant &v) {
        ProtokolTableDATUMValidate(f, v);
    };

    calc(ZavadyTable, &TDataModule1::ZavadyTableCalcFields);
    ZavadyTable.onNewRecord = [this](DataSet &d) { ZavadyTableNewRecord(d); };
    change(ZavadyTable, "DRUH", &TDataModule1::ZavadyTableDRUHChange);
    change(ZavadyTable, "ODSTRANENO", &TDataModule1::ZavadyTableODSTRANENOChange);
    change(ZavadyTable, "PORADI", &TDataModule1::ZavadyTablePORADIChange);

    calc(ZavadyQuery, &TDataModule1::ZavadyQueryCalcFields);

    // Views of a detail table that a confirmed cascade emptied are re-read once the master is gone.
    connect(&ProtokolTable, &DataSet::rowsReset, this, &TDataModule1::refreshAfterCascade);
    connect(&OkruhTable, &DataSet::rowsReset, this, &TDataModule1::refreshAfterCascade);
    // A changed protocol key re-reads ZavadyTable. A changed OKRUH re-reads both views of Silnice.
    rereadAfterKeyChange(ProtokolTable, ProtocolKey, {&ZavadyTable});
    rereadAfterKeyChange(OkruhTable, {QStringLiteral("OKRUH")}, {&SilniceTable, &SilniceVTable});
}

// A master's new key carries its details along in the same statement (the relation of the schema).
// Whoever shows those details still holds them under the old key and row version: they are re-read,
// or the next edit of one would be refused as changed by another user. A detail being edited is
// stored before, under the key it was read with.
void TDataModule1::rereadAfterKeyChange(Table &master, const QStringList &keyFields,
                                        const QList<DataSet *> &readers)
{
    // The flag is shared by the two callbacks below and lives as long as either of them. It
    // carries the result of the key check from before the post to after it.
    auto keyChanged = std::make_shared<bool>(false);
    master.beforePost = [keyFields, readers, keyChanged](DataSet &d) {
        *keyChanged = false;
        // Only an edit has values read from the store to compare with. An insert resets the flag
        // and returns.
        if (d.state() != DataSetState::Edit)
            return;
        for (const QString &name : keyFields) {
            const Field &f = d.fieldByName(name);
            const QVariant now = f.value();
            const QVariant read = f.oldValue();
            // Null-ness is compared too, so a null that becomes an empty or zero value still
            // counts as a change even if QVariant reports the two as equal.
            if (now != read || now.isNull() != read.isNull())
                *keyChanged = true;
        }
        if (!*keyChanged)
            return;
        for (DataSet *reader : readers)
            if (reader->isActive())
                reader->checkBrowseMode();
    };
    // std::exchange reads and clears the flag in one step, so one post re-reads once. If a post
    // fails, this never runs; the reset at the start of the next beforePost stops a stale true
    // from triggering a re-read later.
    connect(&master, &DataSet::afterPost, this, [readers, keyChanged] {
        if (!std::exchange(*keyChanged, false))
            return;
        // Inside the post's signal: a failed read goes to the dataset's error path.
        for (DataSet *reader : readers)
            if (reader->isActive())
                reader->tryRefresh();
    });
}

// Case-insensitive, returns the first match by value, and nullopt for an unknown name.
std::optional<TDataModule1::ReportDataSet> TDataModule1::reportDataSet(const QString &name) const
{
    for (const ReportDataSet &r : m_reportDataSets)
        if (r.name.compare(name, Qt::CaseInsensitive) == 0)
            return r;
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------------
// operations

void TDataModule1::OpenTables()
{
    // The Tyden view, the second Silnice view and the queries are not in this list. SilniceVTable
    // was already opened by the constructor.
    for (Table *t : {&ParamTable, &UzivatelTable, &PodnikTable, &OSTable, &OkruhTable, &SilniceTable,
                     &CDruhTable, &ProtokolTable, &ZavadyTable})
        t->open();
}

void TDataModule1::CloseTables()
{
    // The same nine tables as OpenTables, so SilniceVTable stays open.
    for (Table *t : {&ParamTable, &UzivatelTable, &PodnikTable, &OSTable, &OkruhTable, &SilniceTable,
                     &CDruhTable, &ProtokolTable, &ZavadyTable})
        t->close();
}

void TDataModule1::SetReadOnlyTables()
{
    // PARAM and Uzivatel are left out and stay writable.
    for (Table *t :
         {&PodnikTable, &OSTable, &OkruhTable, &SilniceTable, &CDruhTable, &ProtokolTable, &ZavadyTable})
        t->setReadOnly(true);
}

// ---------------------------------------------------------------------------------------------------
// derived fields

void TDataModule1::SilniceTableCalcFields(DataSet &dataSet)
{
    // Stored Silnice is not read here: the designation is always rebuilt from TRIDA and SILNICE1.
    dataSet.fieldByName(QStringLiteral("Silnicee"))
        .setValue(RoadDesignation(dataSet.fieldByName(QStringLiteral("TRIDA")).asString(),
                                  dataSet.fieldByName(QStringLiteral("SILNICE1")).asString()));
}

void TDataModule1::ProtokolTableCalcFields(DataSet &dataSet)
{
    const QDate datum = dataSet.fieldByName(QStringLiteral("DATUM")).asDate();
    Field &rok = dataSet.fieldByName(QStringLiteral("Rok"));
    Field &mesic = dataSet.fieldByName(QStringLiteral("Mesic"));
    Field &tyden = dataSet.fieldByName(QStringLiteral("Tyden"));
    // An empty or invalid DATUM clears all three fields rather than leaving values from another
    // row.
    if (!datum.isValid()) {
        rok.clear();
        mesic.clear();
        tyden.clear();
        return;
    }
    rok.setValue(datum.year());
    mesic.setValue(datum.month());
    // The week number comes from WeekOfYear, not from QDate.
    tyden.setValue(WeekOfYear(datum));
}

void TDataModule1::ZavadyTableCalcFields(DataSet &dataSet)
{
    const QDate datum = dataSet.fieldByName(QStringLiteral("DATUM")).asDate();
    Field &dnu = dataSet.fieldByName(QStringLiteral("Dnu"));
    Field &mesic = dataSet.fieldByName(QStringLiteral("Mesic"));
    Field &rok = dataSet.fieldByName(QStringLiteral("Rok"));
    if (!datum.isValid()) {
        dnu.clear();
        mesic.clear();
        rok.clear();
        return;
    }
    const QDate removed = dataSet.fieldByName(QStringLiteral("DATUMO")).asDate();
    // A removed defect counts days up to its removal date, and an open one up to today. A defect
    // dated ten days before its DATUMO gives 10. A DATUMO earlier than DATUM gives a negative
    // count.
    const QDate end = removed.isValid() ? removed : Clock::today();
    dnu.setValue(double(datum.daysTo(end)));
    mesic.setValue(double(datum.month()));
    rok.setValue(double(datum.year()));
}

void TDataModule1::ZavadyQueryCalcFields(DataSet &dataSet)
{
    const QDate datum = dataSet.fieldByName(QStringLiteral("DATUM")).asDate();
    Field &rok = dataSet.fieldByName(QStringLiteral("Rok"));
    Field &mesic = dataSet.fieldByName(QStringLiteral("Mesic"));
    Field &dnu = dataSet.fieldByName(QStringLiteral("Dnu"));
    if (!datum.isValid()) {
        rok.clear();
        mesic.clear();
        dnu.clear();
        return;
    }
    const QDate removed = dataSet.fieldByName(QStringLiteral("DATUMO")).asDate();
    const QDate end = removed.isValid() ? removed : Clock::today();
    // The query's fields are text for Rok and Mesic and an integer for Dnu, matching the types
    // declared in setUpQueries.
    rok.setValue(QString::number(datum.year()));
    mesic.setValue(QString::number(datum.month()));
    dnu.setValue(datum.daysTo(end));
}

// ---------------------------------------------------------------------------------------------------
// change rules

void TDataModule1::SilniceTableTRIDAChange(Field &field)
{
    DataSet &dataSet = field.dataSet();
    bool isNumber = false;
    // The value is trimmed before conversion, so " 2 " is accepted. "0", "4" and "x" fail the 1 to
    // 3 range and are reset to "1".
    const int roadClass = field.asString().trimmed().toInt(&isNumber);
    if (!isNumber || roadClass <= 0 || roadClass >= 4) {
        m_ui.information(QStringLiteral("Špatné číslo třídy - 1, 2, 3 !!!"));
        field.setValue(QStringLiteral("1")); // runs this rule again with the valid class
    }
    // Copies the calculated designation into stored Silnice, the column that Zavady's Silnicee
    // lookup reads. It runs in both the inner and the outer call after a reset.
    dataSet.fieldByName(QStringLiteral("Silnice"))
        .setValue(dataSet.fieldByName(QStringLiteral("Silnicee")).value());
}

void TDataModule1::SilniceTableSILNICE1Change(Field &field)
{
    DataSet &dataSet = field.dataSet();
    dataSet.fieldByName(QStringLiteral("Silnice"))
        .setValue(dataSet.fieldByName(QStringLiteral("Silnicee")).value());
}

void TDataModule1::SilniceTablePORADIChange(Field &field)
{
    // Only informs the user: a null or non-positive order stays in the field.
    if (field.isNull() || field.asInteger() < 1)
        m_ui.information(QStringLiteral("Zadejte pořadí úseku !!!"));
}

void TDataModule1::ZavadyTablePORADIChange(Field &field)
{
    DataSet &dataSet = field.dataSet();
    // Copies the looked-up road designation into the stored SILNICE whenever the order changes.
    dataSet.fieldByName(QStringLiteral("SILNICE"))
        .setValue(dataSet.fieldByName(QStringLiteral("Silnicee")).value());
}

void TDataModule1::ZavadyTableODSTRANENOChange(Field &field)
{
    if (m_settingDefaults)
        return; // a default of a new record is no change of the mark
    DataSet &dataSet = field.dataSet();
    // Setting the mark or clearing it both copy DATUM into DATUMO.
    dataSet.fieldByName(QStringLiteral("DATUMO"))
        .setValue(dataSet.fieldByName(QStringLiteral("DATUM")).value());
}

void TDataModule1::ZavadyTableDRUHChange(Field &field)
{
    DataSet &dataSet = field.dataSet();
    Field &zavada = dataSet.fieldByName(QStringLiteral("ZAVADA"));
    // Fills ZAVADA only while it is empty, so text the user has typed is kept when DRUH changes.
    if (zavada.asString().isEmpty())
        zavada.setValue(dataSet.fieldByName(QStringLiteral("CisZavada")).value());
}

// ---------------------------------------------------------------------------------------------------
// integrity rules

DataAction TDataModule1::duplicateWarning(const EngineError &error, const QString &message)
{
    // Only a duplicate key is turned into a warning and Abort. Any other error code yields Fail.
    if (error.code() != ErrorCode::KeyViolation)
        return DataAction::Fail;
    m_ui.warning(message);
    return DataAction::Abort;
}

DataAction TDataModule1::OSTablePostError(DataSet &, const EngineError &error)
{
    return duplicateWarning(error, QStringLiteral(" Duplicitní číslo - OS !!! "));
}

DataAction TDataModule1::CDruhTablePostError(DataSet &, const EngineError &error)
{
    return duplicateWarning(error, QStringLiteral(" Duplicitní věta - Druh !!! "));
}

DataAction TDataModule1::SilniceTablePostError(DataSet &, const EngineError &error)
{
    return duplicateWarning(error, QStringLiteral(" Duplicitní číslo - Okruh, Třída, Silnice, Pořadí !!! "));
}

DataAction TDataModule1::OkruhTablePostError(DataSet &, const EngineError &error)
{
    return duplicateWarning(error, QStringLiteral(" Duplicitní číslo - OS, Okruh, Poč.týden !!! "));
}

DataAction TDataModule1::ProtokolTablePostError(DataSet &, const EngineError &error)
{
    return duplicateWarning(error, QStringLiteral(" Duplicitní Protokol !!! "));
}

DataAction TDataModule1::ProtokolTableDeleteError(DataSet &, const EngineError &error)
{
    // Protokol's details are Zavady rows, and both the Zavady table and the Zavady query are
    // re-read afterwards.
    return cascadeDelete(ProtokolTable, error, QStringLiteral("Smazat protokol a závady - relaci"), Zavady,
                         ProtocolKey, {&ZavadyTable, &ZavadyQuery});
}

DataAction TDataModule1::OkruhTableDeleteError(DataSet &, const EngineError &error)
{
    return cascadeDelete(OkruhTable, error, QStringLiteral("Smazat okruh a silnice - relaci"),
                         QStringLiteral("Silnice"), {QStringLiteral("OKRUH")},
                         {&SilniceTable, &SilniceVTable});
}

// The engine runs this handler and the repeated delete of the master in one transaction, so the details
// deleted here come back if the master cannot be deleted after all.
DataAction TDataModule1::cascadeDelete(Table &master, const EngineError &error, const QString &question,
                                       const QString &detailTable, const QStringList &keyFields,
                                       const QList<DataSet *> &readers)
{
    // Any error other than DetailRecordsExist yields Fail. Declining the question yields Abort,
    // and nothing is deleted.
    if (error.code() != ErrorCode::DetailRecordsExist)
        return DataAction::Fail;
    if (!m_ui.question(question))
        return DataAction::Abort;
    // The key values come from the master's current record and are converted to their stored form
    // by field type. They stay in keyFields order, which deleteMatching pairs them by.
    QVariantList values;
    for (const QString &name : keyFields) {
        const Field &f = master.fieldByName(name);
        values << DataSet::toStorage(f.value(), f.type());
    }
    // The details are deleted through the master's own database, so they must live in the same
    // directory.
    master.database().deleteMatching(detailTable, keyFields, values);
    for (DataSet *reader : readers)
        m_refreshAfterDelete << reader;
    // Retry asks the engine to repeat the master's delete now that the details are gone.
    return DataAction::Retry;
}

void TDataModule1::refreshAfterCascade()
{
    // Taking the list and leaving it empty means a later rowsReset does not re-read again. The
    // QPointers come back null for datasets that have been deleted.
    const QList<QPointer<DataSet>> pending = std::exchange(m_refreshAfterDelete, {});
    // Runs inside a signal: a failure goes to the dataset's error path, not up through the signal.
    for (const QPointer<DataSet> &d : pending)
        if (d && d->isActive())
            d->tryRefresh();
}

void TDataModule1::ApplyUserFilter(const QString &userFilter)
{
    // An empty filter returns early: it does not clear a filter that is already set.
    if (userFilter.isEmpty())
        return;
    ProtokolTable.setFilter(userFilter);
    ProtokolTable.setFiltered(true);
    ProtokolTable.setFilterBoundsPosts(true);
}

void TDataModule1::ProtokolTableNewRecord(DataSet &dataSet)
{
    // A new protocol starts dated today, with CISLO and OKRUH "0", OS "..", and both counts zero.
    dataSet.fieldByName(QStringLiteral("DATUM")).setValue(Clock::today());
    dataSet.fieldByName(QStringLiteral("CISLO")).setValue(QStringLiteral("0"));
    dataSet.fieldByName(QStringLiteral("OKRUH")).setValue(QStringLiteral("0"));
    dataSet.fieldByName(QStringLiteral("OS")).setValue(QStringLiteral(".."));
    dataSet.fieldByName(QStringLiteral("PZ")).setValue(0);
    dataSet.fieldByName(QStringLiteral("PN")).setValue(0);
}

void TDataModule1::ZavadyTableNewRecord(DataSet &dataSet)
{
    // The flag stops ZavadyTableODSTRANENOChange from copying DATUM while the default is set. It
    // is cleared on both the normal path and the exception path, and the exception is rethrown.
    m_settingDefaults = true;
    try {
        dataSet.fieldByName(QStringLiteral("ODSTRANENO")).setValue(false);
    } catch (...) {
        m_settingDefaults = false;
        throw;
    }
    m_settingDefaults = false;
}

void TDataModule1::ProtokolTableDATUMValidate(Field &, QVariant &value)
{
    static const QDate DateZero(1899, 12, 30);
    const QDate date = value.toDate();
    // A null value, an invalid date, or any date on or before DateZero shows a message and is
    // replaced by today's date.
    if (value.isNull() || !date.isValid() || date <= DateZero) {
        m_ui.information(QStringLiteral("      Zadejte datum !!!      "));
        value = Clock::today();
    }
}

// ---------------------------------------------------------------------------------------------------
// counts of protocols

QString TDataModule1::ProtocolCountFilter(const QString &cislo, const QString &os, const QDate &datum,
                                          const QString &okruh, const Formats &formats)
{
    // Yields, for example, Cislo='12' AND OS='AB' AND DATUM='…' AND OKRUH='7'. The date is written
    // with the given formats, and every value has its apostrophes doubled.
    return QStringLiteral("Cislo='") + filterText(cislo) + QStringLiteral("' AND OS='") + filterText(os) +
           QStringLiteral("' AND DATUM='") + filterText(formats.formatDate(datum)) +
           QStringLiteral("' AND OKRUH='") + filterText(okruh) + QLatin1Char('\'');
}

QString TDataModule1::ProtocolCountFilter()
{
    // Uses the key of Protokol's current record and the session's formats.
    return ProtocolCountFilter(ProtokolTable.fieldByName(QStringLiteral("CISLO")).asString(),
                               ProtokolTable.fieldByName(QStringLiteral("OS")).asString(),
                               ProtokolTable.fieldByName(QStringLiteral("DATUM")).asDate(),
                               ProtokolTable.fieldByName(QStringLiteral("OKRUH")).asString(),
                               m_session.formats());
}

void TDataModule1::openCountQuery(Query &query, const QString &filter)
{
    // Closing first makes the new filter apply when the query opens again.
    query.close();
    query.setFilter(filter);
    query.setFiltered(true);
    query.open();
}

void TDataModule1::RecountProtocol()
{
    // No protocol record means there is nothing to count.
    if (ProtokolTable.isEmpty())
        return;
    const QString filter = ProtocolCountFilter();
    openCountQuery(PocetQuery, filter);
    // The table is left in edit with the new counts and is not posted here. A protocol without
    // defects gets 0, because its count query returns no row.
    ProtokolTable.edit();
    ProtokolTable.fieldByName(QStringLiteral("PZ"))
        .setValue(PocetQuery.isEmpty() ? QVariant(0) : PocetQuery.fieldByName(QStringLiteral("PZ")).value());
    openCountQuery(PocetNQuery, filter);
    ProtokolTable.fieldByName(QStringLiteral("PN"))
        .setValue(PocetNQuery.isEmpty() ? QVariant(0)
                                        : PocetNQuery.fieldByName(QStringLiteral("PN")).value());
}

// PZ takes the caller's count, and only PN is counted from the store.
void TDataModule1::RecountProtocolShown(int shownDefects)
{
    if (ProtokolTable.isEmpty())
        return;
    const QString filter = ProtocolCountFilter();
    ProtokolTable.edit();
    ProtokolTable.fieldByName(QStringLiteral("PZ")).setValue(shownDefects);
    openCountQuery(PocetNQuery, filter);
    ProtokolTable.fieldByName(QStringLiteral("PN"))
        .setValue(PocetNQuery.isEmpty() ? QVariant(0)
                                        : PocetNQuery.fieldByName(QStringLiteral("PN")).value());
}

int TDataModule1::RecountAllProtocols()
{
    // A pending edit is stored first, so the recount sees it and the later refresh does not
    // re-read over it.
    if (ProtokolTable.isActive())
        ProtokolTable.checkBrowseMode();
    // A filtered protocol table (the user's record filter) is recounted as far as it shows, as the walk
    // through its records would; the protocols of others stay as they were.
    SqlFragment only;
    // The table's filter text is translated into an SQL fragment. The fragment stays empty when
    // the table is unfiltered or its filter is blank.
    if (ProtokolTable.isFiltered() && !ProtokolTable.filter().trimmed().isEmpty()) {
        const FilterExpr filter = FilterExpr::parse(ProtokolTable.filter());
        only =
            filterToSql(*filter.root(), filter.text(), ProtokolTable.columnResolver(), m_session.formats());
    }
    // The table is re-read only when at least one protocol changed. The number of changed
    // protocols is returned either way.
    const int changed = recountAllProtocols(m_session.database(DataAlias), only);
    if (changed > 0 && ProtokolTable.isActive())
        ProtokolTable.refresh();
    return changed;
}

} // namespace lerk
