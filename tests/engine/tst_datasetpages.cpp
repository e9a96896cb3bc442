// A cursor over more rows than one page: moving, editing and reading where pages meet, pages leaving
// the cache, rows that vanish under it, row-set generations and lookups read a page at a time.
#include "DataSetFixture.h"
#include "Table.h"

#include <QtTest>

using namespace lerk;
using namespace lerk::test;

namespace {

// Rows per page of the cache. Every row number in these tests is placed relative to it, so the
// same cases straddle page boundaries whatever the size is.
constexpr int Page = PageCache::PageSize;

// One protocol with n defects; defect i has KM 10 * i, ZAVADA "Z<i>" and one of ten defect types.
void fillDefects(Fixture &f, int n)
{
    // All defects hang off this one protocol, so they share its CISLO, OS, DATUM and OKRUH and
    // differ only in DRUH, ZAVADA and KM.
    f.addProtokol(QStringLiteral("1"), QStringLiteral("01"), May3, QStringLiteral("0105"));
    f.db().begin();
    // KM grows with i and never repeats, so in KM order row i is defect i. For i = 23 the row
    // reads KM 230, ZAVADA "Z23" and DRUH "03", which is i % 10 padded to two digits.
    for (int i = 0; i < n; ++i)
        f.db().exec(QStringLiteral("INSERT INTO Zavady (CISLO, OS, DATUM, OKRUH, DRUH, ZAVADA, KM) "
                                   "VALUES ('1', '01', '2008-05-03', '0105', ?, ?, ?)"),
                    {QStringLiteral("%1").arg(i % 10, 2, 10, QLatin1Char('0')), QStringLiteral("Z%1").arg(i),
                     double(10 * i)});
    f.db().commit();
}

// The (KM, ZAVADA) pairs as the database orders them by KM, then by row.
QList<QPair<double, QString>> fromDatabase(Fixture &f)
{
    QList<QPair<double, QString>> out;
    // "IN" is quoted because IN is an SQL keyword. It breaks ties between equal KM values, so the
    // order is fully determined.
    QSqlQuery q = f.db().exec(QStringLiteral("SELECT KM, ZAVADA FROM Zavady ORDER BY KM, \"IN\""));
    while (q.next())
        out << qMakePair(q.value(0).toDouble(), q.value(1).toString());
    return out;
}

// Reads every row by index in the dataset's current order, which also pulls each page through the
// cache. Callers use it both to compare and to fill the cache.
QList<QPair<double, QString>> fromDataSet(Table &t)
{
    QList<QPair<double, QString>> out;
    const int km = t.fieldByName(QStringLiteral("KM")).index();
    const int zavada = t.fieldByName(QStringLiteral("ZAVADA")).index();
    for (int r = 0; r < t.recordCount(); ++r)
        out << qMakePair(t.rowAt(r).value(km).toDouble(), t.rowAt(r).value(zavada).toString());
    return out;
}

// Sorted by KM, so row numbers match fromDatabase and the row numbers worked out from fillDefects.
std::unique_ptr<Table> defects(Fixture &f)
{
    auto t = std::make_unique<Table>(*f.session, QStringLiteral("DevaReru"), QStringLiteral("Zavady"));
    t->setIndexFieldNames(QStringLiteral("KM"));
    t->open();
    return t;
}

} // namespace

class TestDataSetPages : public QObject
{
    Q_OBJECT

private slots:
    void movingAcrossPageBoundaries_data();
    void movingAcrossPageBoundaries();
    void writingBeyondTheFirstPage_data();
    void writingBeyondTheFirstPage();
    void pagesLeaveTheCache();
    void rowDeletedElsewhereAfterTheIdsWereRead();
    void generationChangesWithTheRowSetOnly();
    void sortedRowsNeverMixRecords();
    void uncachedLookupReadsAPageInOneStatement();
};

// Each case visits four rows from start in steps of step. Page - 2 forward visits Page - 2 to Page
// + 1, crossing from the first page into the second. 3 * Page + 9 is the last of 3 * Page + 10
// rows and stays on the short fourth page.
void TestDataSetPages::movingAcrossPageBoundaries_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("step");
    QTest::newRow("forward over the first boundary") << Page - 2 << 1;
    QTest::newRow("backward over the first boundary") << Page + 1 << -1;
    QTest::newRow("forward over the second boundary") << 2 * Page - 1 << 1;
    QTest::newRow("backward from the last row") << 3 * Page + 9 << -1;
}

