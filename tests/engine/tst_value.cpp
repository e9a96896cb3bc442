// The value model seen from every door a value comes in by: typed into a field, quoted in a filter,
// written by a local SQL statement, read from a transfer file, and shown again.

#include "EngineFixture.h"
#include "FilterExpr.h"
#include "KeyOrder.h"
#include "LocalSql.h"
#include "Table.h"
#include "TransferFileReader.h"
#include "Value.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QTest>
#include <limits>
#include <numeric>

using namespace lerk;
using namespace lerk::test;

// Registers FieldType with Qt's meta-type system, which QTest::addColumn<FieldType> and QFETCH
// need to store and read the type column of the data tables.
Q_DECLARE_METATYPE(lerk::FieldType)

namespace {

// One column per type; the text column has no size, so that a long text goes everywhere whole.
const QList<QPair<FieldType, QString>> Columns = {
    {FieldType::Text, QStringLiteral("T")},    {FieldType::Short, QStringLiteral("S")},
    {FieldType::Integer, QStringLiteral("I")}, {FieldType::Number, QStringLiteral("N")},
    {FieldType::Logical, QStringLiteral("L")}, {FieldType::Date, QStringLiteral("D")},
    {FieldType::Time, QStringLiteral("C")},
};

// Linear search over Columns; a type with no entry gives an empty name, so every FieldType used in
// a data row must be listed there.
QString columnOf(FieldType type)
{
    for (const auto &c : Columns)
        if (c.first == type)
            return c.second;
    return {};
}

// The fields follow Columns in its order, each with size 0, so the table has exactly one column
// per tested type.
TableDef valuesTable(const QString &name)
{
    TableDef def;
    def.name = name;
    for (const auto &c : Columns)
        def.fields << FieldDef{c.second, c.first, 0};
    return def;
}

// Stored values compared as SQLite hands them back (an integer may come as int or qlonglong).
bool sameStored(const QVariant &actual, const QVariant &expected)
{
    // Two nulls are equal; a null never equals a non-null, so an empty field stored where a value
    // was expected (or the reverse) fails.
    if (actual.isNull() || expected.isNull())
        return actual.isNull() == expected.isNull();
    // Doubles compare as numbers so 1.5 matches whatever numeric type comes back; everything else
    // compares as text, so int 1 and qlonglong 1 both read "1" and ISO date strings match as
    // written.
    if (expected.typeId() == QMetaType::Double)
        return actual.toDouble() == expected.toDouble();
    return actual.toString() == expected.toString();
}

QString describe(const QVariant &v)
{
    // Used only in failure messages: the value with its type name, or ∅ for null, so a value of
    // the wrong type shows up even when its text looks right.
    return v.isNull() ? QStringLiteral("∅") : QStringLiteral("%1 (%2)").arg(v.toString(), v.typeName());
}

} // namespace

// Qt runs init before and cleanup after each test function and each data row, so every row starts
// with a fresh fixture and an empty Hodnoty table.
class TestValue : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sameValueEverywhere_data();
    void sameValueEverywhere();
    void storedValuesOfAnotherTypeAreRefused_data();
    void storedValuesOfAnotherTypeAreRefused();
    void transferFileNamesRowAndField();
    void order_data();
    void order();
    void sortKeysOrderAsCompare();
    void numbersForPeople_data();
    void numbersForPeople();

private:
    // Owned fixture, rebuilt by init and destroyed by cleanup, so nothing written in one row is
    // seen by the next.
    std::unique_ptr<EngineFixture> m_fx;
};

void TestValue::init()
{
    m_fx = std::make_unique<EngineFixture>();
    // The tests read back through deva() what Table and LocalSql wrote through the name DevaReru,
    // so both must reach the database where this table is created.
    m_fx->deva().createTable(valuesTable(QStringLiteral("Hodnoty")));
}

void TestValue::cleanup()
{
    // Destroys the fixture now rather than at the next init, so its files and connections are gone
    // between rows.
    m_fx.reset();
}

