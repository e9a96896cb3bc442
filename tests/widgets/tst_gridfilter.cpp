// The grid's column filters: the engine expression and the readable text each filter gives, and that
// the engine accepts the expression and selects the right rows.

#include "Clock.h"
#include "DataGrid.h"
#include "EngineError.h"
#include "FilterDialog.h"
#include "FilterPanel.h"
#include "GridFilter.h"
#include "GridFixture.h"
#include "GridSummaries.h"
#include "GridTexts.h"
#include "ScriptedUi.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QStyleOptionFrame>
#include <QTest>

using namespace lerk;
using namespace lerk::test;

// Registers the types with the meta-type system so QTest data columns and QFETCH can carry them.
Q_DECLARE_METATYPE(lerk::ColumnFilter)
Q_DECLARE_METATYPE(lerk::FilterCondition)

namespace {

// Builds one column's filter. Per the test data, orJoin joins the conditions with OR instead of
// AND, and negated wraps them in NOT (...).
ColumnFilter column(const QString &field, const QString &caption, FieldType type,
                    QList<FilterCondition> conditions, bool orJoin = false, bool negated = false)
{
    ColumnFilter c;
    c.field = field;
    c.caption = caption;
    c.type = type;
    c.conditions = conditions;
    c.orJoin = orJoin;
    c.negated = negated;
    return c;
}

// value2 is the second bound for Between and NotBetween, and values is the list for In and NotIn.
FilterCondition cond(FilterOperator op, QVariant value = {}, QVariant value2 = {}, QVariantList values = {})
{
    return FilterCondition{op, value, value2, values};
}

} // namespace

class tst_GridFilter : public QObject
{
    Q_OBJECT
private slots:
    void translation_data();
    void translation();
    void severalColumns();
    void viewOnDetail();
    void datePeriods_data();
    void datePeriods();
    void periodBounds_data();
    void periodBounds();
    void customFilterHoldsDateAndTime_data();
    void customFilterHoldsDateAndTime();
    void parseValue_data();
    void parseValue();
    void fieldNamedIn_data();
    void fieldNamedIn();
    void valuesReadBack_data();
    void valuesReadBack();
    void storedDoubleFindsItsRow();
    void missingValues_data();
    void missingValues();
    void deepViewRunsInTheDataSet();
};

