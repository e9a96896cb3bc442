// Czech order of texts: the pairs a Czech reader expects, the keys, the collation SQLite sorts with,
// and the search a person types into a sorted column.

#include "CzechCollation.h"
#include "EngineFixture.h"
#include "Value.h"

#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTest>
#include <algorithm>

using namespace lerk;
using namespace lerk::test;

// Each slot checks one side of the Czech order: the comparator against itself and its keys,
// against SQLite's CZECH collation on a plain connection and on the fixture's, the BINARY order
// kept for codes, and the search over typed text.
class TestCzechCollation : public QObject
{
    Q_OBJECT

private slots:
    void pairs_data();
    void pairs();
    void onlyIdenticalTextsAreEqual_data();
    void onlyIdenticalTextsAreEqual();
    void sqliteOrdersAsTheComparator();
    void sessionConnectionsKnowTheCollation();
    void databaseOrdersAsTheComparator_data();
    void databaseOrdersAsTheComparator();
    void codesKeepCharacterOrder();
    void typedSearch_data();
    void typedSearch();
};

// Each row is a pair already in Czech order, lower before higher; sameLetters is true when the two
// have equal primary keys, so they differ only by accents or case, as "a" and "á".
void TestCzechCollation::pairs_data()
{
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("higher");
    QTest::addColumn<bool>("sameLetters"); // equal at the first level

    // "ch" is one letter that sorts after h, so "hrad" comes before "chata" although c comes
    // before h by character.
    QTest::newRow("ch after h") << "hrad"
                                << "chata" << false;
    QTest::newRow("ch before i") << "chata"
                                 << "ilona" << false;
    QTest::newRow("c before ch") << "cukr"
                                 << "chata" << false;
    QTest::newRow("c before č") << "cz"
                                << "čaj" << false;
    QTest::newRow("č before d") << "čtverec"
                                << "dům" << false;
    QTest::newRow("r before ř") << "rz"
                                << "řad" << false;
    QTest::newRow("s before š") << "sz"
                                << "šatna" << false;
    QTest::newRow("z before ž") << "zz"
                                << "žába" << false;
    QTest::newRow("á after a: accent") << "a"
                                       << "á" << true;
    // At the first level á counts as a, so the second letter decides: a before b puts "áa" first,
    // and the accent is never reached.
    QTest::newRow("á equals a: letters first") << "áa"
                                               << "ab" << false;
    QTest::newRow("ď with d") << "dab"
                              << "ďac" << false;
    QTest::newRow("é before ě") << "é"
                                << "ě" << true;
    QTest::newRow("ú before ů") << "kúra"
                                << "kůra" << true;
    QTest::newRow("ň with n") << "nad"
                              << "ňbe" << false;
    QTest::newRow("ý with y") << "yb"
                              << "ýc" << false;
    QTest::newRow("case last: lower first") << "a"
                                            << "A" << true;
    // The accent outranks case: "Abc" against "ábc" is settled by a before á, and the capital A is
    // not weighed.
    QTest::newRow("case after accents") << "Abc"
                                        << "ábc" << true;
    // Case counts only when the letters are equal; here "A" is a prefix of "ab", so the first
    // level already decides.
    QTest::newRow("case only when letters equal") << "A"
                                                  << "ab" << false;
    QTest::newRow("ch before Ch") << "chata"
                                  << "Chata" << true;
    QTest::newRow("Ch before CH") << "Chata"
                                  << "CHATA" << true;
    QTest::newRow("digits before letters") << "9"
                                           << "a" << false;
    // Digits compare one character at a time with no numeric value: '1' before '9' puts "10"
    // first.
    QTest::newRow("digits by character") << "10"
                                         << "9" << false;
    QTest::newRow("blank before digits") << " "
                                         << "0" << false;
    QTest::newRow("punctuation before digits") << "-"
                                               << "0" << false;
    QTest::newRow("blank before letters") << "a b"
                                          << "ab" << false;
    QTest::newRow("empty first") << ""
                                 << " " << false;
    QTest::newRow("prefix first") << "Nov"
                                  << "Novák" << false;
    QTest::newRow("foreign accent after Czech") << "á"
                                                << "ä" << true;
    // Together with the row above, this shows ä sorts after á at the accent level but still counts
    // as a at the first level, so "äz" comes before "b".
    QTest::newRow("foreign accent before next letter") << "äz"
                                                       << "b" << false;
    QTest::newRow("other scripts after ž") << "žžž"
                                           << "α" << false;
}

