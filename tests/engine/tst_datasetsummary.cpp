// Totals, groups and distinct values over the rows a dataset shows, against the same questions asked
// of the database directly, with empty values among the rows.
#include "DataSetFixture.h"
#include "DataSetSummary.h"
#include "Query.h"
#include "Table.h"

#include <QtTest>

using namespace lerk;
using namespace lerk::test;

namespace {

// Defects over two protocols; KM, DATUM and OKRUH are empty in some rows.
void fill(Fixture &f)
{
    // Protocols 1 and 2 exist. Defects 3 and 4 below have no protocol, and the lookup test relies
    // on that.
    f.addProtokol(QStringLiteral("1"), QStringLiteral("01"), May3, QStringLiteral("0105"));
    f.addProtokol(QStringLiteral("2"), QStringLiteral("02"), May3.addDays(3), QStringLiteral("0107"));
    // A null QVariant, stored as NULL.
    const QVariant none;
    struct D
    {
        QString cislo, os;
        QVariant datum, okruh, km, druh;
    };
    // Seven rows. KM is empty in rows 2 and 7, DRUH in rows 3 and 7, DATUM in row 6, and OKRUH in
    // rows 6 and 7. Over all rows KM has 5 values summing to 1.5 + 7 + 2.25 - 4 + 10 = 16.75, with
    // min -4 and max 10.
    const QList<D> rows = {
        {"1", "01", May3.toString(Qt::ISODate), "0105", 1.5, "01"},
        {"1", "01", May3.toString(Qt::ISODate), "0105", none, "02"},
        {"1", "01", May3.toString(Qt::ISODate), "0105", 7.0, none},
        {"2", "02", May3.addDays(3).toString(Qt::ISODate), "0107", 2.25, "01"},
        {"2", "02", May3.addDays(3).toString(Qt::ISODate), "0107", -4.0, "03"},
        {"3", "02", none, none, 10.0, "03"},
        {"4", "01", "2001-01-31", none, none, none},
    };
    for (const D &d : rows)
        f.db().exec(QStringLiteral(
                        "INSERT INTO Zavady (CISLO, OS, DATUM, OKRUH, KM, DRUH) VALUES (?, ?, ?, ?, ?, ?)"),
                    {d.cislo, d.os, d.datum, d.okruh, d.km, d.druh});
}

} // namespace

class TestDataSetSummary : public QObject
{
    Q_OBJECT

private slots:
    void totalsMatchTheDatabase_data();
    void totalsMatchTheDatabase();
    void groupsMatchTheDatabase_data();
    void groupsMatchTheDatabase();
    void distinctValuesMatchTheDatabase_data();
    void distinctValuesMatchTheDatabase();
    void materialisedQueryAndDerivedFields();
    void derivedValuesFollowTheirSources_data();
    void derivedValuesFollowTheirSources();
};

// where is the SQL condition that selects the same rows as the dataset's filter, view and master
// link; "1" selects every row.
void TestDataSetSummary::totalsMatchTheDatabase_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("view");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QString>("where"); // the same rows, asked directly
    QTest::newRow("every row") << ""
                               << "" << false << "1";
    QTest::newRow("filter") << "OS='02'"
                            << "" << false << "OS = '02'";
    // OS='02' gives the rows with KM 2.25, -4 and 10, and the view KM > 0 keeps 2.25 and 10.
    QTest::newRow("filter and view") << "OS='02'"
                                     << "KM > 0" << false << "OS = '02' AND KM > 0";
    // The master, opened in CISLO order, stands on protocol "1", so the linked detail shows CISLO
    // '1' only.
    QTest::newRow("master link") << ""
                                 << "" << true << "CISLO = '1'";
    // No row passes, so the expected count is 0, the sum is 0.0 from total(), and min and max are
    // null.
    QTest::newRow("nothing passes") << "OS='09'"
                                    << "" << false << "OS = '09'";
}

