// What the storage tells the truth about: configuration and database files it cannot use, tables that
// are not what the program expects, limits of SQLite, and two workstations writing at once.
#include "AliasConfig.h"
#include "EngineError.h"
#include "EngineFixture.h"
#include "Table.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtTest>
#include <atomic>
#include <thread>

using namespace lerk;
using namespace lerk::test;

namespace {

// SHA-1 of the file's bytes, or an empty array when it cannot be opened, for example when it is
// missing or a directory; before/after comparisons therefore also cover those cases.
QByteArray fileDigest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

// Replaces the file's content and fails the test if it cannot be opened or not every byte is
// written.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Runs f and returns the engine error it throws; fails the test when it throws none.
template <typename F> EngineError errorOf(F &&f)
{
    // Any other exception type passes through to the test framework untouched.
    try {
        f();
    } catch (const EngineError &e) {
        return e;
    }
    // Code -1 marks "nothing was thrown", which is why some tests check for code != -1.
    return EngineError(-1, QStringLiteral("no error"));
}

} // namespace

class TestStorage : public QObject
{
    Q_OBJECT

private slots:
    void unknownDoubleQuotedNameIsAnError();
    void nativeReadsCheckTheirValues();
    void secondWriterWaitsForTheFirst();
    void busyIsToldInCzech();

    void badConfiguration_data();
    void badConfiguration();
    void relativePathBelongsToTheConfiguration();

    void badDataDirectory_data();
    void badDataDirectory();

    void tableUnlikeTheExpectedOne_data();
    void tableUnlikeTheExpectedOne();

    void limitErrors_data();
    void limitErrors();
};

void TestStorage::unknownDoubleQuotedNameIsAnError()
{
    EngineFixture f;
    // The table gets one row, so a misread column name would answer a row instead of failing.
    f.deva().createTable(tables::os());
    insertRows(f.deva(), QStringLiteral("Os"), {QStringLiteral("OS")}, {{"01"}});
    // SQLite's default would read "ODSTRANENO" as the text 'ODSTRANENO' and answer one row.
    const EngineError e =
        errorOf([&] { selectRows(f.deva(), QStringLiteral("SELECT \"ODSTRANENO\" FROM \"Os\"")); });
    QCOMPARE(e.code(), ErrorCode::UnknownField);
    QVERIFY2(e.message().contains(QStringLiteral("ODSTRANENO")), qPrintable(e.message()));
    // The same through the native row reader.
    const EngineError native = errorOf([&] {
        // forEachRow takes the SQL, the bound values, the column types and a callback that
        // receives each row as a QVariant array.
        f.deva().forEachRow(QStringLiteral("SELECT count(*) FROM \"Os\" WHERE \"ODSTRANENO\" = 0"), {},
                            {FieldType::Integer}, [](QVariant *) {});
    });
    QCOMPARE(native.code(), ErrorCode::UnknownField);
}

void TestStorage::nativeReadsCheckTheirValues()
{
    EngineFixture f;
    QVariantList got;
    // Binds the given values to the two placeholders and collects the single text column of each
    // row.
    auto read = [&](const QVariantList &binds) {
        got.clear();
        f.deva().forEachRow(QStringLiteral("SELECT ? || '-' || ?"), binds, {FieldType::Text},
                            [&](QVariant *v) { got << v[0]; });
    };
    read({QStringLiteral("a"), QStringLiteral("b")});
    QCOMPARE(got, QVariantList{QStringLiteral("a-b")});
    // One value short would otherwise run with the second placeholder empty and answer a null.
    QVERIFY(errorOf([&] { read({QStringLiteral("a")}); }).code() != -1);
    // Too many values is refused as well as too few.
    QVERIFY(errorOf([&] { read({1, 2, 3}); }).code() != -1);
}

