/*
 * Tests LocalSql, which runs statement lines against the session's databases by alias and plans
 * SELECT statements. A plan is either keyed (table, field names, order and a bound condition) or
 * finished SQL text with binds and column descriptions. Before every test function, init gives a
 * fresh EngineFixture: sample tables in DevaReru, a two-row OsLocal table reached as LerkLO, and a
 * reader for the tst extension that returns FakeReader rows and records the path it was asked for.
 * Each data-driven function takes its rows from the matching _data function through QFETCH. Checks
 * go past return values to row snapshots, the tableChanged signal, transaction depth, attached
 * schemas and leftover temporary tables.
 */
#include "EngineError.h"
#include "EngineFixture.h"
#include "FilterExpr.h"
#include "LocalSql.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace lerk;
using namespace lerk::test;

namespace {

// A file table of our own extension, so that reading a file path needs no real file format.
class FakeReader : public FileTableReader
{
public:
    // Declares one table, OS, with text fields of sizes 2 and 20, a date field and a logical
    // field; selectFromFile expects these types and sizes to reach the plan's columns, for example
    // "Nazev Text 20" for a renamed STREDISKO.
    TableDef definition() const override
    {
        TableDef def;
        def.name = QStringLiteral("OS");
        def.fields = {textField(QStringLiteral("OS"), 2), textField(QStringLiteral("STREDISKO"), 20),
                      field(QStringLiteral("ZALOZENO"), FieldType::Date),
                      field(QStringLiteral("AKTIVNI"), FieldType::Logical)};
        return def;
    }
    // Pushes three rows straight into the sink, values in field order. The third leaves AKTIVNI as
    // a null QVariant, which the "empty logical" case picks out with IS NULL. The first and third
    // share a ZALOZENO value, so a copy bound to that date inserts two rows.
    void readRows(const std::function<void(const QVariantList &)> &sink) override
    {
        sink({QStringLiteral("03"), QStringLiteral("Ostrava"), QDate(2008, 5, 3), true});
        sink({QStringLiteral("04"), QStringLiteral("Plzeň"), QDate(2008, 5, 4), false});
        sink({QStringLiteral("05"), QStringLiteral("Jihlava"), QDate(2008, 5, 3), QVariant()});
    }
};

// Spells a FieldType the way describe writes it; a value outside the listed cases falls through
// the switch to an empty string.
QString typeName(FieldType type)
{
    switch (type) {
    case FieldType::Text:
        return QStringLiteral("Text");
    case FieldType::Short:
        return QStringLiteral("Short");
    case FieldType::Integer:
        return QStringLiteral("Integer");
    case FieldType::AutoInc:
        return QStringLiteral("AutoInc");
    case FieldType::Number:
        return QStringLiteral("Number");
    case FieldType::Logical:
        return QStringLiteral("Logical");
    case FieldType::Date:
        return QStringLiteral("Date");
    case FieldType::Time:
        return QStringLiteral("Time");
    }
    return {};
}

// "name Type size" per column, size only for text.
QStringList describe(const QList<ColumnInfo> &columns)
{
    QStringList out;
    // Example: a text column Cislo of size 5 gives "Cislo Text 5", while a date column gives
    // "Datum Date" with no size.
    for (const ColumnInfo &c : columns)
        out << c.name + QLatin1Char(' ') + typeName(c.type) +
                   (c.type == FieldType::Text ? QLatin1Char(' ') + QString::number(c.size) : QString());
    return out;
}

// Every row of every table of a database, hidden columns included: what "nothing changed" means.
QMap<QString, QStringList> snapshot(Database &db)
{
    // Ordering by rowid lets two snapshots of unchanged tables compare equal. Tables are keyed by
    // name, so a table that appears or vanishes also makes the maps differ.
    QMap<QString, QStringList> out;
    for (const QString &table : db.tableNames())
        out.insert(table,
                   rowsAsText(selectRows(
                       db, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(quoteIdentifier(table)))));
    return out;
}

// Counts the tables in SQLite's temporary schema, where rows loaded from files are kept. Tests
// expect zero once a statement has finished, and exactly one while a file query plan is open.
int temporaryTableCount(Database &db)
{
    return selectValue(db, QStringLiteral("SELECT count(*) FROM sqlite_temp_master WHERE type = 'table'"))
        .toInt();
}

} // namespace

// QTest runs init before and cleanup after every private slot. Each foo_data slot fills a table of
// rows for foo, which then runs once per row.
class TestLocalSql : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void statementShapes_data();
    void statementShapes();
    void copiedRowsKeepValues();
    void groupedSelect_data();
    void groupedSelect();
    void keyedPlan_data();
    void keyedPlan();
    void isSelect_data();
    void isSelect();
    void valuesFollowColumnType_data();
    void valuesFollowColumnType();
    void updateBumpsRowVersion();
    void autoIncrementOfCopies_data();
    void autoIncrementOfCopies();
    void valuesAreNeverSql_data();
    void valuesAreNeverSql();
    void filePathThroughReader_data();
    void filePathThroughReader();
    void selectFromFile();
    void tableOfAnotherAlias_data();
    void tableOfAnotherAlias();
    void errors_data();
    void errors();
    void deepAndLongConditions_data();
    void deepAndLongConditions();
    void boundValues_data();
    void boundValues();
    void boundValueCount_data();
    void boundValueCount();
    void boundValuesInQueries();

private:
    // Rebuilt by init for every test function and dropped by cleanup, so no test sees rows another
    // one changed.
    std::unique_ptr<EngineFixture> m_fx;
    QString m_readerPath; // the path the fake reader was asked for
};

void TestLocalSql::init()
{
    m_fx = std::make_unique<EngineFixture>();
    tables::createSampleTables(m_fx->deva());
    m_fx->local().createTable(tables::os(QStringLiteral("OsLocal")));
    // OsLocal gets exactly two rows, 05 and 06. tableOfAnotherAlias relies on that count, since it
    // subtracts 2 from the expected size to get the rows added.
    insertRows(m_fx->local(), QStringLiteral("OsLocal"), {QStringLiteral("OS"), QStringLiteral("STREDISKO")},
               {{"05", "Jihlava"}, {"06", "Zlín"}});
    // The test object outlives each fixture, so the path is cleared here; a test that never opens
    // a file must not see one left by an earlier test.
    m_readerPath.clear();
    // Each call of the factory records the path LocalSql resolved and returns a new FakeReader, so
    // filePathThroughReader can compare the path it was handed.
    m_fx->session().readers().registerReader(QStringLiteral("tst"), [this](const QString &path) {
        m_readerPath = path;
        return std::unique_ptr<FileTableReader>(new FakeReader);
    });
    // An empty file with the tst extension; FakeReader never opens it, but the path then names an
    // existing file. QVERIFY in init fails the current test if the file cannot be created, and the
    // file closes when marker goes out of scope.
    QFile marker(QDir(m_fx->filesDir()).filePath(QStringLiteral("OS.TST")));
    QVERIFY(marker.open(QIODevice::WriteOnly));
}

void TestLocalSql::cleanup()
{
    // Destroying the fixture releases its databases and files before the next init builds new
    // ones.
    m_fx.reset();
}

