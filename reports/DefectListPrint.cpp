#include "DefectListPrint.h"

#include "FilterExpr.h"
#include "TDataModule1.h"
#include "TTiskFastForm.h"

namespace lerk {

namespace {

constexpr int DefectListReport = 10;

// Leaves the query as the data module holds it between reports.
struct QueryReset
{
    Query &query;
    ~QueryReset()
    {
        try {
            query.setFiltered(false);
            query.setFilter(QString());
            query.close();
        } catch (...) {
            // Clearing a filter of a closed query cannot fail in a way the person could act on.
        }
    }
};

} // namespace

Table &editParamRecord(TDataModule1 &dm)
{
    Table &param = dm.ParamTable;
    if (!param.isActive())
        param.open();
    if (!param.isEditing()) {
        param.first();
        if (param.isEmpty())
            param.append();
        else
            param.edit();
    }
    return param;
}

void writeReportTitles(TDataModule1 &dm, const QString &tisk, const QString &nazev)
{
    Table &param = editParamRecord(dm);
    param.fieldByName(QStringLiteral("Tisk")).setAsString(tisk);
    param.fieldByName(QStringLiteral("Nazev")).setAsString(nazev);
    param.post();
}

void printDefectList(TDataModule1 &dm, TTiskFastForm *reports, const FilterExpr &filter, const QString &tisk,
                     const QString &nazev)
{
    Query &query = dm.ZavadyQuery;
    QueryReset reset{query};
    query.close();
    query.setFiltered(false);
    query.setFilter(filter.toText());
    query.setFiltered(!filter.isEmpty());
    // Opened here, so that a filter the query cannot take is told before the titles change.
    query.open();
    writeReportTitles(dm, tisk, nazev);
    if (reports)
        reports->RunReport(DefectListReport);
}

} // namespace lerk
