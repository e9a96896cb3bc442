// The operations behind the districts and roads windows, without widgets: the weeks of a patrol
// schedule, writing them for the report (per workstation), and the recomputation of every stored road
// designation.

#include "DistrictSchedule.h"
#include "RoadDesignations.h"
#include "data/DataFixture.h"

#include <QTest>

using namespace lerk;
using namespace lerk::test;

namespace {

using Weeks = QList<int>;

// Builds the week numbers from `from` up to but not including `below`, stepping by `step`, so the
// step must be positive. For example, range(2, 4, 53) gives the 13 weeks 2, 6, 10 … 50.
Weeks range(int from, int step, int below)
{
    Weeks w;
    for (int i = from; i < below; i += step)
        w << i;
    return w;
}

// The weeks the schedule table holds, in order, with their districts.
QStringList rows(Database &db)
{
    QStringList out;
    QSqlQuery q = db.exec(QStringLiteral("SELECT Okruh, Tyden FROM Tyden ORDER BY Okruh, Tyden"));
    while (q.next())
        out << q.value(0).toString() + QLatin1Char(':') + QString::number(q.value(1).toDouble());
    return out;
}

// Builds the expected rows in the same "district:week" form that rows and linkedRows produce, so
// the lists compare element by element.
QStringList weekRows(const QString &okruh, const Weeks &weeks)
{
    QStringList out;
    for (int w : weeks)
        out << okruh + QLatin1Char(':') + QString::number(w);
    return out;
}

// What the report sees: the rows of the schedule table as linked to the current district.
QStringList linkedRows(Table &t)
{
    QStringList out;
    // Walks the table from first to eof, which leaves its cursor past the last row. Only the rows
    // the table currently exposes are seen, so a linked table yields just the current district's
    // weeks.
    for (t.first(); !t.eof(); t.next())
        out << t.fieldByName(QStringLiteral("Okruh")).asString() + QLatin1Char(':') +
                   QString::number(t.fieldByName(QStringLiteral("Tyden")).value().toDouble());
    return out;
}

} // namespace

class tst_Schedule : public QObject
{
    Q_OBJECT

    DataFixture f;

    // One district, 0101, with the given sections (OKRUH, TRIDA, SILNICE1, PORADI, Silnice).
    void setUpSections(const QList<QVariantList> &sections)
    {
        // Starts from a fresh fixture each time, and only the district row is fixed. The tables
        // are not opened here, so callers insert anything else they need and then call OpenTables
        // themselves.
        f.setUp();
        f.insert(QStringLiteral("Okruh"), {QStringLiteral("OS"), QStringLiteral("OKRUH")}, {{"01", "0101"}});
        f.insert(QStringLiteral("Silnice"),
                 {QStringLiteral("OKRUH"), QStringLiteral("TRIDA"), QStringLiteral("SILNICE1"),
                  QStringLiteral("PORADI"), QStringLiteral("Silnice")},
                 sections);
    }

    void setUpDistricts()
    {
        f.setUp();
        // POCTYDEN is the first week and PRICTI the interval, matching the plan cases. 0101 gives
        // 2, 6 … 50 and 0102 gives 1, 14, 27, 40. 0103 has interval 0, 0104 has no first week and
        // 0105 has interval 0.5, so each of these three is refused.
        f.insert(QStringLiteral("Okruh"),
                 {QStringLiteral("OS"), QStringLiteral("OKRUH"), QStringLiteral("POCTYDEN"),
                  QStringLiteral("PRICTI")},
                 {{"01", "0101", 2.0, 4.0},
                  {"01", "0102", 1.0, 13.0},
                  {"01", "0103", 3.0, 0.0},
                  {"01", "0104", QVariant(), 4.0},
                  {"01", "0105", 5.0, 0.5}});
        // Each of the first two districts gets one section row, which gives the report something
        // to link to its district.
        f.insert(QStringLiteral("Silnice"),
                 {QStringLiteral("OKRUH"), QStringLiteral("TRIDA"), QStringLiteral("SILNICE1"),
                  QStringLiteral("PORADI")},
                 {{"0101", "1", "34", 1}, {"0102", "2", "12", 1}});
        // Rows of an earlier schedule of another district.
        f.localDb().exec(QStringLiteral("INSERT INTO Tyden (Okruh, Tyden) VALUES ('0199', 7), ('0199', 9)"));
        // The tables are opened only after every insert, so they see all the rows, including the
        // 0199 schedule rows written into the workstation's local database.
        f.dm->OpenTables();
    }