void TestLocalSql::statementShapes_data()
{
    // affected is the count execute must return, and table is the name tableChanged must carry:
    // the table's own spelling, whatever case, quoting or path the statement used. remaining is
    // the table's row count afterwards.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("affected");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("remaining");

    // A path written as :alias:file names a table of that alias by its file name. The extension is
    // dropped, so ProtokolE.db reaches the ProtokolE table.
    const QString copyProtocol = QStringLiteral("INSERT INTO \":DevaReru:ProtokolE.db\"");
    const QString copyFields = QStringLiteral("(Cislo,OSP,Okruh,Datum,Jmeno,PZ,PN,OS)");
    const QString copySource =
        QStringLiteral("SELECT Cislo,OSP,Okruh,Datum,Jmeno,PZ,PN,OS FROM \":DevaReru:Protokol.db\"");
    const QString protocolCondition =
        QStringLiteral("WHERE Cislo='12' AND OS='01' AND OKRUH='0105' AND DATUM='3.5.2008'");

    // Os starts with two rows, so deleting all of them reports 2 and leaves 0.
    QTest::newRow("delete all") << QStringList{"DELETE FROM OS"} << 2 << "Os" << 0;
    QTest::newRow("table name in other case") << QStringList{"DELETE FROM CisZav"} << 2 << "Ciszav" << 0;
    QTest::newRow("quoted table name") << QStringList{"DELETE FROM \"Os.DB\""} << 2 << "Os" << 0;
    QTest::newRow("alias path") << QStringList{"DELETE FROM \":DevaReru:ZAVADYE.db\""} << 1 << "ZavadyE" << 0;
    // Zavady holds six rows, four of them with OS '01', so 4 are deleted and 2 remain. The
    // condition is on a line of its own; the lines form one statement.
    QTest::newRow("delete where") << QStringList{"DELETE FROM ZAVADY", " WHERE OS='01'"} << 4 << "Zavady"
                                  << 2;
    // Three rows meet all four terms, leaving 6 - 3 = 3. The date is written in its short form and
    // still matches the stored date.
    QTest::newRow("delete protocol with date")
        << QStringList{"DELETE FROM \":DevaReru:Zavady.db\"", protocolCondition} << 3 << "Zavady" << 3;
    // ProtokolE starts empty here, so copying all three Protokol rows leaves exactly 3.
    QTest::newRow("copy all protocols")
        << QStringList{copyProtocol, copyFields, copySource} << 3 << "ProtokolE" << 3;
    QTest::newRow("copy protocols of OS")
        << QStringList{copyProtocol, copyFields, copySource, "WHERE OS='01'"} << 2 << "ProtokolE" << 2;
    QTest::newRow("copy one protocol")
        << QStringList{copyProtocol, copyFields, copySource, protocolCondition} << 1 << "ProtokolE" << 1;
    // Each row of a multi-row VALUES list counts, taking Os from 2 rows to 4.
    QTest::newRow("insert values")
        << QStringList{"INSERT INTO Os (OS, Stredisko) VALUES ('03','Ostrava'), ('04', 'Plzeň')"} << 2 << "Os"
        << 4;
    // Only the two OS '02' rows change, and the row count stays at 6.
    QTest::newRow("update") << QStringList{"UPDATE Zavady SET ODSTRANENO=True, DATUMO='1.6.2008'",
                                           "WHERE OS='02'"}
                            << 2 << "Zavady" << 6;
    // With zero rows affected, statementShapes expects no tableChanged signal at all.
    QTest::newRow("nothing matches") << QStringList{"DELETE FROM Zavady WHERE Cislo='77'"} << 0 << "Zavady"
                                     << 6;
    // A lone trailing semicolon is accepted. Uzivatel has two rows with this name and one other,
    // so 2 are deleted and 1 remains.
    QTest::newRow("trailing semicolon")
        << QStringList{"DELETE FROM Uzivatel WHERE Jmeno='Novák';"} << 2 << "Uzivatel" << 1;
}

void TestLocalSql::statementShapes()
{
    QFETCH(QStringList, lines);
    QFETCH(int, affected);
    QFETCH(QString, table);
    QFETCH(int, remaining);

    Database &db = m_fx->deva();
    // The spy is attached before execute so that it catches the emission made during the
    // statement.
    QSignalSpy changed(&db, &Database::tableChanged);
    // A temporary LocalSql with DevaReru as its default alias, so bare table names resolve in that
    // database.
    QCOMPARE(LocalSql(m_fx->session(), QStringLiteral("DevaReru")).execute(lines), affected);
    QCOMPARE(rowCount(db, table), remaining);
    // Open tables refresh only when told; a statement that touched nothing tells nobody.
    if (affected > 0) {
        QCOMPARE(changed.count(), 1);
        // The first argument of the single emission is the table name in its stored spelling.
        QCOMPARE(changed.first().first().toString(), table);
    } else {
        QCOMPARE(changed.count(), 0);
    }
    // execute must leave no transaction open once it returns.
    QCOMPARE(db.transactionDepth(), 0);
}

// Copies all three Protokol rows into ProtokolE, then compares the eight copied columns row by
// row, ordered by CISLO. Any change in a value, its text form or its nullness shows up as
// differing text.
void TestLocalSql::copiedRowsKeepValues()
{
    Database &db = m_fx->deva();
    LocalSql sql(m_fx->session(), QStringLiteral("DevaReru"));
    QCOMPARE(sql.execute({"INSERT INTO \":DevaReru:ProtokolE.db\"", "(Cislo,OSP,Okruh,Datum,Jmeno,PZ,PN,OS)",
                          "SELECT Cislo,OSP,Okruh,Datum,Jmeno,PZ,PN,OS FROM \":DevaReru:Protokol.db\""}),
             3);
    const QString columns = QStringLiteral("CISLO, OSP, OKRUH, DATUM, JMENO, PZ, PN, OS");
    QCOMPARE(
        rowsAsText(selectRows(db, QStringLiteral("SELECT %1 FROM ProtokolE ORDER BY CISLO").arg(columns))),
        rowsAsText(selectRows(db, QStringLiteral("SELECT %1 FROM Protokol ORDER BY CISLO").arg(columns))));
}

