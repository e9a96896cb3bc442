// Archive and restore of the data directory: the round trip through the window, what the archive holds
// (read by unzip), archives made by zip, empty, broken and hostile archives, the questions and the
// access level, and the same runs through lerk-tool; damaged registers, full disks and killed runs, each
// leaving the register and the last archive as they were; the block-parallel deflate behind the archive,
// read back by zlib, by our restore and by unzip, and files that vanish or shrink while they are archived.

#include "AccessLevel.h"
#include "DataArchive.h"
#include "DatabaseFile.h"
#include "ParallelDeflate.h"
#include "TArchivaceObnovaForm.h"
#include "ToolRun.h"
#include "data/DataFixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <numeric>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

using namespace lerk;
using namespace lerk::test;

namespace {

QByteArray digest(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex();
}

void writeFile(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A zip with the given entries written as named, whatever the names say.
void writeZip(const QString &file, const QList<QPair<QByteArray, QByteArray>> &entries)
{
    int error = 0;
    zip_t *za = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(za);
    for (const auto &[name, content] : entries) {
        zip_source_t *src = zip_source_buffer(za, content.constData(), zip_uint64_t(content.size()), 0);
        QVERIFY(zip_file_add(za, name.constData(), src, ZIP_FL_ENC_UTF_8) >= 0);
    }
    QCOMPARE(zip_close(za), 0);
}

struct ZipEntry
{
    QString name;
    int method;
};

QList<ZipEntry> zipEntries(const QString &file)
{
    QList<ZipEntry> out;
    int error = 0;
    zip_t *za = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &error);
    if (!za)
        return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, zip_uint64_t(i), 0, &st);
        out << ZipEntry{QString::fromUtf8(st.name), st.comp_method};
    }
    zip_discard(za);
    return out;
}

// Content that is neither all alike nor all noise: runs of random bytes between runs of repeated text
// and of copies of earlier content, of lengths that fall across any block boundary.
QByteArray mixedContent(qint64 size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray out;
    out.reserve(size);
    while (out.size() < size) {
        const int length = int(random.bounded(1, 70000));
        switch (random.bounded(3)) {
        case 0:
            for (int i = 0; i < length; ++i)
                out.append(char(random.bounded(256)));
            break;
        case 1: {
            const QByteArray line = QByteArray("Výtluk na úseku II/") +
                                    QByteArray::number(random.bounded(1000)) + " km " +
                                    QByteArray::number(random.bounded(100)) + ";\r\n";
            for (int i = 0; i < length; i += int(line.size()))
                out.append(line);
            break;
        }
        default:
            if (out.size() > 40000) {
                // A copy from up to 32 KiB back: deflate finds it only through the dictionary when the
                // copy starts a block.
                const qsizetype from = out.size() - qsizetype(random.bounded(1000, 32000));
                out.append(out.mid(from, std::min<qsizetype>(length, out.size() - from)));
            }
            break;
        }
    }
    out.truncate(size);
    return out;
}

quint32 crcOf(const QByteArray &bytes)
{
    return quint32(
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
}

// Inflates a raw deflate stream into out; false unless it is exactly one complete stream (not an error,
// not cut short, no bytes after its end).
bool inflateRaw(const QByteArray &stream, QByteArray *out)
{
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK)
        return false;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.constData()));
    zs.avail_in = uInt(stream.size());
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef *>(buffer.data());
        zs.avail_out = uInt(buffer.size());
        rc = inflate(&zs, Z_NO_FLUSH);
        out->append(buffer.constData(), buffer.size() - qsizetype(zs.avail_out));
        if (rc == Z_BUF_ERROR && zs.avail_in == 0)
            break; // the stream stopped before its end
    }
    const bool whole = rc == Z_STREAM_END && zs.avail_in == 0;
    inflateEnd(&zs);
    return whole;
}

// What unzip reads out of an entry, and the CRC its listing shows for it.
QByteArray unzipped(const QString &archive, const QString &entry)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, entry});
    if (!unzip.waitForFinished(60000) || unzip.exitCode() != 0)
        return "unzip failed";
    return unzip.readAllStandardOutput();
}

QString listedCrc(const QString &archive, const QString &entry)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-v"), archive});
    if (!unzip.waitForFinished(60000) || unzip.exitCode() != 0)
        return {};
    // "  Length  Method  Size  Cmpr  Date  Time  CRC-32  Name"
    for (const QString &line : QString::fromUtf8(unzip.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QStringList cells = line.simplified().split(QLatin1Char(' '));
        if (cells.size() >= 8 && cells.mid(7).join(QLatin1Char(' ')) == entry)
            return cells.at(6);
    }
    return {};
}

bool unzipTests(const QString &archive)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-t"), archive});
    return unzip.waitForFinished(60000) && unzip.exitCode() == 0 &&
           unzip.readAllStandardOutput().contains("No errors detected");
}

ParallelDeflate::Settings blocksOf(qint64 blockSize, int threads = 0)
{
    ParallelDeflate::Settings settings = DataArchive::deflateSettings();
    settings.blockSize = blockSize;
    settings.threads = threads;
    return settings;
}

QByteArray fileBytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every entry of a directory with the digest of its content, hidden ones and directories included: two
// equal states are the same files byte for byte, and no scratch copy came or went.
QStringList directoryState(const QString &dir)
{
    QStringList out;
    for (const QFileInfo &info : QDir(dir).entryInfoList(
             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        out << info.fileName() + QLatin1Char(':') +
                   (info.isDir() ? QStringLiteral("dir") : QString::fromLatin1(digest(info.filePath())));
    return out;
}

QStringList scratchEntries(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral(".lerk-*")}, QDir::AllEntries | QDir::Hidden);
}

// A zip entry stored by a Unix archiver as a symbolic link pointing at target.
void writeLinkZip(const QString &file, const QByteArray &name, const QByteArray &target,
                  const QList<QPair<QByteArray, QByteArray>> &others)
{
    int error = 0;
    zip_t *za = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(za);
    zip_source_t *src = zip_source_buffer(za, target.constData(), zip_uint64_t(target.size()), 0);
    const zip_int64_t index = zip_file_add(za, name.constData(), src, ZIP_FL_ENC_UTF_8);
    QVERIFY(index >= 0);
    QCOMPARE(zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                              zip_uint32_t(S_IFLNK | 0777) << 16),
             0);
    for (const auto &[other, content] : others) {
        zip_source_t *s = zip_source_buffer(za, content.constData(), zip_uint64_t(content.size()), 0);
        QVERIFY(zip_file_add(za, other.constData(), s, ZIP_FL_ENC_UTF_8) >= 0);
    }
    QCOMPARE(zip_close(za), 0);
}

