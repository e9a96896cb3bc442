#pragma once

#include "FilterExpr.h"
#include "Formats.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace lerk {

// The filters and titles of the defect lists (report 10): the overviews' table filters and prints, the
// road-class reports T5 to T7 and S1 to S3, the district report T1 and the road reports T2 to T4.
//
// Every filter is built as a tree and handed on as the text the tree writes, so a value a person chose
// (a district, a road, a defect type code, a date) is quoted by the engine: a code with an apostrophe
// selects that code and nothing else. The user's record filter and a selection condition are parsed
// each on its own and joined as whole conditions, so that neither can reach into the other's
// parentheses. A text that does not parse is an EngineError with the engine's Czech message.
namespace ReportFilters {

enum class RoadClass { I = 1, II = 2, III = 3 };

// The defect-type selection as the selection window hands it on: " AND (Druh='01' OR Druh='05')",
// empty when no type is ticked (no restriction by type).
QString typeCondition(const QStringList &codes);
// The period as the period window hands it on: " AND (DATUM>='from') AND (DATUM<='to')", both dates
// inclusive, in the short date format. The period is that of the patrol that found the defect.
QString periodCondition(const QDate &from, const QDate &to, const Formats &formats);
// A selection condition (the text above, with its leading " AND ") as a filter; empty text: none.
FilterExpr selectionFilter(const QString &condition);

// --- the overviews (ListMode "1" removed, "2" not removed, "3" all)
// The defects table's filter while the overview is open: the variant and the user's record filter.
FilterExpr overviewTableFilter(const QString &listMode, const QString &userFilter);
// The print's filter on the defect query: the variant, the grid's own filter and the user's record
// filter, which restricts what a user may see in the print as well.
FilterExpr overviewPrintFilter(const QString &listMode, const FilterExpr &gridFilter,
                               const QString &userFilter);
QString overviewTitle(const QString &listMode);
// The second title line: "Filtr: " and the grid's filter as the grid shows it.
QString overviewFilterLine(const QString &readableGridFilter);

// --- road-class reports: T5 to T7 (removed false, with a defect-type selection), S1 to S3 (removed,
// with a period)
FilterExpr roadClassFilter(bool removed, RoadClass roadClass, const QString &selection,
                           const QString &userFilter);
QString roadClassTitle(bool removed, RoadClass roadClass);

// --- district report T1: the district's defects not removed, within the user's record filter
FilterExpr districtFilter(const QString &district, const QString &userFilter);
QString districtTitle(const QString &district);

// --- road reports by ListMode: "1" T2 not removed, "2" T3 not removed of the ticked types, "3" T4 all
// of the ticked types. The road is compared whole, without a wildcard.
FilterExpr roadFilter(const QString &listMode, const QString &road, const QString &selection,
                      const QString &userFilter);
// The titles are numbered one below their menu items (T2 prints "T1 - ...").
QString roadTitle(const QString &listMode, const QString &road);
// Whether the road report of this mode asks for defect types first (T3, T4).
bool roadReportSelectsTypes(const QString &listMode);

} // namespace ReportFilters
} // namespace lerk