void TestLocalSql::groupedSelect_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("rows");

    // The first four expected columns, shared by both list rows; each row adds its count column as
    // Integer.
    const QStringList listColumns = {"Cislo Text 5", "OS Text 2", "Datum Date", "Okruh Text 4"};
    // PZ counts every defect of a list, PN only those not removed: an empty ODSTRANENO is neither.
    QTest::newRow("defects per list")
        << QStringList{"SELECT Cislo,OS,Datum,Okruh,count(*) As PZ", "FROM ZAVADY",
                       "GROUP BY Cislo,OS,Datum,Okruh"}
        << (listColumns + QStringList{"PZ Integer"})
        << QStringList{"12|01|2008-05-03|0105|3", "12|01|2008-05-04|0105|1", "13|02|2008-05-04|0201|2"};
    // Of the three rows in the first group only one has ODSTRANENO false, so PN is 1 where PZ was
    // 3. The other two groups keep their counts.
    QTest::newRow("open defects per list")
        << QStringList{"SELECT Cislo,OS,Datum,Okruh,count(*) As PN", "FROM ZAVADY", "WHERE Odstraneno=false",
                       "GROUP BY Cislo,OS,Datum,Okruh"}
        << (listColumns + QStringList{"PN Integer"})
        << QStringList{"12|01|2008-05-03|0105|1", "12|01|2008-05-04|0105|1", "13|02|2008-05-04|0201|2"};
    QTest::newRow("user names") << QStringList{"SELECT Jmeno FROM Uzivatel", "GROUP BY Jmeno"}
                                << QStringList{"Jmeno Text 20"} << QStringList{"Novák", "Svoboda"};
    QTest::newRow("roads") << QStringList{"Select Silnice", "FROM SILNICE", "GROUP BY SILNICE"}
                           << QStringList{"Silnice Text 10"} << QStringList{"I/3", "II/112"};
    // sum(KM) keeps the Number type (7.25 for OS 02), and max of a date stays a Date. An unaliased
    // min(PORADI) is named by its own text. count(ODSTRANENO) skips empty values: 3 of the four OS
    // 01 rows. Descending order by the alias puts 11 before 7.25.
    QTest::newRow("aggregates ordered by alias")
        << QStringList{"SELECT OS, sum(KM) AS Delka, max(DATUM) AS Posledni, min(PORADI), count(ODSTRANENO) "
                       "AS N",
                       "FROM Zavady GROUP BY OS ORDER BY Delka DESC"}
        << QStringList{"OS Text 2", "Delka Number", "Posledni Date", "min(PORADI) Integer", "N Integer"}
        << QStringList{"01|11|2008-05-04|1|3", "02|7.25|2008-05-04|1|2"};
    // DISTINCT with a renamed column keeps the source column's Text 10 type, and ORDER BY may use
    // the new name.
    QTest::newRow("distinct renamed")
        << QStringList{"SELECT DISTINCT Silnice AS Road FROM Zavady ORDER BY Road DESC"}
        << QStringList{"Road Text 10"} << QStringList{"III/1121", "II/112", "I/3"};
}

void TestLocalSql::groupedSelect()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, rows);

    // A grouped, computed or distinct select is not keyed. The plan returns finished SQL text with
    // its bound values and column descriptions, to be run on plan.database.
    const SelectPlan plan = LocalSql(m_fx->session(), QStringLiteral("DevaReru")).planSelect(lines);
    QVERIFY(!plan.keyed);
    QCOMPARE(plan.database, &m_fx->deva());
    QCOMPARE(describe(plan.columns), columns);
    QCOMPARE(rowsAsText(selectRows(*plan.database, plan.sql.sql, plan.sql.binds)), rows);
}

void TestLocalSql::keyedPlan_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QString>("rowIds"); // the rows the plan reads, in its order

    // SELECT * expands to every Zavady field in table order, and the ORDER BY fields come back
    // upper-cased in orderBy. The rebuilt statement yields the row ids in exactly that order.
    QTest::newRow("all fields in key order")
        << QStringList{"SELECT * FROM \":DevaReru:Zavady.DB\"", "ORDER BY Okruh,Poradi,KM,Datum"}
        << "DevaReru"
        << "Zavady" << QStringList{"CISLO",  "OS",         "DATUM",  "OKRUH",  "IN", "SILNICE",
                                   "PORADI", "ODSTRANENO", "DATUMO", "ZAVADA", "KM"}
        << QStringList{"OKRUH", "PORADI", "KM", "DATUM"} << "101,104,102,103,105,106";
    // A lower-case table name and a field aliased to its own name stay keyed, and DESC becomes the
    // descending flag. The condition excludes row 102 (true) and row 103 (empty).
    QTest::newRow("fields with a condition")
        << QStringList{"SELECT Cislo, os AS OS FROM zavady WHERE Odstraneno=false ORDER BY IN DESC"}
        << "DevaReru"
        << "Zavady" << QStringList{"CISLO", "OS"} << QStringList{"IN desc"} << "106,105,104,101";
    // The :LerkLO: prefix points the plan at another database than the default. With no ORDER BY,
    // orderBy is empty, and the two OsLocal rows come back as row ids 1 and 2.
    QTest::newRow("table of another alias")
        << QStringList{"SELECT OS FROM \":LerkLO:oslocal.db\""} << "LerkLO"
        << "OsLocal" << QStringList{"OS"} << QStringList{} << "1,2";
}

void TestLocalSql::keyedPlan()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, alias);
    QFETCH(QString, table);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, order);
    QFETCH(QString, rowIds);

    // A keyed plan carries parts rather than SQL: a table, field names, order pairs and a bound
    // condition. The test assembles them into a statement itself.
    const SelectPlan plan = LocalSql(m_fx->session(), QStringLiteral("DevaReru")).planSelect(lines);
    QVERIFY(plan.keyed);
    Database &db = m_fx->session().database(alias);
    QCOMPARE(plan.database, &db);
    QCOMPARE(plan.table, table);
    QCOMPARE(plan.fieldNames, fields);
    QStringList planOrder;
    QStringList orderSql;
    // Each orderBy entry pairs a field name with a descending flag. From it are built a readable
    // form to compare and a quoted ORDER BY term to run.
    for (const auto &[field, descending] : plan.orderBy) {
        planOrder << field + (descending ? QStringLiteral(" desc") : QString());
        orderSql << quoteIdentifier(field) + (descending ? QStringLiteral(" DESC") : QString());
    }
    QCOMPARE(planOrder, order);

    // The parts must make a statement that reads the intended rows.
    QString sql = QStringLiteral("SELECT %1 FROM %2")
                      .arg(quoteIdentifier(db.rowIdColumn(table)), quoteIdentifier(table));
    // An empty where means no condition. Otherwise its SQL is appended, and its binds go along
    // with it to selectRows.
    if (!plan.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + plan.where.sql;
    if (!orderSql.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderSql.join(QStringLiteral(", "));
    // The selected column is the table's rowid column from rowIdColumn; its values, joined by
    // commas, must equal the expected ids.
    QCOMPARE(rowsAsText(selectRows(db, sql, plan.where.binds)).join(QLatin1Char(',')), rowIds);
}

void TestLocalSql::isSelect_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("select");
    // Leading spaces, blank lines and case are ignored, but the first word must be SELECT itself.
    // INSERT ... SELECT and SELECTED are not queries, and neither is an empty list.
    QTest::newRow("select") << QStringList{"SELECT Jmeno FROM Uzivatel"} << true;
    QTest::newRow("any case, split") << QStringList{"  Select Silnice", "FROM SILNICE"} << true;
    QTest::newRow("first line blank") << QStringList{"", "select *", "from Os"} << true;
    QTest::newRow("delete") << QStringList{"DELETE FROM OS"} << false;
    QTest::newRow("insert select") << QStringList{"INSERT INTO Os (OS) SELECT OS FROM Protokol"} << false;
    QTest::newRow("word starting with select") << QStringList{"SELECTED"} << false;
    QTest::newRow("nothing") << QStringList{} << false;
}

void TestLocalSql::isSelect()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, select);
    QCOMPARE(LocalSql::isSelect(lines), select);
}