// Each row gives the engine expression the grid writes, the Czech text it shows, and the INs of
// the fixture defects 101–106 that the view keeps, in IN order.
void tst_GridFilter::translation_data()
{
    QTest::addColumn<ColumnFilter>("filter");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("rows"); // IN of the defects selected

    // Short names that keep the rows readable.
    const FieldType T = FieldType::Text;
    using O = FilterOperator;
    // Text values are written in single quotes. The readable text uses the column's caption rather
    // than the field name.
    QTest::newRow("equals text") << column("OKRUH", "Okruh", T, {cond(O::Equal, "0201")}) << "OKRUH='0201'"
                                 << "Okruh rovná se '0201'" << QList<int>{105, 106};
    // A single quote inside the value is doubled in the expression but shown as typed in the text.
    QTest::newRow("quote doubled") << column("ZAVADA", "Závada", T, {cond(O::Equal, "it's")})
                                   << "ZAVADA='it''s'"
                                   << "Závada rovná se 'it's'" << QList<int>{106};
    QTest::newRow("star is literal") << column("SILNICE", "Silnice", T, {cond(O::Equal, "I/*")})
                                     << "SILNICE LIKE 'I/*'"
                                     << "Silnice rovná se 'I/*'" << QList<int>{};
    // Whole numbers are written without a decimal part: 2.0 becomes 2.
    QTest::newRow("not equal number")
        << column("KM", "km", FieldType::Number, {cond(O::NotEqual, 2.0)}) << "KM<>2"
        << "km nerovná se 2" << QList<int>{101, 103, 104, 105, 106};
    // The expression uses a decimal point, 1.5, while the text uses the Czech comma, 1,5.
    QTest::newRow("less or equal") << column("KM", "km", FieldType::Number, {cond(O::LessEqual, 1.5)})
                                   << "KM<=1.5"
                                   << "km menší než nebo rovno 1,5" << QList<int>{101, 103};
    // Both bounds are included: defects with KM 2 or 4 would be kept.
    QTest::newRow("between") << column("KM", "km", FieldType::Number, {cond(O::Between, 2.0, 4.0)})
                             << "KM BETWEEN 2 AND 4"
                             << "km mezi 2 a 4" << QList<int>{102, 105, 106};
    QTest::newRow("not between") << column("KM", "km", FieldType::Number, {cond(O::NotBetween, 2.0, 4.0)})
                                 << "KM NOT BETWEEN 2 AND 4"
                                 << "km ne mezi 2 a 4" << QList<int>{101, 103, 104};
    // The list keeps the order it was given in, both in the expression and in the text.
    QTest::newRow("in") << column("SILNICE", "Silnice", T, {cond(O::In, {}, {}, {"II/112", "III/1121"})})
                        << "SILNICE IN ('II/112', 'III/1121')"
                        << "Silnice v ('II/112', 'III/1121')" << QList<int>{103, 106};
    QTest::newRow("not in") << column("PORADI", "Poř", FieldType::Integer, {cond(O::NotIn, {}, {}, {1, 2})})
                            << "PORADI NOT IN (1, 2)"
                            << "Poř ne v (1, 2)" << QList<int>{103};
    // Blank and NotBlank take no value and become IS NULL and IS NOT NULL.
    QTest::newRow("blank") << column("DATUMO", "Odstraněno", FieldType::Date, {cond(O::Blank)})
                           << "DATUMO IS NULL"
                           << "Odstraněno je prázdné" << QList<int>{101, 103, 104, 105, 106};
    QTest::newRow("not blank") << column("DATUMO", "Odstraněno", FieldType::Date, {cond(O::NotBlank)})
                               << "DATUMO IS NOT NULL"
                               << "Odstraněno není prázdné" << QList<int>{102};
    // A logical value is written False in the expression and shown as "ne".
    QTest::newRow("logical") << column("ODSTRANENO", "Odstr.", FieldType::Logical, {cond(O::Equal, false)})
                             << "ODSTRANENO=False"
                             << "Odstr. rovná se ne" << QList<int>{101, 104, 105, 106};
    // Dates are written as d.m.yyyy in quotes, with no leading zeros.
    QTest::newRow("date") << column("DATUM", "Datum", FieldType::Date, {cond(O::Greater, QDate(2008, 5, 3))})
                          << "DATUM>'3.5.2008'"
                          << "Datum větší než 3.5.2008" << QList<int>{104, 105, 106};
    QTest::newRow("begins") << column("SILNICE", "Silnice", T, {cond(O::BeginsWith, "II")})
                            << "SILNICE LIKE 'II%'"
                            << "Silnice začíná 'II'" << QList<int>{103, 106};
    QTest::newRow("not begins") << column("SILNICE", "Silnice", T, {cond(O::NotBeginsWith, "I/")})
                                << "SILNICE NOT LIKE 'I/%'"
                                << "Silnice nezačíná 'I/'" << QList<int>{103, 106};
    QTest::newRow("ends") << column("ZAVADA", "Závada", T, {cond(O::EndsWith, "luk")}) << "ZAVADA LIKE '%luk'"
                          << "Závada končí 'luk'" << QList<int>{101, 105};
    QTest::newRow("not ends") << column("ZAVADA", "Závada", T, {cond(O::NotEndsWith, "luk")})
                              << "ZAVADA NOT LIKE '%luk'"
                              << "Závada nekončí 'luk'" << QList<int>{102, 103, 104, 106};
    QTest::newRow("contains escapes wildcards")
        << column("ZAVADA", "Závada", T, {cond(O::Contains, "50%_x\\")}) << "ZAVADA LIKE '%50\\%\\_x\\\\%'"
        << "Závada obsahuje '50%_x\\'" << QList<int>{};
    // The quote is doubled inside the LIKE pattern as well.
    QTest::newRow("contains") << column("ZAVADA", "Závada", T, {cond(O::Contains, "'s")})
                              << "ZAVADA LIKE '%''s%'"
                              << "Závada obsahuje ''s'" << QList<int>{106};
    QTest::newRow("not contains") << column("ZAVADA", "Závada", T, {cond(O::NotContains, "ý")})
                                  << "ZAVADA NOT LIKE '%ý%'"
                                  << "Závada neobsahuje 'ý'" << QList<int>{102, 103, 106};
    // Like and NotLike pass the pattern through unescaped, so _ and % keep their wildcard meaning.
    QTest::newRow("like as typed") << column("SILNICE", "Silnice", T, {cond(O::Like, "I_/%")})
                                   << "SILNICE LIKE 'I_/%'"
                                   << "Silnice jako 'I_/%'" << QList<int>{103};
    QTest::newRow("not like") << column("SILNICE", "Silnice", T, {cond(O::NotLike, "I/%")})
                              << "SILNICE NOT LIKE 'I/%'"
                              << "Silnice ne jako 'I/%'" << QList<int>{103, 106};
    // With OR the text is put in parentheses, while the expression of a single column stays bare.
    QTest::newRow("or") << column("KM", "km", FieldType::Number, {cond(O::Less, 1.0), cond(O::Greater, 5.0)},
                                  true)
                        << "KM<1 OR KM>5"
                        << "(km menší než 1 nebo km větší než 5)" << QList<int>{103, 104};
    // The negated AND keeps defects with KM below 1 or at least 4.
    QTest::newRow("and negated") << column("KM", "km", FieldType::Number,
                                           {cond(O::GreaterEqual, 1.0), cond(O::Less, 4.0)}, false, true)
                                 << "NOT (KM>=1 AND KM<4)"
                                 << "ne (km větší než nebo rovno 1 a km menší než 4)"
                                 << QList<int>{103, 104, 106};
}

// Checks both strings, then that the expression parses to the same tree toFilter builds, so the
// text read back means what the grid applies.
void tst_GridFilter::translation()
{
    QFETCH(ColumnFilter, filter);
    QFETCH(QString, expression);
    QFETCH(QString, text);
    QFETCH(QList<int>, rows);

    GridFixture fx;
    GridFilter grid;
    grid.setColumn(filter);
    const Formats formats;
    // 14.3.2024 is passed as today; only the relative date periods depend on it.
    QCOMPARE(grid.expression(formats, QDate(2024, 3, 14)), expression);
    QCOMPARE(grid.text(formats), text);
    const FilterExpr tree = grid.toFilter(formats, QDate(2024, 3, 14));
    QVERIFY(FilterExpr::parse(expression) == tree);

    // The engine takes the tree as a view filter and shows exactly the expected defects.
    auto table = fx.open(QStringLiteral("Zavady"), QStringLiteral("IN"));
    // The tree is applied as a view filter with no sort keys; the rows stay in the table's IN
    // order.
    table->setView(tree, {});
    QList<int> shown;
    // Collects IN per visible record; recordCount counts only what the view lets through.
    for (int r = 0; r < table->recordCount(); ++r)
        shown << table->valueAt(r, table->fieldByName(QStringLiteral("IN")).index()).toInt();
    QCOMPARE(shown, rows);
    QCOMPARE(table->filter(), QString()); // the table's own filter is untouched
}

