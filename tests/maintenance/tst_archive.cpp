// Archive and restore of the data directory: the round trip through the window, what the archive holds
// (read by unzip), archives made by zip, empty, broken and hostile archives, the questions and the
// access level, and the same runs through lerk-tool.

#include "DataArchive.h"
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
#include <QTest>
#include <zip.h>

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
};

QTEST_MAIN(tst_Archive)
#include "tst_archive.moc"
