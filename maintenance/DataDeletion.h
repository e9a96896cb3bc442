#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace lerk {

class Table;
class TDataModule1;

// Emptying whole tables and deleting the data of one centre. Each action is one transaction: a refusal
// half way (a table locked by another workstation) leaves every table as it was.
namespace DataDeletion {

// The tabs of the deletion window, in order.
enum class Tab { Centres, Districts, Sections, DefectTypes, Protocols, Defects, AccessLog };
constexpr int TabCount = 7;

struct TabInfo
{
    QString caption;
    QList<QStringList> statements; // each a statement given as lines; none for the access log
};
TabInfo tabInfo(Tab tab);
// The data module's table a tab shows.
Table &tabTable(TDataModule1 &dm, Tab tab);

// Runs the tab's statements in one transaction and re-reads the module's tables of centres, districts,
// sections, defect types, protocols and defects. Returns the rows deleted. Throws EngineError.
int emptyTab(TDataModule1 &dm, Tab tab);

// Deletes the defects, then the protocols, of centre c in one transaction and re-reads the module's
// protocol and defect tables. Returns the rows deleted. Throws EngineError.
int deleteCentre(TDataModule1 &dm, const QString &centre);

} // namespace DataDeletion

} // namespace lerk