    // Moves the district table's cursor; print takes the district to schedule from whichever row
    // is current there.
    void goTo(const QString &okruh) { QVERIFY(f.dm->OkruhTable.locate(QStringLiteral("OKRUH"), {okruh})); }

private slots:
    void cleanup() { f.tearDown(); }

    // The cases fix the rule. The first week must be 1 to 99 and is kept even above 52. Each later
    // week is the previous week plus the interval, rounded half to even, and is kept while it is
    // at most 52. For example, 2.5 and 25 give round(2.5)=2, 27, 52, and then 77 stops. The
    // interval must exceed one half and be a number. A missing first week is reported before a bad
    // interval.
    void plan_data()
    {
        QTest::addColumn<QVariant>("first");
        QTest::addColumn<QVariant>("interval");
        QTest::addColumn<Weeks>("weeks");
        QTest::addColumn<QString>("refusal");
        const QString noInterval = DistrictSchedule::NoInterval;
        const QString noFirst = DistrictSchedule::NoFirstWeek;
        QTest::newRow("2 and 4") << QVariant(2.0) << QVariant(4.0) << range(2, 4, 53) << "";
        QTest::newRow("1 and 13") << QVariant(1.0) << QVariant(13.0) << Weeks{1, 14, 27, 40} << "";
        QTest::newRow("60 and 4: the first week alone") << QVariant(60.0) << QVariant(4.0) << Weeks{60} << "";
        QTest::newRow("52 and 1") << QVariant(52.0) << QVariant(1.0) << Weeks{52} << "";
        QTest::newRow("51 and 1") << QVariant(51.0) << QVariant(1.0) << Weeks{51, 52} << "";
        QTest::newRow("a half goes to the even week")
            << QVariant(2.5) << QVariant(25.0) << Weeks{2, 27, 52} << "";
        QTest::newRow("3.5 to 4") << QVariant(3.5) << QVariant(24.0) << Weeks{4, 28, 52} << "";
        // Here the rounding applies to the previous rounded week, not to a running total: 1,
        // round(2.5)=2, round(3.5)=4, round(5.5)=6 … 52, then round(53.5)=54 ends it, so odd weeks
        // after 1 never appear.
        QTest::newRow("interval 1.5 rounds each sum, halves to even")
            << QVariant(1.0) << QVariant(1.5) << Weeks{1} + range(2, 2, 53) << "";
        QTest::newRow("just above a half still moves on")
            << QVariant(1.0) << QVariant(0.51) << range(1, 1, 53) << "";
        // A huge interval makes the second sum far above 52 at once, so only the first week
        // remains and nothing wraps around.
        QTest::newRow("a huge interval") << QVariant(1.0) << QVariant(1e300) << Weeks{1} << "";
        QTest::newRow("interval 0") << QVariant(2.0) << QVariant(0.0) << Weeks{} << noInterval;
        QTest::newRow("interval empty") << QVariant(2.0) << QVariant() << Weeks{} << noInterval;
        QTest::newRow("interval a half") << QVariant(1.0) << QVariant(0.5) << Weeks{} << noInterval;
        QTest::newRow("interval negative") << QVariant(1.0) << QVariant(-4.0) << Weeks{} << noInterval;
        QTest::newRow("interval not a number") << QVariant(1.0) << QVariant(qQNaN()) << Weeks{} << noInterval;
        QTest::newRow("first week empty") << QVariant() << QVariant(4.0) << Weeks{} << noFirst;
        QTest::newRow("first week empty, interval too") << QVariant() << QVariant() << Weeks{} << noFirst;
        QTest::newRow("first week 0") << QVariant(0.0) << QVariant(4.0) << Weeks{} << noFirst;
        QTest::newRow("first week negative") << QVariant(-1000000.0) << QVariant(1.0) << Weeks{} << noFirst;
        QTest::newRow("first week beyond two digits")
            << QVariant(100.0) << QVariant(4.0) << Weeks{} << noFirst;
        QTest::newRow("first week 99") << QVariant(99.0) << QVariant(4.0) << Weeks{99} << "";
    }