// Two column filters combine with AND. The OR column gets parentheses in the combined expression,
// so the AND does not bind into it.
void tst_GridFilter::severalColumns()
{
    GridFixture fx;
    GridFilter grid;
    using O = FilterOperator;
    grid.setColumn(column("OKRUH", "Okruh", FieldType::Text, {cond(O::Equal, "0105")}));
    // KM below 1 or above 5, joined with OR.
    grid.setColumn(column("KM", "km", FieldType::Number, {cond(O::Less, 1.0), cond(O::Greater, 5.0)}, true));
    const Formats formats;
    QCOMPARE(grid.expression(formats, QDate(2024, 1, 1)), QStringLiteral("OKRUH='0105' AND (KM<1 OR KM>5)"));
    QCOMPARE(grid.text(formats),
             QStringLiteral("Okruh rovná se '0105' a (km menší než 1 nebo km větší než 5)"));

    // The window's own filter stays and both apply.
    auto table = fx.open(QStringLiteral("Zavady"), QStringLiteral("IN"));
    // The window's own filter. It stays separate from the grid's view filter, and the table's
    // filter text is unchanged afterwards.
    table->setFilter(QStringLiteral("Odstraneno=False"));
    table->setFiltered(true);
    table->setView(grid.toFilter(formats, QDate(2024, 1, 1)), {});
    // Only 104 has OKRUH 0105, KM outside 1..5 and ODSTRANENO false.
    QCOMPARE(table->recordCount(), 1); // 104: 0105, KM 7, not removed
    QCOMPARE(table->filter(), QStringLiteral("Odstraneno=False"));

    // Removing the last condition of a column removes the column.
    grid.removeColumn(QStringLiteral("km"));
    // Only the OKRUH column is left.
    QCOMPARE(grid.columns().size(), 1);
}

// A view with sorting on a detail table follows the master's current record. The totals are taken
// over the same visible range.
void tst_GridFilter::viewOnDetail()
{
    GridFixture fx;
    auto protokol = fx.open(QStringLiteral("Protokol"), QStringLiteral("CISLO;OS;DATUM;OKRUH"));
    auto zavady = fx.open(QStringLiteral("Zavady"), QStringLiteral("CISLO;OS;DATUM;OKRUH;IN"));
    // Defects are linked to protocols by the four key fields, so only the current protocol's
    // defects are visible.
    zavady->setMasterSource(protokol.get(), QStringLiteral("CISLO;OS;DATUM;OKRUH"));
    // An empty filter with a sort on KM; the true in SortKey gives descending order here, as the
    // "longest first" result shows.
    zavady->setView(FilterExpr(), {SortKey{QStringLiteral("KM"), true}});
    QList<int> shown;
    const int in = zavady->fieldByName(QStringLiteral("IN")).index();
    for (int r = 0; r < zavady->recordCount(); ++r)
        shown << zavady->valueAt(r, in).toInt();
    QCOMPARE(shown, (QList<int>{102, 101, 103})); // protocol 12 of 3.5.2008, longest first
    const QList<Aggregate> totals = GridSummaries::totals(*zavady, {QStringLiteral("KM")});
    // Three rows whose KM adds up to 4.0.
    QCOMPARE(totals.value(0).rows, qint64(3));
    QCOMPARE(totals.value(0).sum, 4.0);

    // The next protocol: the range follows, the view order stays.
    protokol->next();
    // Moving the master re-ranges the detail while the descending KM sort stays.
    shown.clear();
    for (int r = 0; r < zavady->recordCount(); ++r)
        shown << zavady->valueAt(r, in).toInt();
    QCOMPARE(shown, (QList<int>{106, 105}));
    QCOMPARE(GridSummaries::totals(*zavady, {QStringLiteral("KM")}).value(0).sum, 7.25);

    // A new defect still takes the protocol's key.
    zavady->append();
    // append fills the link fields from the current protocol, here CISLO 13. cancel drops the new
    // record so nothing is stored.
    QCOMPARE(zavady->fieldByName(QStringLiteral("CISLO")).asString(), QStringLiteral("13"));
    zavady->cancel();
}

// Relative periods against Thursday 14.3.2024. A single day becomes an equality, open periods
// become < or >, and the rest become BETWEEN with both ends included.
void tst_GridFilter::datePeriods_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("text");
    using O = FilterOperator;
    // Thursday 14 March 2024.
    QTest::newRow("today") << int(O::Today) << "DATUM='14.3.2024'"
                           << "Datum je dnes";
    QTest::newRow("yesterday") << int(O::Yesterday) << "DATUM='13.3.2024'"
                               << "Datum je včera";
    QTest::newRow("tomorrow") << int(O::Tomorrow) << "DATUM='15.3.2024'"
                              << "Datum je zítra";
    // Weeks run Monday to Sunday: 11.3 to 17.3 for 14.3.2024.
    QTest::newRow("this week") << int(O::ThisWeek) << "DATUM BETWEEN '11.3.2024' AND '17.3.2024'"
                               << "Datum je tento týden";
    QTest::newRow("last week") << int(O::LastWeek) << "DATUM BETWEEN '4.3.2024' AND '10.3.2024'"
                               << "Datum je poslední týden";
    // Fourteen days that end yesterday: 29.2 to 13.3, because 2024 has a 29 February.
    QTest::newRow("last 14 days") << int(O::Last14Days) << "DATUM BETWEEN '29.2.2024' AND '13.3.2024'"
                                  << "Datum je posledníchch 14 dnů";
    QTest::newRow("this month") << int(O::ThisMonth) << "DATUM BETWEEN '1.3.2024' AND '31.3.2024'"
                                << "Datum je tento měsíc";
    // The previous month's full range, ending on 29.2 in the leap year.
    QTest::newRow("last month") << int(O::LastMonth) << "DATUM BETWEEN '1.2.2024' AND '29.2.2024'"
                                << "Datum je poslední měsíc";
    QTest::newRow("last year") << int(O::LastYear) << "DATUM BETWEEN '1.1.2023' AND '31.12.2023'"
                               << "Datum je posledních rok";
    QTest::newRow("next year") << int(O::NextYear) << "DATUM BETWEEN '1.1.2025' AND '31.12.2025'"
                               << "Datum je příští rok";
    // Starts with the next Monday, 18.3, and runs two whole weeks to 31.3.
    QTest::newRow("next two weeks") << int(O::NextTwoWeeks) << "DATUM BETWEEN '18.3.2024' AND '31.3.2024'"
                                    << "Datum je další dva týdny";
    // Past and Future exclude today itself.
    QTest::newRow("past") << int(O::Past) << "DATUM<'14.3.2024'"
                          << "Datum je minulost";
    QTest::newRow("future") << int(O::Future) << "DATUM>'14.3.2024'"
                            << "Datum je budoucnoct";
}