void TestValue::sameValueEverywhere_data()
{
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QVariant>("stored"); // invalid: refused everywhere
    QTest::addColumn<QString>("display");

    // An invalid QVariant marks a row refused; empty is a QString-typed null, which is valid and
    // so not refused, but isNull, so sameStored expects a null field (e.g. Integer "   ").
    const QVariant refused;
    const QVariant empty = QVariant(QMetaType::fromType<QString>());
    // 2000 copies of a non-ASCII letter, so a cut by length or a change of encoding on any path
    // would fail the comparison.
    const QString longText = QString(2000, QChar(u'ž'));

    // Logical input is matched without case and with blanks trimmed (" f " is accepted); 1 and 0
    // are stored and shown as "Ano" and "Ne", while 2 or any other word is refused.
    QTest::newRow("logical ano") << FieldType::Logical << "ano" << QVariant(1) << "Ano";
    QTest::newRow("logical Ne") << FieldType::Logical << "Ne" << QVariant(0) << "Ne";
    QTest::newRow("logical True") << FieldType::Logical << "True" << QVariant(1) << "Ano";
    QTest::newRow("logical F") << FieldType::Logical << " f " << QVariant(0) << "Ne";
    QTest::newRow("logical 2") << FieldType::Logical << "2" << refused << "";
    QTest::newRow("logical snad") << FieldType::Logical << "snad" << refused << "";
    // A whole number written with a zero fraction is accepted with either decimal separator, but
    // "1,5" is refused rather than rounded.
    QTest::newRow("integer 1.0") << FieldType::Integer << "1.0" << QVariant(1) << "1";
    QTest::newRow("integer 1,0") << FieldType::Integer << "1,0" << QVariant(1) << "1";
    QTest::newRow("integer 1,5") << FieldType::Integer << "1,5" << refused << "";
    QTest::newRow("integer blanks around") << FieldType::Integer << " 42 " << QVariant(42) << "42";
    QTest::newRow("integer notanint") << FieldType::Integer << "notanint" << refused << "";
    QTest::newRow("integer 1e20") << FieldType::Integer << "1e20" << refused << "";
    // 2147483648 is one above the largest 32-bit int, so Integer is refused there instead of
    // widening; "1e20" is refused for the same range.
    QTest::newRow("integer 2147483648") << FieldType::Integer << "2147483648" << refused << "";
    QTest::newRow("integer empty") << FieldType::Integer << "" << empty << "";
    QTest::newRow("integer spaces") << FieldType::Integer << "   " << empty << "";
    // Short keeps the 16-bit range: -32768 at its lower edge is accepted, 40000 is not.
    QTest::newRow("short 40000") << FieldType::Short << "40000" << refused << "";
    QTest::newRow("short -32768") << FieldType::Short << "-32768" << QVariant(-32768) << "-32768";
    QTest::newRow("number 1,5") << FieldType::Number << "1,5" << QVariant(1.5) << "1,5";
    QTest::newRow("number 1.5") << FieldType::Number << "1.5" << QVariant(1.5) << "1,5";
    QTest::newRow("number 1.0") << FieldType::Number << "1.0" << QVariant(1.0) << "1";
    // A Number too large for plain digits is shown in exponent form, "1e+20".
    QTest::newRow("number 1e20") << FieldType::Number << "1e20" << QVariant(1e20) << "1e+20";
    // A grouping point together with a decimal comma is refused rather than read as 1234.5.
    QTest::newRow("number comma and point") << FieldType::Number << "1.234,5" << refused << "";
    QTest::newRow("number notanint") << FieldType::Number << "notanint" << refused << "";
    QTest::newRow("number inf") << FieldType::Number << "inf" << refused << "";
    // Impossible days (31 February, 30 February) are refused in both input forms; both accepted
    // forms store ISO text and are shown as d.M.yyyy.
    QTest::newRow("date 31.2.2021") << FieldType::Date << "31.2.2021" << refused << "";
    QTest::newRow("date 2021-02-28") << FieldType::Date << "2021-02-28" << QVariant("2021-02-28")
                                     << "28.2.2021";
    QTest::newRow("date 28.2.2021") << FieldType::Date << "28.2.2021" << QVariant("2021-02-28")
                                    << "28.2.2021";
    QTest::newRow("date 2021-02-30") << FieldType::Date << "2021-02-30" << refused << "";
    QTest::newRow("date spaces") << FieldType::Date << "   " << empty << "";
    QTest::newRow("date notadate") << FieldType::Date << "1.1.x" << refused << "";
    // Time is stored with a two-digit hour but shown with the hour as typed, "7:05:09".
    QTest::newRow("time 7:05:09") << FieldType::Time << "7:05:09" << QVariant("07:05:09") << "7:05:09";
    QTest::newRow("time 25:00") << FieldType::Time << "25:00" << refused << "";
    // Text keeps blanks as they are: "  " is stored and shown unchanged, while only the completely
    // empty text becomes a null field.
    QTest::newRow("text spaces") << FieldType::Text << "  " << QVariant("  ") << "  ";
    QTest::newRow("text empty") << FieldType::Text << "" << empty << "";
    QTest::newRow("text ano") << FieldType::Text << "ano" << QVariant("ano") << "ano";
    QTest::newRow("text very long") << FieldType::Text << longText << QVariant(longText) << longText;
}

