// Walking a cursor through more pages than the cache keeps: the rows of a page the walk has left are
// reused for the page it reads next, so every value must come out as the database holds it whatever the
// cell held before (another type, null, a lookup or calculated value), in every order the engine keeps,
// and while another connection writes between two pages.
#include "DataSetFixture.h"
#include "Table.h"

#include <QtTest>

using namespace lerk;
using namespace lerk::test;

namespace {

constexpr int Page = PageCache::PageSize;
// More pages than the cache holds, and a last page that is not full.
constexpr int RowCount = (PageCache::MaxPages + 3) * Page + 17;

const QStringList Texts{QStringLiteral("čáp"),   QStringLiteral("Čáp"),  QStringLiteral("cap"),
                        QStringLiteral("chata"), QStringLiteral("hrad"), QStringLiteral("Ťava"),
                        QStringLiteral("ťava"),  QStringLiteral("žába"), QStringLiteral("zebra"),
                        QStringLiteral("řeka"),  QStringLiteral("Rek"),  QStringLiteral("íčko")};

TableDef walkDef()
{
    return {QStringLiteral("Walk"),
            {{QStringLiteral("ID"), FieldType::AutoInc, 0},
             {QStringLiteral("ZAVADA"), FieldType::Text, 20},
             {QStringLiteral("DRUH"), FieldType::Text, 3, Collation::Binary},
             {QStringLiteral("KM"), FieldType::Number, 0},
             {QStringLiteral("PORADI"), FieldType::Integer, 0},
             {QStringLiteral("ODSTRANENO"), FieldType::Logical, 0},
             {QStringLiteral("DATUM"), FieldType::Date, 0}},
            {{QStringLiteral("Km"), {QStringLiteral("KM")}},
             {QStringLiteral("ZavadaKm"), {QStringLiteral("ZAVADA"), QStringLiteral("KM")}},
             {QStringLiteral("Zavada"), {QStringLiteral("ZAVADA")}, false, false, true},
             {QStringLiteral("Druh"), {QStringLiteral("DRUH"), QStringLiteral("PORADI")}}}};
}

// Values that change type and emptiness from row to row; keys repeat and some are empty.
QVariantList walkRow(int i)
{
    auto orNull = [&](int every, const QVariant &v) { return i % every == 0 ? QVariant() : v; };
    return {orNull(7, Texts[(i * 5) % Texts.size()]),
            orNull(11, QStringLiteral("%1").arg(i % 13, 2, 10, QLatin1Char('0'))),
            orNull(37, double((i * 7919) % 500) / 4),
            orNull(5, i % 1000),
            orNull(3, i % 2),
            orNull(13, QDate(2008, 1, 1).addDays(i % 400).toString(Qt::ISODate))};
}

struct WalkFixture : Fixture
{
    WalkFixture()
    {
        db().createTable(walkDef());
        db().createTable(
            {QStringLiteral("Ciszav"),
             {{QStringLiteral("DRUH"), FieldType::Text, 3}, {QStringLiteral("Popis"), FieldType::Text, 50}},
             {{QStringLiteral("Druh"), {QStringLiteral("DRUH")}, true}}});
        for (int d = 0; d < 13; d += 2) // odd types have no description
            db().exec(
                QStringLiteral("INSERT INTO Ciszav (DRUH, Popis) VALUES (?, ?)"),
                {QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0')), QStringLiteral("Druh %1").arg(d)});
        db().begin();
        for (int i = 0; i < RowCount; ++i)
            insert(walkRow(i));
        db().commit();
    }
    void insert(const QVariantList &values)
    {
        db().exec(QStringLiteral("INSERT INTO Walk (ZAVADA, DRUH, KM, PORADI, ODSTRANENO, DATUM) "
                                 "VALUES (?, ?, ?, ?, ?, ?)"),
                  values);
    }
};

// Stored columns, then the description looked up by DRUH, then KM doubled by the cursor.
const QStringList Columns{QStringLiteral("ID"),    QStringLiteral("ZAVADA"), QStringLiteral("DRUH"),
                          QStringLiteral("KM"),    QStringLiteral("PORADI"), QStringLiteral("ODSTRANENO"),
                          QStringLiteral("DATUM"), QStringLiteral("Popis"),  QStringLiteral("Dvakrat")};

// One value as text, so that the database's stored form and the cursor's typed value compare; an empty
// text is an empty field.
QString shown(const QVariant &v)
{
    if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
        return QStringLiteral("-");
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble());
    return v.toString();
}

using Rows = QList<QStringList>;

// The rows as the database holds them in an order, each with what the cursor derives from it.
Rows fromDatabase(Fixture &f, const QString &order)
{
    Rows out;
    QSqlQuery q = f.db().exec(QStringLiteral("SELECT w.ID, w.ZAVADA, w.DRUH, w.KM, w.PORADI, w.ODSTRANENO, "
                                             "w.DATUM, c.Popis, w.KM * 2 FROM Walk w "
                                             "LEFT JOIN Ciszav c ON c.DRUH = w.DRUH ORDER BY ") +
                              order);
    while (q.next()) {
        QStringList row;
        for (int c = 0; c < Columns.size(); ++c)
            row << (q.value(c).isNull() ? QStringLiteral("-")
                    : c == 3 || c == 8  ? QString::number(q.value(c).toDouble())
                                        : shown(q.value(c)));
        out << row;
    }
    return out;
}

QStringList fromCursor(Table &t, int r)
{
    const Row &row = t.rowAt(r);
    QStringList out;
    for (const QString &name : Columns)
        out << shown(row.value(t.fieldByName(name).index()));
    return out;
}

std::unique_ptr<Table> walkTable(Fixture &f, const QString &index, const QList<SortKey> &view = {})
{
    auto t = std::make_unique<Table>(*f.session, QStringLiteral("DevaReru"), QStringLiteral("Walk"));
    t->setIndexName(index);
    t->addLookupField(QStringLiteral("Popis"), FieldType::Text, 50,
                      {{QStringLiteral("DRUH")},
                       QStringLiteral("Ciszav"),
                       {QStringLiteral("DRUH")},
                       QStringLiteral("Popis"),
                       false,
                       {}});
    t->addCalculatedField(QStringLiteral("Dvakrat"), FieldType::Number);
    // Sets nothing for an empty KM: a reused row must not keep the value of the row it held before.
    t->onCalcFields = [](DataSet &ds) {
        const Field &km = ds.fieldByName(QStringLiteral("KM"));
        if (!km.isNull())
            ds.fieldByName(QStringLiteral("Dvakrat")).setValue(km.asFloat() * 2);
    };
    if (!view.isEmpty())
        t->setView(FilterExpr(), view);
    t->open();
    return t;
}

// The first row, counted from 0, where the cursor differs from the expected rows, or -1.
int firstDifference(Table &t, const Rows &expected, bool backward)
{
    if (t.recordCount() != expected.size())
        return -2;
    for (int i = 0; i < expected.size(); ++i) {
        const int r = backward ? int(expected.size()) - 1 - i : i;
        if (fromCursor(t, r) != expected[r]) {
            qWarning() << "row" << r << fromCursor(t, r) << "expected" << expected[r];
            return r;
        }
    }
    return -1;
}

} // namespace

class TestPageWalk : public QObject
{
    Q_OBJECT

private slots:
    void walkGivesTheDatabaseOrder_data();
    void walkGivesTheDatabaseOrder();
    void writesBetweenPages();
    void copiesTakenBeforeAPageIsReusedKeepTheirValues();
};

void TestPageWalk::walkGivesTheDatabaseOrder_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<QList<SortKey>>("view");
    QTest::addColumn<QString>("order"); // the same order in SQL
    QTest::newRow("numbers with repeats and empties") << "Km" << QList<SortKey>{} << "w.KM, w.ID";
    QTest::newRow("Czech texts, then numbers") << "ZavadaKm" << QList<SortKey>{} << "w.ZAVADA, w.KM, w.ID";
    QTest::newRow("Czech texts descending") << "Zavada" << QList<SortKey>{} << "w.ZAVADA DESC, w.ID";
    QTest::newRow("codes, then integers") << "Druh" << QList<SortKey>{} << "w.DRUH, w.PORADI, w.ID";
    QTest::newRow("a view's descending date before the index")
        << "Km" << QList<SortKey>{{QStringLiteral("DATUM"), true}} << "w.DATUM DESC, w.KM, w.ID";
}