// Today is passed explicitly; the readable text names the period and not its dates.
void tst_GridFilter::datePeriods()
{
    QFETCH(int, op);
    QFETCH(QString, expression);
    QFETCH(QString, text);
    GridFilter grid;
    grid.setColumn(column("DATUM", "Datum", FieldType::Date, {cond(FilterOperator(op))}));
    const Formats formats;
    QCOMPARE(grid.expression(formats, QDate(2024, 3, 14)), expression);
    QCOMPARE(grid.text(formats), text);
    // The written expression parses back to the same tree.
    QVERIFY(FilterExpr::parse(expression) == grid.toFilter(formats, QDate(2024, 3, 14)));
}

// An invalid QDate marks an open end: Past has no first day and Future has no last day.
void tst_GridFilter::periodBounds_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("op");
    QTest::addColumn<QDate>("first"); // invalid: open
    QTest::addColumn<QDate>("last");  // invalid: open
    using O = FilterOperator;
    // The operator travels as int because the data column is declared int.
    auto add = [](const char *name, QDate today, O op, QDate first, QDate last) {
        QTest::newRow(name) << today << int(op) << first << last;
    };
    // Takes day, month and year in that order, to match the dates written out in the comments.
    auto d = [](int day, int month, int year) { return QDate(year, month, day); };
    // Thursday 14 March 2024, a leap year: every period.
    const QDate thu = d(14, 3, 2024);
    add("thu yesterday", thu, O::Yesterday, d(13, 3, 2024), d(13, 3, 2024));
    add("thu today", thu, O::Today, thu, thu);
    add("thu tomorrow", thu, O::Tomorrow, d(15, 3, 2024), d(15, 3, 2024));
    add("thu this week", thu, O::ThisWeek, d(11, 3, 2024), d(17, 3, 2024));
    add("thu this month", thu, O::ThisMonth, d(1, 3, 2024), d(31, 3, 2024));
    add("thu this year", thu, O::ThisYear, d(1, 1, 2024), d(31, 12, 2024));
    // Seven days that end yesterday: 7.3 to 13.3.
    add("thu last 7 days", thu, O::Last7Days, d(7, 3, 2024), d(13, 3, 2024));
    add("thu last week", thu, O::LastWeek, d(4, 3, 2024), d(10, 3, 2024));
    // Fourteen days that end yesterday; the range crosses into February and includes 29.2.
    add("thu last 14 days", thu, O::Last14Days, d(29, 2, 2024), d(13, 3, 2024));
    add("thu last two weeks", thu, O::LastTwoWeeks, d(26, 2, 2024), d(10, 3, 2024));
    // Thirty days that end yesterday: 17 days of February from 13.2 plus 13 days of March.
    add("thu last 30 days", thu, O::Last30Days, d(13, 2, 2024), d(13, 3, 2024));
    add("thu last month", thu, O::LastMonth, d(1, 2, 2024), d(29, 2, 2024));
    add("thu last year", thu, O::LastYear, d(1, 1, 2023), d(31, 12, 2023));
    add("thu past", thu, O::Past, QDate(), d(13, 3, 2024));
    add("thu next 7 days", thu, O::Next7Days, d(15, 3, 2024), d(21, 3, 2024));
    add("thu next week", thu, O::NextWeek, d(18, 3, 2024), d(24, 3, 2024));
    add("thu next 14 days", thu, O::Next14Days, d(15, 3, 2024), d(28, 3, 2024));
    // Two whole weeks from the next Monday, unlike Next14Days, which starts tomorrow.
    add("thu next two weeks", thu, O::NextTwoWeeks, d(18, 3, 2024), d(31, 3, 2024));
    // Thirty days from tomorrow: 17 days of March plus 13 of April.
    add("thu next 30 days", thu, O::Next30Days, d(15, 3, 2024), d(13, 4, 2024));
    add("thu next month", thu, O::NextMonth, d(1, 4, 2024), d(30, 4, 2024));
    add("thu next year", thu, O::NextYear, d(1, 1, 2025), d(31, 12, 2025));
    // Future starts tomorrow and has no end.
    add("thu future", thu, O::Future, d(15, 3, 2024), QDate());
    // Wednesday 1 January 2025: the week began in the old year.
    const QDate newYear = d(1, 1, 2025);
    // Yesterday, last month, last year and this week all cross into 2024.
    add("new year yesterday", newYear, O::Yesterday, d(31, 12, 2024), d(31, 12, 2024));
    // The week of Wednesday 1.1.2025 runs Monday 30.12.2024 to Sunday 5.1.2025.
    add("new year this week", newYear, O::ThisWeek, d(30, 12, 2024), d(5, 1, 2025));
    add("new year last week", newYear, O::LastWeek, d(23, 12, 2024), d(29, 12, 2024));
    add("new year last two weeks", newYear, O::LastTwoWeeks, d(16, 12, 2024), d(29, 12, 2024));
    add("new year last 7 days", newYear, O::Last7Days, d(25, 12, 2024), d(31, 12, 2024));
    add("new year this month", newYear, O::ThisMonth, d(1, 1, 2025), d(31, 1, 2025));
    add("new year last month", newYear, O::LastMonth, d(1, 12, 2024), d(31, 12, 2024));
    add("new year last year", newYear, O::LastYear, d(1, 1, 2024), d(31, 12, 2024));
    add("new year next week", newYear, O::NextWeek, d(6, 1, 2025), d(12, 1, 2025));
    add("new year past", newYear, O::Past, QDate(), d(31, 12, 2024));
    // Tuesday 31 December 2024: the week ends in the new year.
    const QDate newYearsEve = d(31, 12, 2024);
    // The same week as from 1.1.2025, seen from the day before.
    add("eve this week", newYearsEve, O::ThisWeek, d(30, 12, 2024), d(5, 1, 2025));
    add("eve tomorrow", newYearsEve, O::Tomorrow, d(1, 1, 2025), d(1, 1, 2025));
    add("eve next 7 days", newYearsEve, O::Next7Days, d(1, 1, 2025), d(7, 1, 2025));
    add("eve next month", newYearsEve, O::NextMonth, d(1, 1, 2025), d(31, 1, 2025));
    add("eve next year", newYearsEve, O::NextYear, d(1, 1, 2025), d(31, 12, 2025));
    add("eve future", newYearsEve, O::Future, d(1, 1, 2025), QDate());
    // Sunday 31 March 2024: a month's last day is a week's last day.
    const QDate sun = d(31, 3, 2024);
    // On a Sunday this week ends today and next week starts tomorrow.
    add("sunday this week", sun, O::ThisWeek, d(25, 3, 2024), d(31, 3, 2024));
    add("sunday next week", sun, O::NextWeek, d(1, 4, 2024), d(7, 4, 2024));
    add("sunday next two weeks", sun, O::NextTwoWeeks, d(1, 4, 2024), d(14, 4, 2024));
    // Thirty days back from Sunday 31.3 start exactly on 1.3.
    add("sunday last 30 days", sun, O::Last30Days, d(1, 3, 2024), d(30, 3, 2024));
    add("sunday next 30 days", sun, O::Next30Days, d(1, 4, 2024), d(30, 4, 2024));
    add("sunday last month", sun, O::LastMonth, d(1, 2, 2024), d(29, 2, 2024));
    add("sunday next month", sun, O::NextMonth, d(1, 4, 2024), d(30, 4, 2024));
    // Friday 31 January 2025: the next month is short.
    const QDate fri = d(31, 1, 2025);
    // The next month of 31.1.2025 ends on 28.2, not on a 31st that February lacks.
    add("january end next month", fri, O::NextMonth, d(1, 2, 2025), d(28, 2, 2025));
    add("january end this month", fri, O::ThisMonth, d(1, 1, 2025), d(31, 1, 2025));
}

