/*
 * Replaces the register's tables with the rows of the DOS version's dBase files, in groups. A
 * group first checks that its files exist, then reads each file whole through DbaseReader,
 * checking its columns and values, before anything changes. Only then does it close the data
 * module's tables, empty and refill the register tables with INSERT … SELECT statements on the
 * quoted .DBF paths inside a transaction, and reopen the tables. importAll runs the four groups
 * inside one more transaction. The code page for files that name none is remembered in
 * exchange.ini and read back when an object is made.
 */
#include "DosImport.h"

#include "Calendar.h"
#include "Database.h"
#include "DbaseReader.h"
#include "DefaultAliases.h"
#include "EngineError.h"
#include "ExchangeOps.h"
#include "LocalSql.h"
#include "Session.h"
#include "TDataModule1.h"
#include "Table.h"
#include "Ui.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSettings>

namespace lerk {

const QString DosImport::FullDoneMessage =
    QStringLiteral("--------------------  Import dat z DOS verze byl dokončen !!!  --------------------");

namespace {

QString settingsPath(const Session &session)
{
    // The single settings file that rememberedCodePage and rememberCodePage share, kept beside the
    // aliases' configuration.
    return QDir(session.aliases().configDir()).filePath(QStringLiteral("exchange.ini"));
}

// Holds the key string of a code page ("cp852", "utf8", …), not its display name.
const QString CodePageKey = QStringLiteral("DOS/KodovaStranka");

// The columns each file's statement reads.
const char *columnsOf(const QString &file)
{
    // The same list serves as the INSERT's column list and as the SELECT's, so each name must
    // exist both in the .DBF and in the register table; checkReadable checks the .DBF side. The
    // lookup lowercases the name, so "CisZav.DBF" finds "ciszav.dbf"; an unlisted name gives "".
    static const QHash<QString, const char *> columns{
        {QStringLiteral("os.dbf"), "OS,Stredisko"},
        {QStringLiteral("ciszav.dbf"), "Druh,Popis,Vyber"},
        {QStringLiteral("okruh.dbf"), "Okruh,OS,PocTyden,Pricti,Cestmistr"},
        {QStringLiteral("silnice.dbf"), "Okruh,Poradi,Trida,Silnice1,Popis"},
        {QStringLiteral("protokol.dbf"), "Cislo,OSP,Okruh,Datum,Jmeno,PZ,PN,OS"},
        {QStringLiteral("zavady.dbf"),
         "OS,Cislo,Okruh,Datum,Silnice,Poradi,Usek,Druh,Cas,Odstraneno,DatumO,Zavada,Popis,TerminO"}};
    return columns.value(file.toLower(), "");
}

// A path inside the double quotes of a statement.
QString quotedPath(const QString &path)
{
    // Inner quotes are doubled, e.g. C:\a"b becomes "C:\a""b".
    return QLatin1Char('"') + QString(path).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// Opens again, whatever happens, the data-module tables a group closed.
class ClosedTables
{
public:
    // Closes each table as the object is made, so the group's DELETE and INSERT run with no
    // data-module cursor open on those tables.
    explicit ClosedTables(QList<Table *> tables) : m_tables(std::move(tables))
    {
        for (Table *t : m_tables)
            t->close();
    }
    ~ClosedTables()
    {
        for (Table *t : m_tables) {
            try {
                // An exception escaping this destructor while the group's own exception unwinds
                // would end the program, so reopening failures are swallowed.
                t->open();
            } catch (const EngineError &) {
                // Reported by the window's next use of the table; the group's own outcome matters here.
            }
        }
    }
    // Copying would reopen the same tables twice.
    ClosedTables(const ClosedTables &) = delete;
    ClosedTables &operator=(const ClosedTables &) = delete;

private:
    QList<Table *> m_tables;
};

} // namespace

// The fallback starts as the remembered one; setFallbackCodePage changes it for this object only
// and does not store it.
DosImport::DosImport(TDataModule1 &dm)
    : m_dm(dm), m_session(dm.session()), m_ui(dm.ui()), m_fallback(rememberedCodePage(dm.session()))
{}

void DosImport::setFallbackCodePage(CodePage page)
{
    m_fallback = page;
}

QStringList DosImport::files(Group group)
{
    switch (group) {
    case Group::Centres:
        return {QStringLiteral("OS.DBF")};
    case Group::DefectTypes:
        return {QStringLiteral("CisZav.DBF")};
    case Group::Districts:
        return {QStringLiteral("Okruh.DBF"), QStringLiteral("Silnice.DBF")};
    case Group::Protocols:
        return {QStringLiteral("Protokol.DBF"), QStringLiteral("Zavady.DBF")};
    }
    // Reached only for a value outside the four groups; no file is then checked.
    return {};
}

QStringList DosImport::allFiles()
{
    return {QStringLiteral("Protokol.DBF"), QStringLiteral("Zavady.DBF"), QStringLiteral("Okruh.DBF"),
            QStringLiteral("Silnice.DBF"),  QStringLiteral("CisZav.DBF"), QStringLiteral("OS.DBF")};
}

QString DosImport::doneMessage(Group group)
{
    switch (group) {
    case Group::Centres:
        return QStringLiteral("OS - převeden ! ");
    case Group::DefectTypes:
        return QStringLiteral("Číselník závad - převeden !");
    case Group::Districts:
        return QStringLiteral("Převedeno - číselník okruhů");
    case Group::Protocols:
        return QStringLiteral("Protokoly a záavdy - převedeny !!!");
    }
    return {};
}

QString DosImport::pathOf(const QString &dir, const QString &name) const
{
    return ExchangeOps::fileInDirectory(dir, name);
}

// Stops at the first missing file, tells the user, and returns false rather than throwing. The
// message names dir and name as given, not the path fileInDirectory resolved.
bool DosImport::checkFiles(const QString &dir, const QStringList &names)
{
    for (const QString &name : names) {
        if (!QFileInfo(pathOf(dir, name)).isFile()) {
            m_ui.information(QStringLiteral("Import nebyl proveden -  ") + dir + QLatin1Char('/') + name +
                             QStringLiteral(" neexistuje !"));
            return false;
        }
    }
    return true;
}

// The reader's constructor throws on a damaged header. The column check collects every missing
// name, e.g. "Okruh, OS". readRows then parses every value and discards it, so a bad value throws
// here, before any table is emptied.
void DosImport::checkReadable(const QString &dir, const QStringList &names) const
{
    for (const QString &name : names) {
        const QString path = pathOf(dir, name);
        DbaseReader reader(path, m_fallback);
        const TableDef def = reader.definition();
        QStringList missing;
        for (const QString &column : QString::fromLatin1(columnsOf(name)).split(QLatin1Char(',')))
            if (!def.field(column))
                missing << column;
        if (!missing.isEmpty())
            throw EngineError(
                ErrorCode::UnknownField,
                QStringLiteral("Soubor \"%1\" nemá pole %2.").arg(path, missing.join(QStringLiteral(", "))));
        reader.readRows([](const QVariantList &) {});
    }
}

void DosImport::runGroup(const QString &dir, Group group, const std::function<void(int part)> &step)
{
    // Registered again on each group so the statements' .DBF reads use this object's current
    // fallback; registering again replaces the earlier one.
    registerDbaseReader(m_session.readers(), m_fallback);
    Database &db = m_session.database(DataAlias);
    LocalSql sql(m_session, DataAlias);
    auto insert = [&](const char *table, const QString &file) {
        const QLatin1String columns(columnsOf(file));
        sql.execute({QStringLiteral("INSERT INTO \":DevaReru:%1\"").arg(QLatin1String(table)),
                     QStringLiteral("(%1)").arg(columns),
                     QStringLiteral("SELECT %1 FROM %2").arg(columns, quotedPath(pathOf(dir, file)))});
    };
    auto empty = [&](const char *table) {
        sql.execute({QStringLiteral("DELETE FROM \":DevaReru:%1\"").arg(QLatin1String(table))});
    };
    auto part = [&](int n) {
        if (step)
            step(n);
    };

    QList<Table *> closed;
    switch (group) {
    case Group::Centres:
        closed = {&m_dm.OSTable};
        break;
    case Group::DefectTypes:
        closed = {&m_dm.CDruhTable};
        break;
    case Group::Districts:
        closed = {&m_dm.OkruhTable, &m_dm.SilniceTable};
        break;
    case Group::Protocols:
        closed = {&m_dm.ProtokolTable, &m_dm.ZavadyTable};
        break;
    }
    // Declared before tx, so tx is destroyed first and the transaction has ended before the tables
    // are reopened.
    ClosedTables reopen(closed);
    Transaction tx(db);
    switch (group) {
    case Group::Centres:
        empty("Os.db");
        insert("Os.db", QStringLiteral("OS.DBF"));
        part(1);
        break;
    case Group::DefectTypes:
        empty("CisZav.db");
        insert("CisZav.db", QStringLiteral("CisZav.DBF"));
        part(1);
        break;
    case Group::Districts:
        // The dependent table is emptied first and filled last.
        empty("Silnice.db");
        empty("Okruh.db");
        insert("Okruh.db", QStringLiteral("Okruh.DBF"));
        part(1);
        insert("Silnice.db", QStringLiteral("Silnice.DBF"));
        // Runs inside the group's transaction, after Silnice.db is filled, so the designations
        // commit or roll back with the rows.
        recomputeRoadDesignations();
        break;
    case Group::Protocols:
        // Same order as the districts: Zavady.db is emptied before Protokol.db and filled after
        // it.
        empty("Zavady.db");
        empty("Protokol.db");
        insert("Protokol.db", QStringLiteral("Protokol.DBF"));
        part(1);
        insert("Zavady.db", QStringLiteral("Zavady.DBF"));
        break;
    }
    tx.commit();
    // Part 2 is reported only after the commit; part 1 only after the first table is filled, so
    // one-table groups report 1 after their only insert.
    part(2);
}

void DosImport::recomputeRoadDesignations()
{
    // A cursor of our own: the data module's road table may carry a window's filter or link, and every
    // row must get its designation.
    Table roads(m_session, DataAlias, QStringLiteral("Silnice"));
    roads.open();
    // Each row's designation is derived from TRIDA and SILNICE1. Rows whose stored value already
    // equals it are not edited.
    for (roads.first(); !roads.eof(); roads.next()) {
        const QString designation = RoadDesignation(roads.fieldByName(QStringLiteral("TRIDA")).asString(),
                                                    roads.fieldByName(QStringLiteral("SILNICE1")).asString());
        Field &stored = roads.fieldByName(QStringLiteral("Silnice"));
        // A null stored value is written even if its text compares equal to the designation.
        if (stored.asString() == designation && !stored.isNull())
            continue;
        roads.edit();
        stored.setValue(designation);
        roads.post();
    }
    roads.close();
}

bool DosImport::importGroup(const QString &dir, Group group)
{
    if (!checkFiles(dir, files(group)))
        return false;
    {
        // The busy scope ends before the done message, so the message is not shown under the busy
        // indicator. Failures after the existence check are thrown, not returned as false.
        BusyScope busy(m_ui);
        checkReadable(dir, files(group));
        runGroup(dir, group);
    }
    m_ui.information(doneMessage(group));
    return true;
}

bool DosImport::importAll(const QString &dir, const Gauge &gauge)
{
    if (!checkFiles(dir, allFiles()))
        return false;
    auto setGauge = [&gauge](int step) {
        if (gauge)
            gauge(step);
    };
    {
        BusyScope busy(m_ui);
        // Every file is read whole before the first group replaces anything, and the four groups are
        // one unit of work: a damaged or refused Zavady.DBF never leaves the register half old, half new.
        checkReadable(dir, allFiles());
        Database &db = m_session.database(DataAlias);
        try {
            Transaction tx(db);
            runGroup(dir, Group::Centres);
            setGauge(1);
            runGroup(dir, Group::DefectTypes);
            setGauge(2);
            // The gauge runs 1 to 6 across the groups: Districts reports 3 and 4, and Protocols
            // reports 5 and 6.
            runGroup(dir, Group::Districts, [&](int part) { setGauge(part == 1 ? 3 : 4); });
            runGroup(dir, Group::Protocols, [&](int part) { setGauge(part == 1 ? 5 : 6); });
            tx.commit();
        } catch (...) {
            // The rollback brought the old rows back; the tables the groups reopened meanwhile show the
            // rows that are gone now.
            for (Table *t : {&m_dm.OSTable, &m_dm.CDruhTable, &m_dm.OkruhTable, &m_dm.SilniceTable,
                             &m_dm.ProtokolTable, &m_dm.ZavadyTable}) {
                // Every table is announced as changed, including those of groups that never ran,
                // since the rollback may have restored any of them.
                db.notifyChanged(t->tableName());
                try {
                    if (t->isActive())
                        t->refresh();
                } catch (const EngineError &) {
                    // The failure that brought us here is the one to report.
                }
            }
            // The original failure is passed on, not any error from a refresh.
            throw;
        }
    }
    m_ui.information(FullDoneMessage);
    // After the done message the gauge is set back to 1, and Zavady is opened again explicitly.
    setGauge(1);
    m_dm.ZavadyTable.open();
    return true;
}

QStringList DosImport::filesWithoutCodePage(const QString &dir)
{
    QStringList out;
    for (const QString &name : allFiles()) {
        const QString path = ExchangeOps::fileInDirectory(dir, name);
        if (!QFileInfo(path).isFile())
            continue;
        try {
            if (!DbaseReader::declaredCodePage(path))
                out << QFileInfo(path).fileName();
        } catch (const EngineError &) {
            // A damaged file is reported when it is imported.
        }
    }
    return out;
}

CodePage DosImport::rememberedCodePage(const Session &session)
{
    const QSettings settings(settingsPath(session), QSettings::IniFormat);
    // A missing or unrecognised value falls back to CP852.
    return codepage::fromKey(settings.value(CodePageKey).toString()).value_or(CodePage::Cp852);
}

void DosImport::rememberCodePage(const Session &session, CodePage page)
{
    QSettings settings(settingsPath(session), QSettings::IniFormat);
    settings.setValue(CodePageKey, codepage::key(page));
    // Written at once, so a DosImport made right after reads the new code page.
    settings.sync();
}

} // namespace lerk