void TestDataSetPages::movingAcrossPageBoundaries()
{
    QFETCH(int, start);
    QFETCH(int, step);
    Fixture f;
    // Three full pages and a fourth page of ten rows.
    fillDefects(f, 3 * Page + 10);
    const auto expected = fromDatabase(f);
    auto t = defects(f);
    Field &km = t->fieldByName(QStringLiteral("KM"));
    Field &zavada = t->fieldByName(QStringLiteral("ZAVADA"));
    t->goToRow(start);
    // Each visited row is checked, edited and posted. The cursor must still stand on it
    // afterwards, because ZAVADA takes no part in the KM order.
    for (int i = 0; i < 4; ++i) {
        const int row = start + i * step;
        QCOMPARE(t->currentRow(), row);
        QCOMPARE(km.asFloat(), expected[row].first);
        QCOMPARE(zavada.asString(), expected[row].second);
        // Editing where pages meet changes that record only.
        t->edit();
        zavada.setValue(QStringLiteral("E%1").arg(row));
        t->post();
        QCOMPARE(t->currentRow(), row);
        t->moveBy(step);
    }
    // Only the four visited rows carry their E<row> text; every other pair must be as it was read
    // before the edits.
    auto now = expected;
    for (int i = 0; i < 4; ++i)
        now[start + i * step].second = QStringLiteral("E%1").arg(start + i * step);
    QCOMPARE(fromDatabase(f), now);
    QCOMPARE(fromDataSet(*t), now);
}

// expectedRow follows from KM order, where row i holds KM 10 * i. In "edit moves past the
// boundary", row 3 gets 10 * 2 * Page + 5; rows 0 to 2 * Page, less row 3, lie below it, which is
// 2 * Page rows, so it lands at 2 * Page. In "insert on the last page", rows 0 to 2 * Page + 7 lie
// below, so the new row is at 2 * Page + 8. For delete, newKm is not used and the cursor takes the
// following row, or the new last row.
void TestDataSetPages::writingBeyondTheFirstPage_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("row");
    QTest::addColumn<double>("newKm");
    QTest::addColumn<int>("expectedRow"); // where the cursor stands afterwards
    QTest::newRow("edit keeps its place") << "edit" << Page + 40 << 10.0 * (Page + 40) + 1 << Page + 40;
    QTest::newRow("edit moves to the first page") << "edit" << Page + 40 << 15.0 << 2;
    QTest::newRow("edit moves past the boundary") << "edit" << 3 << 10.0 * (2 * Page) + 5 << 2 * Page;
    QTest::newRow("edit moves to the end") << "edit" << 2 * Page << 1e9 << 3 * Page - 1;
    QTest::newRow("insert on the last page") << "insert" << 0 << 10.0 * (2 * Page + 7) + 5 << 2 * Page + 8;
    QTest::newRow("insert at the boundary") << "insert" << 0 << 10.0 * (Page - 1) + 5 << Page;
    QTest::newRow("delete the first row of a page") << "delete" << Page << 0.0 << Page;
    QTest::newRow("delete the last row of a page") << "delete" << Page - 1 << 0.0 << Page - 1;
    QTest::newRow("delete the last row") << "delete" << 3 * Page - 1 << 0.0 << 3 * Page - 2;
}

void TestDataSetPages::writingBeyondTheFirstPage()
{
    QFETCH(QString, action);
    QFETCH(int, row);
    QFETCH(double, newKm);
    QFETCH(int, expectedRow);
    Fixture f;
    fillDefects(f, 3 * Page);
    auto t = defects(f);
    // Pages on both sides of the change are cached.
    fromDataSet(*t);
    t->goToRow(row);
    if (action == QLatin1String("delete")) {
        t->deleteRecord();
    } else {
        // Any action other than delete or edit appends a new record, and its KM decides where it
        // is placed.
        action == QLatin1String("edit") ? t->edit() : t->append();
        t->fieldByName(QStringLiteral("KM")).setValue(newKm);
        t->fieldByName(QStringLiteral("ZAVADA")).setValue(QStringLiteral("nová"));
        t->post();
        // After the post the cursor stands on the written record, wherever the sort moved it.
        QCOMPARE(t->fieldByName(QStringLiteral("ZAVADA")).asString(), QStringLiteral("nová"));
    }
    QCOMPARE(t->currentRow(), expectedRow);
    // The whole dataset must match the database, so no cached page on either side of the change
    // may keep a stale or shifted row.
    QCOMPARE(fromDataSet(*t), fromDatabase(f));
}