// Each period against a pinned today: its first and last day are in, the days around it are not, as
// the grid applies it to stored dates.
void tst_GridFilter::periodBounds()
{
    // Period bounds are compared directly, then applied through a real grid to stored dates placed
    // on and around them.
    QFETCH(QDate, today);
    QFETCH(int, op);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QCOMPARE(GridFilter::period(FilterOperator(op), today), std::make_pair(first, last));

    // The days around the period; an open end gets a day far inside instead.
    const QDate from = first.isValid() ? first : last.addYears(-30);
    const QDate to = last.isValid() ? last : first.addYears(30);
    // For Today on 14.3.2024 the stored days are 13.3, 14.3, 14.3 and 15.3, and the view keeps the
    // two 14.3 rows.
    QList<QDate> days{from, to};
    if (first.isValid())
        days.prepend(from.addDays(-1));
    if (last.isValid())
        days.append(to.addDays(1));
    GridFixture fx;
    QList<QVariantList> rows;
    int in = 1000;
    for (const QDate &day : std::as_const(days))
        rows << QVariantList{in++, day};
    // The inserted rows start at IN 1000, so the filter below separates them from the fixture's
    // defects.
    insertRows(fx.deva(), QStringLiteral("Zavady"), {QStringLiteral("IN"), QStringLiteral("DATUM")}, rows);
    auto table = fx.open(QStringLiteral("Zavady"), QStringLiteral("IN"));
    // IN is written in brackets because it is a word of the filter language.
    table->setFilter(QStringLiteral("[IN]>=1000"));
    table->setFiltered(true);
    ScriptedUi ui;
    DataGrid grid;
    grid.setUi(&ui);
    grid.setDataSet(table.get());
    grid.setColumnsFromFields();

    // Today is pinned only around setColumnFilter, where the grid turns the period into dates. It
    // is pinned at the last second of the day, so a time of day must not shift the period. unpin
    // restores the real clock before anything else runs.
    Clock::pin(QDateTime(today, QTime(23, 59, 59)));
    // Starts from the filter the grid itself offers for the DATUM column, so its field, caption
    // and type match the grid's.
    ColumnFilter datum = grid.columnFilterFor(grid.columnOf(QStringLiteral("DATUM")));
    datum.conditions = {cond(FilterOperator(op))};
    grid.setColumnFilter(datum);
    Clock::unpin();
    QList<QDate> shown;
    for (int r = 0; r < table->recordCount(); ++r)
        shown << table->valueAt(r, table->fieldByName(QStringLiteral("DATUM")).index()).toDate();
    QCOMPARE(shown, (QList<QDate>{from, to})); // a single day was stored twice, as first and as last
    // The scripted UI recorded no call: the filter was applied without any message.
    QVERIFY2(ui.calls.isEmpty(), qPrintable(ui.texts().join(QLatin1Char('\n'))));
}

void tst_GridFilter::customFilterHoldsDateAndTime_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("value");
    QTest::newRow("date") << int(FieldType::Date) << "28.12.2028";
    QTest::newRow("time") << int(FieldType::Time) << "23:59:59";
}