    void plan()
    {
        QFETCH(QVariant, first);
        QFETCH(QVariant, interval);
        QFETCH(Weeks, weeks);
        QFETCH(QString, refusal);
        // A plan carries either the weeks with an empty refusal, or no weeks with the text to
        // show; it touches neither the database nor the user.
        const DistrictSchedule::Plan p = DistrictSchedule::plan(first, interval);
        QCOMPARE(p.weeks, weeks);
        QCOMPARE(p.refusal, refusal);
    }

    // The weeks replace every earlier row, are linked to the district while the report runs, and the
    // table is unlinked and closed afterwards; the shared directory has no part in it.
    void printWritesTheDistrictsWeeks()
    {
        // Kept before printing, to prove print adds no Tyden rows to whatever f.count reads.
        setUpDistricts();
        const int shared = f.count(QStringLiteral("Tyden"));
        goTo(QStringLiteral("0102"));
        QStringList seen;
        DataSet *sectionsMaster = nullptr;
        int reports = 0;
        // The first callback stands in for storing a pending edit and must return true for
        // printing to go on. The second is the report itself and is run at most once, while the
        // schedule and sections are linked.
        const bool ran = DistrictSchedule::print(
            *f.dm, f.ui, [] { return true; },
            [&] {
                ++reports;
                // Captured inside the report callback, because the tables are unlinked and closed
                // once print returns.
                seen = linkedRows(f.dm->TydenTable);
                sectionsMaster = f.dm->SilniceTable.masterSource();
            });
        QVERIFY(ran);
        QCOMPARE(reports, 1);
        QCOMPARE(seen, weekRows(QStringLiteral("0102"), {1, 14, 27, 40}));
        QCOMPARE(sectionsMaster, &f.dm->OkruhTable);
        // The earlier 0199 rows are gone: the new weeks replace the whole table, not just this
        // district's rows.
        QCOMPARE(rows(f.localDb()), weekRows(QStringLiteral("0102"), {1, 14, 27, 40}));
        QVERIFY(!f.dm->TydenTable.isActive());
        QCOMPARE(f.dm->TydenTable.masterSource(), nullptr);
        // The sections were linked for the report alone.
        QCOMPARE(f.dm->SilniceTable.masterSource(), nullptr);
        QCOMPARE(f.count(QStringLiteral("Tyden")), shared);
        // A successful print shows the user no message at all.
        QCOMPARE(f.ui.texts(), QStringList());
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("okruh");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("after");
        // The local rows written by setUpDistricts, expected to survive only when the first week
        // is missing.
        const QStringList earlier = weekRows(QStringLiteral("0199"), {7, 9});
        // The cases require that an interval refusal still clears the earlier schedule, while a
        // missing first week leaves it untouched.
        QTest::newRow("interval 0: emptied") << "0103" << DistrictSchedule::NoInterval << QStringList();
        QTest::newRow("interval a half: emptied") << "0105" << DistrictSchedule::NoInterval << QStringList();
        QTest::newRow("first week empty: left as it was")
            << "0104" << DistrictSchedule::NoFirstWeek << earlier;
    }

    void refusals()
    {
        QFETCH(QString, okruh);
        QFETCH(QString, message);
        QFETCH(QStringList, after);
        setUpDistricts();
        goTo(okruh);
        int reports = 0;
        // A refused plan returns false without running the report, shows its refusal text exactly
        // once, and still leaves the schedule table closed.
        QVERIFY(!DistrictSchedule::print(
            *f.dm, f.ui, [] { return true; }, [&] { ++reports; }));
        QCOMPARE(reports, 0);
        QCOMPARE(f.ui.texts(), QStringList{message});
        QCOMPARE(rows(f.localDb()), after);
        QVERIFY(!f.dm->TydenTable.isActive());
    }