void TestDataSetPages::pagesLeaveTheCache()
{
    Fixture f;
    // Two more pages than the cache holds. After every row is read in order, the first two pages
    // are the ones no longer cached, while the last page still is.
    const int pages = PageCache::MaxPages + 2;
    fillDefects(f, pages * Page);
    auto t = defects(f);
    const auto expected = fromDatabase(f);
    QCOMPARE(fromDataSet(*t), expected);
    QVERIFY(!t->isRowCached(0));
    QVERIFY(!t->isRowCached(Page));
    QVERIFY(t->isRowCached(pages * Page - 1));
    // An evicted row is read again, with the right values.
    const int zavada = t->fieldByName(QStringLiteral("ZAVADA")).index();
    // Row 1 lives on page 0, so reading it brings back the page that also holds row 0.
    QCOMPARE(t->rowAt(1).value(zavada).toString(), expected[1].second);
    QVERIFY(t->isRowCached(0));
}

void TestDataSetPages::rowDeletedElsewhereAfterTheIdsWereRead()
{
    Fixture f;
    fillDefects(f, 2 * Page);
    auto t = defects(f);
    // A second session on the same configuration deletes Z300 and Z301 behind t's back. By
    // fillDefects these are rows 300 and 301 in KM order.
    Session other(f.dir.filePath(QStringLiteral("config")));
    other.database(QStringLiteral("DevaReru"))
        .exec(QStringLiteral("DELETE FROM Zavady WHERE ZAVADA IN ('Z300', 'Z301')"));
    // The count is still the one read at open; the dataset does not see the deletion until it is
    // refreshed.
    QCOMPARE(t->recordCount(), 2 * Page);
    // The gone rows read as empty records; their neighbours keep their own values.
    t->goToRow(300);
    QVERIFY(t->fieldByName(QStringLiteral("ZAVADA")).isNull());
    t->next();
    QVERIFY(t->fieldByName(QStringLiteral("ZAVADA")).isNull());
    t->next();
    QCOMPARE(t->fieldByName(QStringLiteral("ZAVADA")).asString(), QStringLiteral("Z302"));
    // Back on row 301, which is gone.
    t->prior();
    // Saving a change to a gone record says so instead of writing nothing silently.
    t->edit();
    t->fieldByName(QStringLiteral("ZAVADA")).setValue(QStringLiteral("X"));
    try {
        t->post();
        QFAIL("a post to a deleted row succeeded");
    } catch (const EngineError &e) {
        QCOMPARE(e.code(), ErrorCode::RecordDeleted);
    }
    // cancel leaves edit mode before refresh. refresh then re-reads the row set, which now lacks
    // the two deleted rows.
    t->cancel();
    t->refresh();
    QCOMPARE(t->recordCount(), 2 * Page - 2);
    QCOMPARE(fromDataSet(*t), fromDatabase(f));
}

void TestDataSetPages::generationChangesWithTheRowSetOnly()
{
    Fixture f;
    fillDefects(f, Page + 20);
    // A second protocol without defects. The master link later moves onto it, which is why the
    // detail ends up empty.
    f.addProtokol(QStringLiteral("2"), QStringLiteral("01"), May3, QStringLiteral("0105"));
    auto t = defects(f);
    quint64 seen = t->rowSetGeneration();
    // Compares with the value seen at the previous call and then remembers the new one, so each
    // check covers only the steps since the last check.
    auto changed = [&] {
        const quint64 now = t->rowSetGeneration();
        const bool differs = now != seen;
        seen = now;
        return differs;
    };
    // Moving the cursor alone, even across a page, leaves the generation as it was.
    t->next();
    t->goToRow(Page + 3);
    t->last();
    QVERIFY(!changed());
    // A post that leaves the row in its place changes values, not the row set.
    t->edit();
    t->fieldByName(QStringLiteral("ZAVADA")).setValue(QStringLiteral("jinak"));
    t->post();
    QVERIFY(!changed());
    t->first();
    t->edit();
    // KM 1e9 moves the first row to the end. The order of the rows changes, and the generation
    // changes with it.
    t->fieldByName(QStringLiteral("KM")).setValue(1e9);
    t->post();
    QVERIFY(changed());
    t->setFilter(QStringLiteral("DRUH='03'"));
    QVERIFY(!changed()); // not switched on yet
    t->setFiltered(true);
    QVERIFY(changed());
    t->setView(FilterExpr::parse(QStringLiteral("KM > 100")), {});
    QVERIFY(changed());
    t->setView(FilterExpr(), {SortKey{QStringLiteral("ZAVADA"), true}});
    QVERIFY(changed());
    t->setIndexFieldNames(QStringLiteral("ZAVADA"));
    QVERIFY(changed());
    t->refresh();
    QVERIFY(changed());
    t->deleteRecord();
    QVERIFY(changed());
    t->close();
    QVERIFY(changed());
    t->open();
    QVERIFY(changed());
    // A detail's rows change with its master's record.
    Table master(*f.session, QStringLiteral("DevaReru"), QStringLiteral("Protokol"));
    master.setIndexFieldNames(QStringLiteral("CISLO"));
    master.open();
    // The detail now shows only defects whose CISLO matches the master's current record, which in
    // CISLO order is protocol "1" first.
    t->setMasterSource(&master, QStringLiteral("CISLO"), QStringLiteral("CISLO"));
    QVERIFY(changed());
    master.next();
    QVERIFY(changed());
    QCOMPARE(t->recordCount(), 0);
}

