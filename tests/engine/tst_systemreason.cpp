// Every failure the engine reports reaches a person in Czech: the reasons of the system, Qt's files and
// SQLite are mapped, and a table of failing operations shows that none of their English texts leaks.
#include "BatchMove.h"
#include "CzechText.h"
#include "Database.h"
#include "DatabaseFile.h"
#include "EngineError.h"
#include "EngineFixture.h"
#include "SystemReason.h"
#include "TransferFileReader.h"
#include "WholeFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <sqlite3.h>
#include <sys/resource.h>

using namespace lerk;

using Operation = std::function<void(const QDir &dir)>;
// Registers the std::function type so operations can go into a QTest data column.
Q_DECLARE_METATYPE(Operation)

namespace {

// Replaces the file's content and fails the test if it cannot be opened or not every byte is
// written.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A database of the program's shape with some rows, for operations that need a sound one.
void createRegister(const QDir &dir)
{
    // Opens the file with CreateIfMissing and fills it through createSampleTables.
    Database db(dir.path(), QStringLiteral("lerk-data.sqlite"), Database::OpenMode::CreateIfMissing);
    test::tables::createSampleTables(db);
}

// Overwrites the pages after the first: SQLite finds the header sound and the tables damaged.
void damagePages(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.size() > 8192);
    QVERIFY(f.seek(4096));
    // Every byte from offset 4096 to the end is overwritten with the same value; the size check
    // above ensures there is more than one page to overwrite.
    QByteArray noise(int(f.size()) - 4096, '\x5a');
    QCOMPARE(f.write(noise), noise.size());
}

// Lowers the largest file this process may write for the life of the object: writes beyond it fail
// with EFBIG, as on a full disk, instead of ending the process.
class FileSizeLimit
{
public:
    // Saves the current limit and the SIGXFSZ handler, ignores the signal, then lowers only the
    // soft limit and keeps the hard one.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, m_saved.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit before the handler, so the default handler never returns while the
    // lowered limit still holds.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        ::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    sighandler_t m_handler = nullptr;
};

} // namespace

class TestSystemReason : public QObject
{
    Q_OBJECT

private slots:
    void systemReasons_data();
    void systemReasons();
    void fileReasons_data();
    void fileReasons();
    void sqliteReasons_data();
    void sqliteReasons();
    void exceptionReasons();
    void failingOperations_data();
    void failingOperations();
};

void TestSystemReason::systemReasons_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reason");
    QTest::newRow("full disk") << ENOSPC << QStringLiteral("na disku není místo");
    QTest::newRow("quota") << EDQUOT << QStringLiteral("na disku není místo");
    QTest::newRow("file size limit") << EFBIG << QStringLiteral("soubor by byl větší, než systém dovoluje");
    QTest::newRow("permission") << EACCES << QStringLiteral("chybí oprávnění");
    QTest::newRow("read-only disk") << EROFS << QStringLiteral("disk je jen pro čtení");
    QTest::newRow("no such file") << ENOENT << QStringLiteral("soubor nebo složka neexistuje");
    QTest::newRow("busy") << EBUSY << QStringLiteral("soubor právě používá jiný program");
    QTest::newRow("input/output") << EIO << QStringLiteral("chyba vstupu/výstupu disku");
    // A code with no mapping is reported with its number.
    QTest::newRow("unknown") << EDOM << QStringLiteral("chyba systému č. %1").arg(EDOM);
}

// The reason of a code, and the same reason for the text the system or Qt gives instead of the code.
void TestSystemReason::systemReasons()
{
    QFETCH(int, error);
    QFETCH(QString, reason);
    QCOMPARE(systemReason(error), reason);
    // The text of the unmapped code is not checked, only the code itself.
    if (error != EDOM)
        QCOMPARE(reasonOfSystemText(QString::fromLocal8Bit(std::strerror(error))), reason);
    // The same code wrapped in a std::error_code of the generic category gives the same reason.
    QCOMPARE(errorCodeReason(std::error_code(error, std::generic_category())), reason);
}

void TestSystemReason::fileReasons_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("write");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing file") << QStringLiteral("/nonexistent-lerk/x.txt") << false
                                  << QStringLiteral("soubor nebo složka neexistuje");
    // On Linux, /dev/full opens for writing, and every write to it fails with ENOSPC.
    QTest::newRow("full disk") << QStringLiteral("/dev/full") << true
                               << QStringLiteral("na disku není místo");
    // Opening the root directory for writing fails because it is a directory.
    QTest::newRow("folder in the path")
        << QStringLiteral("/") << true << QStringLiteral("v cestě je složka, ne soubor");
}

// Real failures of QFile: Qt's English text becomes the Czech reason.
void TestSystemReason::fileReasons()
{
    QFETCH(QString, path);
    QFETCH(bool, write);
    QFETCH(QString, reason);
    QFile f(path);
    // When the open succeeds, as on /dev/full, the failure comes from the flush of the written
    // bytes; otherwise it comes from the open itself.
    if (f.open(write ? QIODevice::WriteOnly : QIODevice::ReadOnly)) {
        f.write(QByteArray(4096, 'x'));
        QVERIFY(!f.flush());
    }
    // Either way QFile holds an error, and fileReason maps it.
    QVERIFY(f.error() != QFileDevice::NoError);
    QCOMPARE(fileReason(f), reason);
}

void TestSystemReason::sqliteReasons_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("reason");
    QTest::newRow("busy") << SQLITE_BUSY << QStringLiteral("databázi má zamčenou jiná stanice");
    QTest::newRow("full") << SQLITE_FULL << QStringLiteral("disk je plný");
    QTest::newRow("extended write error")
        << SQLITE_IOERR_WRITE << QStringLiteral("chyba při čtení nebo zápisu souboru databáze");
    QTest::newRow("not a database") << SQLITE_NOTADB << QStringLiteral("soubor není databáze programu");
    // 250 has no mapping, so the reason carries the number.
    QTest::newRow("unknown") << 250 << QStringLiteral("chyba databáze č. 250");
}

