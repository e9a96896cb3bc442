/*
 * Table-driven checks of the calendar helpers: week numbers, the first and last day of a week,
 * month lengths, leap years, and road designations built from a class and a number. Each test slot
 * reads the rows its _data slot adds and compares one function's result with the expected column.
 * The week rows fit a numbering by day of the year rather than by weekday: week = day of year / 7
 * + 1, with integer division. So days 1–6 are week 1, day 7 starts week 2, and days 364 onward are
 * week 53. daysOfWeek also cross-checks FirstDayOfWeek and LastDayOfWeek against WeekOfYear, so
 * the two helpers must agree.
 */
#include "Calendar.h"

#include <QTest>

using namespace lerk;

// Each function under test has a _data slot that Qt Test runs to fill the rows of the test slot
// with the same name.
class TestCalendar : public QObject
{
    Q_OBJECT
private slots:
    void weekOfYear_data();
    void weekOfYear();
    void daysOfWeek_data();
    void daysOfWeek();
    void daysInMonth_data();
    void daysInMonth();
    void isLeapYear_data();
    void isLeapYear();
    void roadDesignation_data();
    void roadDesignation();
};

void TestCalendar::weekOfYear_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("week");
    // The same rows hold in a common year and in a leap year. 1 March is day 60 in 2007 and day 61
    // in 2008, and both give 60/7+1 = 61/7+1 = 9.
    for (int year : {2007, 2008}) {
        const QByteArray y = QByteArray::number(year);
        QTest::newRow("1 January " + y) << QDate(year, 1, 1) << 1;
        QTest::newRow("6 January " + y) << QDate(year, 1, 6) << 1;
        QTest::newRow("7 January " + y) << QDate(year, 1, 7) << 2;
        QTest::newRow("14 January " + y) << QDate(year, 1, 14) << 3;
        QTest::newRow("1 March " + y) << QDate(year, 3, 1) << 9;
    }
    // The year end gives day 363 → 363/7+1 = 52 and day 364 → 53. In leap 2008 the same days fall
    // one date earlier, and day 366 is still week 53.
    QTest::newRow("29 December 2007 (day 363)") << QDate(2007, 12, 29) << 52;
    QTest::newRow("30 December 2007 (day 364)") << QDate(2007, 12, 30) << 53;
    QTest::newRow("31 December 2007") << QDate(2007, 12, 31) << 53;
    QTest::newRow("28 December 2008 (day 363)") << QDate(2008, 12, 28) << 52;
    QTest::newRow("29 December 2008 (day 364)") << QDate(2008, 12, 29) << 53;
    QTest::newRow("31 December 2008 (day 366)") << QDate(2008, 12, 31) << 53;
    // An invalid date has no week and gives 0.
    QTest::newRow("invalid date") << QDate() << 0;
}

void TestCalendar::weekOfYear()
{
    QFETCH(QDate, date);
    QFETCH(int, week);
    QCOMPARE(WeekOfYear(date), week);
}

void TestCalendar::daysOfWeek_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("week");
    QTest::addColumn<QDate>("first"); // invalid: the week has no day in the year
    QTest::addColumn<QDate>("last");
    // Week 1 is days 1–6, one day short, because week 2 starts at day 7.
    QTest::newRow("week 1, six days") << 2007 << 1 << QDate(2007, 1, 1) << QDate(2007, 1, 6);
    QTest::newRow("week 2") << 2007 << 2 << QDate(2007, 1, 7) << QDate(2007, 1, 13);
    QTest::newRow("week 52") << 2007 << 52 << QDate(2007, 12, 23) << QDate(2007, 12, 29);
    // Week 53 of 2007 is days 364–365. In 2008, day 366 makes it three days long.
    QTest::newRow("week 53, two days") << 2007 << 53 << QDate(2007, 12, 30) << QDate(2007, 12, 31);
    QTest::newRow("week 53 of a leap year, three days")
        << 2008 << 53 << QDate(2008, 12, 29) << QDate(2008, 12, 31);
    // 2008 ends in week 53, so week 54 has no days. Weeks 60, 0 and -3 likewise give invalid
    // dates.
    QTest::newRow("week 54") << 2008 << 54 << QDate() << QDate();
    QTest::newRow("week 60") << 2024 << 60 << QDate() << QDate();
    QTest::newRow("week 0") << 2024 << 0 << QDate() << QDate();
    QTest::newRow("week -3") << 2024 << -3 << QDate() << QDate();
}