    // An edit of the district is stored before its values are read; a refused post runs nothing.
    void pendingEditStoredFirst()
    {
        setUpDistricts();
        goTo(QStringLiteral("0103"));
        Table &okruh = f.dm->OkruhTable;
        // The edit changes the interval of 0103 from 0 to 26 without storing it, so only the
        // stored value can make the plan succeed.
        okruh.edit();
        okruh.fieldByName(QStringLiteral("PRICTI")).setValue(26.0);
        int posts = 0;
        int reports = 0;
        // When the post callback returns false, print stops before reading the district. The 0199
        // rows remain, so not even the emptying that an interval refusal does has happened.
        QVERIFY(!DistrictSchedule::print(
            *f.dm, f.ui,
            [&] {
                ++posts;
                return false;
            },
            [&] { ++reports; }));
        QCOMPARE(posts, 1);
        QCOMPARE(reports, 0);
        QCOMPARE(rows(f.localDb()), weekRows(QStringLiteral("0199"), {7, 9}));

        // This time the callback really posts, and the plan reads 3 and 26: 3, 29, then 55 is past
        // 52, so two weeks are written.
        QVERIFY(DistrictSchedule::print(
            *f.dm, f.ui,
            [&] {
                ++posts;
                okruh.post();
                return true;
            },
            [&] { ++reports; }));
        QCOMPARE(reports, 1);
        QCOMPARE(f.value(QStringLiteral("SELECT PRICTI FROM Okruh WHERE OKRUH = '0103'")).toDouble(), 26.0);
        QCOMPARE(rows(f.localDb()), weekRows(QStringLiteral("0103"), {3, 29}));
    }

    // Two workstations on one data directory, the second printing while the first one's preview is open:
    // each report shows its own district's weeks.
    void workstationsKeepTheirOwnSchedules()
    {
        setUpDistricts();
        // The second session shares the data directory but has its own configuration and its own
        // local directory, dataLO2, so each workstation keeps a separate Tyden table.
        const QString root = f.dir->path();
        QVERIFY(QDir(root).mkpath(QStringLiteral("config2")));
        QVERIFY(QDir(root).mkpath(QStringLiteral("dataLO2")));
        Session other(root + QStringLiteral("/config2"));
        other.aliases().add(DataAlias, QStringLiteral("SQLITE"),
                            {QStringLiteral("PATH=") + root + QStringLiteral("/data")});
        other.aliases().add(LocalAlias, QStringLiteral("SQLITE"),
                            {QStringLiteral("PATH=") + root + QStringLiteral("/dataLO2")});
        ensureSchema(other);
        ScriptedUi otherUi;
        TDataModule1 otherDm(other, otherUi);
        otherDm.OpenTables();
        QVERIFY(otherDm.OkruhTable.locate(QStringLiteral("OKRUH"), {QStringLiteral("0101")}));

        goTo(QStringLiteral("0102"));
        QStringList firstSeen;
        QStringList otherSeen;
        // The second print runs entirely inside the first one's report callback, imitating a
        // preview still open on the first workstation.
        QVERIFY(DistrictSchedule::print(
            *f.dm, f.ui, [] { return true; },
            [&] {
                QVERIFY(DistrictSchedule::print(
                    otherDm, otherUi, [] { return true; },
                    [&] { otherSeen = linkedRows(otherDm.TydenTable); }));
                // Re-reading after the other workstation has written its weeks shows that the
                // first workstation's table still holds only 0102's weeks.
                f.dm->TydenTable.refresh();
                firstSeen = linkedRows(f.dm->TydenTable);
            }));
        QCOMPARE(firstSeen, weekRows(QStringLiteral("0102"), {1, 14, 27, 40}));
        QCOMPARE(otherSeen, weekRows(QStringLiteral("0101"), range(2, 4, 53)));
        QCOMPARE(f.ui.texts() + otherUi.texts(), QStringList());
    }