void TestLocalSql::valuesFollowColumnType_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QVariant>("stored");

    // Each literal is written into one column by INSERT and then by UPDATE, and the stored value
    // is compared as text. A day.month.year date, an ISO date and a two-digit year all end up as
    // the same ISO text.
    QTest::newRow("short date") << "DATUM"
                                << "'3.5.2008'" << QVariant("2008-05-03");
    QTest::newRow("ISO date") << "DATUM"
                              << "'2008-05-03'" << QVariant("2008-05-03");
    QTest::newRow("two-digit year") << "DATUM"
                                    << "'3.5.08'" << QVariant("2008-05-03");
    // Logical columns store 1 and 0, whether the literal is a bare keyword or quoted text.
    QTest::newRow("logical keyword") << "ODSTRANENO"
                                     << "True" << QVariant(1);
    QTest::newRow("logical text") << "ODSTRANENO"
                                  << "'false'" << QVariant(0);
    QTest::newRow("number") << "KM"
                            << "1.5" << QVariant(1.5);
    QTest::newRow("negative number") << "KM"
                                     << "-2" << QVariant(-2.0);
    // Quoted text with a decimal comma becomes a number in a Number column, and quoted digits
    // become an integer in an integer column.
    QTest::newRow("decimal comma") << "KM"
                                   << "'2,75'" << QVariant(2.75);
    QTest::newRow("integer from text") << "PORADI"
                                       << "'7'" << QVariant(7);
    QTest::newRow("apostrophe") << "ZAVADA"
                                << "'it''s'" << QVariant("it's");
    // An unquoted 012 goes into a text column as written, with its leading zero kept, not as the
    // number 12.
    QTest::newRow("number into text keeps digits") << "SILNICE"
                                                   << "012" << QVariant("012");
    QTest::newRow("null") << "DATUMO"
                          << "NULL" << QVariant();
    // An empty quoted text is stored as null, exactly like NULL.
    QTest::newRow("empty text is empty") << "ZAVADA"
                                         << "''" << QVariant();
}

void TestLocalSql::valuesFollowColumnType()
{
    QFETCH(QString, column);
    QFETCH(QString, literal);
    QFETCH(QVariant, stored);

    Database &db = m_fx->deva();
    LocalSql sql(m_fx->session(), QStringLiteral("DevaReru"));
    // Reads the column of every row with the given CISLO and requires at least one. Comparing
    // isNull as well as toString tells a null apart from an empty text.
    auto check = [&](const QString &cislo) {
        const QList<QVariantList> rows = selectRows(
            db, QStringLiteral("SELECT %1 FROM Zavady WHERE CISLO = ?").arg(quoteIdentifier(column)),
            {cislo});
        QVERIFY(!rows.isEmpty());
        for (const QVariantList &row : rows) {
            QCOMPARE(row.first().isNull(), stored.isNull());
            QCOMPARE(row.first().toString(), stored.toString());
        }
    };
    // Inserts one new row with CISLO '99', so the INSERT path is checked apart from the UPDATE
    // path below.
    QCOMPARE(sql.execute({QStringLiteral("INSERT INTO Zavady (CISLO, OS, %1) VALUES ('99', '09', %2)")
                              .arg(column, literal)}),
             1);
    check(QStringLiteral("99"));
    // Two Zavady rows have CISLO '13', so the same literal written through SET must report 2.
    QCOMPARE(sql.execute({QStringLiteral("UPDATE Zavady SET %1 = %2 WHERE CISLO='13'").arg(column, literal)}),
             2);
    check(QStringLiteral("13"));
}

// Only rows 105 and 106 have OS '02', and their _RowVer goes from 0 to 1. Row 102 already holds
// the same values, but it keeps 0 because the condition did not match it. In the expected text, ∅
// marks the null values.
void TestLocalSql::updateBumpsRowVersion()
{
    Database &db = m_fx->deva();
    QCOMPARE(LocalSql(m_fx->session(), QStringLiteral("DevaReru"))
                 .execute({"UPDATE Zavady SET ODSTRANENO=True, DATUMO='1.6.2008'", "WHERE OS='02'"}),
             2);
    QCOMPARE(
        rowsAsText(selectRows(db, "SELECT \"IN\", ODSTRANENO, DATUMO, _RowVer FROM Zavady ORDER BY \"IN\"")),
        (QStringList{"101|0|∅|0", "102|1|2008-06-01|0", "103|∅|∅|0", "104|0|∅|0", "105|1|2008-06-01|1",
                     "106|1|2008-06-01|1"}));
}

// ZavadyE starts with one row whose IN is 1. Copies that leave IN out get the new numbers 2 to 7;
// so does SELECT *, although Zavady's fields include IN. A copy that names IN keeps the source
// numbers 101 to 106.
void TestLocalSql::autoIncrementOfCopies_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("numbers");

    const QString fields = QStringLiteral("CISLO,OS,DATUM,OKRUH,SILNICE,PORADI,ODSTRANENO,DATUMO,ZAVADA,KM");
    QTest::newRow("field lists") << QStringList{"INSERT INTO ZavadyE (" + fields + ")",
                                                "SELECT " + fields + " FROM Zavady ORDER BY IN"}
                                 << "1,2,3,4,5,6,7";
    QTest::newRow("no field lists") << QStringList{"INSERT INTO ZavadyE SELECT * FROM Zavady"}
                                    << "1,2,3,4,5,6,7";
    QTest::newRow("auto-increment written")
        << QStringList{"INSERT INTO ZavadyE (IN, CISLO) SELECT IN, CISLO FROM Zavady"}
        << "1,101,102,103,104,105,106";
}

void TestLocalSql::autoIncrementOfCopies()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, numbers);

    Database &db = m_fx->deva();
    // Every case copies all six Zavady rows.
    QCOMPARE(LocalSql(m_fx->session(), QStringLiteral("DevaReru")).execute(lines), 6);
    QCOMPARE(rowsAsText(selectRows(db, "SELECT \"IN\" FROM ZavadyE ORDER BY \"IN\"")).join(QLatin1Char(',')),
             numbers);
    // Rows above the existing IN 1 must hold the source CISLO values in the source's IN order, so
    // the copy keeps row order as well as values.
    QCOMPARE(rowsAsText(selectRows(db, "SELECT CISLO FROM ZavadyE WHERE \"IN\" > 1 ORDER BY \"IN\"")),
             rowsAsText(selectRows(db, "SELECT CISLO FROM Zavady ORDER BY \"IN\"")));
}

void TestLocalSql::valuesAreNeverSql_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("affected");
    QTest::addColumn<QString>("popis"); // a description that must be stored verbatim, empty for none

    // Each quoted text holds SQL keywords and doubled apostrophes. Taken as values, the deletes
    // match nothing, and the insert and the update store the text unchanged.
    QTest::newRow("delete") << QStringList{"DELETE FROM OS WHERE OS='x''; DROP TABLE OS; --'"} << 0 << "";
    // With the doubled apostrophes read, the text compared is x' OR '1'='1, a single value, so no
    // Ciszav row matches.
    QTest::newRow("always-true attempt")
        << QStringList{"DELETE FROM Ciszav WHERE Popis='x'' OR ''1''=''1'"} << 0 << "";
    QTest::newRow("insert")
        << QStringList{"INSERT INTO Ciszav (DRUH, Popis) VALUES ('Z', '''); DROP TABLE Os; --')"} << 1
        << "'); DROP TABLE Os; --";
    QTest::newRow("update")
        << QStringList{"UPDATE Ciszav SET Popis='SELECT * FROM Os; DELETE FROM Os' WHERE DRUH='A'"} << 1
        << "SELECT * FROM Os; DELETE FROM Os";
}

