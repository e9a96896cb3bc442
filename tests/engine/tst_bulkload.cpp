// A file moved into a table straight (LocalSql's INSERT ... SELECT from a file without a condition,
// BatchMove's append) gives the rows the statement path over a scratch table gives, keeps the table's
// indexes as they were (dropped and built again only while an empty table is loaded), and a load refused
// at any row leaves the table, its indexes and the connection's settings as they were.

#include "BatchMove.h"
#include "EngineError.h"
#include "EngineFixture.h"
#include "LocalSql.h"

#include <QFile>
#include <QTest>
#include <optional>

using namespace lerk;
using namespace lerk::test;

namespace {

const QString Table = QStringLiteral("Prijem");
const QStringList Columns = {"CISLO", "OS", "DATUM", "PORADI", "KM", "ODSTRANENO", "POPIS"};

TableDef prijem()
{
    TableDef def;
    def.name = Table;
    def.fields = {textField(QStringLiteral("CISLO"), 5),
                  textField(QStringLiteral("OS"), 2),
                  field(QStringLiteral("DATUM"), FieldType::Date),
                  field(QStringLiteral("PORADI"), FieldType::Short),
                  field(QStringLiteral("KM"), FieldType::Number),
                  field(QStringLiteral("ODSTRANENO"), FieldType::Logical),
                  textField(QStringLiteral("POPIS"), 20),
                  field(QStringLiteral("IN"), FieldType::AutoInc)};
    IndexDef popis;
    popis.name = QStringLiteral("Popis");
    popis.fields = {QStringLiteral("POPIS")};
    popis.caseInsensitive = true;
    IndexDef os;
    os.name = QStringLiteral("OsDatum");
    os.fields = {QStringLiteral("OS"), QStringLiteral("DATUM")};
    os.descending = true;
    def.indexes = {uniqueIndex(QStringLiteral("Klic"), {QStringLiteral("CISLO"), QStringLiteral("OS")}),
                   popis, os};
    return def;
}

// The file: the destination's fields but IN, in the types a file reader hands over.
TableDef fileDef()
{
    TableDef def = prijem();
    def.name = QStringLiteral("PRIJEM");
    def.fields.removeLast();
    def.indexes.clear();
    return def;
}

// Rows of every shape a reader hands over: typed values of the field's own type, empty ones, and input
// text that only the general conversion reads (a date, numbers and a logical value written as text).
QList<QVariantList> sampleRows()
{
    const QVariant none;
    return {
        {"1", "01", QDate(2008, 5, 3), qlonglong(3), 1.5, true, "Výtluk"},
        {"it's", "02", QDate(1999, 12, 31), none, qlonglong(2), false, ""},
        {"4", "02", "3.5.2008", "7", "1,5", "A", "  mezery  "},
        {"5", none, QDate(2008, 2, 29), 12.0, qlonglong(0), none, none},
        {"6", "01", QDate(1, 1, 1), qlonglong(-32768), -0.25, false, "výtluk"},
    };
}

class RowsReader : public FileTableReader
{
public:
    RowsReader(QList<QVariantList> rows, int failAt, std::function<void(int)> onRow)
        : m_rows(std::move(rows)), m_failAt(failAt), m_onRow(std::move(onRow))
    {}
    TableDef definition() const override { return fileDef(); }
    void readRows(const std::function<void(const QVariantList &)> &sink) override
    {
        for (int i = 0; i < m_rows.size(); ++i) {
            if (i == m_failAt)
                throw EngineError(ErrorCode::Io, QStringLiteral("Soubor \"PRIJEM.BLK\" je poškozený."));
            if (m_onRow)
                m_onRow(i);
            sink(m_rows.at(i));
        }
    }

private:
    QList<QVariantList> m_rows;
    int m_failAt;
    std::function<void(int)> m_onRow;
};

// What "the table as it was" means: every row with its hidden columns and the storage class of the
// converted values, the indexes as created, and the connection's page cache.
struct State
{
    QStringList rows;
    QStringList indexes;
    QVariant cache;
    bool operator==(const State &) const = default;
};

// The indexes as SQLite lists them for the table, and as they were created.
QStringList indexList(Database &db)
{
    return rowsAsText(selectRows(db, QStringLiteral("SELECT name, \"unique\", origin, partial FROM "
                                                    "pragma_index_list('Prijem') ORDER BY name"))) +
           rowsAsText(selectRows(
               db,
               QStringLiteral(
                   "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? ORDER BY name"),
               {Table}));
}

State stateOf(Database &db)
{
    return {rowsAsText(selectRows(db, QStringLiteral("SELECT *, typeof(DATUM), typeof(PORADI), typeof(KM), "
                                                     "typeof(ODSTRANENO) FROM Prijem ORDER BY rowid"))),
            indexList(db), selectValue(db, QStringLiteral("PRAGMA cache_size"))};
}

// The part of a message before the statement it quotes.
QString withoutStatement(const QString &message)
{
    return message.section(QStringLiteral(" Příkaz: "), 0, 0);
}

} // namespace