// The days of a week are exactly the days WeekOfYear puts in it.
void TestCalendar::daysOfWeek()
{
    QFETCH(int, year);
    QFETCH(int, week);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QCOMPARE(FirstDayOfWeek(year, week), first);
    QCOMPARE(LastDayOfWeek(year, week), last);
    // Only for real weeks. The two neighbour checks prove the range is complete: the day before
    // the first belongs to the previous week unless it is 1 January, and the day after the last
    // belongs to the next week unless it is 31 December.
    if (first.isValid()) {
        QCOMPARE(WeekOfYear(first), week);
        QCOMPARE(WeekOfYear(last), week);
        QVERIFY(first == QDate(year, 1, 1) || WeekOfYear(first.addDays(-1)) == week - 1);
        QVERIFY(last == QDate(year, 12, 31) || WeekOfYear(last.addDays(1)) == week + 1);
    }
}

void TestCalendar::daysInMonth_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("days");
    // The century rule: 1900 is divisible by 100 but not by 400, so February has 28 days, while
    // 2000 has 29.
    QTest::newRow("February 1900") << 2 << 1900 << 28;
    QTest::newRow("February 2000") << 2 << 2000 << 29;
    QTest::newRow("February 2008") << 2 << 2008 << 29;
    QTest::newRow("February 2007") << 2 << 2007 << 28;
    QTest::newRow("January") << 1 << 2007 << 31;
    QTest::newRow("April") << 4 << 2008 << 30;
    QTest::newRow("December") << 12 << 2008 << 31;
    // Month numbers outside 1–12 give 0 days, not an error.
    QTest::newRow("month 0") << 0 << 2008 << 0;
    QTest::newRow("month 13") << 13 << 2008 << 0;
}

void TestCalendar::daysInMonth()
{
    QFETCH(int, month);
    QFETCH(int, year);
    QFETCH(int, days);
    QCOMPARE(DaysInMonth(month, year), days);
}

void TestCalendar::isLeapYear_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("leap");
    // Same rule as in February: a century year is leap only when divisible by 400, as 2000 is and
    // 1900 and 2100 are not.
    QTest::newRow("1900") << 1900 << false;
    QTest::newRow("2000") << 2000 << true;
    QTest::newRow("2007") << 2007 << false;
    QTest::newRow("2008") << 2008 << true;
    QTest::newRow("2100") << 2100 << false;
}

void TestCalendar::isLeapYear()
{
    QFETCH(int, year);
    QFETCH(bool, leap);
    QCOMPARE(IsLeapYear(year), leap);
}

void TestCalendar::roadDesignation_data()
{
    QTest::addColumn<QString>("roadClass");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("designation");
    // Classes 1–3 become the Roman numerals I, II and III in front of a slash and the number.
    QTest::newRow("class 1") << "1"
                             << "12"
                             << "I/12";
    QTest::newRow("class 2") << "2"
                             << "101"
                             << "II/101";
    QTest::newRow("class 3") << "3"
                             << "123"
                             << "III/123";
    // With an empty number the whole designation is empty, whatever the class.
    QTest::newRow("class 3, empty number") << "3"
                                           << ""
                                           << "";
    // An empty, out-of-range or non-digit class gives "?" in place of the numeral.
    QTest::newRow("empty class, number 12") << ""
                                            << "12"
                                            << "?/12";
    QTest::newRow("class 5") << "5"
                             << "7"
                             << "?/7";
    QTest::newRow("class not a digit") << "x"
                                       << "7"
                                       << "?/7";
}

void TestCalendar::roadDesignation()
{
    QFETCH(QString, roadClass);
    QFETCH(QString, number);
    QFETCH(QString, designation);
    QCOMPARE(RoadDesignation(roadClass, number), designation);
}

// No window is opened, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestCalendar)
#include "tst_calendar.moc"
