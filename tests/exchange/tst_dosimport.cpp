// The takeover of the DOS version's data from dBase files written by python3-dbf: the full import and
// the four groups, Czech letters in each code page, the road designations recomputed, a missing file
// or a damaged one changing nothing, and the data-module tables open again in every outcome.

#include "DbfWriter.h"
#include "DosImport.h"
#include "ExchangeFixture.h"

#include <QFile>
#include <QTemporaryDir>

using namespace lerk;
using namespace lerk::test;

namespace {

const QStringList Tables{QStringLiteral("Os"),      QStringLiteral("Ciszav"),   QStringLiteral("Okruh"),
                         QStringLiteral("Silnice"), QStringLiteral("Protokol"), QStringLiteral("Zavady")};

} // namespace

class tst_DosImport : public QObject
{
    Q_OBJECT

    DataFixture f;
    std::unique_ptr<QTemporaryDir> dos;

    QString dosPath(const QString &name) const { return QDir(dos->path()).filePath(name); }

    // The six files of a small DOS installation; names as the DOS version wrote them (upper case).
    void writeDosFiles(const QString &codePage = QStringLiteral("cp852"), int driver = -1)
    {
        dos = std::make_unique<QTemporaryDir>();
        auto write = [&](const char *name, const char *layout, const QJsonArray &rows) {
            DbfFile file;
            file.path = dosPath(QString::fromLatin1(name));
            file.layout = QString::fromLatin1(layout);
            file.rows = rows;
            file.codePage = codePage;
            file.driver = driver;
            QVERIFY(writeDbf(file));
        };
        write("OS.DBF", "OS C(2); STREDISKO C(20)",
              {QJsonArray{"01", "Žďár nad Sázavou"}, QJsonArray{"02", "Třebíč"}});
        write("CISZAV.DBF", "DRUH C(3); POPIS C(50); VYBER L",
              {QJsonArray{"100", "Výtluk", true}, QJsonArray{"200", "Poškozené svodidlo", QJsonValue()}});
        write("OKRUH.DBF", "OKRUH C(4); OS C(2); POCTYDEN N(3,0); PRICTI N(3,0); CESTMISTR C(15)",
              {QJsonArray{"Z1", "01", 1, 2, "Šťastný"}, QJsonArray{"T1", "02", 2, 4, "Řezníček"}});
        write("SILNICE.DBF", "OKRUH C(4); PORADI N(4,0); TRIDA C(1); SILNICE1 C(6); POPIS C(50)",
              {QJsonArray{"Z1", 1, "1", "37", "Žďár - Ostrov"}, QJsonArray{"Z1", 2, "2", "353", "průtah"},
               QJsonArray{"T1", 1, "3", "3601", "úsek"}, QJsonArray{"T1", 2, "4", "9", "účelová"}});
        write("PROTOKOL.DBF",
              "CISLO C(5); OSP C(2); OKRUH C(4); DATUM D; JMENO C(20); PZ N(3,0); PN N(3,0); OS C(2)",
              {QJsonArray{"1", "01", "Z1", dateValue("1998-04-02"), "Dvořák", 2, 1, "01"},
               QJsonArray{"2", "02", "T1", dateValue("1998-05-11"), "Čermák", 0, 0, "02"}});
        write(
            "ZAVADY.DBF",
            "OS C(2); CISLO C(5); OKRUH C(4); DATUM D; SILNICE C(10); PORADI N(4,0); USEK C(40); DRUH C(3); "
            "CAS C(3); ODSTRANENO L; DATUMO D; ZAVADA C(70); POPIS C(45); TERMINO D",
            {QJsonArray{"01", "1", "Z1", dateValue("1998-04-02"), "I/37", 1, "km 12", "100", "A", true,
                        dateValue("1998-06-01"), "Výtluk ve vozovce", "hloubka 10 cm",
                        dateValue("1998-05-01")},
             QJsonArray{"01", "1", "Z1", dateValue("1998-04-02"), "II/353", 2, "obec", "200", "B", false,
                        QJsonValue(), "Ohnuté svodidlo", QJsonValue(), QJsonValue()}});
    }

    QList<QByteArray> digests()
    {
        QList<QByteArray> out;
        for (const QString &t : Tables)
            out << digestOf(f.db(), t);
        return out;
    }

    QString text(const QString &sql) { return f.value(sql).toString(); }

    void fillRegister()
    {
        f.insert("Os", {"OS", "STREDISKO"}, {{"09", "Staré"}});
        f.insertProtocol("X", "09", QDate(2020, 1, 1), "OLD", 1, 1);
        f.insertDefects("X", "09", QDate(2020, 1, 1), "OLD", {false});
    }

private slots:
    void init()
    {
        f.setUp(true);
        f.dm->OpenTables();
    }
    void cleanup()
    {
        f.tearDown();
        dos.reset();
    }