// Runs statements on a database file through a connection of its own.
void runSql(const QString &file, const QStringList &statements)
{
    const QString name = QStringLiteral("tst-archive-sql");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        QVERIFY(db.open());
        for (const QString &sql : statements) {
            QSqlQuery q(db);
            QVERIFY2(q.exec(sql), qPrintable(sql + QLatin1Char(' ') + q.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Overwrites the second page of a database with bytes no page has, the file header left sound.
void damagePages(const QString &file)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const QByteArray header = f.read(100);
    const int pageSize = (quint8(header.at(16)) << 8) | quint8(header.at(17));
    QVERIFY(f.size() >= 2 * pageSize);
    QVERIFY(f.seek(pageSize));
    QCOMPARE(f.write(QByteArray(pageSize, '\x5a')), qint64(pageSize));
}

// What quick_check says about a database file, through a connection of its own.
QString quickCheck(const QString &file)
{
    const QString name = QStringLiteral("tst-archive-check");
    QString result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            result = q.exec(QStringLiteral("PRAGMA quick_check")) && q.next() ? q.value(0).toString()
                                                                              : q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

// lerk-tool run with a limit on the size of any file it writes, as a full disk stops it. The signal
// the limit raises is ignored, so that each write fails with an error the program has to notice.
Run toolWithFileLimit(const QStringList &args, qint64 limit)
{
    QProcess p;
    p.setChildProcessModifier([limit] {
        struct rlimit rl;
        rl.rlim_cur = rlim_t(limit);
        rl.rlim_max = rlim_t(limit);
        ::setrlimit(RLIMIT_FSIZE, &rl);
        ::signal(SIGXFSZ, SIG_IGN);
    });
    p.start(QStringLiteral(LERK_TOOL), args);
    Run r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

class tst_Archive : public QObject
{
    Q_OBJECT

    DataFixture f;
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<TArchivaceObnovaForm> window;

    QString dataDir() const { return f.session->aliases().path(DataAlias); }
    QString homePath(const QString &name) const { return QDir(home->path()).filePath(name); }

    // Every row of the register's tables, in a fixed order: "the same tables".
    QStringList tables()
    {
        QStringList out;
        for (const char *sql :
             {"SELECT OS, STREDISKO FROM Os ORDER BY OS", "SELECT OKRUH, OS FROM Okruh ORDER BY OKRUH",
              "SELECT CISLO, OS, DATUM, OKRUH, PZ FROM Protokol ORDER BY CISLO",
              "SELECT CISLO, OS, \"IN\", ODSTRANENO FROM Zavady ORDER BY \"IN\""}) {
            QSqlQuery q = f.db().exec(QString::fromLatin1(sql));
            while (q.next()) {
                QStringList cells;
                for (int c = 0; c < q.record().count(); ++c)
                    cells << q.value(c).toString();
                out << QString::fromLatin1(sql).section(QLatin1Char(' '), 3, 3) + QLatin1Char(':') +
                           cells.join(QLatin1Char('|'));
            }
        }
        return out;
    }

    void setUpData(int level = 3)
    {
        f.setUp(true);
        home = std::make_unique<QTemporaryDir>();
        qputenv("HOME", QFile::encodeName(home->path()));
        Clock::pin(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        f.localDb().exec(QStringLiteral("INSERT INTO PARAM (P_jmeno, P_kod) VALUES ('Svoboda', ?)"), {level});
        f.insert(QStringLiteral("Os"), {QStringLiteral("OS"), QStringLiteral("STREDISKO")},
                 {{"01", "Jihlava"}, {"02", "Třebíč"}});
        f.insert(QStringLiteral("Okruh"), {QStringLiteral("OKRUH"), QStringLiteral("OS")}, {{"J1", "01"}});
        f.insertProtocol(QStringLiteral("1"), QStringLiteral("01"), QDate(2024, 2, 1), QStringLiteral("J1"),
                         2, 1);
        f.insertDefects(QStringLiteral("1"), QStringLiteral("01"), QDate(2024, 2, 1), QStringLiteral("J1"),
                        {true, false});
        f.dm->OpenTables();
        AccessLevel::setLoginLevel(*f.dm, QString::number(level));
    }

    void openWindow()
    {
        window = std::make_unique<TArchivaceObnovaForm>(*f.dm, f.ui);
        window->resize(900, 600);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void clickArchive(const QString &name)
    {
        window->Edit1->setText(name);
        QTest::mouseClick(window->btnCompress, Qt::LeftButton);
    }

    void clickRestore(const QString &name)
    {
        window->Edit3->setText(name);
        QTest::mouseClick(window->btnExtract, Qt::LeftButton);
    }

    bool allTablesOpen() const
    {
        for (Table *t :
             {&f.dm->ParamTable, &f.dm->UzivatelTable, &f.dm->PodnikTable, &f.dm->OSTable, &f.dm->OkruhTable,
              &f.dm->SilniceTable, &f.dm->CDruhTable, &f.dm->ProtokolTable, &f.dm->ZavadyTable})
            if (!t->isActive())
                return false;
        return true;
    }

    Run tool(const QStringList &args)
    {
        f.session->aliases().save();
        return runProgram(QStringLiteral(LERK_TOOL),
                          QStringList{QStringLiteral("--config"), f.session->aliases().configDir()} + args);
    }

private slots:
    void cleanup()
    {
        window.reset();
        f.tearDown();
        home.reset();
    }

    void proposedName_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("name");
        QTest::newRow("one-digit day and month") << QDate(2008, 3, 5) << "zaloha-lerk-5-3-2008.ZIP";
        QTest::newRow("two digits") << QDate(2024, 12, 31) << "zaloha-lerk-31-12-2024.ZIP";
        QTest::newRow("first of October") << QDate(2025, 10, 1) << "zaloha-lerk-1-10-2025.ZIP";
    }
    void proposedName()
    {
        QFETCH(QDate, day);
        QFETCH(QString, name);
        QCOMPARE(DataArchive::proposedName(day, QStringLiteral("/home/referent")),
                 QStringLiteral("/home/referent/") + name);
    }

    // What the window shows when it opens: the data directory, today's proposed name in the home
    // directory, the restore field's default.
    void windowOpens()
    {
        setUpData();
        openWindow();
        QCOMPARE(window->windowTitle(), QStringLiteral("Archivace a obnova dat - adresář data"));
        QCOMPARE(window->Label2->text(), QStringLiteral(" z/do ") + dataDir());
        QCOMPARE(window->Edit1->text(), homePath(QStringLiteral("zaloha-lerk-5-3-2024.ZIP")));
        QCOMPARE(window->Edit3->text(), homePath(QStringLiteral("LERK.zip")));
        QVERIFY(window->btnExtract->isEnabled());
    }

    void roundTrip()
    {
        setUpData();
        const QStringList before = tables();
        QVERIFY(!before.isEmpty());
        openWindow();
        const QString archive = homePath(QStringLiteral("zaloha.ZIP"));
        clickArchive(archive);
        QCOMPARE(f.ui.texts(QStringLiteral("information")),
                 QStringList{QStringLiteral("Archivace do souboru - ") + archive +
                             QStringLiteral(" ukončena.\r Celkem zabaleno: 1 souborů")});
        QCOMPARE(f.ui.busyDepth, 0);
        QCOMPARE(window->ProgressBar1->maximum(), 10001);

        // The register changes after the backup ...
        f.db().exec(QStringLiteral("DELETE FROM Zavady"));
        f.db().exec(QStringLiteral("DELETE FROM Protokol"));
        f.db().exec(QStringLiteral("UPDATE Os SET STREDISKO='Jiné'"));
        f.db().notifyChanged(QStringLiteral("Os"));
        QVERIFY(tables() != before);

        // ... and comes back from it, the person agreeing after the warning about other workstations.
        f.ui.clear();
        f.ui.answers << true;
        clickRestore(archive);
        QCOMPARE(f.ui.texts(QStringLiteral("question")).size(), 1);
        QVERIFY(
            f.ui.texts(QStringLiteral("question")).first().contains(QStringLiteral("ostatních stanicích")));
        QCOMPARE(f.ui.texts(QStringLiteral("information")),
                 QStringList{QStringLiteral("Počet obnovených souborů: 1")});
        QCOMPARE(tables(), before);
        QVERIFY(allTablesOpen());
        // The open tables show the restored rows.
        QCOMPARE(f.dm->ZavadyTable.recordCount(), 2);
        f.dm->OSTable.first();
        QCOMPARE(f.dm->OSTable.fieldByName(QStringLiteral("STREDISKO")).asString(),
                 QStringLiteral("Jihlava"));
        // No scratch directory is left behind.
        QCOMPARE(QDir(dataDir()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // A data directory given with a trailing separator is archived with the same entries and restored
    // into the same directory.
    void trailingSeparator()
    {
        setUpData();
        const QString dir = dataDir();
        f.session->aliases().modify(DataAlias, {QStringLiteral("PATH=") + dir + QLatin1Char('/')});
        const QStringList before = tables();
        openWindow();
        const QString archive = homePath(QStringLiteral("lomitko.zip"));
        clickArchive(archive);
        QCOMPARE(zipEntries(archive).size(), 1);
        QCOMPARE(zipEntries(archive).first().name, QStringLiteral("lerk-data.sqlite"));
        f.db().exec(QStringLiteral("DELETE FROM Zavady"));
        f.ui.clear();
        f.ui.answers << true;
        clickRestore(archive);
        QCOMPARE(f.ui.texts(QStringLiteral("information")),
                 QStringList{QStringLiteral("Počet obnovených souborů: 1")});
        QCOMPARE(window->dataDirectory(), dir);
        QCOMPARE(tables(), before);
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("lerk-data.sqlite")});
    }

    void restoreDeclined()
    {
        setUpData();
        openWindow();
        const QString archive = homePath(QStringLiteral("a.zip"));
        clickArchive(archive);
        f.db().exec(QStringLiteral("DELETE FROM Zavady"));
        const QStringList changed = tables();
        f.ui.clear();
        f.ui.answers << false;
        clickRestore(archive);
        QCOMPARE(f.ui.texts(QStringLiteral("information")), QStringList());
        QCOMPARE(tables(), changed);
        QVERIFY(allTablesOpen());
    }

    // What unzip finds in the archive: sound entries under base names, the hidden file, pictures stored,
    // the archive dated as its newest file.
    void archiveContents()
    {
        setUpData();
        writeFile(QDir(dataDir()).filePath(QStringLiteral(".skryty")), "skrytý soubor");
        writeFile(QDir(dataDir()).filePath(QStringLiteral("logo.png")), QByteArray(5000, 'x'));
        writeFile(QDir(dataDir()).filePath(QStringLiteral("poznamka.txt")), QByteArray(5000, 'y'));
        QVERIFY(QDir(dataDir()).mkpath(QStringLiteral("podadresar")));
        writeFile(QDir(dataDir()).filePath(QStringLiteral("podadresar/jinde.txt")), "nepatří sem");
        const QDateTime newest(QDate(2030, 1, 2), QTime(3, 4, 6));
        {
            QFile png(QDir(dataDir()).filePath(QStringLiteral("logo.png")));
            QVERIFY(png.open(QIODevice::ReadWrite));
            QVERIFY(png.setFileTime(newest, QFileDevice::FileModificationTime));
        }
        const QString archive = homePath(QStringLiteral("b.ZIP"));
        const DataArchive::Result r = DataArchive::archive(dataDir(), archive);
        QCOMPARE(r.error, QString());
        QCOMPARE(r.count, 4);

        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-t"), archive});
        QVERIFY(unzip.waitForFinished());
        QCOMPARE(unzip.exitCode(), 0);
        QVERIFY(
            QString::fromUtf8(unzip.readAllStandardOutput()).contains(QStringLiteral("No errors detected")));

        QStringList names;
        for (const ZipEntry &e : zipEntries(archive)) {
            names << e.name;
            QCOMPARE(e.method, e.name.endsWith(QLatin1String(".png")) ? ZIP_CM_STORE : ZIP_CM_DEFLATE);
        }
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral(".skryty"), QStringLiteral("lerk-data.sqlite"),
                                     QStringLiteral("logo.png"), QStringLiteral("poznamka.txt")}));
        QCOMPARE(QFileInfo(archive).lastModified(), newest);
        // The whole register is inside: no one but the owner and the group reads it.
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(archive).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0640));
    }

    void storedSuffixes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("stored");
        for (const char *s : {"a.gif", "b.PNG", "c.z", "d.zip", "e.tgz", "f.gz", "g.gzip", "h.jar", "i.cab"})
            QTest::newRow(s) << QString::fromLatin1(s) << true;
        for (const char *s : {"lerk-data.sqlite", "zip", "a.zipx", "a.txt", "gz.db", ".gitignore"})
            QTest::newRow(s) << QString::fromLatin1(s) << false;
    }
    void storedSuffixes()
    {
        QFETCH(QString, name);
        QFETCH(bool, stored);
        QCOMPARE(DataArchive::isStoredSuffix(name), stored);
    }

    void existingArchiveAnsweredNo()
    {
        setUpData();
        openWindow();
        const QString archive = homePath(QStringLiteral("stary.ZIP"));
        writeFile(archive, "stará záloha");
        const QByteArray before = digest(archive);
        f.ui.answers << false;
        clickArchive(archive);
        QCOMPARE(f.ui.texts(QStringLiteral("question")),
                 QStringList{QStringLiteral("Archivační soubor ") + archive +
                             QStringLiteral("  již existuje ... přepsat ?")});
        QCOMPARE(f.ui.texts(QStringLiteral("information")), QStringList());
        QCOMPARE(digest(archive), before);
        QCOMPARE(f.ui.busyDepth, 0);

        f.ui.clear();
        f.ui.answers << true;
        clickArchive(archive);
        QVERIFY(digest(archive) != before);
        QCOMPARE(zipEntries(archive).size(), 1);
    }

    void levelOneCannotRestore()
    {
        setUpData(1);
        openWindow();
        QVERIFY(!window->btnExtract->isEnabled());
        const QString archive = homePath(QStringLiteral("c.ZIP"));
        clickArchive(archive);
        QVERIFY(QFileInfo::exists(archive));
        QCOMPARE(f.ui.texts(QStringLiteral("information")).size(), 1);
        QVERIFY(f.ui.texts(QStringLiteral("information"))
                    .first()
                    .startsWith(QStringLiteral("Archivace do souboru")));
        // A click on the disabled button does nothing.
        f.ui.clear();
        clickRestore(archive);
        QCOMPARE(f.ui.calls.size(), 0);
    }

    void missingRestoreFile()
    {
        setUpData();
        openWindow();
        const QString missing = homePath(QStringLiteral("neni.zip"));
        clickRestore(missing);
        QCOMPARE(f.ui.texts(), QStringList{QStringLiteral("Soubor pro obnovu dat ") + missing +
                                           QStringLiteral(" neexistuje !!!")});
        QVERIFY(allTablesOpen());
    }

    void emptyArchive()
    {
        setUpData();
        openWindow();
        const QString archive = homePath(QStringLiteral("prazdny.zip"));
        // The end record alone: a valid archive without entries.
        writeFile(archive, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
        const QStringList before = tables();
        f.ui.answers << true;
        clickRestore(archive);
        QCOMPARE(f.ui.texts(QStringLiteral("information")),
                 (QStringList{QStringLiteral("Chyba při obnově dat"),
                              QStringLiteral("Počet obnovených souborů: 0")}));
        QVERIFY(allTablesOpen());
        QCOMPARE(tables(), before);
    }

    // An archive whose database entry is damaged changes nothing: every file is checked before any goes
    // in place.
    void brokenArchiveLeavesData()
    {
        setUpData();
        const QString archive = homePath(QStringLiteral("d.zip"));
        writeFile(QDir(dataDir()).filePath(QStringLiteral("a.txt")), "původní");
        QCOMPARE(DataArchive::archive(dataDir(), archive).count, 2);
        QByteArray bytes;
        {
            QFile a(archive);
            QVERIFY(a.open(QIODevice::ReadOnly));
            bytes = a.readAll();
        }
        writeFile(QDir(dataDir()).filePath(QStringLiteral("a.txt")), "změněný");
        f.db().exec(QStringLiteral("DELETE FROM Zavady"));
        const QStringList changed = tables();
        // Flip bytes in the middle of the database entry's compressed data.
        const int at = int(bytes.indexOf("lerk-data.sqlite")) + 200;
        for (int i = 0; i < 64; ++i)
            bytes[at + i] = char(bytes.at(at + i) ^ 0x5a);
        writeFile(archive, bytes);

        f.dm->CloseTables();
        const DataArchive::Result r = DataArchive::restore(archive, dataDir());
        QCOMPARE(r.count, 0);
        QVERIFY(!r.error.isEmpty());
        f.dm->OpenTables();
        QCOMPARE(tables(), changed);
        QCOMPARE(digest(QDir(dataDir()).filePath(QStringLiteral("a.txt"))),
                 QCryptographicHash::hash("změněný", QCryptographicHash::Sha1).toHex());
    }

    void restoreFromZip()
    {
        setUpData();
        const QStringList before = tables();
        const QString archive = homePath(QStringLiteral("zip.zip"));
        QProcess zip;
        zip.setWorkingDirectory(dataDir());
        zip.start(QStringLiteral("zip"),
                  {QStringLiteral("-9"), QStringLiteral("-r"), archive, QStringLiteral(".")});
        QVERIFY(zip.waitForFinished());
        QCOMPARE(zip.exitCode(), 0);
        f.db().exec(QStringLiteral("DELETE FROM Zavady"));
        f.db().exec(QStringLiteral("DELETE FROM Okruh"));
        QVERIFY(tables() != before);
        openWindow();
        f.ui.answers << true;
        clickRestore(archive);
        QCOMPARE(f.ui.texts(QStringLiteral("information")),
                 QStringList{QStringLiteral("Počet obnovených souborů: 1")});
        QCOMPARE(tables(), before);
    }

    void restoredName_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        QTest::newRow("plain") << "lerk-data.sqlite"
                               << "lerk-data.sqlite" << false;
        QTest::newRow("hidden") << ".skryty"
                                << ".skryty" << false;
        QTest::newRow("with directories") << "data/stare/Os.txt"
                                          << "Os.txt" << false;
        QTest::newRow("windows directories") << "data\\Os.txt"
                                             << "Os.txt" << false;
        QTest::newRow("directory entry") << "data/"
                                         << "" << false;
        QTest::newRow("climbs out") << "../evil.txt"
                                    << "" << true;
        QTest::newRow("climbs out deep") << "data/../../evil.txt"
                                         << "" << true;
        QTest::newRow("windows climb") << "..\\evil.txt"
                                       << "" << true;
        QTest::newRow("absolute") << "/etc/evil.txt"
                                  << "" << true;
        QTest::newRow("windows absolute") << "\\evil.txt"
                                          << "" << true;
        QTest::newRow("drive letter") << "C:\\LERK\\data\\Os.txt"
                                      << "" << true;
        QTest::newRow("dot dot alone") << ".."
                                       << "" << true;
    }
    void restoredName()
    {
        QFETCH(QString, entry);
        QFETCH(QString, name);
        QFETCH(bool, refused);
        bool wasRefused = false;
        QCOMPARE(DataArchive::restoredName(entry, &wasRefused), name);
        QCOMPARE(wasRefused, refused);
    }

    // Entries that would land outside the data directory are refused and written nowhere; the rest come
    // in under their base names.
    void hostileEntries()
    {
        setUpData();
        QTemporaryDir outside;
        const QString absolute = QDir(outside.path()).filePath(QStringLiteral("abs.txt"));
        const QString archive = homePath(QStringLiteral("zly.zip"));
        writeZip(archive, {{"../evil.txt", "ven"},
                           {QFile::encodeName(absolute), "absolutně"},
                           {"sub/dir/ok.txt", "dobře"}});
        openWindow();
        f.ui.answers << true;
        clickRestore(archive);
        QVERIFY(!QFileInfo::exists(QDir(dataDir()).filePath(QStringLiteral("../evil.txt"))));
        QVERIFY(!QFileInfo::exists(absolute));
        QVERIFY(!QFileInfo::exists(QDir(dataDir()).filePath(QStringLiteral("sub"))));
        QCOMPARE(digest(QDir(dataDir()).filePath(QStringLiteral("ok.txt"))),
                 QCryptographicHash::hash("dobře", QCryptographicHash::Sha1).toHex());
        const QStringList warnings = f.ui.texts(QStringLiteral("warning"));
        QCOMPARE(warnings.size(), 1);
        QVERIFY(warnings.first().contains(QStringLiteral("../evil.txt")));
        QVERIFY(warnings.first().contains(absolute));
        QCOMPARE(f.ui.texts(QStringLiteral("information")),
                 QStringList{QStringLiteral("Počet obnovených souborů: 1")});
        QVERIFY(allTablesOpen());
    }

    void progressRule()
    {
        ArchiveProgressRule rule;
        QList<int> positions;
        rule.onChange = [&positions](int p) { positions << p; };
        rule.totalSize(3000);
        rule.bytesDone(1000);
        rule.bytesDone(1000);
        rule.bytesDone(1000);
        rule.endOfBatch();
        QCOMPARE(positions, (QList<int>{1, 3334, 6668, 10001, 1}));
        positions.clear();
        rule.totalSize(0);
        rule.bytesDone(0);
        QCOMPARE(positions, (QList<int>{1, 10001}));
    }

    void toolArchiveAndRestore()
    {
        setUpData();
        const QStringList before = tables();
        const QString archive = homePath(QStringLiteral("plan.zip"));
        Run r = tool({QStringLiteral("archive"), archive});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains(QStringLiteral("Celkem zabaleno: 1 souborů")));

        // An existing file is left alone without the option that allows overwriting it.
        const QByteArray made = digest(archive);
        r = tool({QStringLiteral("archive"), archive});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.contains(QStringLiteral("již existuje")));
        QCOMPARE(digest(archive), made);

        f.dm->CloseTables();
        f.db().exec(QStringLiteral("DELETE FROM Zavady"));
        r = tool({QStringLiteral("restore"), archive});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("Počet obnovených souborů: 1\n"));
        QCOMPARE(tables(), before);
    }

    void toolRefusals_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("archive"); // "empty", "hostile", "missing"
        QTest::addColumn<QString>("message");
        QTest::newRow("restore missing") << "restore"
                                         << "missing"
                                         << "neexistuje !!!";
        QTest::newRow("restore empty") << "restore"
                                       << "empty"
                                       << "Chyba při obnově dat";
        QTest::newRow("restore hostile") << "restore"
                                         << "hostile"
                                         << "../evil.txt";
        QTest::newRow("archive empty directory") << "archive"
                                                 << "emptydir"
                                                 << "Chyba při archivaci";
    }
    void toolRefusals()
    {
        QFETCH(QString, command);
        QFETCH(QString, archive);
        QFETCH(QString, message);
        setUpData();
        const QString file = homePath(QStringLiteral("x.zip"));
        if (archive == QLatin1String("empty"))
            writeFile(file, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
        if (archive == QLatin1String("hostile"))
            writeZip(file, {{"../evil.txt", "ven"}, {"ok.txt", "dobře"}});
        if (archive == QLatin1String("emptydir")) {
            f.dm.reset();
            f.session->closeDatabase(DataAlias);
            QVERIFY(QFile::remove(QDir(dataDir()).filePath(QStringLiteral("lerk-data.sqlite"))));
        }
        const Run r = tool({command, file});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        if (archive == QLatin1String("emptydir"))
            QVERIFY(!QFileInfo::exists(file));
    }

    // Restore checks every database of the archive before anything is replaced: an entry that is no
    // database of the program, or a link, or two entries that would land in one file, are refused with
    // words that say why, and the data directory stays byte for byte as it was.
    void hostileDatabaseEntries_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("text file") << "text"
                                   << "není databáze programu";
        QTest::newRow("empty entry") << "empty"
                                     << "není databáze programu";
        QTest::newRow("symbolic link") << "link"
                                       << "symbolický odkaz";
        QTest::newRow("database of another program") << "foreign"
                                                     << "chybí v ní tabulka";
        QTest::newRow("register without a table") << "dropped"
                                                  << "chybí v ní tabulka Zavady";
        QTest::newRow("register with another column") << "altered"
                                                      << "neodpovídá programu";
        QTest::newRow("damaged pages") << "damaged"
                                       << "poškozená databáze";
        QTest::newRow("names that collide") << "collide"
                                            << "do téhož souboru \"lerk-data.sqlite\"";
    }
    void hostileDatabaseEntries()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        setUpData();
        const QString good = homePath(QStringLiteral("dobra.sqlite"));
        DatabaseFile::snapshot(QDir(dataDir()).filePath(QStringLiteral("lerk-data.sqlite")), good);
        QByteArray database = "Toto není databáze, jen text.\n";
        if (kind == QLatin1String("empty"))
            database.clear();
        if (kind == QLatin1String("foreign")) {
            const QString foreign = homePath(QStringLiteral("cizi.sqlite"));
            runSql(foreign, {QStringLiteral("CREATE TABLE cizi (a TEXT)"),
                             QStringLiteral("INSERT INTO cizi VALUES ('x')")});
            database = fileBytes(foreign);
        }
        if (kind == QLatin1String("dropped") || kind == QLatin1String("altered") ||
            kind == QLatin1String("damaged") || kind == QLatin1String("collide")) {
            if (kind == QLatin1String("dropped"))
                runSql(good, {QStringLiteral("DROP TABLE Zavady")});
            if (kind == QLatin1String("altered"))
                runSql(good, {QStringLiteral("ALTER TABLE Os ADD COLUMN NAVIC TEXT")});
            if (kind == QLatin1String("damaged"))
                damagePages(good);
            database = fileBytes(good);
        }
        const QString archive = homePath(QStringLiteral("zly.zip"));
        if (kind == QLatin1String("link"))
            writeLinkZip(archive, "lerk-data.sqlite", QFile::encodeName(good), {{"poznamka.txt", "text"}});
        else if (kind == QLatin1String("collide"))
            writeZip(archive, {{"lerk-data.sqlite", database},
                               {"stare/lerk-data.sqlite", "Toto není databáze."},
                               {"poznamka.txt", "text"}});
        else
            writeZip(archive, {{"lerk-data.sqlite", database}, {"poznamka.txt", "text"}});

        const QStringList before = directoryState(dataDir());
        const Run r = tool({QStringLiteral("restore"), archive});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("Počet obnovených souborů: 0\n"));
        QCOMPARE(directoryState(dataDir()), before);
    }

    // A database that goes in as a new file (the old one was no database any more) takes no journal of
    // the old file along: the next connection would roll it into the restored rows.
    void staleJournalStaysBehind()
    {
        setUpData();
        const QStringList before = tables();
        const QString archive = homePath(QStringLiteral("zaloha.zip"));
        QCOMPARE(DataArchive::archive(dataDir(), archive).count, 1);
        f.dm.reset();
        f.session->closeDatabase(DataAlias);

        // A journal left by a writer that died: taken while a transaction was open, with the pages of
        // the register as they were before it.
        const QString data = QDir(dataDir()).filePath(QStringLiteral("lerk-data.sqlite"));
        const QString journal = data + QStringLiteral("-journal");
        QByteArray hot;
        {
            const QString name = QStringLiteral("tst-archive-journal");
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(data);
                QVERIFY(db.open());
                QSqlQuery q(db);
                // Without syncing, SQLite marks the journal valid as soon as it writes it.
                QVERIFY(q.exec(QStringLiteral("PRAGMA synchronous = OFF")));
                QVERIFY(q.exec(QStringLiteral("BEGIN IMMEDIATE")));
                QVERIFY(q.exec(QStringLiteral("DELETE FROM Zavady")));
                QVERIFY(q.exec(QStringLiteral("UPDATE Os SET STREDISKO = 'Jinde'")));
                hot = fileBytes(journal);
                QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
        QVERIFY(hot.size() > 512);
        // The register is damaged now (cut to nothing), with the journal still beside it.
        writeFile(data, QByteArray());
        writeFile(journal, hot);

        const Run r = tool({QStringLiteral("restore"), archive});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(QDir(dataDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("lerk-data.sqlite")});
        QCOMPARE(quickCheck(data), QStringLiteral("ok"));
        QCOMPARE(tables(), before);
    }

    // An archive is not made of a damaged register, and an archive made before stays as it was, however
    // the run ends: refused, out of disk space, or killed.
    void damagedRegisterNotArchived_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("cut to nothing") << "empty"
                                        << "není databáze programu";
        QTest::newRow("header overwritten") << "header"
                                            << "není databáze programu";
        QTest::newRow("damaged pages") << "pages"
                                       << "poškozená databáze";
    }
    void damagedRegisterNotArchived()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        setUpData();
        const QString archive = homePath(QStringLiteral("zaloha.zip"));
        QCOMPARE(tool({QStringLiteral("archive"), archive}).exitCode, 0);
        const QByteArray good = digest(archive);
        f.dm.reset();
        f.session->closeDatabase(DataAlias);
        const QString data = QDir(dataDir()).filePath(QStringLiteral("lerk-data.sqlite"));
        if (damage == QLatin1String("empty")) {
            writeFile(data, QByteArray());
        } else if (damage == QLatin1String("header")) {
            QFile file(data);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QCOMPARE(file.write(QByteArray(16, '\0')), qint64(16));
        } else {
            damagePages(data);
        }
        const Run r = tool({QStringLiteral("archive"), QStringLiteral("--overwrite"), archive});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.err.contains(QStringLiteral("Chyba při archivaci")));
        QCOMPARE(digest(archive), good);
        QCOMPARE(scratchEntries(home->path()), QStringList());
    }

    // A disk that fills up half way: the archive there before, or the register, stays as it was, and
    // no scratch copy is left.
    void fullDisk_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("archive") << "archive";
        QTest::newRow("restore") << "restore";
    }
    void fullDisk()
    {
        QFETCH(QString, command);
        setUpData();
        const QString archive = homePath(QStringLiteral("zaloha.zip"));
        const QString big = QDir(dataDir()).filePath(QStringLiteral("velky.bin"));
        QByteArray noise(3 << 20, Qt::Uninitialized);
        QRandomGenerator random(7);
        random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        if (command == QLatin1String("archive")) {
            QCOMPARE(tool({QStringLiteral("archive"), archive}).exitCode, 0);
            writeFile(big, noise);
        } else {
            writeFile(big, noise);
            QCOMPARE(tool({QStringLiteral("archive"), archive}).exitCode, 0);
            f.db().exec(QStringLiteral("DELETE FROM Zavady"));
            writeFile(big, "menší");
        }
        const QByteArray archiveBefore = digest(archive);
        const QStringList dataBefore = directoryState(dataDir());
        f.session->aliases().save();
        const QStringList config{QStringLiteral("--config"), f.session->aliases().configDir()};
        const Run r =
            command == QLatin1String("archive")
                ? toolWithFileLimit(
                      config + QStringList{QStringLiteral("archive"), QStringLiteral("--overwrite"), archive},
                      1 << 20)
                : toolWithFileLimit(config + QStringList{QStringLiteral("restore"), archive}, 1 << 20);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(command == QLatin1String("archive") ? QStringLiteral("Chyba při archivaci")
                                                                    : QStringLiteral("Chyba při obnově dat")),
                 qPrintable(r.err));
        QCOMPARE(digest(archive), archiveBefore);
        QCOMPARE(directoryState(dataDir()), dataBefore);
        QCOMPARE(scratchEntries(home->path()), QStringList());
    }

    // lerk-tool killed while it writes the archive: the archive made before is untouched, and the next
    // run removes the scratch copy the killed one left.
    void killedArchive()
    {
        setUpData();
        const QString archive = homePath(QStringLiteral("zaloha.zip"));
        QCOMPARE(tool({QStringLiteral("archive"), archive}).exitCode, 0);
        const QByteArray good = digest(archive);
        writeFile(QDir(dataDir()).filePath(QStringLiteral("velky.txt")), mixedContent(48 << 20, 3));

        QProcess run;
        run.start(QStringLiteral(LERK_TOOL),
                  {QStringLiteral("--config"), f.session->aliases().configDir(), QStringLiteral("archive"),
                   QStringLiteral("--overwrite"), archive});
        QVERIFY(run.waitForStarted());
        // Killed once the new archive is being written.
        QDeadlineTimer deadline(120000);
        auto writing = [this] {
            for (const QString &scratch : scratchEntries(home->path()))
                for (const QFileInfo &file :
                     QDir(homePath(scratch)).entryInfoList({QStringLiteral("archive.zip*")}, QDir::Files))
                    if (file.size() > 0)
                        return true;
            return false;
        };
        while (!writing() && run.state() == QProcess::Running && !deadline.hasExpired())
            QThread::msleep(5);
        QVERIFY2(run.state() == QProcess::Running, "the archive was finished before it could be killed");
        run.kill();
        QVERIFY(run.waitForFinished());
        QCOMPARE(digest(archive), good);
        QCOMPARE(scratchEntries(home->path()).size(), 1);

        QVERIFY(QFile::remove(QDir(dataDir()).filePath(QStringLiteral("velky.txt"))));
        QCOMPARE(tool({QStringLiteral("archive"), homePath(QStringLiteral("dalsi.zip"))}).exitCode, 0);
        QCOMPARE(scratchEntries(home->path()), QStringList());
        QCOMPARE(digest(archive), good);
    }

    // A run removes the scratch directories of runs that ended without removing them, and leaves the
    // one that a running archive or restore holds.
    void staleScratchRemoved_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("held");
        QTest::newRow("abandoned restore") << ".lerk-restore-AbC123" << false;
        QTest::newRow("abandoned archive") << ".lerk-archive-dEf456" << false;
        QTest::newRow("running restore") << ".lerk-restore-GhI789" << true;
    }
    void staleScratchRemoved()
    {
        QFETCH(QString, name);
        QFETCH(bool, held);
        setUpData();
        const QDir scratch(QDir(dataDir()).filePath(name));
        QVERIFY(QDir().mkdir(scratch.path()));
        writeFile(scratch.filePath(QStringLiteral("lerk-data.sqlite")), "kopie celého registru");
        writeFile(scratch.filePath(QStringLiteral(".lock")), QByteArray());
        const int lock =
            ::open(QFile::encodeName(scratch.filePath(QStringLiteral(".lock"))).constData(), O_RDWR);
        QVERIFY(lock >= 0);
        if (held)
            QCOMPARE(::flock(lock, LOCK_EX | LOCK_NB), 0);

        const QString archive = homePath(QStringLiteral("zaloha.zip"));
        QCOMPARE(DataArchive::archive(dataDir(), archive).count, 1);
        QCOMPARE(DataArchive::restore(archive, dataDir()).count, 1);
        ::close(lock);
        QCOMPARE(scratchEntries(dataDir()), held ? QStringList{name} : QStringList());
    }

    // In the window the old archive is replaced only by a finished one: a run that fails after the Yes
    // leaves it as it was.
    void windowKeepsOldArchive()
    {
        setUpData();
        const QString archive = homePath(QStringLiteral("zaloha.ZIP"));
        QCOMPARE(DataArchive::archive(dataDir(), archive).count, 1);
        const QByteArray good = digest(archive);
        const QString other = QDir(dataDir()).filePath(QStringLiteral("jina.sqlite"));
        DatabaseFile::snapshot(QDir(dataDir()).filePath(QStringLiteral("lerk-data.sqlite")), other);
        damagePages(other);
        openWindow();
        f.ui.answers << true;
        clickArchive(archive);
        QCOMPARE(f.ui.texts(QStringLiteral("question")).size(), 1);
        QCOMPARE(f.ui.texts(QStringLiteral("warning")).size(), 1);
        QVERIFY2(f.ui.texts(QStringLiteral("warning")).first().contains(QStringLiteral("jina.sqlite")),
                 qPrintable(f.ui.texts(QStringLiteral("warning")).first()));
        QCOMPARE(f.ui.texts(QStringLiteral("information")),
                 QStringList{QStringLiteral("Chyba při archivaci")});
        QCOMPARE(digest(archive), good);
        QVERIFY(allTablesOpen());
    }

    // A restore in the window that had to put the register in as a new file (the old one had lost its
    // header) leaves the tables closed and read-only, and says to start again: the connection of the
    // program still holds the old file, and rows stored there now would be lost.
    void windowAfterRegisterReplacedByNewFile()
    {
        setUpData();
        const QStringList before = tables();
        const QString archive = homePath(QStringLiteral("zaloha.zip"));
        QCOMPARE(DataArchive::archive(dataDir(), archive).count, 1);
        f.db().exec(QStringLiteral("DELETE FROM Zavady"));
        const QString data = QDir(dataDir()).filePath(QStringLiteral("lerk-data.sqlite"));
        {
            QFile file(data);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QCOMPARE(file.write(QByteArray(16, '\0')), qint64(16));
        }
        openWindow();
        f.ui.answers << true;
        clickRestore(archive);
        QCOMPARE(f.ui.texts(QStringLiteral("information")),
                 QStringList{QStringLiteral("Počet obnovených souborů: 1")});
        const QStringList warnings = f.ui.texts(QStringLiteral("warning"));
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().contains(QStringLiteral("spusťte jej znovu")),
                 qPrintable(warnings.first()));
        QVERIFY(!f.dm->ZavadyTable.isActive());
        QVERIFY(f.dm->ZavadyTable.isReadOnly());
        QVERIFY(f.dm->OSTable.isReadOnly());
        QVERIFY(f.dm->ProtokolTable.isReadOnly());

        // On the disk is the restored register; a new start finds it.
        f.dm.reset();
        f.session->closeDatabase(DataAlias);
        QCOMPARE(quickCheck(data), QStringLiteral("ok"));
        QCOMPARE(tables(), before);
    }

    // The stream of the block pipeline, read back by zlib: the same bytes, one complete stream, the CRC
    // and compressed length it reports, every block reported once. Blocks of 64 KiB make many cuts in a
    // small file; the dictionary across a cut, the flush at it and the end marker of the last block all
    // show in the inflated bytes.
    void parallelDeflate_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("blockSize");
        QTest::addColumn<int>("threads");
        const qint64 k64 = 65536;
        QTest::newRow("empty file") << qint64(0) << k64 << 0;
        QTest::newRow("one byte") << qint64(1) << k64 << 0;
        QTest::newRow("less than a block") << k64 - 1 << k64 << 0;
        QTest::newRow("exactly one block") << k64 << k64 << 0;
        QTest::newRow("exact multiple of the block") << 7 * k64 << k64 << 0;
        QTest::newRow("one byte past a multiple") << 7 * k64 + 1 << k64 << 0;
        QTest::newRow("many blocks") << 40 * k64 + 12345 << k64 << 0;
        QTest::newRow("many blocks, one thread") << 40 * k64 + 12345 << k64 << 1;
        QTest::newRow("many blocks, more threads than cores") << 40 * k64 + 12345 << k64 << 5;
        QTest::newRow("default blocks")
            << qint64(5) * 1024 * 1024 + 4321 << DataArchive::deflateSettings().blockSize << 0;
    }
    void parallelDeflate()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, blockSize);
        QFETCH(int, threads);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("data.bin"));
        const QByteArray content = mixedContent(size, 7);
        writeFile(file, content);

        ParallelDeflate deflate(file, blocksOf(blockSize, threads));
        QList<qint64> blocks;
        deflate.onBlockDone = [&blocks](qint64 bytes) { blocks << bytes; };
        QVERIFY(deflate.start());
        QByteArray stream;
        QByteArray buffer(5000, Qt::Uninitialized); // smaller than a block's output: many reads per block
        qint64 n;
        while ((n = deflate.read(buffer.data(), buffer.size())) > 0)
            stream.append(buffer.constData(), n);
        QCOMPARE(n, qint64(0));
        QVERIFY(deflate.finished());
        QCOMPARE(deflate.errorString(), QString());

        QByteArray back;
        QVERIFY(inflateRaw(stream, &back));
        QCOMPARE(back.size(), content.size());
        QVERIFY(back == content);
        QCOMPARE(deflate.crc(), crcOf(content));
        QCOMPARE(deflate.compressedSize(), qint64(stream.size()));
        QCOMPARE(deflate.size(), size);
        QCOMPARE(blocks.size(), std::max<qint64>(1, (size + blockSize - 1) / blockSize));
        QCOMPARE(std::accumulate(blocks.cbegin(), blocks.cend(), qint64(0)), size);
        if (size > 0)
            QCOMPARE(blocks.first(), std::min(size, blockSize));
    }

    // Each block starts with the 32 KiB before it as dictionary, so a repeat that spans the cuts still
    // costs next to nothing: random 16 KiB written 40 times over ten blocks compresses to about one
    // copy of it, where blocks on their own would each hold the 16 KiB again.
    void dictionaryAcrossBlocks()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("opakovani.bin"));
        QByteArray chunk(16384, Qt::Uninitialized);
        QRandomGenerator random(9);
        for (char &c : chunk)
            c = char(random.bounded(256));
        writeFile(file, chunk.repeated(40));
        ParallelDeflate deflate(file, blocksOf(65536));
        QVERIFY(deflate.start());
        QByteArray stream(1 << 20, Qt::Uninitialized);
        qint64 total = 0, n;
        while ((n = deflate.read(stream.data() + total, stream.size() - total)) > 0)
            total += n;
        QCOMPARE(n, qint64(0));
        QVERIFY2(total < 2 * chunk.size(), qPrintable(QString::number(total)));
        stream.truncate(total);
        QByteArray back;
        QVERIFY(inflateRaw(stream, &back));
        QVERIFY(back == chunk.repeated(40));
    }

    // A file of several blocks with varied content, an empty one and one of an exact multiple of the
    // block size go into the archive as deflated entries that unzip tests, reads back byte for byte and
    // lists with their CRC, and that our restore brings back into another directory.
    void largeFilesRoundTrip_data()
    {
        QTest::addColumn<qint64>("blockSize");
        QTest::newRow("blocks of 64 KiB") << qint64(65536);
        QTest::newRow("the archive's own blocks") << DataArchive::deflateSettings().blockSize;
    }
    void largeFilesRoundTrip()
    {
        QFETCH(qint64, blockSize);
        QTemporaryDir data;
        QTemporaryDir elsewhere;
        const QMap<QString, QByteArray> files = {
            {QStringLiteral("smes.bin"), mixedContent(3 * blockSize + 54321, 11)},
            {QStringLiteral("nasobek.dat"), mixedContent(4 * blockSize, 12)},
            {QStringLiteral("prazdny.txt"), QByteArray()},
            {QStringLiteral(".skryty"), QByteArray("x")}};
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            writeFile(QDir(data.path()).filePath(it.key()), it.value());
        const QString archive = QDir(elsewhere.path()).filePath(QStringLiteral("velky.zip"));

        const DataArchive::Result made =
            DataArchive::archive(data.path(), archive, nullptr, blocksOf(blockSize));
        QCOMPARE(made.error, QString());
        QCOMPARE(made.count, int(files.size()));
        QVERIFY(unzipTests(archive));
        for (const ZipEntry &e : zipEntries(archive))
            QCOMPARE(e.method, ZIP_CM_DEFLATE);
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QVERIFY2(unzipped(archive, it.key()) == it.value(), qPrintable(it.key()));
            QCOMPARE(listedCrc(archive, it.key()),
                     QStringLiteral("%1").arg(crcOf(it.value()), 8, 16, QLatin1Char('0')));
        }
        // The repeated runs are compressed, the random ones are not blown up.
        QVERIFY(QFileInfo(archive).size() < files.value(QStringLiteral("smes.bin")).size() +
                                                files.value(QStringLiteral("nasobek.dat")).size());

        QTemporaryDir restored;
        const DataArchive::Result back = DataArchive::restore(archive, restored.path());
        QCOMPARE(back.error, QString());
        QCOMPARE(back.count, int(files.size()));
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            QCOMPARE(digest(QDir(restored.path()).filePath(it.key())),
                     QCryptographicHash::hash(it.value(), QCryptographicHash::Sha1).toHex());
    }

    // The gauge moves while the entries are compressed, block by block, and ends full before it is reset.
    void progressDuringCompression()
    {
        QTemporaryDir data;
        QTemporaryDir elsewhere;
        writeFile(QDir(data.path()).filePath(QStringLiteral("velky.bin")), mixedContent(20 * 65536, 3));
        writeFile(QDir(data.path()).filePath(QStringLiteral("obrazek.png")), mixedContent(300000, 4));
        ArchiveProgressRule rule;
        QList<int> positions;
        rule.onChange = [&positions](int p) { positions << p; };
        const DataArchive::Result r = DataArchive::archive(
            data.path(), QDir(elsewhere.path()).filePath(QStringLiteral("p.zip")), &rule, blocksOf(65536));
        QCOMPARE(r.error, QString());
        QCOMPARE(positions.first(), 1);
        QCOMPARE(positions.last(), 1);
        QCOMPARE(positions.at(positions.size() - 2), ArchiveProgressRule::Maximum);
        const QList<int> moving = positions.mid(1, positions.size() - 2);
        QVERIFY(std::is_sorted(moving.cbegin(), moving.cend()));
        // Every one of the 20 blocks moves the gauge, and the stored picture on the way too.
        QVERIFY2(QSet<int>(moving.cbegin(), moving.cend()).size() >= 20,
                 qPrintable(QString::number(moving.size())));
    }

    // A file removed or cut short by someone else while the archive is being written: the run fails with
    // words about that file, and leaves neither an archive nor a temporary file beside it.
    void fileChangesWhileArchived_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("change"); // "remove" before it is read, "shrink" while it is read
        QTest::addColumn<QString>("message");
        QTest::newRow("removed") << "zmizi.txt"
                                 << "remove"
                                 << "nelze přečíst";
        QTest::newRow("cut short, deflated") << "zkrati.txt"
                                             << "shrink"
                                             << "se během archivace zkrátil";
        QTest::newRow("cut short, stored") << "zkrati.png"
                                           << "shrink"
                                           << "se během archivace zkrátil";
    }
    void fileChangesWhileArchived()
    {
        QFETCH(QString, name);
        QFETCH(QString, change);
        QFETCH(QString, message);
        QTemporaryDir data;
        QTemporaryDir elsewhere;
        const QString victim = QDir(data.path()).filePath(name);
        writeFile(victim, mixedContent(40 * 65536, 5));
        writeFile(QDir(data.path()).filePath(QStringLiteral("zz-posledni.txt")), "poslední");
        const QString archive = QDir(elsewhere.path()).filePath(QStringLiteral("z.zip"));
        ArchiveProgressRule rule;
        bool changed = false;
        rule.onChange = [&](int position) {
            // "remove" as the writing starts; "shrink" once the first block of the victim is out, while
            // the later ones are still to be read.
            if (changed || (change == QLatin1String("shrink") && position <= 1))
                return;
            if (change == QLatin1String("shrink")) {
                QFile f(victim);
                QVERIFY(f.open(QIODevice::ReadWrite));
                QVERIFY(f.resize(65536));
            } else {
                QVERIFY(QFile::remove(victim));
            }
            changed = true;
        };
        const DataArchive::Result r = DataArchive::archive(data.path(), archive, &rule, blocksOf(65536));
        QVERIFY(changed);
        QCOMPARE(r.count, 0);
        QVERIFY2(r.error.contains(message), qPrintable(r.error));
        QVERIFY2(r.error.contains(name), qPrintable(r.error));
        QCOMPARE(rule.position(), 1);
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }
};

QTEST_MAIN(tst_Archive)
#include "tst_archive.moc"