// Each pair is checked both ways and against itself. sortKey must order the pair the way compare
// does, and primaryKey equality must match sameLetters.
void TestCzechCollation::pairs()
{
    QFETCH(QString, lower);
    QFETCH(QString, higher);
    QFETCH(bool, sameLetters);
    QVERIFY(CzechCollation::compare(lower, higher) < 0);
    QVERIFY(CzechCollation::compare(higher, lower) > 0);
    QCOMPARE(CzechCollation::compare(lower, lower), 0);
    QVERIFY(CzechCollation::sortKey(lower) < CzechCollation::sortKey(higher));
    QCOMPARE(CzechCollation::primaryKey(lower) == CzechCollation::primaryKey(higher), sameLetters);
}

// Texts that differ in their code units but look alike or share their letters: a no-break space or
// tab for a space, two currency signs, a decomposed á and a Greek case pair. None may tie.
void TestCzechCollation::onlyIdenticalTextsAreEqual_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");

    QTest::newRow("no-break space") << "a b" << QStringLiteral("a\u00a0b");
    QTest::newRow("tab") << "a b"
                         << "a\tb";
    QTest::newRow("two symbols") << QStringLiteral("€") << QStringLiteral("₠");
    QTest::newRow("decomposed") << QStringLiteral("á") << QStringLiteral("a\u0301");
    QTest::newRow("other script case") << QStringLiteral("α") << QStringLiteral("Α");
}

// There is no tie between different texts. compare must return exactly the negated value when its
// arguments are swapped, and the sort keys must differ and order the pair as compare does.
void TestCzechCollation::onlyIdenticalTextsAreEqual()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QVERIFY(CzechCollation::compare(a, b) != 0);
    QCOMPARE(CzechCollation::compare(a, b), -CzechCollation::compare(b, a));
    QVERIFY(CzechCollation::sortKey(a) != CzechCollation::sortKey(b));
    QCOMPARE(CzechCollation::sortKey(a) < CzechCollation::sortKey(b), CzechCollation::compare(a, b) < 0);
}

namespace {

// Builds count words of zero to six pieces each. The pieces mix Czech letters in all cases, the
// three forms of ch, digits, blanks, punctuation, a no-break space, a symbol, a Greek letter and a
// character beyond the basic plane.
QStringList randomWords(int count)
{
    static const QStringList pieces = {
        QStringLiteral("a"),      QStringLiteral("á"),  QStringLiteral("A"),  QStringLiteral("Á"),
        QStringLiteral("c"),      QStringLiteral("ch"), QStringLiteral("Ch"), QStringLiteral("CH"),
        QStringLiteral("č"),      QStringLiteral("Č"),  QStringLiteral("d"),  QStringLiteral("ď"),
        QStringLiteral("e"),      QStringLiteral("é"),  QStringLiteral("ě"),  QStringLiteral("h"),
        QStringLiteral("H"),      QStringLiteral("i"),  QStringLiteral("í"),  QStringLiteral("r"),
        QStringLiteral("ř"),      QStringLiteral("Ř"),  QStringLiteral("s"),  QStringLiteral("š"),
        QStringLiteral("u"),      QStringLiteral("ú"),  QStringLiteral("ů"),  QStringLiteral("z"),
        QStringLiteral("ž"),      QStringLiteral("Ž"),  QStringLiteral("0"),  QStringLiteral("7"),
        QStringLiteral(" "),      QStringLiteral("-"),  QStringLiteral("."),  QStringLiteral("ä"),
        QStringLiteral("\u00a0"), QStringLiteral("€"),  QStringLiteral("ω"),  QStringLiteral("😀")};
    // A fixed seed yields the same words on every run, so a failing order can be reproduced.
    QRandomGenerator rng(20240601);
    QStringList words;
    for (int i = 0; i < count; ++i) {
        QString w;
        // bounded(0, 7) returns 0 to 6, so empty words occur as well.
        const int n = int(rng.bounded(0, 7));
        for (int k = 0; k < n; ++k)
            w += pieces.at(int(rng.bounded(qsizetype(pieces.size()))));
        words << w;
    }
    return words;
}

} // namespace

