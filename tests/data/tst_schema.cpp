// The physical tables of both directories: what ensureSchema creates and what the keys refuse.

#include "DataFixture.h"
#include "Schema.h"
#include "Value.h"

using namespace lerk;
using namespace lerk::test;

// This lets Collation serve as the type of a test data column, read back with QFETCH in textOrder.
Q_DECLARE_METATYPE(lerk::Collation)

class TestSchema : public QObject
{
    Q_OBJECT
private slots:
    void init() { f.setUp(false); }
    void cleanup() { f.tearDown(); }

    void createsEveryTableOnce();
    void storedDefinitionsMatch_data();
    void storedDefinitionsMatch();
    void uniqueKeys_data();
    void uniqueKeys();
    void logIndexes();
    void relationsRefuseDeletingMasters_data();
    void relationsRefuseDeletingMasters();
    void textOrder_data();
    void textOrder();

private:
    DataFixture f;
};

void TestSchema::createsEveryTableOnce()
{
    // Twelve tables are in the shared directory. The local directory holds PARAM and its own
    // Tyden.
    QStringList shared = f.db().tableNames();
    shared.sort();
    QCOMPARE(shared, (QStringList{"Ciszav", "Hesla", "Okruh", "Os", "Podnik", "Protokol", "ProtokolE",
                                  "Silnice", "Tyden", "Uzivatel", "Zavady", "ZavadyE"}));
    QCOMPARE(f.localDb().tableNames(), (QStringList{"PARAM", "Tyden"}));
    // ensureSchema returns the names of the tables it created, so a second call on complete
    // directories returns an empty list.
    QVERIFY(ensureSchema(*f.session).isEmpty());

    // A table lost from a directory comes back; the others are left alone.
    f.insert(QStringLiteral("Os"), {QStringLiteral("OS")}, {{"01"}});
    f.db().dropTable(QStringLiteral("Tyden"));
    QCOMPARE(ensureSchema(*f.session), QStringList{"Tyden"});
    QCOMPARE(f.count(QStringLiteral("Os")), 1);
}

void TestSchema::storedDefinitionsMatch_data()
{
    QTest::addColumn<QString>("table");
    // There is one row per shared table, plus PARAM, which is looked up in the local directory.
    for (const TableDef &def : schema::sharedTables())
        QTest::newRow(qPrintable(def.name)) << def.name;
    QTest::newRow("PARAM") << "PARAM";
}

void TestSchema::storedDefinitionsMatch()
{
    QFETCH(QString, table);
    const TableDef wanted = schema::table(table);
    Database &db = table == QLatin1String("PARAM") ? f.localDb() : f.db();
    const TableDef &stored = db.tableDef(table);
    // Fields are compared by position, name, type and size. Indexes are compared only by their
    // number.
    QCOMPARE(stored.fields.size(), wanted.fields.size());
    for (int i = 0; i < wanted.fields.size(); ++i) {
        QCOMPARE(stored.fields[i].name, wanted.fields[i].name);
        QCOMPARE(int(stored.fields[i].type), int(wanted.fields[i].type));
        QCOMPARE(stored.fields[i].size, wanted.fields[i].size);
    }
    QCOMPARE(stored.indexes.size(), wanted.indexes.size());
}