    // A read-only user's tables refuse changes, the schedule is the workstation's own and prints.
    void readOnlyUserPrints()
    {
        setUpDistricts();
        // Read-only mode is set between closing and opening, so the reopened tables take it. The
        // schedule lives in the local database and is still written and printed.
        f.dm->CloseTables();
        f.dm->SetReadOnlyTables();
        f.dm->OpenTables();
        goTo(QStringLiteral("0101"));
        int reports = 0;
        QVERIFY(DistrictSchedule::print(
            *f.dm, f.ui, [] { return true; }, [&] { ++reports; }));
        QCOMPARE(reports, 1);
        QCOMPARE(rows(f.localDb()), weekRows(QStringLiteral("0101"), range(2, 4, 53)));
    }

    // --- the recomputation of the stored designations

    void recompute_data()
    {
        // The cases expect the class 1, 2 or 3 as I, II or III, any other or missing class as "?",
        // then "/" and the road number. A missing or empty road number gives no designation at
        // all.
        QTest::addColumn<QVariant>("trida");
        QTest::addColumn<QVariant>("number");
        QTest::addColumn<QVariant>("before");
        QTest::addColumn<QVariant>("after");
        QTest::newRow("class 2, road 12")
            << QVariant("2") << QVariant("12") << QVariant("I/12") << QVariant("II/12");
        QTest::newRow("class 7") << QVariant("7") << QVariant("12") << QVariant() << QVariant("?/12");
        QTest::newRow("class empty") << QVariant() << QVariant("5") << QVariant("III/5") << QVariant("?/5");
        QTest::newRow("class a letter") << QVariant("x") << QVariant("5") << QVariant("x") << QVariant("?/5");
        QTest::newRow("no road number") << QVariant("3") << QVariant() << QVariant("III/9") << QVariant();
        QTest::newRow("road number empty text")
            << QVariant("3") << QVariant("") << QVariant("III/9") << QVariant();
        QTest::newRow("longest fits")
            << QVariant("3") << QVariant("123456") << QVariant() << QVariant("III/123456");
        QTest::newRow("already right")
            << QVariant("1") << QVariant("34") << QVariant("I/34") << QVariant("I/34");
    }

    // Each case beside a section already right: the stored value becomes what the calculated field
    // shows, only changed rows get a new version, defects keep the designation stored with them.
    void recompute()
    {
        QFETCH(QVariant, trida);
        QFETCH(QVariant, number);
        QFETCH(QVariant, before);
        QFETCH(QVariant, after);
        // A second section is already correct; its row version must not change, proving that only
        // rows whose designation differs are written.
        setUpSections({{"0101", trida, number, 1, before}, {"0101", "2", "38", 2, "II/38"}});
        // A defect records the designation it was entered with; the recomputation must leave that
        // copy alone.
        f.insert(QStringLiteral("Zavady"),
                 {QStringLiteral("CISLO"), QStringLiteral("OS"), QStringLiteral("DATUM"),
                  QStringLiteral("OKRUH"), QStringLiteral("PORADI"), QStringLiteral("SILNICE")},
                 {{"1", "01", QDate(2024, 3, 5), "0101", 1, "STARÁ"}});
        const QVariant rightVersion = f.value(QStringLiteral("SELECT _RowVer FROM Silnice WHERE PORADI = 2"));
        f.dm->OpenTables();
        Table &t = f.dm->SilniceTable;
        const int changed = RoadDesignations::recomputeAll(*f.dm, f.ui, [] { return true; });
        // recomputeAll returns the number of rows it changed, so an already correct designation
        // counts 0.
        QCOMPARE(changed, before == after ? 0 : 1);
        // An empty designation is no value, as a field stores an empty text.
        const QVariant stored = f.value(QStringLiteral("SELECT Silnice FROM Silnice WHERE PORADI = 1"));
        QCOMPARE(stored.toString(), after.toString());
        // Both checks are needed, because toString gives "" for null and empty alike.
        QCOMPARE(stored.isNull(), after.isNull());
        QCOMPARE(f.value(QStringLiteral("SELECT _RowVer FROM Silnice WHERE PORADI = 2")), rightVersion);
        QCOMPARE(f.value(QStringLiteral("SELECT SILNICE FROM Zavady")).toString(), QStringLiteral("STARÁ"));
        // What the row-by-row recomputation would store: the calculated field, as the table reads it.
        for (t.first(); !t.eof(); t.next())
            QCOMPARE(t.fieldByName(QStringLiteral("Silnice")).value(),
                     t.fieldByName(QStringLiteral("Silnicee")).value());
        // One beep marks completion, and a busy depth back at 0 shows every busy indicator was
        // ended.
        QCOMPARE(f.ui.beeps, 1);
        QCOMPARE(f.ui.busyDepth, 0);
        QCOMPARE(f.ui.texts(), QStringList());
    }