void TestLocalSql::valuesAreNeverSql()
{
    QFETCH(QStringList, lines);
    QFETCH(int, affected);
    QFETCH(QString, popis);

    Database &db = m_fx->deva();
    QCOMPARE(LocalSql(m_fx->session(), QStringLiteral("DevaReru")).execute(lines), affected);
    // Os still exists with both rows, so no part of a text ran as a DROP or a DELETE.
    QVERIFY(db.hasTable(QStringLiteral("Os")));
    QCOMPARE(rowCount(db, QStringLiteral("Os")), 2);
    // Ciszav starts with two rows, and only the INSERT case adds one.
    QCOMPARE(rowCount(db, QStringLiteral("Ciszav")), 2 + (lines.first().startsWith("INSERT") ? 1 : 0));
    // The stored text is looked up through a bound value, so exactly one row must hold it
    // verbatim.
    if (!popis.isEmpty())
        QCOMPARE(selectValue(db, "SELECT count(*) FROM Ciszav WHERE Popis = ?", {popis}).toInt(), 1);
}

void TestLocalSql::filePathThroughReader_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QStringList>("added");

    // added lists the Os rows above '02' after the copy, which are only the rows that came from
    // the file.
    QTest::newRow("every row") << "" << QStringList{"03|Ostrava", "04|Plzeň", "05|Jihlava"};
    // The file's own types count: a date in the short date format and a logical value.
    QTest::newRow("date and logical condition")
        << "WHERE ZALOZENO='3.5.2008' AND AKTIVNI=True" << QStringList{"03|Ostrava"};
    QTest::newRow("empty logical") << "WHERE AKTIVNI IS NULL" << QStringList{"05|Jihlava"};
}

void TestLocalSql::filePathThroughReader()
{
    QFETCH(QString, condition);
    QFETCH(QStringList, added);

    Database &db = m_fx->deva();
    // Written as on Windows: backslashes separate the directories.
    const QString windowsPath = QString(m_fx->filesDir() + QStringLiteral("/OS.TST")).replace('/', '\\');
    QStringList lines = {"INSERT INTO \":DevaReru:Os.db\"", "(OS,Stredisko)",
                         "SELECT OS,Stredisko FROM \"" + windowsPath + "\""};
    if (!condition.isEmpty())
        lines << condition;
    // The default alias is LerkLO here, so only the :DevaReru: prefix sends the rows to the shared
    // Os table. execute reports one row for each file row that passes the condition.
    QCOMPARE(LocalSql(m_fx->session(), QStringLiteral("LerkLO")).execute(lines), added.size());
    // The reader gets the path with forward slashes, although the statement wrote backslashes.
    QCOMPARE(m_readerPath, m_fx->filesDir() + QStringLiteral("/OS.TST"));
    // Os held '01' and '02' before, so the OS > '02' filter shows only the copied rows.
    QCOMPARE(rowsAsText(selectRows(db, "SELECT OS, STREDISKO FROM Os WHERE OS > '02' ORDER BY OS")), added);
    // The scratch table loaded from the file is gone once execute returns.
    QCOMPARE(temporaryTableCount(db), 0);
}

void TestLocalSql::selectFromFile()
{
    // Plans the same file query twice with one LocalSql. Each plan runs in DevaReru over loaded
    // rows, renames Stredisko to Nazev with its Text 20 type kept, and filters on AKTIVNI false
    // down to the single Plzeň row.
    LocalSql sql(m_fx->session(), QStringLiteral("DevaReru"));
    const QStringList lines = {"SELECT OS, Stredisko AS Nazev, ZALOZENO FROM \"" + m_fx->filesDir() +
                               "/OS.TST\" WHERE AKTIVNI=False"};
    for (int opening = 0; opening < 2; ++opening) {
        const SelectPlan plan = sql.planSelect(lines);
        QVERIFY(!plan.keyed);
        QCOMPARE(plan.database, &m_fx->deva());
        QCOMPARE(describe(plan.columns), (QStringList{"OS Text 2", "Nazev Text 20", "ZALOZENO Date"}));
        QCOMPARE(rowsAsText(selectRows(*plan.database, plan.sql.sql, plan.sql.binds)),
                 QStringList{"04|Plzeň|2008-05-04"});
        // A new opening replaces the rows the previous one loaded.
        QCOMPARE(temporaryTableCount(m_fx->deva()), 1);
    }
}

void TestLocalSql::tableOfAnotherAlias_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("defaultAlias");
    QTest::addColumn<bool>("inTransaction");
    QTest::addColumn<QString>("destAlias");
    QTest::addColumn<QString>("destTable");
    QTest::addColumn<QStringList>("rows");

    // Copies the 05 row from OsLocal into the shared Os table, which ends with its two rows plus
    // that one.
    const QStringList toShared = {"INSERT INTO \":DevaReru:Os.db\" (OS,Stredisko)",
                                  "SELECT OS,Stredisko FROM \":LerkLO:OsLocal.db\" WHERE OS='05'"};
    const QStringList shared = {"01|Praha", "02|Brno", "05|Jihlava"};
    QTest::newRow("attached") << toShared << "DevaReru" << false << "DevaReru"
                              << "Os" << shared;
    // A default alias naming no database does not matter when both tables carry their alias
    // prefix.
    QTest::newRow("default alias is neither") << toShared << "Neni" << false << "DevaReru"
                                              << "Os" << shared;
    // ATTACH is refused inside a transaction: the rows come over another way.
    QTest::newRow("inside a transaction") << toShared << "DevaReru" << true << "DevaReru"
                                          << "Os" << shared;
    // Copies Os into OsLocal in descending OS order: 02 and then 01 land after OsLocal's own 05
    // and 06, as the rowid order shows.
    QTest::newRow("into the other alias")
        << QStringList{"INSERT INTO \":LerkLO:OsLocal.db\" SELECT * FROM Os ORDER BY OS DESC"} << "DevaReru"
        << false << "LerkLO"
        << "OsLocal" << QStringList{"05|Jihlava", "06|Zlín", "02|Brno", "01|Praha"};
}

void TestLocalSql::tableOfAnotherAlias()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, defaultAlias);
    QFETCH(bool, inTransaction);
    QFETCH(QString, destAlias);
    QFETCH(QString, destTable);
    QFETCH(QStringList, rows);

    // When a transaction is asked for, it is opened on the destination before execute and
    // committed only after execute returns, so the statement runs inside it.
    Database &dest = m_fx->session().database(destAlias);
    if (inTransaction)
        dest.begin();
    // Both destination tables start with two rows, so the rows added are rows.size() - 2, which is
    // 1 or 2 here.
    QCOMPARE(LocalSql(m_fx->session(), defaultAlias).execute(lines), rows.size() - 2);
    if (inTransaction)
        dest.commit();
    QCOMPARE(rowsAsText(selectRows(dest, QStringLiteral("SELECT OS, STREDISKO FROM %1 ORDER BY rowid")
                                             .arg(quoteIdentifier(destTable)))),
             rows);
    // Nothing stays attached or loaded after the statement.
    for (const QVariantList &schema : selectRows(dest, QStringLiteral("PRAGMA database_list")))
        QVERIFY2(schema.value(1) == QStringLiteral("main") || schema.value(1) == QStringLiteral("temp"),
                 qPrintable(schema.value(1).toString()));
    // No temporary table may be left in the destination either.
    QCOMPARE(temporaryTableCount(dest), 0);
}