// Each row inserts two records with the given fields. refused tells whether the second must fail
// with a key violation.
void TestSchema::uniqueKeys_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QVariantList>("first");
    QTest::addColumn<QVariantList>("second");
    QTest::addColumn<bool>("refused");
    QTest::newRow("centre") << "Os" << QStringList{"OS"} << QVariantList{"01"} << QVariantList{"01"} << true;
    QTest::newRow("defect type") << "Ciszav" << QStringList{"DRUH"} << QVariantList{"001"}
                                 << QVariantList{"001"} << true;
    // POCTYDEN is part of the district key, so the same district with first week 2.0 is accepted.
    QTest::newRow("district") << "Okruh" << QStringList{"OS", "OKRUH", "POCTYDEN"}
                              << QVariantList{"01", "0101", 1.0} << QVariantList{"01", "0101", 1.0} << true;
    QTest::newRow("district, other first week")
        << "Okruh" << QStringList{"OS", "OKRUH", "POCTYDEN"} << QVariantList{"01", "0101", 1.0}
        << QVariantList{"01", "0101", 2.0} << false;
    QTest::newRow("section") << "Silnice" << QStringList{"OKRUH", "TRIDA", "SILNICE1", "PORADI"}
                             << QVariantList{"0101", "2", "101", 1} << QVariantList{"0101", "2", "101", 1}
                             << true;
    QTest::newRow("section, other position")
        << "Silnice" << QStringList{"OKRUH", "TRIDA", "SILNICE1", "PORADI"}
        << QVariantList{"0101", "2", "101", 1} << QVariantList{"0101", "2", "101", 2} << false;
    QTest::newRow("protocol") << "Protokol" << QStringList{"CISLO", "OS", "DATUM", "OKRUH"}
                              << QVariantList{"12", "01", QDate(2008, 5, 3), "0105"}
                              << QVariantList{"12", "01", QDate(2008, 5, 3), "0105"} << true;
    QTest::newRow("protocol, other district") << "Protokol" << QStringList{"CISLO", "OS", "DATUM", "OKRUH"}
                                              << QVariantList{"12", "01", QDate(2008, 5, 3), "0105"}
                                              << QVariantList{"12", "01", QDate(2008, 5, 3), "0106"} << false;
    // Zavady has no unique key over the protocol fields, so one protocol may have many defects.
    QTest::newRow("defects of one protocol") << "Zavady" << QStringList{"CISLO", "OS", "DATUM", "OKRUH"}
                                             << QVariantList{"12", "01", QDate(2008, 5, 3), "0105"}
                                             << QVariantList{"12", "01", QDate(2008, 5, 3), "0105"} << false;
}

void TestSchema::uniqueKeys()
{
    QFETCH(QString, table);
    QFETCH(QStringList, fields);
    QFETCH(QVariantList, first);
    QFETCH(QVariantList, second);
    QFETCH(bool, refused);
    f.insert(table, fields, {first});
    // errorCode gives 0 when the lambda throws nothing.
    const int code = DataFixture::errorCode([&] { f.insert(table, fields, {second}); });
    QCOMPARE(code, refused ? ErrorCode::KeyViolation : 0);
    // A refused insert leaves one record; an accepted one leaves two.
    QCOMPARE(f.count(table), refused ? 1 : 2);
}

void TestSchema::logIndexes()
{
    const QStringList fields{QStringLiteral("Jmeno"), QStringLiteral("DatumP"), QStringLiteral("CasP"),
                             QStringLiteral("Klic")};
    f.insert(QStringLiteral("Uzivatel"), fields,
             {{"Novák", QDate(2008, 5, 3), "08:00:00", "abc"},
              {"Novák", QDate(2008, 5, 4), "07:00:00", "def"},
              {"Beneš", QDate(2008, 5, 3), "09:30:00", "ghi"}});
    // KlicX is unique without regard to case; the primary key is the name with the login time.
    QCOMPARE(
        DataFixture::errorCode([&] {
            // "ABC" collides with "abc" because KlicX ignores case.
            f.insert(QStringLiteral("Uzivatel"), fields, {{"Král", QDate(2008, 6, 1), "08:00:00", "ABC"}});
        }),
        ErrorCode::KeyViolation);
    QCOMPARE(
        DataFixture::errorCode([&] {
            // A login is refused when it repeats the name, date and time of an earlier one, even
            // with a new key.
            f.insert(QStringLiteral("Uzivatel"), fields, {{"Novák", QDate(2008, 5, 3), "08:00:00", "xyz"}});
        }),
        ErrorCode::KeyViolation);

    Table log(*f.session, DataAlias, QStringLiteral("Uzivatel"));
    auto order = [&](const QString &index) {
        // Each time, the cursor is closed, given the index, and reopened before its rows are read.
        log.close();
        log.setIndexName(index);
        log.open();
        QStringList keys;
        for (log.first(); !log.eof(); log.next())
            keys << log.fieldByName(QStringLiteral("Klic")).asString();
        return keys;
    };
    // Sestup runs from the latest login down: 5/4 07:00, then 5/3 09:30, then 5/3 08:00. DatumCas
    // runs the other way.
    QCOMPARE(order(QStringLiteral("Sestup")), (QStringList{"def", "ghi", "abc"}));
    QCOMPARE(order(QStringLiteral("DatumCas")), (QStringList{"abc", "ghi", "def"}));
    QCOMPARE(order(QStringLiteral("KlicX")), (QStringList{"abc", "def", "ghi"}));
    // In the primary order, Beneš comes before Novák, and Novák's two logins follow by date.
    QCOMPARE(order(QStringLiteral("Primary")), (QStringList{"ghi", "abc", "def"}));
}