class TestBulkLoad : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sameRowsAsStatementPath_data();
    void sameRowsAsStatementPath();
    void refusedLoadChangesNothing_data();
    void refusedLoadChangesNothing();
    void failureInsideCallersTransaction();
    void readerOpenOnTheConnection();

private:
    enum class Path { Statement, LocalSqlLoad, BatchMoveLoad };
    // Runs the move of the file into the table by one of the paths; the statement path is kept by a
    // condition that every row passes.
    int move(Path path);
    void fill(bool prefilled);

    std::unique_ptr<EngineFixture> m_fx;
    QString m_file;
    QList<QVariantList> m_rows;
    int m_failAt = -1;
    std::function<void(int)> m_onRow;
};

void TestBulkLoad::init()
{
    m_fx = std::make_unique<EngineFixture>();
    m_fx->deva().createTable(prijem());
    m_file = m_fx->filesDir() + QStringLiteral("/PRIJEM.BLK");
    QFile marker(m_file);
    QVERIFY(marker.open(QIODevice::WriteOnly));
    m_rows = sampleRows();
    m_failAt = -1;
    m_onRow = nullptr;
    m_fx->session().readers().registerReader(QStringLiteral("blk"), [this](const QString &) {
        return std::unique_ptr<FileTableReader>(new RowsReader(m_rows, m_failAt, m_onRow));
    });
}

void TestBulkLoad::cleanup()
{
    m_fx.reset();
}

void TestBulkLoad::fill(bool prefilled)
{
    if (prefilled)
        insertRows(m_fx->deva(), Table, {"CISLO", "OS", "DATUM", "POPIS"},
                   {{"9", "09", QDate(2007, 1, 2), "stará"}, {"1", "02", QDate(2007, 1, 3), "jiná"}});
}

int TestBulkLoad::move(Path path)
{
    if (path == Path::BatchMoveLoad)
        return moveFileToTable(m_fx->session(), m_fx->deva(), m_file, Table, BatchMode::Append);
    QStringList lines = {QStringLiteral("INSERT INTO Prijem (%1)").arg(Columns.join(',')),
                         QStringLiteral("SELECT %1 FROM \"%2\"").arg(Columns.join(','), m_file)};
    if (path == Path::Statement)
        lines << QStringLiteral("WHERE CISLO IS NOT NULL OR CISLO IS NULL");
    return LocalSql(m_fx->session(), QStringLiteral("DevaReru")).execute(lines);
}

void TestBulkLoad::sameRowsAsStatementPath_data()
{
    QTest::addColumn<bool>("prefilled");
    QTest::addColumn<int>("path");
    QTest::addColumn<bool>("emptyFile");
    for (const bool prefilled : {false, true}) {
        const char *table = prefilled ? "filled table" : "empty table";
        QTest::addRow("%s, LocalSql", table) << prefilled << int(Path::LocalSqlLoad) << false;
        QTest::addRow("%s, BatchMove", table) << prefilled << int(Path::BatchMoveLoad) << false;
        QTest::addRow("%s, empty file", table) << prefilled << int(Path::LocalSqlLoad) << true;
    }
}

