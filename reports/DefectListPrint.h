#pragma once

#include <QString>

namespace lerk {

class FilterExpr;
class Table;
class TDataModule1;
class TTiskFastForm;

// Prints a defect list: report 10 over ZavadyQuery with the filter, and the titles Tisk and Nazev
// written into the workstation's PARAM row. Returns when the preview is closed; the query is put back
// unfiltered and closed whatever happened, so the next caller starts clean. Throws what the engine
// throws (a filter naming an unknown field, PARAM that cannot be written) before anything is shown.
void printDefectList(TDataModule1 &dm, TTiskFastForm *reports, const FilterExpr &filter, const QString &tisk,
                     const QString &nazev);

// Opens PARAM and puts the workstation's row (the first; one is added when there is none) in editing,
// unless it already is; the caller sets its fields and posts.
Table &editParamRecord(TDataModule1 &dm);

// Writes the two title lines into the current PARAM row (the first row; one is added when there is
// none) and stores it.
void writeReportTitles(TDataModule1 &dm, const QString &tisk, const QString &nazev);

} // namespace lerk