// With "mezi" both editors of a row show: each still holds a whole value, and the title is whole.
void tst_GridFilter::customFilterHoldsDateAndTime()
{
    QFETCH(int, type);
    QFETCH(QString, value);
    // Each type gets a full-length value: a date with two-digit day and month, and a time with
    // seconds.
    FilterDialog dialog(column("DATUMO", "Odstraněno dne", FieldType(type), {}), Formats());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Chosen in the open dialog, as a person does: the second editor appears and the dialog grows.
    dialog.operatorBox(0)->setCurrentIndex(dialog.operatorBox(0)->findData(int(FilterOperator::Between)));
    QApplication::processEvents();
    for (QLineEdit *edit : {dialog.valueEdit(0), dialog.secondValueEdit(0)}) {
        QVERIFY(edit->isVisible());
        // Inside the window, not cut off at its edge.
        const QRect inDialog(edit->mapTo(&dialog, QPoint(0, 0)), edit->size());
        QVERIFY2(dialog.rect().contains(inDialog), qPrintable(edit->objectName()));
        edit->setText(value);
        // The room a line edit gives its text: inside its frame, less its fixed inner margins of 2.
        QStyleOptionFrame frame;
        frame.initFrom(edit);
        frame.rect = edit->rect();
        // The frame width is filled in before subElementRect so the style can subtract it from the
        // contents area.
        frame.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, edit);
        const QRect text = edit->style()->subElementRect(QStyle::SE_LineEditContents, &frame, edit);
        // The contents width less 2 on each side and any text margins. The whole value must fit in
        // this room without scrolling.
        const int room = text.width() - 4 - edit->textMargins().left() - edit->textMargins().right();
        QVERIFY2(edit->fontMetrics().horizontalAdvance(value) <= room,
                 qPrintable(QStringLiteral("%1: %2 px").arg(edit->objectName()).arg(room)));
    }
    QFont bold = dialog.font();
    bold.setBold(true);
    // The window must be wide enough for its title set in bold plus 64 pixels.
    QVERIFY(dialog.width() >= QFontMetrics(bold).horizontalAdvance(dialog.windowTitle()) + 64);
    // No minimize or maximize button; CustomizeWindowHint puts the title bar's buttons under the
    // dialog's flags.
    QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(dialog.windowFlags() & Qt::CustomizeWindowHint);
}

// An invalid expected QVariant means the input must be refused.
void tst_GridFilter::parseValue_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("expected"); // invalid: refused
    QTest::newRow("date") << "3.5.2008" << int(FieldType::Date) << QVariant(QDate(2008, 5, 3));
    // A day of 35 is refused rather than rolled into the next month.
    QTest::newRow("not a date") << "35.5.2008" << int(FieldType::Date) << QVariant();
    // Both the Czech comma and a decimal point are read as decimal separators.
    QTest::newRow("czech decimal") << "1,5" << int(FieldType::Number) << QVariant(1.5);
    QTest::newRow("dot decimal") << "2.25" << int(FieldType::Number) << QVariant(2.25);
    QTest::newRow("integer") << "42" << int(FieldType::Integer) << QVariant(qlonglong(42));
    QTest::newRow("not integer") << "4x" << int(FieldType::Integer) << QVariant();
    // Logical values are read from the Czech words "ano" and "ne".
    QTest::newRow("ano") << "ano" << int(FieldType::Logical) << QVariant(true);
    QTest::newRow("ne") << "ne" << int(FieldType::Logical) << QVariant(false);
}

void tst_GridFilter::parseValue()
{
    QFETCH(QString, input);
    QFETCH(int, type);
    QFETCH(QVariant, expected);
    const auto v = GridFilter::parseValue(input, FieldType(type), Formats());
    // A refused value must yield no value at all; only an accepted one is compared.
    QCOMPARE(v.has_value(), expected.isValid());
    if (v)
        QCOMPARE(*v, expected);
}

namespace {

// The IN of the defects a view shows, in the view's order.
QList<int> shownDefects(DataSet &table)
{
    QList<int> shown;
    const int in = table.fieldByName(QStringLiteral("IN")).index();
    for (int r = 0; r < table.recordCount(); ++r)
        shown << table.valueAt(r, in).toInt();
    return shown;
}

// The IN of the defects a plain SQL condition selects, asked of the database directly.
QList<int> defectsWhere(Database &db, const QString &condition, const QVariantList &binds = {})
{
    // The condition is pasted into the SQL as given; binds fill its ? placeholders in order.
    // Sorting by IN matches views that keep the table's IN order.
    QList<int> out;
    for (const QVariantList &row : selectRows(
             db, QStringLiteral("SELECT \"IN\" FROM Zavady WHERE %1 ORDER BY \"IN\"").arg(condition), binds))
        out << row.value(0).toInt();
    return out;
}

} // namespace

// The expression writes IN as [IN], while the SQL quotes it as "IN". The caption "Číslo" replaces
// the field name in the text.
void tst_GridFilter::fieldNamedIn_data()
{
    QTest::addColumn<QList<FilterCondition>>("conditions");
    QTest::addColumn<bool>("orJoin");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sql"); // the same condition in plain SQL
    using O = FilterOperator;
    QTest::newRow("at least") << QList<FilterCondition>{cond(O::GreaterEqual, qlonglong(103))} << false
                              << "[IN]>=103"
                              << "Číslo větší než nebo rovno 103"
                              << "\"IN\" >= 103";
    // The expression and the text keep the order 106, 101; the SQL's order does not matter because
    // the result is sorted by IN.
    QTest::newRow("in a list") << QList<FilterCondition>{cond(O::In, {}, {},
                                                              {qlonglong(106), qlonglong(101)})}
                               << false << "[IN] IN (106, 101)"
                               << "Číslo v (106, 101)"
                               << "\"IN\" IN (101, 106)";
    // With OR the text is bracketed, and NOT BETWEEN 102 AND 105 together with 104 keeps 101, 104
    // and 106.
    QTest::newRow("between or equal")
        << QList<FilterCondition>{cond(O::NotBetween, qlonglong(102), qlonglong(105)),
                                  cond(O::Equal, qlonglong(104))}
        << true << "[IN] NOT BETWEEN 102 AND 105 OR [IN]=104"
        << "(Číslo ne mezi 102 a 105 nebo Číslo rovná se 104)"
        << "\"IN\" NOT BETWEEN 102 AND 105 OR \"IN\" = 104";
}