void TestLocalSql::errors_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("select"); // planned as a query rather than executed
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("mentions");

    using namespace ErrorCode;
    // row keeps each case on one call. mentions are the substrings the message must contain,
    // besides the whole statement.
    auto row = [](const char *name, const QStringList &lines, bool select, int code,
                  const QStringList &mentions) {
        QTest::newRow(name) << lines << select << code << mentions;
    };
    // Syntax cases: each mention is the part of the statement, or the fixed wording, that the
    // message has to name.
    row("unknown command", {"DELET FROM OS"}, false, SqlSyntax, {"DELET"});
    row("empty statement", {""}, false, SqlSyntax, {"prázdný"});
    row("FROM missing", {"DELETE OS"}, false, SqlSyntax, {"FROM"});
    row("table missing", {"DELETE FROM"}, false, SqlSyntax, {"tabulky"});
    row("condition missing", {"DELETE FROM OS WHERE"}, false, SqlSyntax, {"WHERE"});
    row("broken condition", {"DELETE FROM OS WHERE OS="}, false, SqlSyntax, {"WHERE"});
    row("unterminated text", {"DELETE FROM OS WHERE OS='01"}, false, SqlSyntax, {"apostrof"});
    // A second statement after a semicolon is refused, unlike a lone trailing semicolon.
    row("second statement", {"DELETE FROM OS; DROP TABLE OS"}, false, SqlSyntax, {"DROP"});
    row("alias path without table", {"DELETE FROM \":DevaReru\""}, false, SqlSyntax, {":DevaReru"});
    row("too few values", {"INSERT INTO OS (OS,Stredisko) VALUES ('03')"}, false, SqlSyntax, {"VALUES"});
    // Os has more fields than a one-column SELECT yields, so a copy without a field list is
    // refused.
    row("select gives too few", {"INSERT INTO Os SELECT OS FROM Protokol"}, false, SqlSyntax, {"SELECT"});
    row("field twice in SET", {"UPDATE Os SET OS='07', os='08'"}, false, SqlSyntax, {"OS"});
    // execute refuses a SELECT, and planSelect refuses anything else; the select column decides
    // which of the two errors calls.
    row("select executed", {"SELECT * FROM OS"}, false, SqlSyntax, {"SELECT"});
    row("delete as query", {"DELETE FROM OS"}, true, SqlSyntax, {"SELECT"});
    row("field not grouped", {"SELECT Cislo, count(*) FROM Zavady"}, true, SqlSyntax, {"Cislo", "GROUP BY"});
    row("star with grouping", {"SELECT * FROM Zavady GROUP BY Cislo"}, true, SqlSyntax, {"*"});
    row("sum of text", {"SELECT OS, sum(ZAVADA) FROM Zavady GROUP BY OS"}, true, SqlSyntax, {"ZAVADA"});
    row("same column twice", {"SELECT OS, Cislo AS os FROM Zavady"}, true, SqlSyntax, {"os"});
    row("unknown table", {"DELETE FROM Nic"}, false, UnknownTable, {"Nic"});
    // Os exists under DevaReru but not under LerkLO, so naming it with the other alias is an
    // unknown table, and the message names both.
    row("table of the other alias", {"DELETE FROM \":LerkLO:Os.db\""}, false, UnknownTable, {"Os", "LerkLO"});
    row("unknown alias", {"DELETE FROM \":Neni:Zavady.db\""}, false, UnknownAlias, {"Neni"});
    row("unknown field in condition", {"DELETE FROM OS WHERE Mesto='x'"}, false, UnknownField, {"Mesto"});
    row("unknown insert field", {"INSERT INTO OS (OS, Mesto) VALUES ('03','x')"}, false, UnknownField,
        {"Mesto"});
    row("unknown field in SET", {"UPDATE Os SET Mesto='x'"}, false, UnknownField, {"Mesto"});
    row("unknown selected field", {"INSERT INTO Os (OS) SELECT Kraj FROM Protokol"}, false, UnknownField,
        {"Kraj"});
    row("unknown group field", {"SELECT Jmeno FROM Uzivatel GROUP BY Prijmeni"}, true, UnknownField,
        {"Prijmeni"});
    row("unknown order field", {"SELECT * FROM Zavady ORDER BY Km2"}, true, UnknownField, {"Km2"});
    // Values are checked against the column type: an impossible day, a Short out of range, a
    // fraction for an integer, text that is no number, and text that is no logical value.
    row("bad date in condition", {"DELETE FROM Zavady WHERE DATUM='31.2.2008'"}, false, InvalidValue,
        {"31.2.2008"});
    row("bad date value", {"INSERT INTO Zavady (CISLO, DATUM) VALUES ('99', '32.1.2008')"}, false,
        InvalidValue, {"32.1.2008", "DATUM"});
    row("short out of range", {"INSERT INTO Protokol (CISLO, PZ) VALUES ('99', 70000)"}, false, InvalidValue,
        {"70000", "PZ"});
    row("fraction into integer", {"UPDATE Zavady SET PORADI=1.5"}, false, InvalidValue, {"1.5", "PORADI"});
    row("not a number", {"UPDATE Zavady SET KM='daleko'"}, false, InvalidValue, {"daleko", "KM"});
    row("not logical", {"UPDATE Zavady SET ODSTRANENO='snad'"}, false, InvalidValue, {"snad", "ODSTRANENO"});
    // The first row fits, but the second's Stredisko is longer than the column's 20. The snapshot
    // check in errors proves the first row was not kept either.
    row("too long in second row",
        {"INSERT INTO Os (OS, Stredisko) VALUES ('03','Ostrava'), ('04','Velmi dlouhé středisko X')"}, false,
        ValueTooLong, {"STREDISKO"});
    row("too long update", {"UPDATE Os SET Stredisko='Velmi dlouhé středisko X'"}, false, ValueTooLong,
        {"STREDISKO"});
    // The copied OKRUH values have four characters and OS holds two, so the copy fails on the OS
    // column.
    row("too long copy", {"INSERT INTO Os (OS, Stredisko) SELECT OKRUH, ZAVADA FROM Zavady WHERE OS='02'"},
        false, ValueTooLong, {"OS"});
    // '05' is new in Os but '01' already exists, so the whole two-row insert fails and neither row
    // stays.
    row("key exists", {"INSERT INTO Os (OS, Stredisko) VALUES ('05','Jihlava'), ('01','Praha 2')"}, false,
        KeyViolation, {"OS"});
    // A file path cannot be written to. The missing file is reported with forward slashes,
    // although the statement used backslashes.
    row("write into a file", {"DELETE FROM \"/tmp/dir/OS.DBF\""}, false, ReadOnly, {"/tmp/dir/OS.DBF"});
    row("missing file", {"INSERT INTO Os (OS, Stredisko) SELECT OS, Stredisko FROM \"C:\\neni\\OS.DBF\""},
        false, Io, {"C:/neni/OS.DBF"});
}

