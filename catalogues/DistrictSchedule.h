#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace lerk {

class TDataModule1;
class Ui;

// The weekly round of a district: the weeks of the year in which the road keeper goes over its roads,
// from the week of the first round (POCTYDEN) and the interval in weeks (PRICTI).
namespace DistrictSchedule {

const QString NoInterval = QStringLiteral("Nejprve zadejte Přičti !!!");
const QString NoFirstWeek = QStringLiteral("Nejprve zadejte Poč.týden - týden první prohlídky !!!");

struct Plan
{
    QList<int> weeks; // empty when refused
    QString refusal;  // the message that refuses the values, empty when planned
};

// Starts at the first week rounded to the nearest whole number (a half to the even neighbour) and adds
// the interval, rounding the same way, while the week stays below 53; the first week is always planned,
// even at 53 or above. An interval of one half or less could never get past a week, so it is refused
// like an empty one; so is a first week that is empty or outside 1 to 99 (the field's two digits).
Plan plan(const QVariant &firstWeek, const QVariant &interval);

// The "Harmonogram" command on the current district of the data module: stores its pending edit (through
// postDistrict, which shows a refusal itself), writes its weeks into TydenTable in place of the last
// schedule, links them and runReport runs while they are linked, then unlinks and closes TydenTable.
// A refused first week leaves TydenTable as it was; a refused interval leaves it empty. False when no
// report ran.
bool print(TDataModule1 &dm, Ui &ui, const std::function<bool()> &postDistrict,
           const std::function<void()> &runReport);

} // namespace DistrictSchedule
} // namespace lerk