// The same 3000 words are sorted by compare, by sortKey and by SQLite with COLLATE CZECH, and all
// three orders must be identical.
void TestCzechCollation::sqliteOrdersAsTheComparator()
{
    const QStringList words = randomWords(3000);
    QStringList byCompare = words;
    std::sort(byCompare.begin(), byCompare.end(),
              [](const QString &a, const QString &b) { return CzechCollation::compare(a, b) < 0; });
    QStringList byKey = words;
    std::sort(byKey.begin(), byKey.end(), [](const QString &a, const QString &b) {
        return CzechCollation::sortKey(a) < CzechCollation::sortKey(b);
    });
    // std::sort is not stable, but the lists can still be compared: only identical texts compare
    // equal, so the order of tied elements can't differ between the lists.
    QCOMPARE(byKey, byCompare);

    QStringList bySqlite;
    {
        // A named in-memory connection leaves the default one alone. The block closes the query
        // and the database before removeDatabase, because Qt warns when a connection is removed
        // while still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("czech"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        // Registration has to come before any statement that names COLLATE CZECH.
        QVERIFY(CzechCollation::registerWith(db));
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE t (x TEXT)")));
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO t VALUES (?)")));
        for (const QString &w : words) {
            q.addBindValue(w);
            QVERIFY(q.exec());
        }
        QVERIFY2(q.exec(QStringLiteral("SELECT x FROM t ORDER BY x COLLATE CZECH")),
                 qPrintable(q.lastError().text()));
        while (q.next())
            bySqlite << q.value(0).toString();
        // Equal only when identical: DISTINCT keeps every different text.
        QVERIFY(q.exec(QStringLiteral("SELECT count(DISTINCT x COLLATE CZECH), count(DISTINCT x) FROM t")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), q.value(1).toInt());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("czech"));
    QCOMPARE(bySqlite, byCompare);
}

// The fixture's connection sorts with CZECH without registering it here; the duplicate "Novák"
// shows that equal names both stay in the result.
void TestCzechCollation::sessionConnectionsKnowTheCollation()
{
    EngineFixture fx;
    tables::createSampleTables(fx.deva());
    const QList<QVariantList> rows =
        selectRows(fx.deva(), QStringLiteral("SELECT Jmeno FROM Uzivatel ORDER BY Jmeno COLLATE CZECH DESC"));
    QCOMPARE(rowsAsText(rows), (QStringList{"Svoboda", "Novák", "Novák"}));
}

void TestCzechCollation::databaseOrdersAsTheComparator_data()
{
    // Each list in Czech order. The database compares from where two texts part, so a text that parts
    // from another right after a "C" or "c" must be read again from that letter: "Ci" before "Ch".
    QTest::addColumn<QStringList>("ordered");
    QTest::newRow("capital C before another letter than h")
        << QStringList{"Cibulka", "CIHELNA", "Cyril", "chalupa", "Chrudim"};
    // Lowercase comes before capital when the letters agree ("cb" before "Cb"), and c before ch
    // puts "ci" before "Ch".
    QTest::newRow("small and capital C, same start") << QStringList{"Ca", "cb", "Cb", "ci", "Ch", "CH"};
    // A prefix sorts first, so "Bc" leads. It is followed by c with other letters, then č, then ch
    // in lowercase before capitalised.
    QTest::newRow("c after a common start") << QStringList{"Bc", "Bci", "Bcz", "Bči", "Bch", "BCh"};
    QTest::newRow("accents after a common start")
        << QStringList{"Mělník", "Mladá Boleslav", "Most", "Řevnice", "Říčany", "Žatec"};
}

// The list is first checked against the comparator, so a wrong data row fails before the database
// is involved. It is then checked in both directions in SQLite.
void TestCzechCollation::databaseOrdersAsTheComparator()
{
    QFETCH(QStringList, ordered);
    QStringList byCompare = ordered;
    std::sort(byCompare.begin(), byCompare.end(),
              [](const QString &a, const QString &b) { return CzechCollation::compare(a, b) < 0; });
    QCOMPARE(byCompare, ordered);

    EngineFixture fx;
    tables::createSampleTables(fx.deva());
    // Inserted in reverse, so that the order of insertion tells nothing.
    for (qsizetype i = ordered.size() - 1; i >= 0; --i)
        fx.deva().exec(QStringLiteral("INSERT INTO Uzivatel (Jmeno) VALUES (?)"), {ordered.at(i)});
    // One placeholder per text, as "(?,?,?,?,?)" for five texts. The IN condition keeps out the
    // rows the sample tables already hold.
    const QString inList =
        QStringLiteral("(%1)").arg(QStringList(ordered.size(), QStringLiteral("?")).join(','));
    QVariantList binds;
    for (const QString &s : ordered)
        binds << s;
    // An empty direction string sorts ascending; a non-empty one appends DESC, and the expected
    // list is reversed to match.
    for (const char *direction : {"", " DESC"}) {
        const QList<QVariantList> rows = selectRows(
            fx.deva(),
            QStringLiteral("SELECT Jmeno FROM Uzivatel WHERE Jmeno IN %1 ORDER BY Jmeno COLLATE CZECH%2")
                .arg(inList, QLatin1String(direction)),
            binds);
        QStringList expected = ordered;
        if (*direction)
            std::reverse(expected.begin(), expected.end());
        QCOMPARE(rowsAsText(rows), expected);
    }
}

