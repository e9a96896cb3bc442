// The order a cursor shows rows in, checked against the database's ORDER BY on random data: the view's
// keys by their fields' collations (Czech for readable text, binary for codes), then the index's own
// order, also after rows are posted through the cursor; and summaries grouping in that same order.
#include "DataSetSummary.h"
#include "Database.h"
#include "Query.h"
#include "Session.h"
#include "Table.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace lerk;

namespace {

// KOD is a code (binary), POPIS text a person reads (Czech). PoKodu orders without case, as a
// case-insensitive index does; PoPopisu orders POPIS by its bytes, as any index does.
TableDef vadyDef()
{
    FieldDef kod{QStringLiteral("KOD"), FieldType::Text, 6};
    kod.collation = Collation::Binary;
    return {QStringLiteral("Vady"),
            {{QStringLiteral("N"), FieldType::Integer, 0},
             kod,
             {QStringLiteral("POPIS"), FieldType::Text, 20},
             {QStringLiteral("KM"), FieldType::Number, 0}},
            {{QStringLiteral("PoKodu"), {QStringLiteral("KOD")}, false, true},
             {QStringLiteral("PoPopisu"), {QStringLiteral("POPIS")}, false, false, true}}};
}

// Pieces whose order differs between byte order, NOCASE and Czech: ch after h, accents after their
// letter, lower case before upper, digits and blanks before letters.
const QStringList Pieces{
    QStringLiteral("a"),  QStringLiteral("A"),  QStringLiteral("á"),  QStringLiteral("Á"),
    QStringLiteral("c"),  QStringLiteral("č"),  QStringLiteral("Č"),  QStringLiteral("h"),
    QStringLiteral("ch"), QStringLiteral("Ch"), QStringLiteral("CH"), QStringLiteral("i"),
    QStringLiteral("z"),  QStringLiteral("ž"),  QStringLiteral("Ž"),  QStringLiteral(" "),
    QStringLiteral("1"),  QStringLiteral("10"), QStringLiteral("2"),  QStringLiteral("-")};

QVariant randomText(QRandomGenerator &random, int maxPieces)
{
    const int n = int(random.bounded(maxPieces + 1));
    if (n == 0)
        return random.bounded(2) ? QVariant() : QVariant(QString());
    QString out;
    for (int i = 0; i < n; ++i)
        out += Pieces[int(random.bounded(qsizetype(Pieces.size())))];
    return out.left(6);
}

QVariant randomNumber(QRandomGenerator &random)
{
    return random.bounded(5) == 0 ? QVariant() : QVariant(double(random.bounded(4)));
}

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<Session> session;

    Fixture()
    {
        session = std::make_unique<Session>(dir.filePath(QStringLiteral("config")));
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        session->aliases().add(QStringLiteral("Vady"), QStringLiteral("SQLITE"),
                               {QStringLiteral("PATH=") + dir.filePath(QStringLiteral("data"))});
        session->database(QStringLiteral("Vady"), Database::OpenMode::CreateIfMissing).createTable(vadyDef());
    }
    Database &db() { return session->database(QStringLiteral("Vady")); }

    void fill(int rows, int maxPieces, quint32 seed)
    {
        QRandomGenerator random(seed);
        db().begin();
        for (int i = 0; i < rows; ++i)
            db().exec(QStringLiteral("INSERT INTO Vady (N, KOD, POPIS, KM) VALUES (?, ?, ?, ?)"),
                      {i, randomText(random, 2), randomText(random, maxPieces), randomNumber(random)});
        db().commit();
    }

    // N of every row in the order SQL gives: the view's keys by the fields' collations, the index's
    // keys as the index orders them, then the row.
    QList<qlonglong> expected(const QList<SortKey> &view, const QString &index)
    {
        QStringList terms;
        for (const SortKey &k : view)
            terms << k.field +
                         (k.field == QStringLiteral("POPIS") ? QStringLiteral(" COLLATE CZECH") : QString()) +
                         (k.descending ? QStringLiteral(" DESC") : QString());
        if (index == QStringLiteral("PoKodu"))
            terms << QStringLiteral("KOD COLLATE NOCASE");
        if (index == QStringLiteral("PoPopisu"))
            terms << QStringLiteral("POPIS DESC");
        terms << QStringLiteral("rowid");
        QList<qlonglong> out;
        QSqlQuery q =
            db().exec(QStringLiteral("SELECT N FROM Vady ORDER BY ") + terms.join(QStringLiteral(", ")));
        while (q.next())
            out << q.value(0).toLongLong();
        return out;
    }
};