void TestPageWalk::walkGivesTheDatabaseOrder()
{
    QFETCH(QString, index);
    QFETCH(QList<SortKey>, view);
    QFETCH(QString, order);
    WalkFixture f;
    const Rows expected = fromDatabase(f, order);
    QCOMPARE(expected.size(), RowCount);
    auto t = walkTable(f, index, view);
    // Forward, then backward: every page is read twice, mostly into rows another page held.
    QCOMPARE(firstDifference(*t, expected, false), -1);
    QCOMPARE(firstDifference(*t, expected, true), -1);
    // Jumping about reads pages out of order into reused rows too.
    for (int r : {RowCount - 1, 0, RowCount / 2, Page, 3 * Page - 1, RowCount - Page})
        QCOMPARE(fromCursor(*t, r), expected[r]);
}

void TestPageWalk::writesBetweenPages()
{
    WalkFixture f;
    const QString order = QStringLiteral("w.ZAVADA, w.KM, w.ID");
    const Rows before = fromDatabase(f, order);
    auto t = walkTable(f, QStringLiteral("ZavadaKm"));
    // Past the cache's size: the first two pages have left it.
    const int walked = (PageCache::MaxPages + 1) * Page + 10;
    for (int r = 0; r < walked; ++r)
        QCOMPARE(fromCursor(*t, r), before[r]);
    QVERIFY(!t->isRowCached(Page));

    // Another workstation writes while the walk is under way: rows ahead of it and behind it on pages
    // that have left the cache change, go, and come; its keys move rows in the order. (A page still
    // cached shows what it read until refresh.)
    Session other(f.dir.filePath(QStringLiteral("config")));
    Database &db = other.database(QStringLiteral("DevaReru"));
    const int ahead = (PageCache::MaxPages + 2) * Page;
    const QList<int> changed{3, Page + 7, ahead + 1, RowCount - 1};
    const QList<int> deleted{4, ahead, ahead + Page + 3, RowCount - 2};
    for (int r : changed)
        db.exec(QStringLiteral("UPDATE Walk SET ZAVADA = NULL, KM = 1e6, DRUH = 'xx', ODSTRANENO = NULL, "
                               "DATUM = '2020-02-29' WHERE ID = ?"),
                {before[r][0].toLongLong()});
    for (int r : deleted)
        db.exec(QStringLiteral("DELETE FROM Walk WHERE ID = ?"), {before[r][0].toLongLong()});
    db.exec(QStringLiteral("INSERT INTO Walk (ZAVADA, KM) VALUES ('čáp', -1), (NULL, NULL)"));

    // Until refresh the cursor keeps its rows in their places with what is stored now; a gone row is
    // empty, new rows do not show.
    const Rows now = fromDatabase(f, order);
    QHash<QString, QStringList> stored;
    for (const QStringList &row : now)
        stored.insert(row[0], row);
    Rows expected;
    for (const QStringList &row : before)
        expected << stored.value(row[0], QStringList(Columns.size(), QStringLiteral("-")));
    QCOMPARE(expected[changed[2]][3], QStringLiteral("1e+06"));
    QCOMPARE(firstDifference(*t, expected, false), -1);
    QCOMPARE(firstDifference(*t, expected, true), -1);

    t->refresh();
    QCOMPARE(t->recordCount(), RowCount - deleted.size() + 2);
    QCOMPARE(firstDifference(*t, now, true), -1);
    QCOMPARE(firstDifference(*t, now, false), -1);
}