void TestValue::sameValueEverywhere()
{
    QFETCH(FieldType, type);
    QFETCH(QString, input);
    QFETCH(QVariant, stored);
    QFETCH(QString, display);
    // A row is refused exactly when its stored column holds an invalid QVariant.
    const bool refused = !stored.isValid();
    const QString column = columnOf(type);
    Session &session = m_fx->session();
    Database &db = m_fx->deva();

    // The value model itself.
    const std::optional<QVariant> modelStored = Value::toStored(input, type, session.formats());
    // toStored returns nullopt exactly for refused input and a value in every other case.
    QCOMPARE(!modelStored.has_value(), refused);
    if (!refused)
        QVERIFY2(sameStored(*modelStored, stored), qPrintable(describe(*modelStored)));

    // A person typing into a field, then posting.
    {
        Table t(session, QStringLiteral("DevaReru"), QStringLiteral("Hodnoty"));
        t.open();
        t.append();
        // code stays 0 when setValue and post both succeed; a refusal must be InvalidValue with a
        // message naming the column, and cancel drops the appended record so close does not try to
        // post it.
        int code = 0;
        try {
            t.fieldByName(column).setValue(input);
            t.post();
        } catch (const EngineError &e) {
            code = e.code();
            QVERIFY2(e.message().contains(column), qPrintable(e.message()));
            t.cancel();
        }
        QCOMPARE(code, refused ? ErrorCode::InvalidValue : 0);
        if (!refused) {
            const QVariant raw = selectValue(db, QStringLiteral("SELECT %1 FROM Hodnoty").arg(column));
            QVERIFY2(sameStored(raw, stored), qPrintable(describe(raw)));
            QCOMPARE(t.fieldByName(column).displayText(), display);
        }
        t.close();
        // Clears the table so the next path's SELECT reads only the row it wrote itself.
        db.exec(QStringLiteral("DELETE FROM Hodnoty"));
    }

    // A local SQL statement quoting the value, in an INSERT and in an UPDATE.
    for (const QString &statement : {QStringLiteral("INSERT INTO Hodnoty (%1) VALUES ('%2')"),
                                     QStringLiteral("UPDATE Hodnoty SET %1 = '%2'")}) {
        // UPDATE needs an existing row; the 'x' placed in T is overwritten when T is the tested
        // column.
        if (statement.startsWith(QLatin1String("UPDATE")))
            db.exec(QStringLiteral("INSERT INTO Hodnoty (T) VALUES ('x')"));
        int code = 0;
        try {
            LocalSql(session, QStringLiteral("DevaReru"))
                .execute(
                    {statement.arg(column, QString(input).replace(QLatin1Char('\''), QStringLiteral("''")))});
        } catch (const EngineError &e) {
            code = e.code();
        }
        QCOMPARE(code, refused ? ErrorCode::InvalidValue : 0);
        if (!refused) {
            const QVariant raw = selectValue(db, QStringLiteral("SELECT %1 FROM Hodnoty").arg(column));
            QVERIFY2(sameStored(raw, stored), qPrintable(statement + QStringLiteral(": ") + describe(raw)));
        }
        db.exec(QStringLiteral("DELETE FROM Hodnoty"));
    }

    // A filter comparing the field with the quoted value: the bound value is the stored one. An empty
    // text in a filter is the test for an empty field instead.
    {
        // Resolves only the tested column, by name without case; any other name gives nullopt.
        const ColumnResolver resolver = [&](const QString &name) -> std::optional<ColumnInfo> {
            if (name.compare(column, Qt::CaseInsensitive) != 0)
                return std::nullopt;
            return ColumnInfo{column, quoteIdentifier(column), type, 0};
        };
        int code = 0;
        SqlFragment sql;
        try {
            sql = FilterExpr::parse(
                      QStringLiteral("%1 >= '%2'")
                          .arg(column, QString(input).replace(QLatin1Char('\''), QStringLiteral("''"))))
                      .toSql(resolver, session.formats());
        } catch (const EngineError &e) {
            code = e.code();
        }
        // An accepted empty value turns the filter into a test for an empty field, so neither the
        // error code nor the binds are checked, e.g. for Integer "   " or Date "   ".
        const bool emptyValue = !refused && stored.isNull();
        if (!emptyValue) {
            QCOMPARE(code, refused ? ErrorCode::InvalidValue : 0);
            if (!refused) {
                // Exactly one bind equal to the stored value shows the comparison is bound as a
                // parameter in stored form, not placed in the SQL text.
                QCOMPARE(sql.binds.size(), 1);
                QVERIFY2(sameStored(sql.binds.first(), stored), qPrintable(describe(sql.binds.first())));
            }
        }
    }

    // A transfer file another program wrote, holding the text as the person typed it.
    {
        const QString path = QDir(m_fx->filesDir()).filePath(QStringLiteral("hodnoty.db"));
        {
            // A separate connection named "transfer" writes the file the way another program
            // would, with declared column types.
            QSqlDatabase file =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("transfer"));
            file.setDatabaseName(path);
            QVERIFY(file.open());
            QSqlQuery q(file);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE Hodnoty (T TEXT, S SMALLINT, I INTEGER, N DOUBLE, "
                                          "L BOOLEAN, D DATE, C TIME)")));
            QVERIFY(q.prepare(QStringLiteral("INSERT INTO Hodnoty (%1) VALUES (?)").arg(column)));
            // An empty input is written as SQL NULL; any other input is bound as the typed text.
            q.addBindValue(input.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(input));
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            file.close();
        }
        // removeDatabase comes after the inner block, once the QSqlDatabase and QSqlQuery objects
        // are gone, since Qt warns when a connection is removed while still in use.
        QSqlDatabase::removeDatabase(QStringLiteral("transfer"));
        TransferFileReader reader(path);
        int code = 0;
        QVariant typed;
        try {
            reader.readRows([&](const QVariantList &row) {
                // Only the tested column was written, so its value is found by matching its name
                // in the reader's field list.
                for (int i = 0; i < reader.definition().fields.size(); ++i)
                    if (reader.definition().fields.at(i).name == column)
                        typed = row.value(i);
            });
        } catch (const EngineError &e) {
            code = e.code();
        }
        QCOMPARE(code, refused ? ErrorCode::InvalidValue : 0);
        if (!refused) {
            // The value the reader hands over must convert to the same stored value and show the
            // same text as a typed one.
            const std::optional<QVariant> again = Value::toStored(typed, type, session.formats());
            QVERIFY(again);
            QVERIFY2(sameStored(*again, stored), qPrintable(describe(typed)));
            QCOMPARE(Value::toDisplay(typed, type, session.formats()), display);
        }
    }

    // Stored back to what a person reads.
    if (!refused) {
        // fromStored is the reverse of toStored; its result must display the same text as the
        // other paths.
        const std::optional<QVariant> typed = Value::fromStored(stored, type);
        QVERIFY(typed);
        QCOMPARE(Value::toDisplay(*typed, type, session.formats()), display);
    }
}