QList<qlonglong> shown(Table &t)
{
    QList<qlonglong> out;
    const int n = t.fieldByName(QStringLiteral("N")).index();
    for (int r = 0; r < t.recordCount(); ++r)
        out << t.valueAt(r, n).toLongLong();
    return out;
}

// "POPIS;-KM": the view's keys, a minus for a descending one.
QList<SortKey> keysOf(const QString &text)
{
    QList<SortKey> out;
    for (const QString &part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        out << (part.startsWith(QLatin1Char('-')) ? SortKey{part.mid(1), true} : SortKey{part, false});
    return out;
}

} // namespace

class TestViewOrder : public QObject
{
    Q_OBJECT

private slots:
    void viewOrderIsTheDatabaseOrder_data();
    void viewOrderIsTheDatabaseOrder();
    void postedRowsTakeTheirPlace_data();
    void postedRowsTakeTheirPlace();
    void groupsComeInTheOrderOfTheRows();
    void nearestKeyFollowsTheIndexOrder();
    void statementResultKeepsTheCollations();
};

void TestViewOrder::viewOrderIsTheDatabaseOrder_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("index");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("maxPieces");
    QTest::newRow("Czech text") << "POPIS"
                                << "" << 800 << 3;
    QTest::newRow("Czech text descending") << "-POPIS"
                                           << "" << 800 << 3;
    QTest::newRow("code by its bytes") << "KOD"
                                       << "" << 800 << 3;
    QTest::newRow("code descending over a case-insensitive index") << "-KOD"
                                                                   << "PoKodu" << 800 << 3;
    QTest::newRow("text, then code descending") << "POPIS;-KOD"
                                                << "" << 800 << 2;
    QTest::newRow("number, then text, over an index") << "KM;POPIS"
                                                      << "PoKodu" << 800 << 2;
    QTest::newRow("text over a binary index of itself") << "POPIS"
                                                        << "PoPopisu" << 800 << 2;
    QTest::newRow("index order alone, without case") << ""
                                                     << "PoKodu" << 800 << 2;
    // More distinct values than are sorted by comparing them: they are sorted by their keys.
    QTest::newRow("many distinct texts") << "-POPIS;KM"
                                         << "PoKodu" << 6000 << 6;
}

void TestViewOrder::viewOrderIsTheDatabaseOrder()
{
    QFETCH(QString, view);
    QFETCH(QString, index);
    QFETCH(int, rows);
    QFETCH(int, maxPieces);
    Fixture f;
    f.fill(rows, maxPieces, 20081205);
    Table t(*f.session, QStringLiteral("Vady"), QStringLiteral("Vady"));
    if (!index.isEmpty())
        t.setIndexName(index);
    t.open();
    t.setView(FilterExpr(), keysOf(view));
    QCOMPARE(shown(t), f.expected(keysOf(view), index));
}

void TestViewOrder::postedRowsTakeTheirPlace_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("index");
    QTest::newRow("index without case") << ""
                                        << "PoKodu";
    QTest::newRow("Czech view over an index without case") << "POPIS"
                                                           << "PoKodu";
    QTest::newRow("two keys over a binary index") << "-KM;POPIS"
                                                  << "PoPopisu";
}

void TestViewOrder::postedRowsTakeTheirPlace()
{
    QFETCH(QString, view);
    QFETCH(QString, index);
    Fixture f;
    f.fill(300, 2, 7);
    Table t(*f.session, QStringLiteral("Vady"), QStringLiteral("Vady"));
    t.setIndexName(index);
    t.open();
    t.setView(FilterExpr(), keysOf(view));
    QRandomGenerator random(11);
    for (int i = 0; i < 60; ++i) {
        if (i % 2 == 0) {
            t.append();
            t.fieldByName(QStringLiteral("N")).setValue(1000 + i);
        } else {
            t.goToRow(int(random.bounded(t.recordCount())));
            t.edit();
        }
        t.fieldByName(QStringLiteral("KOD")).setValue(randomText(random, 2));
        t.fieldByName(QStringLiteral("POPIS")).setValue(randomText(random, 2));
        t.fieldByName(QStringLiteral("KM")).setValue(randomNumber(random));
        const QVariant n = t.fieldByName(QStringLiteral("N")).value();
        t.post();
        QCOMPARE(t.fieldByName(QStringLiteral("N")).value(), n); // the cursor follows the row
        QCOMPARE(shown(t), f.expected(keysOf(view), index));
    }
}