void TestStorage::secondWriterWaitsForTheFirst()
{
    EngineFixture f;
    Database &first = f.deva();
    first.createTable(tables::os());
    insertRows(first, QStringLiteral("Os"), {QStringLiteral("OS"), QStringLiteral("STREDISKO")},
               {{"01", "Praha"}});

    // The first workstation reads in its transaction and writes after the second has begun to write:
    // with a transaction that takes the write lock only at its first write, the two would block each
    // other and the first would get "busy" at once, whatever the timeout.
    first.begin();
    QCOMPARE(selectValue(first, QStringLiteral("SELECT count(*) FROM Os")).toInt(), 1);

    // The flags are atomics because both threads touch them; secondError is written only by the
    // thread and read only after join.
    std::atomic<bool> secondBegun{false};
    std::atomic<bool> secondDone{false};
    QString secondError;
    const QString dir = f.path(QStringLiteral("devareru"));
    std::thread other([&] {
        try {
            // The second connection opens the same database file on its own, as another
            // workstation would.
            Database second(dir, Session::databaseFileName(QStringLiteral("DevaReru")));
            secondBegun = true;
            Transaction t(second);
            second.exec(QStringLiteral("INSERT INTO Os (OS, STREDISKO) VALUES ('02', 'Brno')"));
            t.commit();
        } catch (const EngineError &e) {
            secondError = e.message();
        }
        secondDone = true;
    });
    // Polls until the thread has opened its connection, so the wait below measures the write it
    // then attempts.
    QTRY_VERIFY(secondBegun.load());
    QTest::qWait(300); // the second is now trying to write
    // After 300 ms the second writer must still be waiting on the first's lock rather than having
    // failed or finished.
    QVERIFY(!secondDone.load());
    // If the first write throws, the test rolls back and joins before failing, because destroying
    // a joinable std::thread ends the process.
    try {
        first.exec(QStringLiteral("UPDATE Os SET STREDISKO = 'Praha 1' WHERE OS = '01'"));
        first.commit();
    } catch (const EngineError &e) {
        first.rollback();
        other.join();
        QFAIL(qPrintable(QStringLiteral("the first writer failed: ") + e.message()));
    }
    other.join();
    // The second writer got through once the first committed, and both changes are in the table.
    QVERIFY2(secondError.isEmpty(), qPrintable(secondError));
    QCOMPARE(rowsAsText(selectRows(first, QStringLiteral("SELECT OS, STREDISKO FROM Os ORDER BY OS"))),
             (QStringList{QStringLiteral("01|Praha 1"), QStringLiteral("02|Brno")}));
}

void TestStorage::busyIsToldInCzech()
{
    EngineFixture f;
    f.deva().createTable(tables::os());
    // A second connection takes an exclusive lock, so every attempt on the fixture's connection
    // meets a locked database.
    Database holder(f.path(QStringLiteral("devareru")),
                    Session::databaseFileName(QStringLiteral("DevaReru")));
    holder.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    f.deva().exec(QStringLiteral("PRAGMA busy_timeout = 100")); // the test need not wait seconds
    // Three ways in are tried: beginning a transaction, a read through Qt and a read through the
    // native reader. Each must report Busy with the Czech text.
    for (const auto &attempt : std::initializer_list<std::function<void()>>{
             [&] { f.deva().begin(); }, [&] { selectRows(f.deva(), QStringLiteral("SELECT * FROM Os")); },
             [&] { f.deva().forEachRow(QStringLiteral("SELECT * FROM Os"), {}, {}, [](QVariant *) {}); }}) {
        const EngineError e = errorOf(attempt);
        QCOMPARE(e.code(), ErrorCode::Busy);
        QVERIFY2(e.message().startsWith(QStringLiteral("Data jsou právě zamčena jinou stanicí.")),
                 qPrintable(e.message()));
    }
    // A begin that failed on the lock must leave no transaction open.
    QCOMPARE(f.deva().transactionDepth(), 0);
    // Releases the lock so the fixture can close its database.
    holder.exec(QStringLiteral("ROLLBACK"));
}