    void fullImport()
    {
        writeDosFiles();
        fillRegister();
        QList<int> gauge;
        DosImport run(*f.dm);
        QVERIFY(run.importAll(dos->path(), [&gauge](int step) { gauge << step; }));
        QCOMPARE(gauge, (QList<int>{1, 2, 3, 4, 5, 6, 1}));
        QCOMPARE(f.ui.texts(), QStringList{DosImport::FullDoneMessage});
        QCOMPARE(f.ui.busyDepth, 0);
        // What was there before is gone; the files' rows are there with their Czech letters.
        QCOMPARE(f.count("Os"), 2);
        QCOMPARE(text("SELECT STREDISKO FROM Os WHERE OS = '01'"), QStringLiteral("Žďár nad Sázavou"));
        QCOMPARE(text("SELECT Popis FROM Ciszav WHERE DRUH = '200'"), QStringLiteral("Poškozené svodidlo"));
        QVERIFY(f.value("SELECT Vyber FROM Ciszav WHERE DRUH = '200'").isNull());
        QCOMPARE(text("SELECT CESTMISTR FROM Okruh WHERE OKRUH = 'T1'"), QStringLiteral("Řezníček"));
        QCOMPARE(f.value("SELECT PRICTI FROM Okruh WHERE OKRUH = 'T1'").toDouble(), 4.0);
        QCOMPARE(f.count("Protokol"), 2);
        QCOMPARE(text("SELECT JMENO FROM Protokol WHERE CISLO = '2'"), QStringLiteral("Čermák"));
        QCOMPARE(text("SELECT DATUM FROM Protokol WHERE CISLO = '2'"), QStringLiteral("1998-05-11"));
        QCOMPARE(f.count("Zavady"), 2);
        QCOMPARE(f.count("Zavady", "ODSTRANENO = 1 AND DATUMO = '1998-06-01' AND TERMINO = '1998-05-01'"), 1);
        QCOMPARE(f.count("Zavady", "ODSTRANENO = 0 AND DATUMO IS NULL AND POPIS IS NULL"), 1);
        QCOMPARE(f.count("Zavady", "\"IN\" IS NULL OR KM IS NOT NULL"), 0);
        // Every road has its designation, a class other than 1 to 3 included.
        QCOMPARE(rowsOf(f.db(), "Silnice", {}, {}, {"OKRUH", "PORADI", "POPIS"}),
                 (QStringList{"1|37|I/37", "2|353|II/353", "3|3601|III/3601", "4|9|?/9"}));
        // The tables the groups closed are open again and show the new rows.
        for (Table *t : {&f.dm->OSTable, &f.dm->CDruhTable, &f.dm->OkruhTable, &f.dm->SilniceTable,
                         &f.dm->ProtokolTable, &f.dm->ZavadyTable})
            QVERIFY2(t->isActive(), qPrintable(t->tableName()));
        QCOMPARE(f.dm->ZavadyTable.recordCount(), 2);

        // A second run gives the same.
        const QStringList before = rowsOf(f.db(), "Zavady", {}, {}, {"IN"});
        QVERIFY(run.importAll(dos->path()));
        QCOMPARE(rowsOf(f.db(), "Zavady", {}, {}, {"IN"}), before);
        QCOMPARE(f.count("Os"), 2);
    }

    void codePagesOfTheFiles_data()
    {
        QTest::addColumn<QString>("codePage");
        QTest::addColumn<int>("driver");
        QTest::addColumn<int>("fallback");
        QTest::newRow("CP852") << "cp852" << -1 << int(CodePage::Kamenicky);
        QTest::newRow("Kamenický") << "kamenicky" << -1 << int(CodePage::Cp852);
        QTest::newRow("CP1250") << "cp1250" << -1 << int(CodePage::Cp852);
        QTest::newRow("Kamenický, not named") << "kamenicky" << 0 << int(CodePage::Kamenicky);
    }

    void codePagesOfTheFiles()
    {
        QFETCH(QString, codePage);
        QFETCH(int, driver);
        QFETCH(int, fallback);
        writeDosFiles(codePage, driver);
        DosImport run(*f.dm);
        run.setFallbackCodePage(CodePage(fallback));
        QCOMPARE(DosImport::filesWithoutCodePage(dos->path()).size(), driver == 0 ? 6 : 0);
        QVERIFY(run.importGroup(dos->path(), DosImport::Group::Centres));
        QCOMPARE(f.ui.texts(), QStringList{QStringLiteral("OS - převeden ! ")});
        QCOMPARE(text("SELECT STREDISKO FROM Os WHERE OS = '01'"), QStringLiteral("Žďár nad Sázavou"));
    }

