#include "ProtocolEntryOps.h"

#include "AccessLevel.h"
#include "DataSet.h"
#include "Formats.h"
#include "TDataModule1.h"
#include "Table.h"
#include "Ui.h"

namespace lerk::ProtocolEntryOps {

namespace {

// A value inside an apostrophe-quoted filter literal: a quote typed into a key cannot end the literal.
QString quoted(const QString &value)
{
    QString out = value;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

void saveTable(Table &table, const PostStep &post, bool &allPosted)
{
    if (!table.isActive())
        return;
    if (table.isEditing() && !post()) {
        allPosted = false;
        return;
    }
    table.refresh();
    table.flushBuffers();
}

} // namespace

QString printFilter(const QString &cislo, const QString &os, const QString &okruh, const QDate &datum,
                    const Formats &formats)
{
    return QStringLiteral("Cislo=") + quoted(cislo) + QStringLiteral(" AND OS=") + quoted(os) +
           QStringLiteral(" AND OKRUH=") + quoted(okruh) + QStringLiteral(" AND Datum=") +
           quoted(formats.formatDate(datum));
}

QString printFilter(DataSet &protokol, const Formats &formats)
{
    return printFilter(protokol.fieldByName(QStringLiteral("CISLO")).asString(),
                       protokol.fieldByName(QStringLiteral("OS")).asString(),
                       protokol.fieldByName(QStringLiteral("OKRUH")).asString(),
                       protokol.fieldByName(QStringLiteral("DATUM")).asDate(), formats);
}

QString sectionFilter(const QString &okruh)
{
    return QStringLiteral("Okruh=") + quoted(okruh);
}

bool saveTables(TDataModule1 &dm, const PostStep &postDefects, const PostStep &postProtocols)
{
    bool allPosted = true;
    // The defects first: a protocol whose key is refused still has its defects stored under the key
    // they were typed with.
    bool defectsPosted = true;
    bool protocolsPosted = true;
    if (dm.ZavadyTable.isActive() && dm.ZavadyTable.isEditing())
        defectsPosted = postDefects();
    if (dm.ProtokolTable.isActive() && dm.ProtokolTable.isEditing())
        protocolsPosted = postProtocols();
    allPosted = defectsPosted && protocolsPosted;
    // A table still in editing is not re-read: the re-read would drop what the person typed.
    if (defectsPosted)
        saveTable(dm.ZavadyTable, postDefects, allPosted);
    if (protocolsPosted)
        saveTable(dm.ProtokolTable, postProtocols, allPosted);
    return allPosted;
}

bool mayRecount(TDataModule1 &dm)
{
    return AccessLevel::mayRecount(AccessLevel::codeText(dm));
}

bool recountAll(TDataModule1 &dm, Ui &ui, bool mayRecount, const PostStep &postProtocols)
{
    Table &protokol = dm.ProtokolTable;
    if (!protokol.isActive())
        return false;
    {
        BusyScope busy(ui);
        if (protokol.isEditing() && !postProtocols())
            return false;
        if (mayRecount)
            dm.RecountAllProtocols();
        protokol.last();
    }
    for (int i = 0; i < 3; ++i)
        ui.beep();
    return true;
}

} // namespace lerk::ProtocolEntryOps
