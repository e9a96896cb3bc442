// The data generator, and the set-based recount checked against the per-protocol one on its data.

#include "Calendar.h"
#include "DataFixture.h"
#include "DataGenerator.h"
#include "ProtocolCounts.h"
#include "Schema.h"

#include <QCryptographicHash>

using namespace lerk;
using namespace lerk::test;

namespace {

// A digest of every stored value of the generated tables, row by row in key order.
QByteArray digest(Database &db)
{
    // Each table's rows go into one SHA-256 digest, so two runs match only if every stored value,
    // and the order the rows come back in, is the same.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The tables are hashed in this fixed order. A row that moved from one table to another would
    // change the digest even if the values were the same.
    for (const char *table : {"Os", "Ciszav", "Okruh", "Silnice", "Tyden", "Protokol", "Zavady"}) {
        // Sorting by the first four columns makes the row order independent of insertion order, as
        // far as those columns tell rows apart.
        QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2, 3, 4")
                                  .arg(quoteIdentifier(QString::fromLatin1(table))));
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                hash.addData(q.value(i).toString().toUtf8() + '\x1f');
    }
    return hash.result();
}

} // namespace

class TestGenerator : public QObject
{
    Q_OBJECT
private slots:
    // Every test function starts on a freshly set-up fixture, and cleanup tears it down again
    // afterwards.
    void init() { f.setUp(false); }
    void cleanup() { f.tearDown(); }

    void shapeOfTheData();
    void sameSeedSameData();
    void refusesADirectoryWithData();
    void everyTextFitsItsField();
    void organisationIsFilledIn();
    void anOrganisationEnteredStays();
    void setBasedRecountEqualsPerProtocol();

private:
    // Only the protocol count and the seed are set. The counts that shapeOfTheData expects for
    // centres, districts, sections and defect types come from the generator's defaults for the
    // other options.
    GeneratorOptions small(quint32 seed = 7)
    {
        GeneratorOptions o;
        o.protocols = 400;
        o.seed = seed;
        return o;
    }

    DataFixture f;
};