void TestCzechCollation::codesKeepCharacterOrder()
{
    // Codes sort as their indexes keep them: by character, capitals before small letters.
    QVERIFY(Value::compare(QStringLiteral("Z1"), QStringLiteral("a1"), FieldType::Text, Collation::Binary) <
            0);
    QVERIFY(Value::compare(QStringLiteral("Z1"), QStringLiteral("a1"), FieldType::Text, Collation::Czech) >
            0);
    // In BINARY order "ch" is c followed by h, so it sorts before "d"; the Czech order would put
    // it after h.
    QVERIFY(Value::compare(QStringLiteral("ch"), QStringLiteral("d"), FieldType::Text, Collation::Binary) <
            0);
    // Beyond the basic plane: code point order, as SQLite's BINARY order of UTF-8.
    QVERIFY(Value::compare(QStringLiteral("\uffef"), QStringLiteral("😀"), FieldType::Text,
                           Collation::Binary) < 0);
    // A text field declared with Binary keeps it; a text field given no collation gets Czech.
    FieldDef code{QStringLiteral("OS"), FieldType::Text, 2, Collation::Binary};
    QCOMPARE(Value::collationOf(code), Collation::Binary);
    QCOMPARE(Value::collationOf(FieldDef{QStringLiteral("ZAVADA"), FieldType::Text, 70}), Collation::Czech);
}

void TestCzechCollation::typedSearch_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("sortedRow");
    // sortedRow indexes the list in Czech order and walkedRow the list in UTF-8 byte order; -1
    // means no match.
    QTest::addColumn<int>("walkedRow"); // from row 0 over the texts in byte order

    // Czech order: alej bříza cukr Čáslav dub hrad chodník Zelená žlab
    // Byte order:  Zelená alej bříza chodník cukr dub hrad Čáslav žlab
    QTest::newRow("z after alej") << "z" << 7 << 0;
    QTest::newRow("capitals typed") << "ZEL" << 7 << 0;
    // "ch" finds chodník, which is row 6 in Czech order and row 3 in byte order.
    QTest::newRow("ch") << "ch" << 6 << 3;
    QTest::newRow("c: c before ch") << "c" << 2 << 3;
    QTest::newRow("č") << "č" << 3 << 7;
    QTest::newRow("accents and case ignored") << "BŘIZ" << 1 << 2;
    // ř is its own letter, so "bri" does not match "bříza" in either order.
    QTest::newRow("ř is not r") << "bri" << -1 << -1;
    QTest::newRow("none") << "x" << -1 << -1;
}

// at counts every row it reads. The sorted search must read at most 10 rows, and then the same
// texts are searched again in byte order.
void TestCzechCollation::typedSearch()
{
    QFETCH(QString, typed);
    QFETCH(int, sortedRow);
    QFETCH(int, walkedRow);
    QStringList texts = {QStringLiteral("alej"),    QStringLiteral("bříza"),  QStringLiteral("cukr"),
                         QStringLiteral("Čáslav"),  QStringLiteral("dub"),    QStringLiteral("hrad"),
                         QStringLiteral("chodník"), QStringLiteral("Zelená"), QStringLiteral("žlab")};
    int reads = 0;
    auto at = [&](int row) {
        ++reads;
        return texts.at(row);
    };
    QCOMPARE(Value::findTyped(int(texts.size()), 0, at, typed, Collation::Czech, true), sortedRow);
    if (sortedRow >= 0)
        QVERIFY2(reads <= 10, "halving reads a few rows only");

    // Byte order of UTF-8 puts ASCII first, so "Zelená" comes first and "Čáslav" and "žlab" come
    // last.
    std::sort(texts.begin(), texts.end(),
              [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
    // The rows are not in Czech order here, so the search is told they are unsorted.
    QCOMPARE(Value::findTyped(int(texts.size()), 0, at, typed, Collation::Czech, false), walkedRow);
    // Told the rows are sorted when they are in another order, the search still finds by walking.
    QCOMPARE(Value::findTyped(int(texts.size()), 0, at, typed, Collation::Czech, true) >= 0, walkedRow >= 0);
}

QTEST_GUILESS_MAIN(TestCzechCollation)
#include "tst_czechcollation.moc"