void TestViewOrder::groupsComeInTheOrderOfTheRows()
{
    Fixture f;
    f.fill(800, 2, 3);
    Table t(*f.session, QStringLiteral("Vady"), QStringLiteral("Vady"));
    t.setIndexName(QStringLiteral("PoKodu"));
    t.open();
    for (const QString &field : {QStringLiteral("POPIS"), QStringLiteral("KOD")}) {
        const QList<SortKey> keys{SortKey{field, false}};
        t.setView(FilterExpr(), keys);
        // The values of the rows shown, each once, in the order the rows show them.
        QVariantList inRows;
        const int at = t.fieldByName(field).index();
        for (int r = 0; r < t.recordCount(); ++r)
            if (inRows.isEmpty() || inRows.last() != t.valueAt(r, at))
                inRows << t.valueAt(r, at);
        QVariantList grouped;
        for (const GroupTotals &g : DataSetSummary::groups(t, keys, {}))
            grouped << (g.keys.value(0).isNull() ? QVariant() : g.keys.value(0));
        QCOMPARE(grouped, inRows);
        bool hasBlank = false;
        const QVariantList distinct =
            DataSetSummary::distinctValues(t, field, FilterExpr(), 10000, &hasBlank);
        QVERIFY(hasBlank);
        QCOMPARE(distinct, inRows.mid(1)); // without the empty value
    }
}

void TestViewOrder::nearestKeyFollowsTheIndexOrder()
{
    Fixture f;
    int n = 0;
    for (const char *kod : {"a", "C", "d", "ž"})
        f.db().exec(QStringLiteral("INSERT INTO Vady (N, KOD) VALUES (?, ?)"), {n++, QString::fromUtf8(kod)});
    Table t(*f.session, QStringLiteral("Vady"), QStringLiteral("Vady"));
    t.setIndexName(QStringLiteral("PoKodu"));
    t.open();
    // Without case "b" stands before "C", although its bytes come after.
    t.findNearest({QStringLiteral("b")});
    QCOMPARE(t.fieldByName(QStringLiteral("KOD")).asString(), QStringLiteral("C"));
    t.findNearest({QStringLiteral("e")});
    QCOMPARE(t.fieldByName(QStringLiteral("KOD")).asString(), QStringLiteral("ž"));
}

// A grouped statement's result is held in memory and sorted by SQL: its columns keep the collations of
// the fields they come from.
void TestViewOrder::statementResultKeepsTheCollations()
{
    Fixture f;
    f.fill(800, 2, 5);
    Query q(*f.session, QStringLiteral("Vady"));
    q.setSql({QStringLiteral("SELECT KOD, POPIS, COUNT(*) AS POCET FROM Vady GROUP BY KOD, POPIS")});
    q.open();
    QCOMPARE(q.fieldByName(QStringLiteral("KOD")).collation(), Collation::Binary);
    QCOMPARE(q.fieldByName(QStringLiteral("POPIS")).collation(), Collation::Czech);
    for (const QString &view : {QStringLiteral("KOD;-POPIS"), QStringLiteral("POPIS;KOD")}) {
        q.setView(FilterExpr(), keysOf(view));
        QStringList shownPairs;
        for (int r = 0; r < q.recordCount(); ++r)
            shownPairs << q.valueAt(r, 0).toString() + QLatin1Char('|') + q.valueAt(r, 1).toString();
        const QString order = view == QStringLiteral("KOD;-POPIS")
                                  ? QStringLiteral("KOD, POPIS COLLATE CZECH DESC")
                                  : QStringLiteral("POPIS COLLATE CZECH, KOD");
        QStringList expected;
        QSqlQuery e =
            f.db().exec(QStringLiteral("SELECT KOD, POPIS FROM Vady GROUP BY KOD, POPIS ORDER BY ") + order);
        while (e.next())
            expected << e.value(0).toString() + QLatin1Char('|') + e.value(1).toString();
        QCOMPARE(shownPairs, expected);
    }
}

QTEST_GUILESS_MAIN(TestViewOrder)
#include "tst_vieworder.moc"