void TestGenerator::shapeOfTheData()
{
    qint64 lastDone = 0;
    qint64 lastTotal = 0;
    // The progress callback must report a strictly rising done count. Its last call must report
    // 400 of 400.
    const GeneratorResult r = generateData(*f.session, small(), [&](qint64 done, qint64 total) {
        QVERIFY(done > lastDone);
        lastDone = done;
        lastTotal = total;
    });
    QCOMPARE(lastDone, 400);
    QCOMPARE(lastTotal, 400);
    QCOMPARE(r.centres, 12);
    QCOMPARE(r.districts, 200);
    QCOMPARE(r.sections, 5000);
    QCOMPARE(r.defectTypes, 80);
    QCOMPARE(r.protocols, 400);
    QCOMPARE(f.count(QStringLiteral("Os")), 12);
    QCOMPARE(f.count(QStringLiteral("Okruh")), 200);
    QCOMPARE(f.count(QStringLiteral("Silnice")), 5000);
    QCOMPARE(f.count(QStringLiteral("Ciszav")), 80);
    QCOMPARE(f.count(QStringLiteral("Protokol")), 400);
    QCOMPARE(qint64(f.count(QStringLiteral("Zavady"))), r.defects);
    QCOMPARE(qint64(f.count(QStringLiteral("Tyden"))), qint64(r.schedules));
    // This means 8 to 12 defects per protocol on average. For 400 protocols the total must lie
    // strictly between 3200 and 4800.
    QVERIFY(r.defects > 8 * 400 && r.defects < 12 * 400);
    // The share is worked out in integer arithmetic. For example, 4000 defects give 4000 * 7 / 10
    // = 2800, so at least 2801 of them must be removed.
    QVERIFY2(r.removed > r.defects * 7 / 10, "most defects are removed");

    // Every district has a schedule below week 53 and sections numbered from 1.
    QCOMPARE(f.count(QStringLiteral("Okruh"), QStringLiteral("OKRUH NOT IN (SELECT Okruh FROM Tyden)")), 0);
    // Week numbers stay within 1 to 52.
    QCOMPARE(f.count(QStringLiteral("Tyden"), QStringLiteral("Tyden >= 53 OR Tyden < 1")), 0);
    // Every section points to an existing district.
    QCOMPARE(f.count(QStringLiteral("Silnice"), QStringLiteral("OKRUH NOT IN (SELECT OKRUH FROM Okruh)")), 0);
    // TRIDA, the road class, is one of the three texts '1', '2' and '3'.
    QCOMPARE(f.count(QStringLiteral("Silnice"), QStringLiteral("TRIDA NOT IN ('1', '2', '3')")), 0);
    // Stored designations agree with the rule.
    QSqlQuery roads = f.db().exec(QStringLiteral("SELECT TRIDA, SILNICE1, Silnice FROM Silnice"));
    // The stored designation must equal RoadDesignation applied to the class and the road number.
    while (roads.next())
        QCOMPARE(roads.value(2).toString(),
                 RoadDesignation(roads.value(0).toString(), roads.value(1).toString()));
    // A defect names its section's designation and belongs to an existing protocol.
    QCOMPARE(f.count(QStringLiteral("Zavady"),
                     QStringLiteral(
                         "SILNICE IS NOT (SELECT s.Silnice FROM Silnice s WHERE s.OKRUH = Zavady.OKRUH AND "
                         "s.PORADI = Zavady.PORADI)")),
             0);
    // A defect belongs to a protocol only when all four key fields match: CISLO, OS, DATUM and
    // OKRUH.
    QCOMPARE(
        f.count(QStringLiteral("Zavady"),
                QStringLiteral("NOT EXISTS (SELECT 1 FROM Protokol p WHERE p.CISLO = Zavady.CISLO AND p.OS = "
                               "Zavady.OS AND p.DATUM = Zavady.DATUM AND p.OKRUH = Zavady.OKRUH)")),
        0);
    // Removed defects have a later removal date; the others none.
    QCOMPARE(f.count(QStringLiteral("Zavady"),
                     QStringLiteral("ODSTRANENO = 1 AND (DATUMO IS NULL OR DATUMO <= DATUM)")),
             0);
    // A defect that is not removed must have no removal date.
    QCOMPARE(f.count(QStringLiteral("Zavady"), QStringLiteral("ODSTRANENO = 0 AND DATUMO IS NOT NULL")), 0);
    // Ten years of protocols.
    QCOMPARE(f.value(QStringLiteral(
                         "SELECT min(DATUM) >= '2015-01-01' AND max(DATUM) <= '2024-12-31' FROM Protokol"))
                 .toInt(),
             1);
    // There are ten distinct years, and the range check above allows only 2015 to 2024. Together
    // they mean every one of those years has at least one protocol.
    QVERIFY(f.value(QStringLiteral("SELECT count(DISTINCT substr(DATUM, 1, 4)) FROM Protokol")).toInt() ==
            10);
    // The counts are right as generated.
    QCOMPARE(recountAllProtocols(f.db()), 0);
}

void TestGenerator::sameSeedSameData()
{
    generateData(*f.session, small(11));
    const QByteArray first = digest(f.db());
    // The generator refuses a directory that already holds data. The second and third runs can
    // succeed only on what a new setUp leaves.
    f.setUp(false);
    generateData(*f.session, small(11));
    QCOMPARE(digest(f.db()), first);
    f.setUp(false);
    generateData(*f.session, small(12));
    // The check runs the other way too: a different seed must give a different digest.
    QVERIFY(digest(f.db()) != first);
}