// Zavady has a field named IN, a word of the filter language. The grid's column filter on it selects
// what the same condition selects in SQL, and shows and hands out a text that reads back the same.
void tst_GridFilter::fieldNamedIn()
{
    QFETCH(QList<FilterCondition>, conditions);
    QFETCH(bool, orJoin);
    QFETCH(QString, expression);
    QFETCH(QString, text);
    QFETCH(QString, sql);

    GridFixture fx;
    ScriptedUi ui;
    auto table = fx.open(QStringLiteral("Zavady"), QStringLiteral("IN"));
    DataGrid grid;
    grid.setUi(&ui);
    grid.setDataSet(table.get());
    // columnOf gives -1 for a field the grid has no column for.
    const int in = grid.columnOf(QStringLiteral("IN"));
    QVERIFY(in >= 0);
    // Only the caption changes: the column list is copied, one entry replaced, and the whole list
    // handed back to the grid.
    GridColumn column = grid.model()->columns().at(in);
    column.caption = QStringLiteral("Číslo");
    QList<GridColumn> columns = grid.model()->columns();
    columns[in] = column;
    grid.setColumns(columns);

    ColumnFilter f = grid.columnFilterFor(in);
    // IN is an AutoInc field, which is why the data rows carry its values as qlonglong.
    QCOMPARE(f.type, FieldType::AutoInc);
    f.conditions = conditions;
    f.orJoin = orJoin;
    grid.setColumnFilter(f);

    QCOMPARE(ui.texts(QStringLiteral("error")), QStringList());
    QCOMPARE(grid.filterExpression(), expression);
    QCOMPARE(grid.filterText(), text);
    // The filter panel shows the same text the grid hands out.
    QCOMPARE(grid.filterPanel()->shownText(), text);
    // The view filter the table got is exactly what the expression parses to.
    QVERIFY(FilterExpr::parse(expression) == table->viewFilter());
    QCOMPARE(shownDefects(*table), defectsWhere(fx.deva(), sql));
    // Guards against both sides agreeing on an empty result.
    QVERIFY(!shownDefects(*table).isEmpty());
}

// Each row pairs the grid's expression with an SQL condition and binds. The expression must parse
// back to the same tree, and both must select the same defects.
void tst_GridFilter::valuesReadBack_data()
{
    QTest::addColumn<ColumnFilter>("filter");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("binds");
    using O = FilterOperator;
    const FieldType N = FieldType::Number;
    // 1e20 is written in exponent form, 1e+20, and must read back as the same double.
    QTest::newRow("1e20") << column("KM", "km", N, {cond(O::Less, 1e20)}) << "KM<1e+20"
                          << "KM < ?" << QVariantList{1e20};
    QTest::newRow("beyond 1e20") << column("KM", "km", N, {cond(O::Greater, 1e20)}) << "KM>1e+20"
                                 << "KM > ?" << QVariantList{1e20};
    // Parsed from the Czech "-0,5", the value is written back as -0.5 with a point.
    QTest::newRow("negative decimal")
        << column("KM", "km", N, {cond(O::Greater, *GridFilter::parseValue("-0,5", N, Formats()))})
        << "KM>-0.5"
        << "KM > ?" << QVariantList{-0.5};
    QTest::newRow("a value as stored") << column("KM", "km", N, {cond(O::Equal, 3.25)}) << "KM=3.25"
                                       << "KM = ?" << QVariantList{3.25};
    // The value '' becomes '''''' in the expression: each of the two quotes is doubled, then the
    // whole is enclosed in quotes.
    QTest::newRow("quotes") << column("ZAVADA", "Závada", FieldType::Text,
                                      {cond(O::In, {}, {}, {"it's", "''"})})
                            << "ZAVADA IN ('it''s', '''''')"
                            << "ZAVADA IN (?, ?)" << QVariantList{"it's", "''"};
    // Two date conditions joined with AND. On the SQL side the dates are bound as ISO text.
    QTest::newRow("dates") << column("DATUM", "Datum", FieldType::Date,
                                     {cond(O::NotEqual, QDate(2008, 5, 3)), cond(O::Less, QDate(2008, 5, 5))})
                           << "DATUM<>'3.5.2008' AND DATUM<'5.5.2008'"
                           << "DATUM <> ? AND DATUM < ?" << QVariantList{"2008-05-03", "2008-05-05"};
    // Equal with no value becomes IS NULL rather than a comparison with an empty date.
    QTest::newRow("blank date") << column("DATUMO", "Odstraněno", FieldType::Date,
                                          {cond(O::Equal, QVariant())})
                                << "DATUMO IS NULL"
                                << "DATUMO IS NULL" << QVariantList{};
    // An empty string in a NotIn list stands for an empty field. The SQL must therefore exclude
    // NULL rows as well as 'I/3'.
    QTest::newRow("blank text among values")
        << column("SILNICE", "Silnice", FieldType::Text, {cond(O::NotIn, {}, {}, {"I/3", ""})})
        << "SILNICE NOT IN ('I/3', '')"
        << "NOT (SILNICE IN (?) OR SILNICE IS NULL)" << QVariantList{"I/3"};
    QTest::newRow("star stays literal in a list")
        << column("SILNICE", "Silnice", FieldType::Text, {cond(O::In, {}, {}, {"II/112", "I/*"})})
        << "SILNICE IN ('II/112') OR SILNICE LIKE 'I/*'"
        << "SILNICE IN (?) OR SILNICE = ?" << QVariantList{"II/112", "I/*"};
}

// Values written into the filter text come back as the same values: the text parses to the tree the
// grid built, and the view selects what the plain SQL does.
void tst_GridFilter::valuesReadBack()
{
    QFETCH(ColumnFilter, filter);
    QFETCH(QString, expression);
    QFETCH(QString, sql);
    QFETCH(QVariantList, binds);

    GridFixture fx;
    GridFilter grid;
    grid.setColumn(filter);
    const Formats formats;
    // The tree is built first and the expression second; both use the same today.
    const FilterExpr tree = grid.toFilter(formats, QDate(2024, 3, 14));
    QCOMPARE(grid.expression(formats, QDate(2024, 3, 14)), expression);
    QVERIFY(FilterExpr::parse(expression) == tree);

    auto table = fx.open(QStringLiteral("Zavady"), QStringLiteral("IN"));
    table->setView(tree, {});
    // The view and the plain SQL must return the same INs in the same order.
    QCOMPARE(shownDefects(*table), defectsWhere(fx.deva(), sql, binds));
}