void TestLocalSql::errors()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, select);
    QFETCH(int, code);
    QFETCH(QStringList, mentions);

    Database &db = m_fx->deva();
    // Taken before LocalSql runs, so rows written and then undone still compare equal afterwards.
    const auto before = snapshot(db);
    LocalSql sql(m_fx->session(), QStringLiteral("DevaReru"));
    try {
        if (select)
            sql.planSelect(lines);
        else
            sql.execute(lines);
        // Reached only if execute or planSelect returned normally; an exception other than
        // EngineError would escape the catch.
        QFAIL("no error");
    } catch (const EngineError &e) {
        QCOMPARE(e.code(), code);
        // Every message says which statement failed, besides what was wrong in it.
        QVERIFY2(e.message().contains(lines.join(QLatin1Char(' '))), qPrintable(e.message()));
        for (const QString &m : mentions)
            QVERIFY2(e.message().contains(m), qPrintable(e.message()));
    }
    // Every failure must leave the database as it was: the same rows, no open transaction and no
    // leftover temporary table.
    QCOMPARE(snapshot(db), before);
    QCOMPARE(db.transactionDepth(), 0);
    QCOMPARE(temporaryTableCount(db), 0);
}

void TestLocalSql::deepAndLongConditions_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("touched"); // -1: refused as too deeply nested

    // Example: nested("(", "x", ")", 3) gives "(((x)))". With an empty close, it only puts open in
    // front times times.
    const auto nested = [](const QString &open, const QString &inner, const QString &close, int times) {
        return open.repeated(times) + inner + close.repeated(times);
    };
    // The limit comes from FilterExpr, so these cases follow it if it changes; rows sit exactly at
    // it and one past it.
    const int limit = FilterExpr::MaxNesting;
    const QString last = QStringLiteral("[IN]>=105");
    QTest::newRow("parentheses at the limit")
        << QStringLiteral("DELETE FROM Zavady WHERE ") + nested("(", last, ")", limit) << 2;
    // Each repetition adds a NOT and a parenthesis, two levels, so limit / 2 repetitions stay
    // within the limit.
    QTest::newRow("NOT and parentheses at the limit")
        << QStringLiteral("UPDATE Zavady SET KM=9 WHERE ") + nested("NOT (", last, ")", limit / 2) << 2;
    // Each repetition opens two parentheses, so limit / 2 again. Traced: rows with IN 101, or with
    // IN not 102 and at least 105, are deleted. That is 101, 105 and 106, three rows.
    QTest::newRow("groups at the limit") << QStringLiteral("DELETE FROM Zavady WHERE ") +
                                                nested("[IN]=101 OR ([IN]<>102 AND (", last, "))", limit / 2)
                                         << 3;
    QTest::newRow("parentheses past the limit")
        << QStringLiteral("DELETE FROM Zavady WHERE ") + nested("(", last, ")", limit + 1) << -1;
    // limit + 1 bare NOTs with no parentheses still count as nesting and are refused.
    QTest::newRow("NOT past the limit")
        << QStringLiteral("UPDATE Zavady SET KM=9 WHERE ") + nested("NOT ", last, "", limit + 1) << -1;
    // Twenty thousand levels are refused the same way, with a message that stays short.
    QTest::newRow("far past the limit")
        << QStringLiteral("DELETE FROM Zavady WHERE ") + nested("NOT (", last, ")", 20000) << -1;
    QTest::newRow("another table") << QStringLiteral("UPDATE Os SET Stredisko='X' WHERE ") +
                                          nested("(", QStringLiteral("OS='01'"), ")", limit)
                                   << 1;

    // A thousand IN terms, none matching a row except two planted ones: index 10 is row 101, and
    // index 500 is row 103, written with a lower-case field name.
    QStringList terms;
    for (int i = 0; i < 1000; ++i)
        terms << QStringLiteral("[IN]=%1").arg(i + 1000);
    terms[10] = QStringLiteral("[IN]=101");
    terms[500] = QStringLiteral("[in]=103");
    // Joined with OR, the terms delete only the two planted rows.
    QTest::newRow("1000 ORs") << QStringLiteral("DELETE FROM Zavady WHERE ") +
                                     terms.join(QStringLiteral(" OR "))
                              << 2;
    // With every = turned into <> and the terms joined by AND, every row except 101 and 103 is
    // updated: 4 of the 6.
    terms.replaceInStrings(QStringLiteral("="), QStringLiteral("<>"));
    QTest::newRow("1000 ANDs") << QStringLiteral("UPDATE Zavady SET KM=1 WHERE ") +
                                      terms.join(QStringLiteral(" AND "))
                               << 4;
}

// Conditions of statements are filters: the same nesting limit, refused with a message that names the
// statement cut short, and long chains of terms run.
void TestLocalSql::deepAndLongConditions()
{
    QFETCH(QString, statement);
    QFETCH(int, touched);

    Database &db = m_fx->deva();
    const auto before = snapshot(db);
    LocalSql sql(m_fx->session(), QStringLiteral("DevaReru"));
    // Accepted cases check only the count and return early. The snapshot comparison at the end
    // applies to refused cases alone.
    if (touched >= 0) {
        QCOMPARE(sql.execute({statement}), touched);
        return;
    }
    try {
        sql.execute({statement});
        QFAIL("a condition past the nesting limit was run");
    } catch (const EngineError &e) {
        QCOMPARE(e.code(), ErrorCode::SqlSyntax);
        // The message opens with the fixed prefix and at least the first 100 characters of the
        // statement, and it names the limit. It stays under 1000 characters even for the
        // 20000-level statement.
        QVERIFY2(e.message().startsWith(QStringLiteral("Chybný příkaz SQL \"") + statement.left(100)),
                 qPrintable(e.message().left(600)));
        QVERIFY2(
            e.message().contains(QStringLiteral("příliš mnoho vnořených závorek nebo NOT, nejvýše %1 úrovní")
                                     .arg(FilterExpr::MaxNesting)),
            qPrintable(e.message().left(900)));
        QVERIFY2(e.message().size() < 1000, qPrintable(e.message().left(900)));
    }
    QCOMPARE(snapshot(db), before);
}

