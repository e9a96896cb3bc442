#include "DistrictSchedule.h"

#include "Database.h"
#include "TDataModule1.h"
#include "Ui.h"

#include <cmath>

namespace lerk::DistrictSchedule {

namespace {

// The value of a number field, or nothing when it is empty or no finite number.
std::optional<double> number(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// Unlinks and closes the schedule however the report ends, and unlinks the sections when they were
// linked for the report alone.
struct ScheduleLink
{
    Table &tyden;
    Table &sections;
    bool sectionsLinked = false;
    ~ScheduleLink()
    {
        try {
            tyden.setMasterSource(nullptr, QString());
            tyden.close();
            if (sectionsLinked)
                sections.setMasterSource(nullptr, QString());
        } catch (...) {
            // Closing a scratch table cannot lose anything; the report's own error is the one to show.
        }
    }
};

constexpr int WeeksInYear = 53;
// The field shows two digits; a first week beyond them is a typing error, not a plan.
constexpr int LastFirstWeek = 99;

} // namespace

Plan plan(const QVariant &firstWeek, const QVariant &interval)
{
    Plan p;
    const std::optional<double> first = number(firstWeek);
    if (!first || std::nearbyint(*first) < 1 || std::nearbyint(*first) > LastFirstWeek) {
        p.refusal = NoFirstWeek;
        return p;
    }
    const std::optional<double> step = number(interval);
    // Above one half every step moves the rounded week on by at least one, so the loop ends.
    if (!step || *step <= 0.5) {
        p.refusal = NoInterval;
        return p;
    }
    double week = std::nearbyint(*first);
    do {
        p.weeks << int(week);
        week = std::nearbyint(week + *step);
    } while (week < WeeksInYear);
    return p;
}

bool print(TDataModule1 &dm, Ui &ui, const std::function<bool()> &postDistrict,
           const std::function<void()> &runReport)
{
    Table &okruh = dm.OkruhTable;
    if (!okruh.isActive() || okruh.isEmpty())
        return false;
    if (okruh.isEditing() && !postDistrict())
        return false;
    const Plan p = plan(okruh.fieldByName(QStringLiteral("POCTYDEN")).value(),
                        okruh.fieldByName(QStringLiteral("PRICTI")).value());
    if (p.refusal == NoFirstWeek) {
        ui.information(p.refusal);
        return false;
    }

    Table &tyden = dm.TydenTable;
    tyden.close();
    tyden.setMasterSource(nullptr, QString());
    tyden.open();
    ScheduleLink link{tyden, dm.SilniceTable};
    {
        // One commit for the whole schedule instead of one for each week.
        Transaction t(tyden.database());
        tyden.emptyTable();
        const QString district = okruh.fieldByName(QStringLiteral("OKRUH")).asString();
        for (const int week : p.weeks) {
            tyden.append();
            tyden.fieldByName(QStringLiteral("Okruh")).setAsString(district);
            tyden.fieldByName(QStringLiteral("Tyden")).setValue(double(week));
            tyden.post();
        }
        t.commit();
    }
    if (!p.refusal.isEmpty()) {
        ui.information(p.refusal);
        return false;
    }
    tyden.setMasterSource(&okruh, QStringLiteral("Okruh"));
    if (dm.SilniceTable.masterSource() != &okruh) {
        dm.SilniceTable.setMasterSource(&okruh, QStringLiteral("Okruh"));
        link.sectionsLinked = true;
    }
    runReport();
    return true;
}

} // namespace lerk::DistrictSchedule