// A drop-down value is the stored double itself; the filter has to find exactly that row again.
void tst_GridFilter::storedDoubleFindsItsRow()
{
    GridFixture fx;
    auto table = fx.open(QStringLiteral("Zavady"), QStringLiteral("IN"));
    // 0.1 + 0.2 is not exactly 0.3 as a double. The filter must carry every digit of the stored
    // value or the equality finds nothing.
    const double odd = 0.1 + 0.2;
    // The first record in IN order is defect 101, which gets the odd value.
    table->first();
    table->edit();
    table->fieldByName(QStringLiteral("KM")).setValue(odd);
    table->post();

    GridFilter grid;
    grid.setColumn(column("KM", "km", FieldType::Number, {cond(FilterOperator::Equal, odd)}));
    table->setView(grid.toFilter(Formats(), QDate(2024, 3, 14)), {});
    // Only the edited row matches the exact stored double.
    QCOMPARE(shownDefects(*table), QList<int>{101});
}

// accepted says whether the dialog's validationError is empty for that operator and input.
void tst_GridFilter::missingValues_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("accepted");
    using O = FilterOperator;
    QTest::newRow("empty number with =") << int(FieldType::Number) << int(O::Equal) << "" << true;
    // A single space counts as no value.
    QTest::newRow("empty number with <") << int(FieldType::Number) << int(O::Less) << " " << false;
    QTest::newRow("empty date with >=") << int(FieldType::Date) << int(O::GreaterEqual) << "" << false;
    QTest::newRow("empty date in between") << int(FieldType::Date) << int(O::Between) << "" << false;
    QTest::newRow("empty text with <") << int(FieldType::Text) << int(O::Less) << "" << true;
    // "inf" is not accepted as a number.
    QTest::newRow("infinity") << int(FieldType::Number) << int(O::Greater) << "inf" << false;
}

// An empty value means "empty field" to = and <>; elsewhere the dialog refuses it instead of reading
// it as 0, and the filter refuses a condition that reached it without a value.
void tst_GridFilter::missingValues()
{
    QFETCH(int, type);
    QFETCH(int, op);
    QFETCH(QString, input);
    QFETCH(bool, accepted);

    ColumnFilter start = column("KM", "km", FieldType(type), {});
    FilterDialog dialog(start, Formats());
    dialog.operatorBox(0)->setCurrentIndex(dialog.operatorBox(0)->findData(op));
    dialog.valueEdit(0)->setText(input);
    // A valid second value, so for Between only the empty first value decides.
    dialog.secondValueEdit(0)->setText(QStringLiteral("1.1.2008"));
    // An empty value is accepted only for Equal on a number and for text; elsewhere the dialog
    // reports an error.
    QCOMPARE(dialog.validationError().isEmpty(), accepted);

    GridFilter grid;
    // The same condition given to the filter directly: no first value, and 1.1.2008 as the second.
    grid.setColumn(
        column("KM", "km", FieldType(type), {cond(FilterOperator(op), QVariant(), QDate(2008, 1, 1))}));
    // For text, or with Equal, a missing value must build without throwing: it means an empty
    // field or empty text.
    if (FieldType(type) == FieldType::Text || FilterOperator(op) == FilterOperator::Equal) {
        grid.toFilter(Formats(), QDate(2024, 3, 14));
    } else {
        try {
            grid.toFilter(Formats(), QDate(2024, 3, 14));
            QFAIL("a condition without its value was accepted");
        } catch (const EngineError &e) {
            // Any other operator must throw InvalidValue. The message names the column's caption
            // in Czech quotation marks.
            QCOMPARE(e.code(), ErrorCode::InvalidValue);
            QVERIFY2(e.message().contains(QStringLiteral("„km“")), qPrintable(e.message()));
        }
    }
}

// A grid filter at the nesting limit runs in the dataset's own statements (paging, counting), beside
// the window's filter and a master link.
void tst_GridFilter::deepViewRunsInTheDataSet()
{
    GridFixture fx;
    auto protokol = fx.open(QStringLiteral("Protokol"), QStringLiteral("CISLO;OS;DATUM;OKRUH"));
    auto zavady = fx.open(QStringLiteral("Zavady"), QStringLiteral("CISLO;OS;DATUM;OKRUH;IN"));
    zavady->setMasterSource(protokol.get(), QStringLiteral("CISLO;OS;DATUM;OKRUH"));
    // The window's own filter, nested a few levels itself, applies beside the master link and the
    // view.
    zavady->setFilter(QStringLiteral("NOT (KM>100 OR (KM>200 AND (KM>300 OR KM IS NULL)))"));
    zavady->setFiltered(true);
    const QString deep = QStringLiteral("[IN]=0 OR (KM>0 AND (").repeated(FilterExpr::MaxNesting / 2) +
                         QStringLiteral("SILNICE='I/*'") +
                         QStringLiteral("))").repeated(FilterExpr::MaxNesting / 2);
    zavady->setView(FilterExpr::parse(deep), {SortKey{QStringLiteral("KM"), true}});
    // Of protocol 12's three defects, 103 is not on an I/ road and drops out; 102 comes before 101
    // by KM.
    QCOMPARE(shownDefects(*zavady), (QList<int>{102, 101}));
    // The sum over the view covers only the two visible defects, so the totals honour both filters
    // and the master range.
    QCOMPARE(GridSummaries::totals(*zavady, {QStringLiteral("KM")}).value(0).sum, 3.5);
}

QTEST_MAIN(tst_GridFilter)
#include "tst_gridfilter.moc"