void TestStorage::badConfiguration_data()
{
    // The reason column holds part of the expected message.
    QTest::addColumn<QByteArray>("content"); // empty: aliases.ini is a directory
    QTest::addColumn<QString>("reason");

    const QByteArray good = "[DevaReru]\nPATH=/srv/data\nDRIVER=SQLITE\n";
    // The bytes start like a database file's header and go on with bytes that are not text.
    QTest::newRow("binary") << QByteArray("SQLite format 3\0\x10\x00\x01\x01", 21) + QByteArray(200, '\x7f')
                            << QStringLiteral("binární");
    QTest::newRow("empty") << QByteArray("\n  \n") << QStringLiteral("prázdný");
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    // The same valid content as UTF-16 is refused with or without a byte order mark, in either
    // byte order.
    QTest::newRow("UTF-16 with its mark")
        << QByteArray(utf16.encode(QString::fromUtf8(good))) << QStringLiteral("UTF-16");
    QStringEncoder utf16bare(QStringEncoder::Utf16BE);
    QTest::newRow("UTF-16 without a mark")
        << QByteArray(utf16bare.encode(QString::fromUtf8(good))) << QStringLiteral("UTF-16");
    // A byte that is not UTF-8 must be reported with the line it stands on.
    QTest::newRow("Windows-1250") << QByteArray("[DevaReru]\nPATH=/srv/\xe8\x61sti\n")
                                  << QStringLiteral("řádek 2");
    QTest::newRow("a line without =")
        << QByteArray("[DevaReru]\nPATH /srv/data\n") << QStringLiteral("řádek 2");
    QTest::newRow("unclosed section")
        << QByteArray("[DevaReru\nPATH=/srv/data\n") << QStringLiteral("řádek 1");
    // The two alias names differ only in case and still count as the same alias.
    QTest::newRow("alias twice") << good + "\n[devareru]\nPATH=/tmp\n" << QStringLiteral("podruhé");
    QTest::newRow("a directory") << QByteArray() << QStringLiteral("není to soubor");
}

void TestStorage::badConfiguration()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("aliases.ini"));
    // Empty content stands for a directory in place of the file; its digest is then empty.
    if (content.isEmpty())
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("aliases.ini")));
    else
        writeFile(file, content);
    const QByteArray before = fileDigest(file);

    // Building a Session on that directory must throw BadConfig, and the message must name the
    // file and the reason.
    const EngineError e = errorOf([&] { Session session(dir.path()); });
    QCOMPARE(e.code(), ErrorCode::BadConfig);
    QVERIFY2(e.message().contains(file), qPrintable(e.message()));
    QVERIFY2(e.message().contains(reason), qPrintable(e.message()));

    // Nothing reads it as an empty configuration and writes the defaults over it.
    QVERIFY_THROWS_EXCEPTION(EngineError, AliasConfig(dir.path()));
    // The file's bytes are the same as before.
    QCOMPARE(fileDigest(file), before);
}

void TestStorage::relativePathBelongsToTheConfiguration()
{
    QTemporaryDir root;
    const QString config = root.filePath(QStringLiteral("config"));
    QVERIFY(QDir().mkpath(config + QStringLiteral("/data")));
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("elsewhere/data"))));
    // The file starts with a UTF-8 byte order mark. Both paths are relative, one of them leading
    // out of the configuration directory.
    writeFile(config + QStringLiteral("/aliases.ini"),
              "\xEF\xBB\xBF[DevaReru]\nPATH=data\nDRIVER=SQLITE\n[LerkLO]\nPATH=../dataLO\n");
    // Started from another directory that has a data/ of its own.
    const QString cwd = QDir::currentPath();
    // The working directory is switched to elsewhere/, which has a data/ of its own, so a path
    // resolved against it would land there.
    QVERIFY(QDir::setCurrent(root.filePath(QStringLiteral("elsewhere"))));
    AliasConfig aliases(config);
    // Relative paths resolve against the configuration directory: "data" becomes config/data and
    // "../dataLO" becomes root/dataLO.
    QCOMPARE(aliases.path(QStringLiteral("DevaReru")), config + QStringLiteral("/data"));
    QCOMPARE(aliases.path(QStringLiteral("LerkLO")), root.filePath(QStringLiteral("dataLO")));
    // params() keeps the line as written, not the resolved path.
    QCOMPARE(aliases.params(QStringLiteral("DevaReru")).first(), QStringLiteral("PATH=data"));
    {
        // The session lives only in this block, so it is destroyed before the working directory is
        // restored and the files are checked.
        Session session(config);
        session.database(QStringLiteral("DevaReru"), Database::OpenMode::CreateIfMissing);
    }
    QVERIFY(QDir::setCurrent(cwd));
    // The database was created under the configuration's data/ and not under the working
    // directory's.
    QVERIFY(QFile::exists(config + QStringLiteral("/data/lerk-data.sqlite")));
    QVERIFY(!QFile::exists(root.filePath(QStringLiteral("elsewhere/data/lerk-data.sqlite"))));
}