void TestDataSetSummary::totalsMatchTheDatabase()
{
    QFETCH(QString, filter);
    QFETCH(QString, view);
    QFETCH(bool, linked);
    QFETCH(QString, where);
    Fixture f;
    fill(f);
    Table master(*f.session, QStringLiteral("DevaReru"), QStringLiteral("Protokol"));
    master.setIndexFieldNames(QStringLiteral("CISLO"));
    master.open();
    Table t(*f.session, QStringLiteral("DevaReru"), QStringLiteral("Zavady"));
    // Sorted on the full key; the order plays no part in the totals.
    t.setIndexFieldNames(QStringLiteral("CISLO;OS;DATUM;OKRUH;IN"));
    t.setFilter(filter);
    t.setFiltered(true);
    if (linked)
        t.setMasterSource(&master, QStringLiteral("CISLO"));
    t.open();
    // The view is set after open, on top of the filter and the master link.
    t.setView(FilterExpr::parse(view), {});
    const QStringList fields{QStringLiteral("KM"), QStringLiteral("DATUM"), QStringLiteral("DRUH")};
    // A number, a date and a text field. Totals come back in the order of fields.
    const QList<Totals> totals = DataSetSummary::totals(t, fields);
    QCOMPARE(totals.size(), fields.size());
    for (int i = 0; i < fields.size(); ++i) {
        // count(*) counts every row and count(field) only non-empty values. total() is SQLite's
        // sum, which gives 0.0 rather than NULL over no values.
        QSqlQuery q =
            f.db().exec(QStringLiteral("SELECT count(*), count(%1), total(%1), min(%1), max(%1) FROM "
                                       "Zavady WHERE %2")
                            .arg(fields[i], where));
        QVERIFY(q.next());
        QCOMPARE(totals[i].rows, q.value(0).toLongLong());
        // Every field's totals cover the same rows, which are the rows the dataset shows.
        QCOMPARE(totals[i].rows, qint64(t.recordCount()));
        QCOMPARE(totals[i].count, q.value(1).toLongLong());
        QCOMPARE(totals[i].sum, q.value(2).toDouble());
        // min and max are compared with the values exactly as the database returns them.
        QCOMPARE(totals[i].min, q.value(3));
        QCOMPARE(totals[i].max, q.value(4));
    }
}

// Groups are compared with GROUP BY and ORDER BY. Ascending, SQLite puts the NULL group first;
// descending puts it last, so the empty key's place is checked both ways. For OKRUH ascending: the
// empty key has rows 6 and 7 with one KM of 10, "0105" has three rows with KMs 1.5 and 7, and
// "0107" has two rows summing to -1.75.
void TestDataSetSummary::groupsMatchTheDatabase_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QString>("filter");
    QTest::newRow("district, empty first") << "OKRUH" << false << "";
    QTest::newRow("district descending") << "OKRUH" << true << "";
    QTest::newRow("type under a filter") << "DRUH" << false << "OS='01'";
    QTest::newRow("date") << "DATUM" << true << "";
}

void TestDataSetSummary::groupsMatchTheDatabase()
{
    QFETCH(QString, field);
    QFETCH(bool, descending);
    QFETCH(QString, filter);
    Fixture f;
    fill(f);
    Table t(*f.session, QStringLiteral("DevaReru"), QStringLiteral("Zavady"));
    t.setFilter(filter);
    t.setFiltered(true);
    t.open();
    const auto groups = DataSetSummary::groups(t, {SortKey{field, descending}}, {QStringLiteral("KM")});
    // The only non-empty filter among the cases is OS='01', so any non-empty filter maps to OS =
    // '01'.
    QSqlQuery q =
        f.db().exec(QStringLiteral("SELECT %1, count(*), count(KM), total(KM), min(KM), max(KM) FROM "
                                   "Zavady WHERE %2 GROUP BY %1 ORDER BY %1 %3")
                        .arg(field, filter.isEmpty() ? QStringLiteral("1") : QStringLiteral("OS = '01'"),
                             descending ? QStringLiteral("DESC") : QString()));
    size_t i = 0;
    qint64 rows = 0;
    // Walks the SQL groups in order and matches each with the group at the same index. Groups must
    // come back in sort order, with none missing or extra.
    for (; q.next(); ++i) {
        QVERIFY(i < groups.size());
        const GroupTotals &g = groups[i];
        QCOMPARE(g.keys, QVariantList{q.value(0)});
        QCOMPARE(g.rows, q.value(1).toLongLong());
        // QList::value gives a default Totals when the list is empty, so a missing KM total fails
        // the comparison instead of reading past the end.
        QCOMPARE(g.totals.value(0).count, q.value(2).toLongLong());
        QCOMPARE(g.totals.value(0).sum, q.value(3).toDouble());
        QCOMPARE(g.totals.value(0).min, q.value(4));
        QCOMPARE(g.totals.value(0).max, q.value(5));
        rows += g.rows;
    }
    QCOMPARE(groups.size(), i);
    // Each shown row lies in exactly one group, so the group sizes add up to the record count.
    QCOMPARE(rows, qint64(t.recordCount()));
}

