/*
 * Maps each tab of the deletion window to its caption, its delete statements and the data-module
 * table it shows, and runs the deletions. emptyTab runs a tab's statements through LocalSql on the
 * DataAlias database inside one Transaction, and deleteCentre deletes matching rows through the
 * Database directly. Both commit only after every deletion has returned, and then re-read the
 * module's affected tables so the open views show the new state.
 */
#include "DataDeletion.h"

#include "Database.h"
#include "DefaultAliases.h"
#include "LocalSql.h"
#include "Session.h"
#include "TDataModule1.h"

namespace lerk::DataDeletion {

namespace {

// Only tables that are open are re-read; closed ones are left closed.
void refresh(const QList<Table *> &tables)
{
    for (Table *t : tables)
        if (t->isActive())
            t->refresh();
}

} // namespace

TabInfo tabInfo(Tab tab)
{
    // Where a tab lists two statements, SILNICE is emptied before Okruh and Zavady before
    // Protokol, the same order deleteCentre keeps. The "&" in a caption marks the Qt mnemonic key.
    switch (tab) {
    case Tab::Centres:
        return {QStringLiteral("&OS"), {{QStringLiteral("DELETE FROM OS")}}};
    case Tab::Districts:
        return {QStringLiteral("Číselník o&kruhy"),
                {{QStringLiteral("DELETE FROM SILNICE")}, {QStringLiteral("DELETE FROM Okruh")}}};
    case Tab::Sections:
        return {QStringLiteral("Číselník ú&seků okruhů"), {{QStringLiteral("DELETE FROM SILNICE")}}};
    case Tab::DefectTypes:
        return {QStringLiteral("Číselník záva&d"), {{QStringLiteral("DELETE FROM CisZav")}}};
    case Tab::Protocols:
        return {QStringLiteral("&Protokol"),
                {{QStringLiteral("DELETE FROM Zavady")}, {QStringLiteral("DELETE FROM Protokol")}}};
    case Tab::Defects:
        return {QStringLiteral("&Závady"), {{QStringLiteral("DELETE FROM Zavady")}}};
    case Tab::AccessLog:
        // The access log has no statements, so emptyTab runs nothing for it and only re-reads
        // tables.
        return {QStringLiteral("&Uživatelské přístupy"), {}};
    }
    // Reached only for a value outside the enum: an empty caption and no statements.
    return {};
}

Table &tabTable(TDataModule1 &dm, Tab tab)
{
    switch (tab) {
    case Tab::Centres:
        return dm.OSTable;
    case Tab::Districts:
        return dm.OkruhTable;
    case Tab::Sections:
        return dm.SilniceTable;
    case Tab::DefectTypes:
        return dm.CDruhTable;
    case Tab::Protocols:
        return dm.ProtokolTable;
    case Tab::Defects:
        return dm.ZavadyTable;
    case Tab::AccessLog:
        break;
    }
    // The access log, and any value outside the enum, falls through to the user table.
    return dm.UzivatelTable;
}

int emptyTab(TDataModule1 &dm, Tab tab)
{
    const TabInfo info = tabInfo(tab);
    int deleted = 0;
    // With no statements, no transaction is opened at all.
    if (!info.statements.isEmpty()) {
        Transaction transaction(dm.session().database(DataAlias));
        LocalSql sql(dm.session(), DataAlias);
        for (const QStringList &statement : info.statements)
            deleted += sql.execute(statement);
        transaction.commit();
    }
    // All six tables are re-read whichever tab was emptied, since one tab's statements can touch
    // another's table (Districts also empties SILNICE). The user table is not among them.
    refresh(
        {&dm.OSTable, &dm.OkruhTable, &dm.SilniceTable, &dm.CDruhTable, &dm.ProtokolTable, &dm.ZavadyTable});
    return deleted;
}

int deleteCentre(TDataModule1 &dm, const QString &centre)
{
    Database &db = dm.session().database(DataAlias);
    int deleted = 0;
    {
        Transaction transaction(db);
        // Both deletions match the column OS against the centre; defects go before protocols.
        deleted += db.deleteMatching(QStringLiteral("Zavady"), {QStringLiteral("OS")}, {centre});
        deleted += db.deleteMatching(QStringLiteral("Protokol"), {QStringLiteral("OS")}, {centre});
        transaction.commit();
    }
    refresh({&dm.ProtokolTable, &dm.ZavadyTable});
    return deleted;
}

} // namespace lerk::DataDeletion