void TestGenerator::refusesADirectoryWithData()
{
    // A single centre row is enough to count as data.
    f.insert(QStringLiteral("Os"), {QStringLiteral("OS")}, {{"01"}});
    // errorCode runs the lambda and returns the code of the error it throws.
    QCOMPARE(DataFixture::errorCode([&] { generateData(*f.session, small()); }), ErrorCode::General);
    // The refusal writes nothing. The one centre stays, and no protocol is added.
    QCOMPARE(f.count(QStringLiteral("Os")), 1);
    QCOMPARE(f.count(QStringLiteral("Protokol")), 0);
}

// The generator writes past the engine, so nothing cuts a value to its field; a name cut in the middle of
// a word is as wrong as one too long.
void TestGenerator::everyTextFitsItsField()
{
    GeneratorOptions o = small(5);
    // With 2000 protocols instead of 400, more generated names and texts are measured against
    // their fields.
    o.protocols = 2000;
    generateData(*f.session, o);
    int checked = 0;
    for (const TableDef &table : schema::sharedTables()) {
        for (const FieldDef &field : table.fields) {
            // Only text fields with a positive size have a length to check.
            if (field.type != FieldType::Text || field.size <= 0)
                continue;
            const int longest = f.value(QStringLiteral("SELECT coalesce(max(length(%1)), 0) FROM %2")
                                            .arg(quoteIdentifier(field.name), quoteIdentifier(table.name)))
                                    .toInt();
            QVERIFY2(longest <= field.size, qPrintable(QStringLiteral("%1.%2: %3 > %4")
                                                           .arg(table.name, field.name)
                                                           .arg(longest)
                                                           .arg(field.size)));
            ++checked;
        }
    }
    // More than 20 checked fields shows that the loop did not pass over the schema while checking
    // almost nothing.
    QVERIFY(checked > 20);
    // Road masters are whole names: their first names are among those of the other patrollers, whose
    // names never needed cutting.
    QSet<QString> firstNames;
    // Patrollers are the names on protocols that are not also road masters.
    QSqlQuery patrollers = f.db().exec(QStringLiteral(
        "SELECT DISTINCT JMENO FROM Protokol WHERE JMENO NOT IN (SELECT CESTMISTR FROM Okruh)"));
    while (patrollers.next())
        firstNames.insert(patrollers.value(0).toString().section(QLatin1Char(' '), -1));
    // At least 15 distinct words are required, so that the membership check below has enough words
    // to compare against.
    QVERIFY(firstNames.size() >= 15);
    QSqlQuery masters = f.db().exec(QStringLiteral("SELECT CESTMISTR FROM Okruh"));
    while (masters.next()) {
        const QString name = masters.value(0).toString();
        // A road master whose last word is cut short will not be found among the patrollers'
        // words.
        QVERIFY2(firstNames.contains(name.section(QLatin1Char(' '), -1)), qPrintable(name));
    }
}

void TestGenerator::organisationIsFilledIn()
{
    const GeneratorResult r = generateData(*f.session, small());
    QSqlQuery q = f.db().exec(QStringLiteral("SELECT Podnik, ICO, DIC, Adresa FROM Podnik"));
    // The Podnik table must hold exactly one row; the check at the end confirms there is no second
    // one.
    QVERIFY(q.next());
    QCOMPARE(r.organisation, q.value(0).toString());
    QVERIFY2(q.value(0).toString().startsWith(QStringLiteral("Správa a údržba silnic ")),
             qPrintable(q.value(0).toString()));
    const QString ico = q.value(1).toString();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{8}$")).match(ico).hasMatch(), qPrintable(ico));
    // The check digit of an identification number: weights 8 to 2, modulo 11.
    int sum = 0;
    // Worked example: for 1234567 the weighted sum is 8+14+18+20+20+18+14 = 112. Then 112 % 11 =
    // 2, and (11 - 2) % 10 = 9, so the full number is 12345679. The % 10 turns a remainder of 1
    // into 0 and a remainder of 0 into 1.
    for (int i = 0; i < 7; ++i)
        sum += ico.at(i).digitValue() * (8 - i);
    QCOMPARE(ico.at(7).digitValue(), (11 - sum % 11) % 10);
    // DIC is the identification number with "CZ" in front.
    QCOMPARE(q.value(2).toString(), QStringLiteral("CZ") + ico);
    // The address must read as a street, then number/number, a comma, a five-digit postal code
    // split 3+2, and then the place.
    QVERIFY(QRegularExpression(QStringLiteral("^\\S.* \\d+/\\d+, \\d{3} \\d{2} \\S"))
                .match(q.value(3).toString())
                .hasMatch());
    QVERIFY(!q.next());
}