// readable false means fromStored gives nullopt and DataSet::fromStorage throws InvalidValue.
void TestValue::storedValuesOfAnotherTypeAreRefused_data()
{
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("readable");

    QTest::newRow("integer from text") << FieldType::Integer << QVariant("notanint") << false;
    QTest::newRow("integer from fraction") << FieldType::Integer << QVariant(1.5) << false;
    // A whole double such as 3.0 is accepted for Integer, while 1.5 is refused instead of
    // truncated.
    QTest::newRow("integer from whole double") << FieldType::Integer << QVariant(3.0) << true;
    QTest::newRow("logical 2") << FieldType::Logical << QVariant(2) << false;
    QTest::newRow("logical 1") << FieldType::Logical << QVariant(1) << true;
    // Stored dates must be ISO text; the d.M.yyyy form accepted from a person is refused when read
    // from storage.
    QTest::newRow("date in short format") << FieldType::Date << QVariant("28.2.2021") << false;
    QTest::newRow("date ISO") << FieldType::Date << QVariant("2021-02-28") << true;
    QTest::newRow("time") << FieldType::Time << QVariant("07:05") << true;
    QTest::newRow("time nonsense") << FieldType::Time << QVariant("pozdě") << false;
    QTest::newRow("number text") << FieldType::Number << QVariant("abc") << false;
}