    // The one statement stores exactly what editing each row and copying its calculated designation
    // stores, empty designations and the field's length included.
    void setBasedEqualsRowByRow()
    {
        QList<QVariantList> sections;
        // The cases cover the valid classes, an unknown class, a letter, null and empty class or
        // number, a leading space, a non-ASCII number, and both values missing.
        const QList<QPair<QVariant, QVariant>> cases = {
            {"1", "34"}, {"2", "12"},       {"3", "123456"}, {"7", "40"},
            {"x", "5"},  {QVariant(), "5"}, {"", "5"},       {"3", QVariant()},
            {"3", ""},   {"2", " 9"},       {"1", "Č12"},    {QVariant(), QVariant()}};
        for (int i = 0; i < cases.size(); ++i)
            sections << QVariantList{"0101", cases[i].first, cases[i].second, i + 1, "?"};
        setUpSections(sections);
        auto stored = [&] {
            QStringList out;
            // typeof and quote expose the storage type and exact text, so null against empty text,
            // or text against a number, would show up as a difference.
            QSqlQuery q = f.db().exec(QStringLiteral(
                "SELECT PORADI, typeof(Silnice), quote(Silnice) FROM Silnice ORDER BY PORADI"));
            while (q.next())
                out << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString() + QLatin1Char(' ') +
                           q.value(2).toString();
            return out;
        };
        f.dm->OpenTables();
        Table &t = f.dm->SilniceTable;
        // The reference result: each row edited and posted with its calculated designation copied
        // in, as a user would do it.
        for (t.first(); !t.eof(); t.next()) {
            t.edit();
            t.fieldByName(QStringLiteral("Silnice"))
                .setValue(t.fieldByName(QStringLiteral("Silnicee")).value());
            t.post();
        }
        const QStringList rowByRow = stored();
        // Every row is reset to "?", so every case differs from its target and all 12 must be
        // counted as changed.
        f.db().exec(QStringLiteral("UPDATE Silnice SET Silnice = '?'"));
        QCOMPARE(RoadDesignations::recomputeAll(*f.dm, f.ui, [] { return true; }), cases.size());
        QCOMPARE(stored(), rowByRow);
    }