// limit caps only non-empty values; an empty value sets hasBlank whatever the limit. With DRUH and
// limit 2, the values 01, 02 and 03 are cut to 01 and 02, while the NULLs still report a blank.
void TestDataSetSummary::distinctValuesMatchTheDatabase_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("view");
    QTest::addColumn<int>("limit");
    QTest::newRow("text with blanks") << "OKRUH"
                                      << "" << 10;
    QTest::newRow("numbers under a view") << "KM"
                                          << "OS='01'" << 10;
    QTest::newRow("limited") << "DRUH"
                             << "" << 2;
    QTest::newRow("dates") << "DATUM"
                           << "" << 10;
}

void TestDataSetSummary::distinctValuesMatchTheDatabase()
{
    QFETCH(QString, field);
    QFETCH(QString, view);
    QFETCH(int, limit);
    Fixture f;
    fill(f);
    Table t(*f.session, QStringLiteral("DevaReru"), QStringLiteral("Zavady"));
    t.open();
    // The dataset's own view plays no part: the filter list of a column ignores that column's filter.
    t.setView(FilterExpr::parse(QStringLiteral("CISLO='3'")), {});
    bool hasBlank = false;
    // The view passed here is separate from the dataset's own view.
    const QVariantList values =
        DataSetSummary::distinctValues(t, field, FilterExpr::parse(view), limit, &hasBlank);
    Field &fd = t.fieldByName(field);
    QVariantList expected;
    bool expectedBlank = false;
    QSqlQuery q =
        f.db().exec(QStringLiteral("SELECT DISTINCT %1 FROM Zavady WHERE %2 ORDER BY %1")
                        .arg(field, view.isEmpty() ? QStringLiteral("1") : QStringLiteral("OS = '01'")));
    // Empty values only set the flag and do not count against limit. Other values are converted to
    // the field's type, so they compare as the dataset returns them.
    while (q.next()) {
        if (q.value(0).isNull())
            expectedBlank = true;
        else if (expected.size() < limit)
            expected << DataSet::fromStorage(q.value(0), fd.type());
    }
    QCOMPARE(values, expected);
    QCOMPARE(hasBlank, expectedBlank);
}

void TestDataSetSummary::materialisedQueryAndDerivedFields()
{
    Fixture f;
    fill(f);
    Query q(*f.session);
    // Two rows: OS '01' with Pocet 4 (the three defects of protocol 1 and defect 4), and OS '02'
    // with Pocet 3.
    q.setSql({QStringLiteral("SELECT OS, count(*) As Pocet FROM Zavady GROUP BY OS")});
    q.addCalculatedField(QStringLiteral("Dvakrat"), FieldType::Integer);
    // Dvakrat doubles Pocet in each row, giving 8 for OS '01' and 6 for OS '02'.
    q.onCalcFields = [](DataSet &d) {
        d.fieldByName(QStringLiteral("Dvakrat"))
            .setValue(2 * d.fieldByName(QStringLiteral("Pocet")).asInteger());
    };
    q.open();
    // With OS='01' one row remains, so Pocet totals 4 and Dvakrat totals 8.
    q.setFilter(QStringLiteral("OS='01'"));
    q.setFiltered(true);
    const QList<Totals> totals =
        DataSetSummary::totals(q, {QStringLiteral("Pocet"), QStringLiteral("Dvakrat")});
    QCOMPARE(totals[0].rows, 1);
    QCOMPARE(totals[0].sum, 4.0);
    // A calculated field has no column; its totals come from the rows.
    QCOMPARE(totals[1].count, 1);
    QCOMPARE(totals[1].sum, 8.0);
    // Unfiltered and grouped by OS descending, so "02" with Pocet 3 comes first.
    q.setFiltered(false);
    const auto groups =
        DataSetSummary::groups(q, {SortKey{QStringLiteral("OS"), true}}, {QStringLiteral("Pocet")});
    QCOMPARE(groups.size(), size_t(2));
    QCOMPARE(groups[0].keys, QVariantList{QStringLiteral("02")});
    QCOMPARE(groups[0].totals[0].sum, 3.0);
    // Set to true beforehand, so the call must clear it; no row lacks a Dvakrat.
    bool hasBlank = true;
    QCOMPARE(DataSetSummary::distinctValues(q, QStringLiteral("Dvakrat"), FilterExpr(), 5, &hasBlank),
             (QVariantList{qlonglong(6), qlonglong(8)}));
    QVERIFY(!hasBlank);
}