void TestGenerator::anOrganisationEnteredStays()
{
    f.insert(QStringLiteral("Podnik"), {QStringLiteral("Podnik")}, {{QStringLiteral("Naše SÚS")}});
    // An empty organisation in the result means the generator left the entered one alone. A Podnik
    // row also does not trigger the refusal that a centre row does.
    QVERIFY(generateData(*f.session, small()).organisation.isEmpty());
    QCOMPARE(f.count(QStringLiteral("Podnik")), 1);
    QCOMPARE(f.value(QStringLiteral("SELECT Podnik FROM Podnik")).toString(), QStringLiteral("Naše SÚS"));
}

void TestGenerator::setBasedRecountEqualsPerProtocol()
{
    GeneratorOptions o = small(3);
    o.protocols = 150;
    generateData(*f.session, o);
    // Defects with an empty removal mark, and a protocol without defects, on top of what the generator makes.
    f.db().exec(QStringLiteral("UPDATE Zavady SET ODSTRANENO = NULL WHERE \"IN\" % 7 = 0"));
    // Protocol 99 has no defects, yet stores 5 and 5. Its recounted PZ must become 0.
    f.insertProtocol("99", "01", QDate(2020, 2, 3), "0101", 5, 5);
    // The data module is built only now, after the generated rows and the direct SQL edits are in
    // place.
    f.dm = std::make_unique<TDataModule1>(*f.session, f.ui);

    Table &p = f.dm->ProtokolTable;
    p.open();
    QHash<qlonglong, QPair<qlonglong, qlonglong>> expected;
    // For each row, the per-protocol recount runs on the current record. Its PZ and PN are kept
    // under the row's bookmark, which is matched against _RowId below.
    for (p.first(); !p.eof(); p.next()) {
        f.dm->RecountProtocol();
        expected.insert(p.bookmark().toLongLong(), {p.fieldByName(QStringLiteral("PZ")).asInteger(),
                                                    p.fieldByName(QStringLiteral("PN")).asInteger()});
    }
    p.checkBrowseMode();
    // The expected 151 rows are the 150 generated protocols plus protocol 99.
    QCOMPARE(expected.size(), 151);

    // This makes every stored count wrong. The set-based recount, which returns the number of
    // protocols it changed, must therefore change all 151.
    f.db().exec(QStringLiteral("UPDATE Protokol SET PZ = 999, PN = NULL"));
    p.refresh();
    QCOMPARE(f.dm->RecountAllProtocols(), 151);
    QSqlQuery q = f.db().exec(QStringLiteral("SELECT _RowId, PZ, PN FROM Protokol"));
    int checked = 0;
    while (q.next()) {
        // Each stored row must carry the PZ and PN that the per-protocol recount produced for the
        // same row id.
        const auto want = expected.value(q.value(0).toLongLong());
        QCOMPARE(q.value(1).toLongLong(), want.first);
        QCOMPARE(q.value(2).toLongLong(), want.second);
        ++checked;
    }
    QCOMPARE(checked, 151);
    // The open table shows the new counts.
    QVERIFY(p.locate(QStringLiteral("CISLO"), {QStringLiteral("99")}));
    // Protocol 99 has no defects, so its PZ is now 0. Reading it through the open table shows the
    // change reached the table.
    QCOMPARE(p.fieldByName(QStringLiteral("PZ")).asInteger(), 0);
}

QTEST_GUILESS_MAIN(TestGenerator)
#include "tst_generator.moc"