void TestBulkLoad::sameRowsAsStatementPath()
{
    QFETCH(bool, prefilled);
    QFETCH(int, path);
    QFETCH(bool, emptyFile);

    Database &db = m_fx->deva();
    fill(prefilled);
    if (emptyFile)
        m_rows.clear();
    const State before = stateOf(db);
    State expected;
    {
        Transaction tx(db); // rolled back: the statement path only tells what the rows must be
        QCOMPARE(move(Path::Statement), m_rows.size());
        expected = stateOf(db);
    }
    QCOMPARE(stateOf(db), before);
    QCOMPARE(expected.rows.size(), before.rows.size() + m_rows.size());

    // Midway, the indexes of an empty table are gone (built once after the rows), a filled table's kept.
    int indexesMidway = -1;
    m_onRow = [&](int row) {
        if (row == 2)
            indexesMidway = selectRows(db, QStringLiteral("PRAGMA index_list(Prijem)")).size();
    };
    QCOMPARE(move(Path(path)), m_rows.size());
    QCOMPARE(indexesMidway, emptyFile ? -1 : prefilled ? 3 : 0);
    QCOMPARE(stateOf(db), expected);
    QCOMPARE(db.transactionDepth(), 0);
    QCOMPARE(selectValue(db, "SELECT count(*) FROM sqlite_temp_master WHERE type = 'table'").toInt(), 0);
}

void TestBulkLoad::refusedLoadChangesNothing_data()
{
    QTest::addColumn<bool>("prefilled");
    QTest::addColumn<int>("row"); // the row changed, -1 for none
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<int>("failAt"); // the reader fails before this row, -1 never
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("mentions");

    using namespace ErrorCode;
    for (const bool prefilled : {false, true}) {
        auto row = [prefilled](const char *name, int changed, const QVariantList &values, int failAt,
                               int code, const QStringList &mentions) {
            QTest::addRow("%s, %s", name, prefilled ? "filled table" : "empty table")
                << prefilled << changed << values << failAt << code << mentions;
        };
        // The last row repeats the first one's key: an empty table's unique index refuses it when it is
        // built again, a filled one's at the row.
        row("duplicate key in the file", 4, {"1", "01", QDate(2008, 1, 1), 1, 1.0, true, "znovu"}, -1,
            KeyViolation, {"Porušení klíče", "CISLO", "OS"});
        row("text beyond its length", 3,
            {"5", "03", QDate(2008, 1, 1), 1, 1.0, true, "123456789012345678901"}, -1, ValueTooLong,
            {"POPIS", "20"});
        row("text at its length", 3, {"5", "03", QDate(2008, 1, 1), 1, 1.0, true, "12345678901234567890"}, -1,
            0, {});
        row("not a date half way", 3, {"5", "03", "31.2.2008", 1, 1.0, true, "x"}, -1, InvalidValue,
            {"31.2.2008", "DATUM"});
        row("short out of range", 2, {"5", "03", QDate(2008, 1, 1), qlonglong(32768), 1.0, true, "x"}, -1,
            InvalidValue, {"32768", "PORADI"});
        row("file damaged half way", -1, {}, 3, Io, {"PRIJEM.BLK"});
    }
    // A row already in the table: refused at the row.
    QTest::addRow("key already in the table")
        << true << 0 << QVariantList{"9", "09", QDate(2008, 1, 1), 1, 1.0, true, "x"} << -1
        << int(KeyViolation) << QStringList{"Porušení klíče", "CISLO", "OS"};
}