void TestSystemReason::sqliteReasons()
{
    QFETCH(int, code);
    QFETCH(QString, reason);
    QCOMPARE(sqliteReason(code), reason);
}

void TestSystemReason::exceptionReasons()
{
    // bad_alloc and system_error have their own reasons, the latter through its code; any other
    // exception gets the general text.
    QCOMPARE(exceptionReason(std::bad_alloc()), QStringLiteral("není dost paměti"));
    QCOMPARE(exceptionReason(std::system_error(ENOSPC, std::generic_category())),
             QStringLiteral("na disku není místo"));
    QCOMPARE(exceptionReason(std::runtime_error("boom")), QStringLiteral("neočekávaná chyba programu"));
}

void TestSystemReason::failingOperations_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("reason"); // a part of the message

    const QString dbName = QStringLiteral("lerk-data.sqlite");
    // 8192 bytes of text put where the database file should be.
    QTest::newRow("open a file that is no database") << Operation([dbName](const QDir &dir) {
        writeFile(dir.filePath(dbName), QByteArray(8192, 'x'));
        Database db(dir.path(), dbName);
        db.tableNames();
    }) << ErrorCode::Damaged << QStringLiteral("není databáze");
    QTest::newRow("read a damaged database") << Operation([dbName](const QDir &dir) {
        createRegister(dir);
        damagePages(dir.filePath(dbName));
        // verify must find the damage in the pages after the first, since the header is still
        // sound.
        DatabaseFile::verify(dir.filePath(dbName));
    }) << ErrorCode::Damaged << QStringLiteral("poškozen");
    QTest::newRow("statement the database refuses") << Operation([dbName](const QDir &dir) {
        Database db(dir.path(), dbName, Database::OpenMode::CreateIfMissing);
        // Calls a function the database does not know, so the statement is refused.
        db.exec(QStringLiteral("SELECT neznama_funkce(1)"));
    }) << ErrorCode::General << QStringLiteral("Databáze příkaz odmítla");
    QTest::newRow("copy a database onto a folder") << Operation([](const QDir &dir) {
        createRegister(dir);
        dir.mkdir(QStringLiteral("kopie.sqlite"));
        // A snapshot onto a path held by a directory cannot open its target file.
        DatabaseFile::snapshot(dir.filePath(QStringLiteral("lerk-data.sqlite")),
                               dir.filePath(QStringLiteral("kopie.sqlite")));
    }) << ErrorCode::Io << QStringLiteral("soubor databáze nelze otevřít");
    QTest::newRow("read a transfer file that is no database") << Operation([](const QDir &dir) {
        writeFile(dir.filePath(QStringLiteral("ZavadyE.DB")), QByteArray(8192, 'x'));
        // The reader's constructor throws as soon as it finds the file is no database.
        TransferFileReader reader(dir.filePath(QStringLiteral("ZavadyE.DB")));
    }) << ErrorCode::Io << QStringLiteral("soubor není databáze programu");
    QTest::newRow("write a transfer file onto a folder") << Operation([dbName](const QDir &dir) {
        createRegister(dir);
        Database db(dir.path(), dbName);
        dir.mkdir(QStringLiteral("ZavadyE.DB"));
        // Copying the table to a path held by a directory fails there.
        copyTableToFile(db, QStringLiteral("Zavady"), dir.filePath(QStringLiteral("ZavadyE.DB")));
    }) << ErrorCode::Io << QStringLiteral("v cestě je složka, ne soubor");
    QTest::newRow("replace a whole file on a full disk") << Operation([](const QDir &dir) {
        // Writing 65536 bytes under a 4096-byte limit gets EFBIG, which must come through as the
        // size reason.
        const FileSizeLimit limit(4096);
        WholeFile::write(dir.filePath(QStringLiteral("nastaveni.ini")), QByteArray(65536, 'x'));
    }) << ErrorCode::Io << QStringLiteral("soubor by byl větší, než systém dovoluje");
    QTest::newRow("store rows on a full disk") << Operation([dbName](const QDir &dir) {
        createRegister(dir);
        Database db(dir.path(), dbName);
        const qint64 size = QFileInfo(dir.filePath(dbName)).size();
        // The limit leaves room for only 4096 more bytes, while 64 inserts of 16384 characters
        // each need far more.
        const FileSizeLimit limit(rlim_t(size + 4096));
        db.exec(QStringLiteral("CREATE TABLE Velka (TEXT TEXT)"));
        for (int i = 0; i < 64; ++i)
            db.exec(QStringLiteral("INSERT INTO Velka VALUES (?)"), {QString(16384, QLatin1Char('x'))});
    }) << ErrorCode::Io << QStringLiteral("databáze");
}

void TestSystemReason::failingOperations()
{
    QFETCH(Operation, operation);
    QFETCH(int, code);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    try {
        operation(QDir(dir.path()));
        QFAIL("the operation did not fail");
    } catch (const EngineError &e) {
        // Whatever the operation, the message must contain no English words, must contain Czech
        // letters, must include the expected part, and must carry the expected code.
        QVERIFY2(test::englishWordsIn(e.message()).isEmpty(), qPrintable(e.message()));
        QVERIFY2(test::hasCzechLetters(e.message()), qPrintable(e.message()));
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        QCOMPARE(e.code(), code);
    }
}

QTEST_GUILESS_MAIN(TestSystemReason)
#include "tst_systemreason.moc"