void TestDataSetPages::sortedRowsNeverMixRecords()
{
    Fixture f;
    fillDefects(f, 3 * Page);
    auto t = defects(f);
    fromDataSet(*t); // every page read under the old order
    const quint64 before = t->rowSetGeneration();
    // true sorts DRUH descending, as the SQL below does, with KM and "IN" breaking ties. The
    // generation must change because every cached page was read under the KM order.
    t->setView(FilterExpr(), {SortKey{QStringLiteral("DRUH"), true}});
    QVERIFY(t->rowSetGeneration() != before);
    QList<QPair<double, QString>> expected;
    QSqlQuery q = f.db().exec(QStringLiteral("SELECT KM, ZAVADA FROM Zavady ORDER BY DRUH DESC, KM, \"IN\""));
    while (q.next())
        expected << qMakePair(q.value(0).toDouble(), q.value(1).toString());
    QCOMPARE(fromDataSet(*t), expected);
}

void TestDataSetPages::uncachedLookupReadsAPageInOneStatement()
{
    Fixture f;
    // A lookup table keyed by DRUH with descriptions for types 00 to 08 only. Defects of type 09
    // find no match and show an empty description.
    f.db().createTable(
        {QStringLiteral("Ciszav"),
         {{QStringLiteral("DRUH"), FieldType::Text, 3}, {QStringLiteral("Popis"), FieldType::Text, 50}},
         {{QStringLiteral("Druh"), {QStringLiteral("DRUH")}, true}}});
    for (int d = 0; d < 9; ++d) // type 09 has no description
        f.db().exec(QStringLiteral("INSERT INTO Ciszav (DRUH, Popis) VALUES (?, ?)"),
                    {QStringLiteral("0%1").arg(d), QStringLiteral("Druh %1").arg(d)});
    fillDefects(f, 2 * Page + 5);
    // Every protocol gets the same JMENO, so the second lookup, keyed on all four protocol fields,
    // reads "Novák" for every defect.
    f.db().exec(QStringLiteral("UPDATE Protokol SET JMENO = 'Novák'"));
    Table t(*f.session, QStringLiteral("DevaReru"), QStringLiteral("Zavady"));
    t.setIndexFieldNames(QStringLiteral("KM"));
    t.addLookupField(QStringLiteral("CisZavada"), FieldType::Text, 50,
                     {{QStringLiteral("DRUH")},
                      QStringLiteral("Ciszav"),
                      {QStringLiteral("DRUH")},
                      QStringLiteral("Popis"),
                      false,
                      {}});
    const QStringList key{QStringLiteral("CISLO"), QStringLiteral("OS"), QStringLiteral("DATUM"),
                          QStringLiteral("OKRUH")};
    t.addLookupField(QStringLiteral("Jmeno"), FieldType::Text, 20,
                     {key, QStringLiteral("Protokol"), key, QStringLiteral("JMENO"), false, {}});
    t.open();
    const int popis = t.fieldByName(QStringLiteral("CisZavada")).index();
    const int jmeno = t.fieldByName(QStringLiteral("Jmeno")).index();
    const int druh = t.fieldByName(QStringLiteral("DRUH")).index();
    // 2 * Page + 5 rows make two full pages and a third page of five rows.
    for (int page = 0; page < 3; ++page) {
        const int before = t.lookupStatementCount();
        const int first = page * Page;
        // Touching the first row of a page reads the whole page, lookups included.
        t.rowAt(first);
        // One statement per lookup field for the whole page.
        QCOMPARE(t.lookupStatementCount() - before, 2);
        for (int r = first; r < std::min(first + Page, t.recordCount()); ++r) {
            const Row &row = t.rowAt(r);
            const QString d = row.value(druh).toString();
            QCOMPARE(row.value(popis).toString(),
                     d == QLatin1String("09") ? QString() : QStringLiteral("Druh %1").arg(d.mid(1)));
            QCOMPARE(row.value(jmeno).toString(), QStringLiteral("Novák"));
        }
        // Reading the remaining rows of the page runs no further lookup statement.
        QCOMPARE(t.lookupStatementCount() - before, 2);
    }
}

QTEST_GUILESS_MAIN(TestDataSetPages)
#include "tst_datasetpages.moc"