void TestPageWalk::copiesTakenBeforeAPageIsReusedKeepTheirValues()
{
    WalkFixture f;
    const Rows expected = fromDatabase(f, QStringLiteral("w.KM, w.ID"));
    auto t = walkTable(f, QStringLiteral("Km"));
    // What a grid or report may keep: a whole row, and single values.
    const int zavada = t->fieldByName(QStringLiteral("ZAVADA")).index();
    int withText = 0;
    while (t->rowAt(withText).value(zavada).isNull())
        ++withText;
    const Row row = t->rowAt(withText);
    const QVariant text = t->rowAt(withText).value(zavada);
    const QVariant km = t->rowAt(withText).value(t->fieldByName(QStringLiteral("KM")).index());
    QCOMPARE(firstDifference(*t, expected, false), -1);
    QVERIFY(!t->isRowCached(withText)); // its page was dropped and its rows reused
    QStringList kept;
    for (const QString &name : Columns)
        kept << shown(row.value(t->fieldByName(name).index()));
    QCOMPARE(kept, expected[withText]);
    QCOMPARE(shown(text), expected[withText][1]);
    QCOMPARE(shown(km), expected[withText][3]);
}

QTEST_GUILESS_MAIN(TestPageWalk)
#include "tst_pagewalk.moc"
