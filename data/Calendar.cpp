/*
 * WeekOfYear and the first/last-day pair share one week numbering, computed from the day of the
 * year without regard to weekdays. RoadDesignation builds the road prefix from the class text.
 */
#include "Calendar.h"

#include <algorithm>
#include <utility>

namespace lerk {

namespace {
constexpr int MonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
}

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int month, int year)
{
    if (month < 1 || month > 12)
        return 0;
    // February gains a day in a leap year: DaysInMonth(2, 2000) is 29, DaysInMonth(2, 1900) is 28.
    return MonthLengths[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

int WeekOfYear(const QDate &date)
{
    if (!date.isValid())
        return 0;
    int dayOfYear = date.day();
    for (int m = 1; m < date.month(); ++m)
        dayOfYear += DaysInMonth(m, date.year());
    // Integer division: day 6 gives week 1, day 7 gives week 2, and days 364 and 365 both give
    // week 53.
    return dayOfYear / 7 + 1;
}

namespace {

// The days of the year (1 for 1 January) that a week holds; empty when it holds none.
std::pair<int, int> daysOfWeek(int year, int week)
{
    const int daysInYear = IsLeapYear(year) ? 366 : 365;
    // Week w covers days 7(w-1) to 7w-1, except that week 1 starts at day 1. Week 2 is days 7 to
    // 13, and week 53 in a common year is 364 to 365. Week 54 gives 371 to 365 and week 0 gives 1
    // to -1, both empty.
    const int first = std::max(1, 7 * (week - 1));
    const int last = std::min(daysInYear, 7 * week - 1);
    return {first, last};
}

QDate dayOfYear(int year, int day)
{
    return QDate(year, 1, 1).addDays(day - 1);
}

} // namespace

QDate FirstDayOfWeek(int year, int week)
{
    const auto [first, last] = daysOfWeek(year, week);
    return first <= last ? dayOfYear(year, first) : QDate();
}

QDate LastDayOfWeek(int year, int week)
{
    const auto [first, last] = daysOfWeek(year, week);
    return first <= last ? dayOfYear(year, last) : QDate();
}

QString RoadDesignation(const QString &roadClass, const QString &roadNumber)
{
    if (roadNumber.isEmpty())
        return {};
    QString prefix;
    if (roadClass == QLatin1String("1"))
        prefix = QStringLiteral("I/");
    else if (roadClass == QLatin1String("2"))
        prefix = QStringLiteral("II/");
    else if (roadClass == QLatin1String("3"))
        prefix = QStringLiteral("III/");
    else
        prefix = QStringLiteral("?/");
    return prefix + roadNumber;
}

} // namespace lerk