void TestValue::storedValuesOfAnotherTypeAreRefused()
{
    QFETCH(FieldType, type);
    QFETCH(QVariant, stored);
    QFETCH(bool, readable);
    QCOMPARE(Value::fromStored(stored, type).has_value(), readable);
    bool thrown = false;
    try {
        DataSet::fromStorage(stored, type);
    } catch (const EngineError &e) {
        // Only an InvalidValue error counts; an error with another code leaves thrown false and
        // fails the comparison below.
        thrown = e.code() == ErrorCode::InvalidValue;
    }
    QCOMPARE(thrown, !readable);
}

void TestValue::transferFileNamesRowAndField()
{
    const QString path = QDir(m_fx->filesDir()).filePath(QStringLiteral("ZavadyE.DB"));
    {
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("transfer"));
        file.setDatabaseName(path);
        QVERIFY(file.open());
        QSqlQuery q(file);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE ZavadyE (CISLO VARCHAR(5), PORADI INTEGER)")));
        // SQLite keeps 'notanint' as text in the INTEGER column, so only the third row holds a
        // value that is not an integer.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO ZavadyE VALUES ('1', 1), ('2', 2), ('3', 'notanint')")));
        file.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("transfer"));
    TransferFileReader reader(path);
    int rows = 0;
    try {
        reader.readRows([&](const QVariantList &) { ++rows; });
        // Reached only if readRows returned normally, i.e. the bad value was not refused.
        QFAIL("a value that is no integer was read");
    } catch (const EngineError &e) {
        QCOMPARE(e.code(), ErrorCode::InvalidValue);
        // The message names the row counted from 1 ("řádek 3"), the field and the rejected value.
        QVERIFY2(e.message().contains(QStringLiteral("řádek 3")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QLatin1String("PORADI")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QLatin1String("notanint")), qPrintable(e.message()));
    }
    // The two good rows reached the callback before the error, so rows are delivered one by one
    // until the bad one is met.
    QCOMPARE(rows, 2);
}

void TestValue::order_data()
{
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<QVariant>("lower");
    QTest::addColumn<QVariant>("higher");

    // A null sorts before zero and before any text.
    QTest::newRow("empty before zero") << FieldType::Integer << QVariant() << QVariant(0);
    QTest::newRow("empty before text") << FieldType::Text << QVariant() << QVariant("a");
    QTest::newRow("numbers by value") << FieldType::Number << QVariant(9.5) << QVariant(10.0);
    QTest::newRow("negative integers") << FieldType::Integer << QVariant(-10) << QVariant(-9);
    QTest::newRow("dates typed") << FieldType::Date << QVariant(QDate(2020, 12, 31))
                                 << QVariant(QDate(2021, 1, 1));
    // A stored ISO string and a QDate compare as dates, so both forms of a value may be mixed.
    QTest::newRow("dates stored and typed")
        << FieldType::Date << QVariant("2020-12-31") << QVariant(QDate(2021, 1, 1));
    QTest::newRow("times") << FieldType::Time << QVariant(QTime(9, 0)) << QVariant("10:00:00");
    // false and 1 compare as logicals, false first.
    QTest::newRow("false before true") << FieldType::Logical << QVariant(false) << QVariant(1);
    // Czech collation puts "ch" after "h", so "hrad" comes before "chata" although 'c' precedes
    // 'h' in bytes.
    QTest::newRow("czech ch after h") << FieldType::Text << QVariant("hrad") << QVariant("chata");
}

void TestValue::order()
{
    QFETCH(FieldType, type);
    QFETCH(QVariant, lower);
    QFETCH(QVariant, higher);
    // compare returns exactly -1, 0 or 1, not just any sign, and the byte order of sortKey must
    // agree with it.
    QCOMPARE(Value::compare(lower, higher, type, Collation::Czech), -1);
    QCOMPARE(Value::compare(higher, lower, type, Collation::Czech), 1);
    QCOMPARE(Value::compare(lower, lower, type, Collation::Czech), 0);
    QVERIFY(Value::sortKey(lower, type, Collation::Czech) < Value::sortKey(higher, type, Collation::Czech));
}