// Rok is the year of DATUM, and Okres is the protocol's OKRUH found by CISLO. Over every row, row
// 6 has no date and defects 3 and 4 have no protocol, which gives the blanks. Under OS='01' every
// row has a date, so Rok has no blank. OS='02' still takes in defect 3 and its missing protocol.
void TestDataSetSummary::derivedValuesFollowTheirSources_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QVariantList>("expected");
    QTest::addColumn<bool>("expectedBlank");
    QTest::newRow("calculated, every row") << "Rok"
                                           << "" << QVariantList{qlonglong(2001), qlonglong(2008)} << true;
    QTest::newRow("calculated under a view")
        << "Rok"
        << "OS='01'" << QVariantList{qlonglong(2001), qlonglong(2008)} << false;
    QTest::newRow("lookup, keys without a match")
        << "Okres"
        << "" << QVariantList{QStringLiteral("0105"), QStringLiteral("0107")} << true;
    QTest::newRow("lookup under a view") << "Okres"
                                         << "OS='02'" << QVariantList{QStringLiteral("0107")} << true;
}

// A derived field's filter list comes from the distinct values of the stored fields it follows from:
// the values every row passing the view would show.
void TestDataSetSummary::derivedValuesFollowTheirSources()
{
    QFETCH(QString, field);
    QFETCH(QString, view);
    QFETCH(QVariantList, expected);
    QFETCH(bool, expectedBlank);
    Fixture f;
    fill(f);
    Table t(*f.session, QStringLiteral("DevaReru"), QStringLiteral("Zavady"));
    // The dependency names the stored field Rok is derived from, so Rok's distinct values can be
    // taken from those of DATUM.
    t.addCalculatedField(QStringLiteral("Rok"), FieldType::Integer).setDependsOn({QStringLiteral("DATUM")});
    int derived = 0;
    t.onCalcFields = [&derived](DataSet &d) {
        ++derived;
        const QDate datum = d.fieldByName(QStringLiteral("DATUM")).asDate();
        // An empty date leaves Rok null, and a null counts as a blank.
        if (datum.isValid())
            d.fieldByName(QStringLiteral("Rok")).setValue(datum.year());
    };
    t.addLookupField(QStringLiteral("Okres"), FieldType::Text, 4,
                     {{QStringLiteral("CISLO")},
                      QStringLiteral("Protokol"),
                      {QStringLiteral("CISLO")},
                      QStringLiteral("OKRUH"),
                      false,
                      {}});
    t.open();
    // As for a stored field, the dataset's own view plays no part.
    t.setView(FilterExpr::parse(QStringLiteral("CISLO='3'")), {});
    // Reset after open, so only the derivations done by distinctValues are counted.
    derived = 0;
    // Starts at the opposite of the expected flag, so the test fails unless distinctValues writes
    // the flag.
    bool hasBlank = !expectedBlank;
    QCOMPARE(DataSetSummary::distinctValues(t, field, FilterExpr::parse(view), 10, &hasBlank), expected);
    QCOMPARE(hasBlank, expectedBlank);
    // One derivation per distinct date or key, not one per row.
    QVERIFY(derived <= 4);
}

QTEST_GUILESS_MAIN(TestDataSetSummary)
#include "tst_datasetsummary.moc"