void TestStorage::badDataDirectory_data()
{
    // kind is a keyword that badDataDirectory turns into one way of spoiling the alias's directory
    // or file.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    QTest::newRow("no directory") << "missing" << ErrorCode::NoDirectory << "neexistuje";
    QTest::newRow("a file for the directory") << "path is a file" << ErrorCode::NoDirectory << "není adresář";
    QTest::newRow("no database") << "no database" << ErrorCode::NoDatabase << "není databáze programu";
    QTest::newRow("text file") << "text" << ErrorCode::Damaged << "není databáze programu";
    QTest::newRow("foreign header") << "header" << ErrorCode::Damaged << "není databáze programu";
    QTest::newRow("cut-off copy") << "truncated" << ErrorCode::Damaged << "poškozená databáze";
    QTest::newRow("cut within the first page")
        << "truncated early" << ErrorCode::Damaged << "poškozená databáze";
    QTest::newRow("directory for the file") << "file is a directory" << ErrorCode::Damaged << "není soubor";
}

void TestStorage::badDataDirectory()
{
    QFETCH(QString, kind);
    QFETCH(int, code);
    QFETCH(QString, text);

    EngineFixture f;
    const QString dir = f.path(QStringLiteral("devareru"));
    const QString file = QDir(dir).filePath(QStringLiteral("lerk-data.sqlite"));
    // These kinds start from a real database with 2000 rows, so the file grows past eight
    // 4096-byte pages before it is spoiled.
    if (kind == QLatin1String("text") || kind == QLatin1String("header") ||
        kind.startsWith(QLatin1String("trunc"))) {
        {
            Database db(dir, QStringLiteral("lerk-data.sqlite"), Database::OpenMode::CreateIfMissing);
            db.createTable(tables::zavady());
            QList<QVariantList> rows;
            for (int i = 0; i < 2000; ++i)
                rows << QVariantList{QStringLiteral("%1").arg(i), "01",
                                     QStringLiteral("výtluk číslo %1").arg(i)};
            insertRows(db, QStringLiteral("Zavady"),
                       {QStringLiteral("CISLO"), QStringLiteral("OS"), QStringLiteral("ZAVADA")}, rows);
        }
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.size() > 8 * 4096);
        if (kind == QLatin1String("text")) {
            // The database is replaced by a few lines of semicolon-separated text.
            QVERIFY(f.resize(0));
            f.write("CISLO;OS;DATUM\n12;01;3.5.2008\n");
        } else if (kind == QLatin1String("header")) {
            // Only the start of the file is overwritten; the rest stays as it was.
            f.write("Not SQLite at all");
        } else {
            // "truncated" keeps half the file, while "truncated early" keeps 1000 bytes, less than
            // one 4096-byte page.
            QVERIFY(f.resize(kind == QLatin1String("truncated") ? f.size() / 2 : 1000));
        }
    } else if (kind == QLatin1String("missing")) {
        QVERIFY(QDir(dir).removeRecursively());
    } else if (kind == QLatin1String("path is a file")) {
        QVERIFY(QDir(dir).removeRecursively());
        // The directory's path now holds a plain file.
        writeFile(dir, "data");
    } else if (kind == QLatin1String("file is a directory")) {
        QVERIFY(QDir(dir).mkdir(QStringLiteral("lerk-data.sqlite")));
    }
    // The state is recorded before the open, so the checks below can show that a failed open
    // created and changed nothing.
    const QByteArray before = fileDigest(file);
    const bool existed = QFileInfo::exists(file);

    const EngineError e = errorOf([&] { f.session().database(QStringLiteral("DevaReru")); });
    QVERIFY2(e.code() == code, qPrintable(QStringLiteral("%1: %2").arg(e.code()).arg(e.message())));
    QVERIFY2(e.message().contains(text), qPrintable(e.message()));
    // The message names the directory for NoDirectory and the file otherwise, though NoDatabase
    // may name the directory instead.
    QVERIFY2(e.message().contains(code == ErrorCode::NoDirectory ? dir : file) ||
                 (code == ErrorCode::NoDatabase && e.message().contains(dir)),
             qPrintable(e.message()));
    // Nothing was created or changed.
    QCOMPARE(QFileInfo::exists(file), existed);
    QCOMPARE(fileDigest(file), before);
    // A failed open must not leave the alias open in the session.
    QVERIFY(!f.session().isOpen(QStringLiteral("DevaReru")));
}