    void groups()
    {
        writeDosFiles();
        fillRegister();
        DosImport run(*f.dm);
        QVERIFY(run.importGroup(dos->path(), DosImport::Group::DefectTypes));
        QVERIFY(run.importGroup(dos->path(), DosImport::Group::Districts));
        QCOMPARE(f.ui.texts(), (QStringList{QStringLiteral("Číselník závad - převeden !"),
                                            QStringLiteral("Převedeno - číselník okruhů")}));
        // Districts and roads leave protocols and defects alone, even those of districts now gone.
        QCOMPARE(f.count("Protokol", "OKRUH = 'OLD'"), 1);
        QCOMPARE(f.count("Zavady", "OKRUH = 'OLD'"), 1);
        QCOMPARE(f.count("Os"), 1);
        QVERIFY(run.importGroup(dos->path(), DosImport::Group::Protocols));
        QCOMPARE(f.ui.texts().last(), QStringLiteral("Protokoly a záavdy - převedeny !!!"));
        QCOMPARE(f.count("Protokol", "OKRUH = 'OLD'"), 0);
        QCOMPARE(f.count("Zavady"), 2);
    }

    // A file missing: the group that needs it and the full import say so and change nothing; the centres
    // need only their file. File names are found whatever their case.
    void missingFile()
    {
        writeDosFiles();
        fillRegister();
        QVERIFY(QFile::remove(dosPath("PROTOKOL.DBF")));
        QVERIFY(QFile::rename(dosPath("OS.DBF"), dosPath("os.dbf")));
        const QList<QByteArray> before = digests();
        DosImport run(*f.dm);
        QVERIFY(!run.importAll(dos->path()));
        QVERIFY(!run.importGroup(dos->path(), DosImport::Group::Protocols));
        const QString missing =
            QStringLiteral("Import nebyl proveden -  %1/Protokol.DBF neexistuje !").arg(dos->path());
        QCOMPARE(f.ui.texts(), (QStringList{missing, missing}));
        QCOMPARE(digests(), before);
        QVERIFY(run.importGroup(dos->path(), DosImport::Group::Centres));
        QCOMPARE(text("SELECT STREDISKO FROM Os WHERE OS = '02'"), QStringLiteral("Třebíč"));
    }

    // A value the reader refuses half way through the defects: the group's deletions are undone, the
    // groups before it stay done, the error names the file, and the closed tables are open again.
    void damagedFileChangesNothingOfItsGroup()
    {
        writeDosFiles();
        fillRegister();
        QFile zavady(dosPath("ZAVADY.DBF"));
        QVERIFY(zavady.open(QIODevice::ReadWrite));
        QByteArray bytes = zavady.readAll();
        const qsizetype at = bytes.lastIndexOf("19980402");
        QVERIFY(at > 0);
        bytes[at + 5] = '?';
        zavady.seek(0);
        zavady.write(bytes);
        zavady.close();
        const QByteArray protokol = digestOf(f.db(), "Protokol");
        const QByteArray defects = digestOf(f.db(), "Zavady");
        QList<int> gauge;
        DosImport run(*f.dm);
        try {
            run.importAll(dos->path(), [&gauge](int step) { gauge << step; });
            QFAIL("no error");
        } catch (const EngineError &e) {
            QCOMPARE(e.code(), ErrorCode::InvalidValue);
            QVERIFY2(e.message().contains(dosPath("ZAVADY.DBF")), qPrintable(e.message()));
        }
        QCOMPARE(gauge, (QList<int>{1, 2, 3, 4, 5}));
        QCOMPARE(digestOf(f.db(), "Protokol"), protokol);
        QCOMPARE(digestOf(f.db(), "Zavady"), defects);
        QCOMPARE(f.count("Os"), 2); // the centres were done before
        QCOMPARE(f.db().transactionDepth(), 0);
        QVERIFY(f.dm->ProtokolTable.isActive());
        QVERIFY(f.dm->ZavadyTable.isActive());
        QCOMPARE(f.dm->ZavadyTable.recordCount(), 1);
    }

    void rememberedCodePage()
    {
        QCOMPARE(DosImport::rememberedCodePage(*f.session), CodePage::Cp852);
        DosImport::rememberCodePage(*f.session, CodePage::Kamenicky);
        QCOMPARE(DosImport::rememberedCodePage(*f.session), CodePage::Kamenicky);
        QCOMPARE(DosImport(*f.dm).fallbackCodePage(), CodePage::Kamenicky);
    }
};

QTEST_GUILESS_MAIN(tst_DosImport)
#include "tst_dosimport.moc"