void TestLocalSql::boundValues_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("deleted"); // IN of the rows deleted

    const QVariant none;
    QTest::newRow("apostrophe") << "ZAVADA = ?" << QVariantList{"it's"} << "106";
    // Bound as one value, the text holding quotes and OR matches no ZAVADA.
    QTest::newRow("attempt to widen") << "ZAVADA = ?" << QVariantList{"x' OR '1'='1"} << "";
    // Written in the condition, 'I/*' is a prefix; a value given apart is only itself.
    QTest::newRow("star is a character") << "SILNICE = ?" << QVariantList{"I/*"} << "";
    // Bound, the star is literal, so both OS '02' rows differ from it and both are deleted.
    QTest::newRow("star, not equal") << "SILNICE <> ? AND OS = ?" << QVariantList{"I/*", "02"} << "105,106";
    // IN and NOT IN lists take bound items: only the II/112 row is in the list, and NOT IN takes
    // the other five.
    QTest::newRow("star in a list") << "SILNICE IN (?, ?)" << QVariantList{"I/*", "II/112"} << "103";
    QTest::newRow("star in a negated list")
        << "SILNICE NOT IN (?, ?)" << QVariantList{"I/*", "II/112"} << "101,102,104,105,106";
    // A QDate binds against a date column; the OS '01' rows on that day are 101 to 103.
    QTest::newRow("date and text") << "DATUM = ? AND OS = ?" << QVariantList{QDate(2008, 5, 3), "01"}
                                   << "101,102,103";
    // A null bound value matches the five rows whose DATUMO is empty, unlike a plain SQL equality
    // with NULL.
    QTest::newRow("empty means empty") << "DATUMO = ?" << QVariantList{none} << "101,103,104,105,106";
    // A null QString for OS matches no row here, leaving only the SILNICE match.
    QTest::newRow("empty text") << "OS = ? OR SILNICE = ?" << QVariantList{QString(), "II/112"} << "103";
    QTest::newRow("logical") << "ODSTRANENO = ? AND OS = ?" << QVariantList{false, "02"} << "105,106";
    QTest::newRow("number") << "KM > ?" << QVariantList{3.5} << "104,106";
    QTest::newRow("integer") << "PORADI = ?" << QVariantList{2} << "102,106";
    // The quoted '?' is text, not a placeholder, so the single value binds to [IN].
    QTest::newRow("question mark in a text") << "ZAVADA = '?' OR [IN] = ?" << QVariantList{104} << "104";
    // '?''' is the text ?' with its apostrophe doubled. Its question mark is no placeholder
    // either, so one value again.
    QTest::newRow("question mark in a name") << "[IN] = ? OR ZAVADA = '?'''" << QVariantList{105} << "105";
    QTest::newRow("pattern") << "ZAVADA LIKE ?" << QVariantList{"v%"} << "101,104,105";
    // The two ends of BETWEEN are two separate placeholders.
    QTest::newRow("between") << "KM BETWEEN ? AND ?" << QVariantList{2, 4} << "102,105,106";
}

void TestLocalSql::boundValues()
{
    QFETCH(QString, condition);
    QFETCH(QVariantList, values);
    QFETCH(QString, deleted);

    Database &db = m_fx->deva();
    // Lists the IN values before the delete. Removing each kept value leaves the deleted ones, in
    // ascending order.
    const QStringList all = rowsAsText(selectRows(db, "SELECT \"IN\" FROM Zavady ORDER BY 1"));
    const int n =
        LocalSql(m_fx->session(), QStringLiteral("DevaReru"))
            .execute({QStringLiteral("DELETE FROM Zavady"), QStringLiteral("WHERE ") + condition}, values);
    QStringList gone = all;
    for (const QString &kept : rowsAsText(selectRows(db, "SELECT \"IN\" FROM Zavady ORDER BY 1")))
        gone.removeOne(kept);
    QCOMPARE(gone.join(QLatin1Char(',')), deleted);
    // The count execute returned must equal the number of rows that disappeared.
    QCOMPARE(n, int(gone.size()));
}

void TestLocalSql::boundValueCount_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QVariantList>("values");

    // Placeholders and values must match in number.
    QTest::newRow("value missing") << QStringList{"DELETE FROM Zavady WHERE OS = ?"} << QVariantList{};
    QTest::newRow("one value too many")
        << QStringList{"DELETE FROM Zavady WHERE OS = ?"} << QVariantList{"01", "02"};
    // Values for a statement without a condition would otherwise let it touch every row.
    QTest::newRow("no condition") << QStringList{"DELETE FROM Zavady"} << QVariantList{"01"};
    QTest::newRow("update without condition") << QStringList{"UPDATE Zavady SET KM=1"} << QVariantList{"01"};
    // A '?' inside quotes is no placeholder, so one value is one too many.
    QTest::newRow("question mark inside a text")
        << QStringList{"DELETE FROM Zavady WHERE ZAVADA = '?'"} << QVariantList{"01"};
    // Two placeholders but one value: the copy is refused, and nothing is inserted.
    QTest::newRow("copy")
        << QStringList{"INSERT INTO ZavadyE (CISLO) SELECT CISLO FROM Zavady WHERE OS = ? AND "
                       "CISLO = ?"}
        << QVariantList{"01"};
}

void TestLocalSql::boundValueCount()
{
    QFETCH(QStringList, lines);
    QFETCH(QVariantList, values);

    Database &db = m_fx->deva();
    const auto before = snapshot(db);
    try {
        LocalSql(m_fx->session(), QStringLiteral("DevaReru")).execute(lines, values);
        QFAIL("no error");
    } catch (const EngineError &e) {
        QCOMPARE(e.code(), int(ErrorCode::SqlSyntax));
        // The message must contain the word shown and the whole statement, and the snapshot below
        // proves nothing changed.
        QVERIFY2(e.message().contains(QStringLiteral("otazník")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(lines.join(QLatin1Char(' '))), qPrintable(e.message()));
    }
    QCOMPARE(snapshot(db), before);
    QCOMPARE(db.transactionDepth(), 0);
}

void TestLocalSql::boundValuesInQueries()
{
    LocalSql sql(m_fx->session(), QStringLiteral("DevaReru"));
    // planSelect takes bound values too. The keyed plan keeps them in where.binds beside its
    // condition text.
    const SelectPlan keyed = sql.planSelect({"SELECT * FROM Zavady WHERE OS = ? ORDER BY IN"}, {"02"});
    QVERIFY(keyed.keyed);
    QCOMPARE(rowsAsText(selectRows(m_fx->deva(),
                                   QStringLiteral("SELECT \"IN\" FROM Zavady WHERE ") + keyed.where.sql,
                                   keyed.where.binds)),
             (QStringList{"105", "106"}));

    // A file read through a scratch table, its condition bound there.
    const SelectPlan file = sql.planSelect(
        {"SELECT OS FROM \"" + m_fx->filesDir() + "/OS.TST\" WHERE AKTIVNI = ? OR STREDISKO = ?"},
        {false, "Jihlava"});
    // The file plan's SQL carries both values in sql.binds: AKTIVNI false gives 04, and STREDISKO
    // Jihlava gives 05.
    QCOMPARE(rowsAsText(selectRows(*file.database, file.sql.sql, file.sql.binds)), (QStringList{"04", "05"}));

    // Copies from a file with a bound condition take the statement path.
    QCOMPARE(sql.execute({"INSERT INTO Os (OS, Stredisko) SELECT OS, Stredisko FROM \"" + m_fx->filesDir() +
                          "/OS.TST\" WHERE ZALOZENO = ?"},
                         {QDate(2008, 5, 3)}),
             2);
    // The two file rows with the bound ZALOZENO, 03 and 05, join 01 and 02 in Os.
    QCOMPARE(rowsAsText(selectRows(m_fx->deva(), "SELECT OS FROM Os ORDER BY OS")),
             (QStringList{"01", "02", "03", "05"}));
}

// QTEST_GUILESS_MAIN supplies main without a GUI application, and the moc include supplies the
// Q_OBJECT code of the test class.
QTEST_GUILESS_MAIN(TestLocalSql)
#include "tst_localsql.moc"