    // Another workstation editing a section while the designations are rewritten: its older copy is
    // refused when it posts, instead of writing the old designation back over the new one.
    void anotherWorkstationsOlderCopyIsRefused()
    {
        setUpSections({{"0101", "2", "12", 1, "I/12"}});
        const QString root = f.dir->path();
        QVERIFY(QDir(root).mkpath(QStringLiteral("config2")));
        QVERIFY(QDir(root).mkpath(QStringLiteral("dataLO2")));
        Session other(root + QStringLiteral("/config2"));
        other.aliases().add(DataAlias, QStringLiteral("SQLITE"),
                            {QStringLiteral("PATH=") + root + QStringLiteral("/data")});
        other.aliases().add(LocalAlias, QStringLiteral("SQLITE"),
                            {QStringLiteral("PATH=") + root + QStringLiteral("/dataLO2")});
        ensureSchema(other);
        ScriptedUi otherUi;
        TDataModule1 otherDm(other, otherUi);
        otherDm.OpenTables();
        // The other workstation holds its section in edit, with a copy read before the
        // designations are rewritten.
        Table &theirs = otherDm.SilniceTable;
        theirs.first();
        theirs.edit();
        theirs.fieldByName(QStringLiteral("POPIS")).setAsString(QStringLiteral("U mostu"));

        f.dm->OpenTables();
        QCOMPARE(RoadDesignations::recomputeAll(*f.dm, f.ui, [] { return true; }), 1);
        QVERIFY(f.dm->SilniceTable.fieldByName(QStringLiteral("Silnice")).asString() ==
                QStringLiteral("II/12"));
        try {
            // Posting the older copy must raise an EngineError rather than overwrite "II/12"; the
            // stored value is checked afterwards too.
            theirs.post();
            QFAIL("the older copy was stored");
        } catch (const EngineError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("mezitím změnil")), qPrintable(e.message()));
        }
        QCOMPARE(f.value(QStringLiteral("SELECT Silnice FROM Silnice")).toString(), QStringLiteral("II/12"));
    }

    void recomputeEmptyTableStillBeeps()
    {
        // No sections exist, so nothing changes, yet completion is still signalled with one beep.
        f.setUp();
        f.dm->OpenTables();
        QCOMPARE(RoadDesignations::recomputeAll(*f.dm, f.ui, [] { return true; }), 0);
        QCOMPARE(f.ui.beeps, 1);
        QCOMPARE(f.ui.busyDepth, 0);
    }

    // The row being edited is stored first and takes part; a refused post runs nothing.
    void recomputeStoresThePendingEdit()
    {
        setUpSections({{"0101", "1", "5", 1, "?"}});
        f.dm->OpenTables();
        Table &t = f.dm->SilniceTable;
        t.first();
        t.edit();
        t.fieldByName(QStringLiteral("POPIS")).setAsString(QStringLiteral("U mostu"));
        // A post callback returning false makes recomputeAll return -1. It neither beeps nor
        // writes, and "?" stays stored.
        QCOMPARE(RoadDesignations::recomputeAll(*f.dm, f.ui, [] { return false; }), -1);
        QCOMPARE(f.ui.beeps, 0);
        QCOMPARE(f.value(QStringLiteral("SELECT Silnice FROM Silnice")).toString(), QStringLiteral("?"));
        // The callback stores the pending edit first, so the rewrite sees the new POPIS, and both
        // the edit and the designation end up stored.
        QCOMPARE(RoadDesignations::recomputeAll(*f.dm, f.ui,
                                                [&] {
                                                    t.post();
                                                    return true;
                                                }),
                 1);
        QCOMPARE(f.value(QStringLiteral("SELECT POPIS || ' ' || Silnice FROM Silnice")).toString(),
                 QStringLiteral("U mostu I/5"));
        // The open table shows the new designation too, without the test re-reading it.
        QCOMPARE(t.fieldByName(QStringLiteral("Silnice")).asString(), QStringLiteral("I/5"));
        QCOMPARE(f.ui.beeps, 1);
    }

    void recomputeRefusedToReadOnlyUser()
    {
        setUpSections({{"0101", "2", "12", 1, "I/12"}});
        f.dm->SetReadOnlyTables();
        f.dm->OpenTables();
        // A read-only user is refused with an EngineError carrying ErrorCode::ReadOnly, raised
        // before any beep, nothing written and the busy depth unwound back to 0.
        try {
            RoadDesignations::recomputeAll(*f.dm, f.ui, [] { return true; });
            QFAIL("not refused");
        } catch (const EngineError &e) {
            QCOMPARE(e.code(), ErrorCode::ReadOnly);
            QVERIFY2(e.message().contains(QStringLiteral("jen pro čtení")), qPrintable(e.message()));
        }
        QCOMPARE(f.value(QStringLiteral("SELECT Silnice FROM Silnice")).toString(), QStringLiteral("I/12"));
        QCOMPARE(f.ui.beeps, 0);
        QCOMPARE(f.ui.busyDepth, 0);
    }
};

// Creates the application object and runs every private slot of tst_Schedule as a test, with
// cleanup tearing the fixture down after each one.
QTEST_MAIN(tst_Schedule)
#include "tst_schedule.moc"
