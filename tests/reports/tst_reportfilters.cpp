// The filters and titles of the defect lists, without windows: their text for each report, the user's
// record filter kept apart from the rest, values with apostrophes and stars that select themselves only,
// and the print leaving the query as it found it.

#include "DefectListPrint.h"
#include "DefectQueries.h"
#include "ReportFilters.h"
#include "ReportFixture.h"

#include <QtTest>

using namespace lerk;
using namespace lerk::test;
using RF = lerk::ReportFilters::RoadClass;
namespace R = lerk::ReportFilters;

// The init and cleanup slots run around every test function, so each test starts from reports set
// up afresh by setUpReports and ends with tearDownReports.
class tst_ReportFilters : public QObject, public ReportFixture
{
    Q_OBJECT

    // Runs the defect list with the filter and returns the IN of what the report showed.
    QList<qlonglong> printed(const FilterExpr &filter)
    {
        // The callback fills shown by reference while the report is on show, when the query is
        // open and filtered. printLeavesQueryClean finds it closed and unfiltered afterwards, so
        // this is the only moment its rows can be read.
        QList<qlonglong> shown;
        previewer.onShow = [&](ReportDocument &) {
            Query &q = dm->ZavadyQuery;
            for (q.first(); !q.eof(); q.next())
                shown << q.fieldByName(QStringLiteral("IN")).value().toLongLong();
        };
        printDefectList(*dm, catalogue.get(), filter, QStringLiteral("titul"), QString());
        // Sorted ascending so that the comparisons with where() below do not depend on the order
        // in which the report walks its rows.
        std::sort(shown.begin(), shown.end());
        return shown;
    }

    QList<qlonglong> where(const QString &condition, const QVariantList &binds = {})
    {
        // The reference answer asks the database for the same selection directly. Its values are
        // bound as parameters rather than written into the text, so apostrophes and stars in them
        // need no quoting.
        return defectsWhere(db(), condition, binds);
    }

private slots:
    void init() { setUpReports(false); }
    void cleanup() { tearDownReports(); }

