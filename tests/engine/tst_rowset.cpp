// The parts under a cursor that need no database: the value order, the page cache and row sets.
#include "RowSet.h"

#include <QDate>
#include <QtTest>

using namespace lerk;

namespace {
// Builds a two-column row whose first column holds the number as a qlonglong and whose second is
// null; the cache tests read column 0 back to see which row they got.
Row rowOf(int value)
{
    return Row{QVariant(qlonglong(value)), QVariant()};
}
// Builds n rows whose values run from first upward, so with first = p * PageSize each row's value
// equals its absolute index; for example, page(2 * N, N) holds N * 2 up to N * 3 - 1.
std::vector<Row> page(int first, int n)
{
    std::vector<Row> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back(rowOf(first + i));
    return rows;
}
} // namespace

class TestRowSet : public QObject
{
    Q_OBJECT

private slots:
    void orderTermsCompareAsTheDatabaseOrders_data();
    void orderTermsCompareAsTheDatabaseOrders();
    void rowOrderFallsBackToTheRowId();
    void leastRecentlyUsedPageIsEvicted();
    void droppingFromARowKeepsEarlierPages();
    void everyRowSetHasANewGeneration();
};

// Each row gives two values, the field type, the collation, the NOCASE flag and the expected sign
// of compare(a, b); enums travel as ints through the QTest columns.
void TestRowSet::orderTermsCompareAsTheDatabaseOrders_data()
{
    QTest::addColumn<QVariant>("a");
    QTest::addColumn<QVariant>("b");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("collation");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<int>("expected");
    const int text = int(FieldType::Text);
    const int binary = int(Collation::Binary), czech = int(Collation::Czech);
    const auto t = [](const char *s) { return QVariant(QString::fromUtf8(s)); };
    // A null sorts before any text, and the Czech row shows that this holds even against empty
    // text.
    QTest::newRow("empty first") << QVariant() << t("a") << text << binary << false << -1;
    QTest::newRow("empty first, Czech") << QVariant() << t("") << text << czech << false << -1;
    QTest::newRow("empty equals empty")
        << QVariant() << QVariant() << int(FieldType::Date) << binary << false << 0;
    QTest::newRow("binary: upper before lower") << t("B") << t("a") << text << binary << false << -1;
    QTest::newRow("binary: č after z") << t("č") << t("z") << text << binary << false << 1;
    QTest::newRow("nocase folds ASCII") << t("B") << t("a") << text << binary << true << 1;
    QTest::newRow("nocase equal") << t("Ab") << t("aB") << text << binary << true << 0;
    // NOCASE leaves letters beyond ASCII alone, so "Č" (U+010C) stays before "č" (U+010D).
    QTest::newRow("nocase not beyond ASCII") << t("Č") << t("č") << text << binary << true << -1;
    // Under the Czech collation č is its own letter after c, and ch is a letter after h, so
    // "chodník" sorts after "hrana".
    QTest::newRow("Czech: č before d") << t("čára") << t("dům") << text << czech << false << -1;
    QTest::newRow("Czech: ch after h") << t("chodník") << t("hrana") << text << czech << false << 1;
    QTest::newRow("Czech: lower case first") << t("a") << t("A") << text << czech << false << -1;
    QTest::newRow("Czech: case after letters") << t("B") << t("a") << text << czech << false << 1;
    QTest::newRow("numbers as numbers")
        << QVariant(9.5) << QVariant(10.0) << int(FieldType::Number) << binary << false << -1;
    QTest::newRow("integers") << QVariant(qlonglong(12)) << QVariant(qlonglong(3)) << int(FieldType::Integer)
                              << binary << false << 1;
    QTest::newRow("dates") << QVariant(QDate(2008, 5, 3)) << QVariant(QDate(2008, 12, 1))
                           << int(FieldType::Date) << binary << false << -1;
}

// Only the sign is checked, through qBound, because compare may return any magnitude. Each row is
// also checked swapped and then descending: "B" against "a" in binary gives -1, swapped gives 1,
// and descending gives 1.
void TestRowSet::orderTermsCompareAsTheDatabaseOrders()
{
    QFETCH(QVariant, a);
    QFETCH(QVariant, b);
    QFETCH(int, type);
    QFETCH(int, collation);
    QFETCH(bool, caseInsensitive);
    QFETCH(int, expected);
    OrderTerm term{0, FieldType(type), false, Collation(collation), caseInsensitive};
    QCOMPARE(qBound(-1, term.compare(a, b), 1), expected);
    QCOMPARE(qBound(-1, term.compare(b, a), 1), -expected);
    term.descending = true;
    QCOMPARE(qBound(-1, term.compare(a, b), 1), -expected);
}