void TestValue::sortKeysOrderAsCompare()
{
    // Keys of two fields appended: the first field decides, the second breaks ties, whatever the
    // lengths of the first field's texts.
    struct Row
    {
        QVariant text;
        QVariant number;
    };
    // The rows mix null and empty text, case, an accent, a control character, prefixes of one
    // another, a null number, -0.0 beside 0.0 and an exact duplicate ("a", 2.0 at indices 0 and
    // 10).
    const QList<Row> rows = {{"a", 2.0},         {"a", -1.0},         {"ab", 0.0},  {QVariant(), 5.0},
                             {"A", 1.0},         {"á", 0.0},          {"a b", 3.0}, {"a\x01", 0.0},
                             {"a", QVariant()},  {"", 0.0},           {"a", 2.0},   {"abcdefghij", 1.0},
                             {"abcdefghi", 1.0}, {"abcdefghij", 0.5}, {"ab", -0.0}};
    // Text by Czech collation decides; only on a tie does the number, compared in binary, break
    // it.
    auto compareRows = [](const Row &x, const Row &y) {
        const int c = Value::compare(x.text, y.text, FieldType::Text, Collation::Czech);
        return c != 0 ? c : Value::compare(x.number, y.number, FieldType::Number, Collation::Binary);
    };
    auto key = [](const Row &r) {
        return Value::sortKey(r.text, FieldType::Text, Collation::Czech) +
               Value::sortKey(r.number, FieldType::Number, Collation::Binary);
    };
    // The many-row sort over the same keys gives the comparator's order, ties in their first order.
    KeyOrder keys;
    for (const Row &r : rows)
        keys.add(key(r));
    // Expected order is the row indices sorted stably by the comparator, so the duplicates keep
    // index 0 before 10.
    QList<int> expected(rows.size());
    std::iota(expected.begin(), expected.end(), 0);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](int a, int b) { return compareRows(rows.at(a), rows.at(b)) < 0; });
    // KeyOrder::sorted returns indices in the order the keys were added, so they compare directly
    // with expected.
    const std::vector<int> sorted = keys.sorted();
    QCOMPARE(QList<int>(sorted.begin(), sorted.end()), expected);

    // All 15 × 15 pairs, each pair in both directions, so the keys must reproduce the comparator's
    // sign, not just a consistent order.
    for (const Row &x : rows)
        for (const Row &y : rows) {
            const int byKeys = key(x) < key(y) ? -1 : (key(y) < key(x) ? 1 : 0);
            const int c = compareRows(x, y);
            QVERIFY2(byKeys == (c < 0 ? -1 : (c > 0 ? 1 : 0)),
                     qPrintable(QStringLiteral("%1/%2 vs %3/%4")
                                    .arg(x.text.toString(), x.number.toString(), y.text.toString(),
                                         y.number.toString())));
        }
}

void TestValue::numbersForPeople_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");

    // Displayed numbers use a decimal comma and, with grouping, a non-breaking space, as in 1 234
    // 567,89.
    QTest::newRow("three decimals") << 1.5 << "0.000"
                                    << "1,500";
    // "###0" has no decimals, so 1234.4 shows as 1234.
    QTest::newRow("whole") << 1234.4 << "###0"
                           << "1234";
    QTest::newRow("grouped") << 1234567.891 << "#,##0.00" << QStringLiteral("1\u00a0234\u00a0567,89");
    // -0.001 rounded to two decimals shows as "0,00", with no minus sign.
    QTest::newRow("negative rounding to zero") << -0.001 << "0.00"
                                               << "0,00";
    // Without a format a fraction is shown as needed ("2,25") and a whole number without decimals
    // ("3").
    QTest::newRow("no format fraction") << 2.25 << ""
                                        << "2,25";
    QTest::newRow("no format whole") << 3.0 << ""
                                     << "3";
}

void TestValue::numbersForPeople()
{
    QFETCH(double, value);
    QFETCH(QString, format);
    QFETCH(QString, text);
    QCOMPARE(Value::toDisplay(value, FieldType::Number, Formats(), format), text);
    // What is shown reads back to the value (up to the format's decimals).
    const std::optional<QVariant> back =
        Value::toTyped(Value::toDisplay(value, FieldType::Number, Formats()), FieldType::Number, Formats());
    QVERIFY(back);
    QCOMPARE(back->toDouble(), value);
}

// Runs the tests without a GUI application; the moc include provides the Q_OBJECT code for the
// class declared in this file.
QTEST_GUILESS_MAIN(TestValue)
#include "tst_value.moc"