void TestStorage::tableUnlikeTheExpectedOne_data()
{
    // change says how the stored table differs from the expected one, and column is the name the
    // error must mention.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("column");

    QTest::newRow("missing column") << "drop ODSTRANENO"
                                    << "ODSTRANENO";
    QTest::newRow("missing key column") << "drop CISLO"
                                        << "CISLO";
    QTest::newRow("column of another type") << "ODSTRANENO text"
                                            << "ODSTRANENO";
    QTest::newRow("text of another size") << "ZAVADA 20"
                                          << "ZAVADA";
    QTest::newRow("unknown column") << "add POZNAMKA"
                                    << "POZNAMKA";
}

void TestStorage::tableUnlikeTheExpectedOne()
{
    QFETCH(QString, change);
    QFETCH(QString, column);

    EngineFixture f;
    const TableDef expected = tables::zavady();
    TableDef stored = expected;
    // The second word of change: the column to drop or add, or for a type change, "text" or a
    // size.
    const QString name = change.section(QLatin1Char(' '), 1, 1);
    if (change.startsWith(QLatin1String("drop"))) {
        stored.fields.removeIf([&](const FieldDef &d) { return d.name == name; });
    } else if (change.startsWith(QLatin1String("add"))) {
        stored.fields << textField(name, 10);
    } else {
        // "ODSTRANENO text" makes the column text with size 0, while "ZAVADA 20" makes it text
        // with size 20.
        for (FieldDef &d : stored.fields)
            if (d.name == change.section(QLatin1Char(' '), 0, 0)) {
                d.type = FieldType::Text;
                d.size = change.section(QLatin1Char(' '), 1, 1) == QLatin1String("text") ? 0 : 20;
            }
    }
    f.deva().createTable(stored);
    // One row is inserted so the table is not empty when it is checked.
    f.deva().exec(QStringLiteral("INSERT INTO Zavady (OS) VALUES ('01')"));
    // Registers the definitions the alias must match; Table::open compares the stored table
    // against them.
    f.session().setExpectedTables(QStringLiteral("DevaReru"), {expected});

    Table t(f.session(), QStringLiteral("DevaReru"), QStringLiteral("zavady"));
    // The open must throw SchemaMismatch naming the quoted table and the column that differs, and
    // must leave the table inactive.
    const EngineError e = errorOf([&] { t.open(); });
    QCOMPARE(e.code(), ErrorCode::SchemaMismatch);
    QVERIFY2(e.message().contains(QStringLiteral("\"Zavady\"")), qPrintable(e.message()));
    QVERIFY2(e.message().contains(column), qPrintable(e.message()));
    QVERIFY(!t.isActive());
    // The same answer every time, not only the first.
    QCOMPARE(errorOf([&] { f.deva().tableDef(QStringLiteral("Zavady")); }).code(), ErrorCode::SchemaMismatch);
    // A table as expected opens.
    f.deva().createTable(tables::os());
    // The expected list now also holds Os, which was created from its own definition, so it
    // matches.
    f.session().setExpectedTables(QStringLiteral("DevaReru"), {expected, tables::os()});
    Table os(f.session(), QStringLiteral("DevaReru"), QStringLiteral("Os"));
    os.open();
    QVERIFY(os.isActive());
}