void TestBulkLoad::refusedLoadChangesNothing()
{
    QFETCH(bool, prefilled);
    QFETCH(int, row);
    QFETCH(QVariantList, values);
    QFETCH(int, failAt);
    QFETCH(int, code);
    QFETCH(QStringList, mentions);

    Database &db = m_fx->deva();
    fill(prefilled);
    if (row >= 0)
        m_rows[row] = values;
    m_failAt = failAt;
    const State before = stateOf(db);

    // The statement path's verdict, to compare with.
    QString statementMessage;
    try {
        Transaction tx(db);
        move(Path::Statement);
    } catch (const EngineError &e) {
        QCOMPARE(e.code(), code);
        statementMessage = withoutStatement(e.message());
    }
    QCOMPARE(stateOf(db), before);

    for (const Path path : {Path::LocalSqlLoad, Path::BatchMoveLoad}) {
        try {
            // A load that goes through is rolled back, so that the next path finds the same table.
            std::optional<Transaction> tx;
            if (code == 0)
                tx.emplace(db);
            QCOMPARE(move(path), m_rows.size());
            QCOMPARE(code, 0);
            QCOMPARE(statementMessage, QString());
            QCOMPARE(rowCount(db, Table), before.rows.size() + m_rows.size());
            QCOMPARE(selectValue(db, QStringLiteral("SELECT count(*) FROM Prijem WHERE POPIS = ?"),
                                 {values.value(6)})
                         .toInt(),
                     1);
            tx.reset();
            QCOMPARE(stateOf(db), before);
            continue;
        } catch (const EngineError &e) {
            QCOMPARE(e.code(), code);
            for (const QString &m : mentions)
                QVERIFY2(e.message().contains(m), qPrintable(e.message()));
            if (path == Path::LocalSqlLoad)
                QCOMPARE(withoutStatement(e.message()), statementMessage);
        }
        QCOMPARE(stateOf(db), before);
        QCOMPARE(db.transactionDepth(), 0);
    }
}

// The DOS import empties the table and loads it in one transaction: a refused load leaves the caller's
// transaction open with the table empty and every index in place, and the caller's rollback brings back
// the rows.
void TestBulkLoad::failureInsideCallersTransaction()
{
    Database &db = m_fx->deva();
    fill(true);
    m_rows[4] = m_rows[0];
    const State before = stateOf(db);
    {
        Transaction tx(db);
        LocalSql sql(m_fx->session(), QStringLiteral("DevaReru"));
        QCOMPARE(sql.execute({QStringLiteral("DELETE FROM Prijem")}), 2);
        try {
            move(Path::LocalSqlLoad);
            QFAIL("no error");
        } catch (const EngineError &e) {
            QCOMPARE(e.code(), int(ErrorCode::KeyViolation));
        }
        QCOMPARE(db.transactionDepth(), 1);
        QCOMPARE(rowCount(db, Table), 0);
        QCOMPARE(indexList(db), before.indexes);
        QCOMPARE(selectValue(db, QStringLiteral("PRAGMA cache_size")), before.cache);
        // The transaction goes on: the same rows without the duplicate load.
        m_rows.removeLast();
        QCOMPARE(move(Path::LocalSqlLoad), 4);
        QCOMPARE(indexList(db), before.indexes);
    }
    QCOMPARE(stateOf(db), before);
}

// SQLite refuses to drop an index while another statement of the connection is reading: the rows then go
// in with the indexes kept, and the load still goes through.
void TestBulkLoad::readerOpenOnTheConnection()
{
    Database &db = m_fx->deva();
    db.createTable(tables::os());
    insertRows(db, QStringLiteral("Os"), {"OS", "STREDISKO"}, {{"01", "Praha"}, {"02", "Brno"}});
    State expected;
    {
        Transaction tx(db);
        QCOMPARE(move(Path::Statement), m_rows.size());
        expected = stateOf(db);
    }
    QSqlQuery reading = db.exec(QStringLiteral("SELECT OS FROM Os"));
    QVERIFY(reading.next());
    int indexesMidway = -1;
    m_onRow = [&](int row) {
        if (row == 2)
            indexesMidway = selectRows(db, QStringLiteral("PRAGMA index_list(Prijem)")).size();
    };
    QCOMPARE(move(Path::LocalSqlLoad), m_rows.size());
    QCOMPARE(indexesMidway, 3);
    QVERIFY(reading.next());
    reading.finish();
    QCOMPARE(stateOf(db), expected);
}

QTEST_GUILESS_MAIN(TestBulkLoad)
#include "tst_bulkload.moc"