    void texts_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        const QString user = QStringLiteral("OS='02' OR OS='03'");
        const Formats formats;
        // An empty list yields an empty string, so the result can be appended to another filter
        // without a check. A non-empty list starts with " AND " and sits in parentheses.
        QTest::newRow("no type") << R::typeCondition({}) << "";
        QTest::newRow("one type") << R::typeCondition({"01"}) << " AND (Druh='01')";
        QTest::newRow("two types") << R::typeCondition({"01", "05"}) << " AND (Druh='01' OR Druh='05')";
        // The apostrophe is doubled inside the literal, so 0'1 becomes '0''1' and the value cannot
        // end the string early.
        QTest::newRow("type with apostrophe") << R::typeCondition({"0'1"}) << " AND (Druh='0''1')";
        QTest::newRow("type ending in a star")
            << R::typeCondition({"0*"}) << " AND (Druh BETWEEN '0*' AND '0*')";
        // Dates are written as day.month.year without leading zeros, so 1 March is 1.3.2024, and
        // both ends are inclusive.
        QTest::newRow("period") << R::periodCondition(QDate(2024, 3, 1), QDate(2024, 3, 31), formats)
                                << " AND (DATUM>='1.3.2024') AND (DATUM<='31.3.2024')";
        QTest::newRow("T5 without selection")
            << R::roadClassFilter(false, RF::I, {}, {}).toText() << "Odstraneno=False AND Silnice='I/*'";
        // In these rows a part is parenthesised only when it holds an OR: the user filter OS='02'
        // OR OS='03' gets parentheses, while OS='02' in the T3 row does not. This keeps an OR from
        // binding across Odstraneno and Silnice.
        QTest::newRow("T6, types, user")
            << R::roadClassFilter(false, RF::II, R::typeCondition({"01", "05"}), user).toText()
            << "Odstraneno=False AND Silnice='II/*' AND (Druh='01' OR Druh='05') AND (OS='02' OR OS='03')";
        // periodCondition returns two separately parenthesised parts, yet they come out in one
        // pair. toText therefore rebuilds the text from a parsed form instead of pasting the
        // strings together.
        QTest::newRow("S3, period")
            << R::roadClassFilter(true, RF::III,
                                  R::periodCondition(QDate(2024, 3, 1), QDate(2024, 3, 2), formats), {})
                   .toText()
            << "Odstraneno=True AND Silnice='III/*' AND (DATUM>='1.3.2024' AND DATUM<='2.3.2024')";
        QTest::newRow("T1") << R::districtFilter(QStringLiteral("01'2"), user).toText()
                            << "Odstraneno=False AND Okruh='01''2' AND (OS='02' OR OS='03')";
        // The first argument of roadFilter is traced through these rows. For "1" the Druh
        // condition is dropped. For "2" it is kept, without parentheses since it is one term. For
        // "3" Odstraneno is left out and a starred Silnice becomes BETWEEN.
        QTest::newRow("T2") << R::roadFilter("1", "II/12", R::typeCondition({"01"}), {}).toText()
                            << "Odstraneno=False AND Silnice='II/12'";
        QTest::newRow("T3") << R::roadFilter("2", "II/12", R::typeCondition({"01"}), "OS='02'").toText()
                            << "Odstraneno=False AND Silnice='II/12' AND Druh='01' AND OS='02'";
        QTest::newRow("T4") << R::roadFilter("3", "I/3*", {}, {}).toText()
                            << "Silnice BETWEEN 'I/3*' AND 'I/3*'";
        // The first argument of overviewTableFilter is traced through these rows. "1" gives
        // Odstraneno=True and "2" gives Odstraneno=False. "3" gives no condition of its own, so
        // the text is empty without a user filter and is the bare user filter with one.
        QTest::newRow("overview 1") << R::overviewTableFilter("1", {}).toText() << "Odstraneno=True";
        QTest::newRow("overview 2, user")
            << R::overviewTableFilter("2", user).toText() << "Odstraneno=False AND (OS='02' OR OS='03')";
        QTest::newRow("overview 3") << R::overviewTableFilter("3", {}).toText() << "";
        QTest::newRow("overview 3, user") << R::overviewTableFilter("3", user).toText() << user;
        // The grid filter is parsed from text and joined after any Odstraneno condition. With "3"
        // there is none, so the grid's OR is parenthesised against the user filter.
        QTest::newRow("overview print 2, grid")
            << R::overviewPrintFilter("2", FilterExpr::parse("DRUH='05'"), {}).toText()
            << "Odstraneno=False AND DRUH='05'";
        QTest::newRow("overview print 3, grid, user")
            << R::overviewPrintFilter("3", FilterExpr::parse("DRUH='05' OR KM>2"), "OS='02'").toText()
            << "(DRUH='05' OR KM>2) AND OS='02'";
        // Titles are joined with | so one row checks several. The bool picks the prefix, T for
        // false and S for true, as T5 and S2 show.
        QTest::newRow("titles T5 S2")
            << R::roadClassTitle(false, RF::I) + "|" + R::roadClassTitle(true, RF::II)
            << "T5 - Seznam neodstraněných závad na silnicích I. třídy: |"
               "S2 - Seznam odstraněných závad na silnicích II. třídy: ";
        QTest::newRow("road titles") << R::roadTitle("1", "I/3") + "|" + R::roadTitle("2", "I/3") + "|" +
                                            R::roadTitle("3", "I/3")
                                     << "T1 - Seznam neodstraněných závad na silnici: I/3|"
                                        "T2 - Seznam neodstraněných závad na silnici: I/3|"
                                        "T3 - Seznam  závad na silnici: I/3";
        // overviewFilterLine of an empty filter still yields its "Filtr: " prefix.
        QTest::newRow("overview titles")
            << R::overviewTitle("1") + "|" + R::overviewTitle("2") + "|" + R::overviewTitle("3") + "|" +
                   R::overviewFilterLine({})
            << "S1 - Seznam odstraněných závad|S2 - Seznam neodstraněných závad|S3 - Seznam závad|Filtr: ";
    }

    void texts()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    // A user's filter that would close the parentheses around it and open a condition of its own is
    // refused, not joined: it cannot widen what the user sees.
    void userFilterStaysInItsParentheses_data()
    {
        QTest::addColumn<QString>("userFilter");
        // Pasted between parentheses, this row would read (OS='01') OR (OS<>'01') and select every
        // row.
        QTest::newRow("closes and reopens") << "OS='01') OR (OS<>'01'";
        QTest::newRow("unbalanced") << "(OS='01'";
        QTest::newRow("not a filter") << "OS";
    }

    void userFilterStaysInItsParentheses()
    {
        QFETCH(QString, userFilter);
        // Each builder that takes a user filter must reject it while the filter is being built,
        // before any print runs.
        QCOMPARE(DataFixture::errorCode([&] { R::roadClassFilter(false, RF::I, {}, userFilter); }),
                 int(ErrorCode::FilterSyntax));
        QCOMPARE(DataFixture::errorCode([&] { R::overviewTableFilter("3", userFilter); }),
                 int(ErrorCode::FilterSyntax));
        QCOMPARE(DataFixture::errorCode([&] { R::districtFilter("01", userFilter); }),
                 int(ErrorCode::FilterSyntax));
    }

    // A code chosen by a person selects that code and nothing else, whatever it holds.
    void chosenValuesSelectThemselves_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("apostrophe") << "0'1";
        QTest::newRow("apostrophe at the end") << "01'";
        QTest::newRow("star") << "0*";
        QTest::newRow("plain") << "01";
    }

    void chosenValuesSelectThemselves()
    {
        QFETCH(QString, value);
        QList<Defect> defects;
        // Each value is at once the Druh, Okruh and Silnice of one defect. The values are
        // prefixes, quoting variants or extensions of one another, so a condition that quotes or
        // matches loosely picks up a neighbour.
        for (const char *v : {"0'1", "01'", "0*", "01", "0", "0'", "''1", "'"}) {
            Defect d;
            d.druh = v;
            d.okruh = v;
            d.silnice = v;
            defects << d;
            // A removed one of each, which the reports of not removed defects leave out.
            d.odstraneno = true;
            defects << d;
        }
        // Eight values with two copies each, one not removed and one removed, make sixteen
        // defects.
        insertDefects(defects);

        // selectionFilter adds no Odstraneno condition, so both copies of the value come back.
        QCOMPARE(printed(R::selectionFilter(R::typeCondition({value}))), where("DRUH = ?", {value}));
        // Only the defect whose Silnice is 01 passes, and its Druh is 01. For the value 01 one IN
        // comes back, for any other value none, and the 0 in the list must not bring in the defect
        // whose Silnice is 0.
        QCOMPARE(printed(R::roadFilter("2", QStringLiteral("01"), R::typeCondition({value, "0"}), {})),
                 where("SILNICE = '01' AND ODSTRANENO = 0 AND DRUH IN (?, '0')", {value}));
        QCOMPARE(printed(R::districtFilter(value, {})), where("OKRUH = ? AND ODSTRANENO = 0", {value}));
        // roadFilter "3" has no Odstraneno condition and returns both copies, while "1" below
        // returns only the copy that is not removed.
        QCOMPARE(printed(R::roadFilter("3", value, {}, {})), where("SILNICE = ?", {value}));
        QCOMPARE(printed(R::roadFilter("1", value, {}, {})),
                 where("SILNICE = ? AND ODSTRANENO = 0", {value}));
        // Exactly two rows carry the value, so where() reads the apostrophes and stars as plain
        // text and the eight values are distinct.
        QCOMPARE(where("DRUH = ?", {value}).size(), 2);
    }

    // The titles are written to PARAM, the report runs over the filtered query, and the query is put
    // back unfiltered and closed; a filter the query cannot take changes nothing and prints nothing.
    void printLeavesQueryClean()
    {
        // The old titles are set first so that the checks below see them replaced by T and N.
        setTitles(QStringLiteral("staré"), QStringLiteral("staré"));
        insertDefects({Defect(), Defect()});
        QString seenFilter;
        // The filter is read while the report shows, the only time it is set on the query.
        previewer.onShow = [&](ReportDocument &) { seenFilter = dm->ZavadyQuery.filter(); };
        printDefectList(*dm, catalogue.get(), R::districtFilter(QStringLiteral("0101"), {}),
                        QStringLiteral("T"), QStringLiteral("N"));
        QCOMPARE(seenFilter, QStringLiteral("Odstraneno=False AND Okruh='0101'"));
        QCOMPARE(previewer.templates.size(), 1);
        // The fourth and fifth arguments of printDefectList end up in the Tisk and Nazev fields of
        // ParamTable.
        QCOMPARE(dm->ParamTable.fieldByName(QStringLiteral("Tisk")).asString(), QStringLiteral("T"));
        QCOMPARE(dm->ParamTable.fieldByName(QStringLiteral("Nazev")).asString(), QStringLiteral("N"));
        QVERIFY(!dm->ZavadyQuery.isActive());
        QVERIFY(!dm->ZavadyQuery.isFiltered());
        QCOMPARE(dm->ZavadyQuery.filter(), QString());

        // A user filter over a field the defects do not have.
        QCOMPARE(DataFixture::errorCode([&] {
                     // NIC is not a field of the defects, so this filter is accepted when built
                     // and fails only when it meets the query.
                     printDefectList(*dm, catalogue.get(),
                                     R::districtFilter(QStringLiteral("0101"), "NIC='1'"),
                                     QStringLiteral("jiné"), QString());
                 }),
                 int(ErrorCode::UnknownField));
        // The failed print previews no second template, and Tisk still holds T rather than jiné.
        // The query stays closed and unfiltered.
        QCOMPARE(previewer.templates.size(), 1);
        QCOMPARE(dm->ParamTable.fieldByName(QStringLiteral("Tisk")).asString(), QStringLiteral("T"));
        QVERIFY(!dm->ZavadyQuery.isActive());
        QVERIFY(!dm->ZavadyQuery.isFiltered());
    }
};

QTEST_MAIN(tst_ReportFilters)
#include "tst_reportfilters.moc"