void TestSchema::relationsRefuseDeletingMasters_data()
{
    QTest::addColumn<QString>("master");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QVariantList>("key");
    QTest::newRow("protocol with defects") << "Protokol"
                                           << "Zavady" << QStringList{"CISLO", "OS", "DATUM", "OKRUH"}
                                           << QVariantList{"12", "01", QDate(2008, 5, 3), "0105"};
    QTest::newRow("district with roads") << "Okruh"
                                         << "Silnice" << QStringList{"OKRUH"} << QVariantList{"0105"};
}

void TestSchema::relationsRefuseDeletingMasters()
{
    QFETCH(QString, master);
    QFETCH(QString, detail);
    QFETCH(QStringList, fields);
    QFETCH(QVariantList, key);
    // Master and detail receive the same key values, so the detail row belongs to the master.
    f.insert(master, fields, {key});
    f.insert(detail, fields, {key});
    Table t(*f.session, DataAlias, master);
    t.open();
    // While a detail row exists, deleting the master is refused with DetailRecordsExist, and the
    // master row stays.
    QCOMPARE(DataFixture::errorCode([&] { t.deleteRecord(); }), ErrorCode::DetailRecordsExist);
    QCOMPARE(f.count(master), 1);
    // The detail rows are removed with direct SQL, and the cursor is refreshed before it tries the
    // delete again.
    f.db().exec(QStringLiteral("DELETE FROM ") + quoteIdentifier(detail));
    t.refresh();
    t.deleteRecord();
    QCOMPARE(f.count(master), 0);
}

void TestSchema::textOrder_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<Collation>("collation");

    // Codes keep the order of their indexes; what a person reads sorts the Czech way.
    QTest::newRow("protocol number") << "Protokol"
                                     << "CISLO" << Collation::Binary;
    QTest::newRow("centre") << "Zavady"
                            << "OS" << Collation::Binary;
    QTest::newRow("district") << "Okruh"
                              << "OKRUH" << Collation::Binary;
    QTest::newRow("defect type") << "Ciszav"
                                 << "DRUH" << Collation::Binary;
    QTest::newRow("road designation") << "Silnice"
                                      << "Silnice" << Collation::Binary;
    QTest::newRow("defect text") << "Zavady"
                                 << "ZAVADA" << Collation::Czech;
    QTest::newRow("section of road") << "Zavady"
                                     << "USEK" << Collation::Czech;
    QTest::newRow("centre name") << "Os"
                                 << "STREDISKO" << Collation::Czech;
    QTest::newRow("road master") << "Okruh"
                                 << "CESTMISTR" << Collation::Czech;
    // KM is not a text field, and collationOf gives Binary for it.
    QTest::newRow("numbers are not text") << "Zavady"
                                          << "KM" << Collation::Binary;
}

void TestSchema::textOrder()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(Collation, collation);
    const TableDef def = schema::table(table);
    // Here f is the field definition. It hides the fixture member of the same name.
    const FieldDef *f = def.field(field);
    QVERIFY(f);
    // The collation is derived from the field definition alone.
    QCOMPARE(Value::collationOf(*f), collation);
}

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