// One descending integer term is used, and compare takes each row together with its row id.
void TestRowSet::rowOrderFallsBackToTheRowId()
{
    const RowOrder order({OrderTerm{0, FieldType::Integer, true}});
    // 5 against 3 descending puts 5 first, so the result is -1. With equal values the ids decide
    // in ascending order, so id 7 against id 2 gives 1.
    QCOMPARE(order.compare(rowOf(5), 1, rowOf(3), 2), -1); // descending
    QCOMPARE(order.compare(rowOf(5), 7, rowOf(5), 2), 1);  // ties by id
    QCOMPARE(order.compare(rowOf(5), 2, rowOf(5), 2), 0);
}

// Pages are stored by page number, while row() and contains() take an absolute row index, with
// page p covering p * N up to p * N + N - 1.
void TestRowSet::leastRecentlyUsedPageIsEvicted()
{
    PageCache cache;
    constexpr int N = PageCache::PageSize;
    for (int p = 0; p < PageCache::MaxPages; ++p)
        cache.store(p, page(p * N, N));
    // Using page 0 makes page 1 the oldest.
    QVERIFY(cache.row(5));
    // One page past capacity evicts the page used least recently, which is page 1, so the count
    // stays at MaxPages.
    cache.store(PageCache::MaxPages, page(PageCache::MaxPages * N, N));
    QCOMPARE(cache.pageCount(), PageCache::MaxPages);
    QVERIFY(cache.contains(0));
    QVERIFY(!cache.contains(N));
    QVERIFY(!cache.row(N + 3));
    // Index MaxPages * N + 7 falls in the page just stored, and its value equals its index.
    QCOMPARE(cache.row(PageCache::MaxPages * N + 7)->value(0).toInt(), PageCache::MaxPages * N + 7);
    // The row past the end of a short last page is not there.
    cache.store(40, page(40 * N, 3));
    // Page 40 holds only 3 rows, so 40 * N + 2 is its last row.
    QVERIFY(cache.row(40 * N + 2));
    QVERIFY(!cache.row(40 * N + 3));
}

// replace() overwrites one cached row in place. dropFrom() takes a row index and drops every page
// holding that row or any later one.
void TestRowSet::droppingFromARowKeepsEarlierPages()
{
    PageCache cache;
    constexpr int N = PageCache::PageSize;
    for (int p = 0; p < 4; ++p)
        cache.store(p, page(p * N, N));
    cache.replace(N + 1, rowOf(-1));
    QCOMPARE(cache.row(N + 1)->value(0).toInt(), -1);
    // 2 * N - 1 is the last row of page 1, yet page 1 goes whole, along with pages 2 and 3; only
    // page 0 is left, giving a count of 1.
    cache.dropFrom(2 * N - 1);
    QVERIFY(cache.contains(0));
    QVERIFY(!cache.contains(N));
    QVERIFY(!cache.contains(3 * N));
    QCOMPARE(cache.pageCount(), 1);
}

// A RowSet holds row ids in order plus a page cache. withInserted and withRemoved return a new set
// with a higher generation.
void TestRowSet::everyRowSetHasANewGeneration()
{
    constexpr int N = PageCache::PageSize;
    std::vector<qint64> ids;
    for (int i = 0; i < 3 * N; ++i)
        ids.push_back(1000 + i);
    auto first = std::make_unique<RowSet>(ids);
    first->pages().store(0, page(0, N));
    first->pages().store(2, page(2 * N, N));
    // Id 42 goes in at index N + 5, giving 3 * N + 1 ids. The id that was there, 1000 + N + 5,
    // moves to N + 6. Page 0 lies before the insertion and stays; page 2 shifted and is gone.
    auto second = first->withInserted(N + 5, 42);
    QVERIFY(second->generation() > first->generation());
    QCOMPARE(second->count(), 3 * N + 1);
    QCOMPARE(second->idAt(N + 5), 42);
    QCOMPARE(second->idAt(N + 6), 1000 + N + 5);
    QCOMPARE(second->indexOf(42), N + 5);
    // Rows after the insertion moved: their pages went, the first page stayed.
    QVERIFY(second->pages().contains(0));
    QVERIFY(!second->pages().contains(2 * N));
    // Once withInserted has run, the earlier set reports no rows.
    QCOMPARE(first->count(), 0);
    // Removing index 0 shifts every row, so even page 0 goes, and id 1000 is no longer found.
    auto third = second->withRemoved(0);
    QVERIFY(third->generation() > second->generation());
    QCOMPARE(third->idAt(0), 1001);
    QVERIFY(!third->pages().contains(0));
    QCOMPARE(third->indexOf(1000), -1);
    // A newly made empty set still gets a generation above every earlier one, so generations rise
    // across all sets, not along one chain.
    QVERIFY(RowSet().generation() > third->generation());
}

QTEST_GUILESS_MAIN(TestRowSet)
#include "tst_rowset.moc"