void TestStorage::limitErrors_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("binds");
    QTest::addColumn<QString>("czech");
    QTest::addColumn<bool>("throughQt"); // besides the native reader

    // Each statement is made longer than a megabyte with a comment, the way a generated one would be.
    const QString padding = QStringLiteral("/* %1 */ ").arg(QString(1 << 20, QLatin1Char('x')));
    // 1200 ones joined by " + " make an expression tree deeper than the engine accepts.
    QStringList plus(1200, QStringLiteral("1"));
    QTest::newRow("expression tree") << QStringLiteral("SELECT ") + plus.join(QStringLiteral(" + ")) + padding
                                     << QVariantList() << QStringLiteral("Výraz je příliš složitý") << true;
    // 300 nested parentheses fill the parser's stack.
    QTest::newRow("parser stack") << QStringLiteral("SELECT ") + QString(300, QLatin1Char('(')) +
                                         QStringLiteral("1") + QString(300, QLatin1Char(')')) + padding
                                  << QVariantList() << QStringLiteral("Příkaz je příliš složitý") << true;
    // A bound pattern of 60000 '%' characters is longer than a LIKE pattern may be.
    QTest::newRow("LIKE pattern") << QStringLiteral("SELECT 'abc' LIKE ? ") + padding
                                  << QVariantList{QString(60000, QLatin1Char('%'))}
                                  << QStringLiteral("Vzor pro porovnání textu") << true;
    // Qt counts numbered placeholders itself and stops before SQLite sees them.
    QTest::newRow("SQL variables") << QStringLiteral("SELECT ?1 + ?1000000 ") + padding << QVariantList()
                                   << QStringLiteral("příliš mnoho hodnot") << false;
    // Asks for a zero-filled blob of 2000000000 bytes.
    QTest::newRow("string too big") << QStringLiteral("SELECT zeroblob(2000000000) ") + padding
                                    << QVariantList() << QStringLiteral("příliš dlouhá") << true;
}

void TestStorage::limitErrors()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, binds);
    QFETCH(QString, czech);
    QFETCH(bool, throughQt);

    EngineFixture f;
    // Path 0 goes through Qt and path 1 through the native reader; rows marked false for throughQt
    // start at 1.
    for (int path = throughQt ? 0 : 1; path < 2; ++path) {
        const EngineError e = errorOf([&] {
            if (path == 0)
                selectRows(f.deva(), sql, binds);
            else
                f.deva().forEachRow(sql, binds, {FieldType::Integer}, [](QVariant *) {});
        });
        QCOMPARE(e.code(), ErrorCode::Limit);
        // excerpt keeps the failure output to 2000 characters of the long message.
        QVERIFY2(e.message().contains(czech), qPrintable(excerpt(e.message(), 2000)));
        // The statement is quoted, but only its start.
        QVERIFY2(e.message().contains(QStringLiteral("Příkaz: SELECT")),
                 qPrintable(excerpt(e.message(), 2000)));
        // The message ends with U+2026, marking where the quoted statement was cut.
        QVERIFY2(e.message().endsWith(QChar(0x2026)), qPrintable(excerpt(e.message(), 2000)));
        QVERIFY2(e.message().size() < 600, qPrintable(excerpt(e.message(), 2000)));
    }
}

QTEST_GUILESS_MAIN(TestStorage)
#include "tst_storage.moc"
