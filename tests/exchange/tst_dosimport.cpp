// The takeover of the DOS version's data from dBase files written by python3-dbf: the full import and
// the four groups, Czech letters in each code page, the road designations recomputed, a missing file
// or a damaged one changing nothing, every whole record read, a .cpg file naming the code page, and the
// data-module tables open again in every outcome.

#include "DbfWriter.h"
#include "DosImport.h"
#include "ExchangeFixture.h"

#include <QFile>
#include <QTemporaryDir>

using namespace lerk;
using namespace lerk::test;

namespace {

// Names of the six register tables in a fixed order; digests() fingerprints them in this order, so
// two digest lists compare table by table.
const QStringList Tables{QStringLiteral("Os"),      QStringLiteral("Ciszav"),   QStringLiteral("Okruh"),
                         QStringLiteral("Silnice"), QStringLiteral("Protokol"), QStringLiteral("Zavady")};

} // namespace

// Each test gets a fresh fixture from init(), which sets it up and opens the tables. cleanup()
// tears it down and deletes the temporary DOS directory, so no test sees another's files or rows.
class tst_DosImport : public QObject
{
    Q_OBJECT

    DataFixture f;
    // The temporary directory holding the dBase files. writeDosFiles() or wholeRecordsAreRead()
    // creates it anew; cleanup() resets it, which deletes the directory with its files.
    std::unique_ptr<QTemporaryDir> dos;

    // Dereferences dos, so it is valid only after writeDosFiles() or wholeRecordsAreRead() has
    // created the directory.
    QString dosPath(const QString &name) const { return QDir(dos->path()).filePath(name); }

    // The six files of a small DOS installation; names as the DOS version wrote them (upper case).
    void writeDosFiles(const QString &codePage = QStringLiteral("cp852"), int driver = -1)
    {
        // A new QTemporaryDir replaces any earlier one, which deletes the files written into it
        // before.
        dos = std::make_unique<QTemporaryDir>();
        // If writeDbf fails, QVERIFY returns from this lambda only, not from writeDosFiles, so the
        // remaining files are still written before the test stops.
        auto write = [&](const char *name, const char *layout, const QJsonArray &rows) {
            DbfFile file;
            file.path = dosPath(QString::fromLatin1(name));
            file.layout = QString::fromLatin1(layout);
            file.rows = rows;
            // All six files share one code page and one driver value. In codePagesOfTheFiles,
            // driver 0 without .cpg files is the case where filesWithoutCodePage reports all six
            // files.
            file.codePage = codePage;
            file.driver = driver;
            QVERIFY(writeDbf(file));
        };
        // Centre 01 holds the most Czech letters; fullImport and codePagesOfTheFiles read it back
        // to check the decoding.
        write("OS.DBF", "OS C(2); STREDISKO C(20)",
              {QJsonArray{"01", "Žďár nad Sázavou"}, QJsonArray{"02", "Třebíč"}});
        // The second row leaves the logical VYBER empty (QJsonValue()); fullImport expects it to
        // arrive as NULL in Vyber, not as false.
        write("CISZAV.DBF", "DRUH C(3); POPIS C(50); VYBER L",
              {QJsonArray{"100", "Výtluk", true}, QJsonArray{"200", "Poškozené svodidlo", QJsonValue()}});
        // The second district's PRICTI of 4 is read back in fullImport as 4.0.
        write("OKRUH.DBF", "OKRUH C(4); OS C(2); POCTYDEN N(3,0); PRICTI N(3,0); CESTMISTR C(15)",
              {QJsonArray{"Z1", "01", 1, 2, "Šťastný"}, QJsonArray{"T1", "02", 2, 4, "Řezníček"}});
        // Road classes 1 to 4 give the designations checked in fullImport. For example, class "2"
        // with road "353" gives "II/353", and class "4", which has no numeral, gives "?/9".
        write("SILNICE.DBF", "OKRUH C(4); PORADI N(4,0); TRIDA C(1); SILNICE1 C(6); POPIS C(50)",
              {QJsonArray{"Z1", 1, "1", "37", "Žďár - Ostrov"}, QJsonArray{"Z1", 2, "2", "353", "průtah"},
               QJsonArray{"T1", 1, "3", "3601", "úsek"}, QJsonArray{"T1", 2, "4", "9", "účelová"}});
        // Dates go through dateValue so the writer stores them as dBase D fields; the import must
        // return them as ISO text such as 1998-05-11.
        write("PROTOKOL.DBF",
              "CISLO C(5); OSP C(2); OKRUH C(4); DATUM D; JMENO C(20); PZ N(3,0); PN N(3,0); OS C(2)",
              {QJsonArray{"1", "01", "Z1", dateValue("1998-04-02"), "Dvořák", 2, 1, "01"},
               QJsonArray{"2", "02", "T1", dateValue("1998-05-11"), "Čermák", 0, 0, "02"}});
        // Both defects belong to protocol 1 of centre 01. The first is removed and has DATUMO and
        // TERMINO; the second has no DATUMO, POPIS or TERMINO. fullImport counts one of each, and
        // neither row carries IN or KM.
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

    // A .cpg file beside each of the six files, naming their code page as GDAL writes it.
    void writeCodePageFiles(const QString &name)
    {
        // Must run after writeDosFiles. The .cpg keeps the upper-case base name with a lower-case
        // extension, for example OS.DBF gives OS.cpg.
        for (const QString &file : QDir(dos->path()).entryList({QStringLiteral("*.DBF")}, QDir::Files)) {
            QFile cpg(dosPath(QFileInfo(file).completeBaseName() + QStringLiteral(".cpg")));
            QVERIFY(cpg.open(QIODevice::WriteOnly));
            // The text is written exactly as given, line break included for "852\r\n". Comparing
            // with name.size() holds because toLatin1 gives one byte per character of these Latin
            // names.
            QVERIFY(cpg.write(name.toLatin1()) == name.size());
        }
    }

    // Changes the bytes of a dBase file as writers and disks have left such files.
    static void damage(const QString &path, const QString &how)
    {
        // The file is read whole and closed, then reopened truncated at the end, so the damaged
        // bytes replace the file in one write.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        // Reads a little-endian unsigned integer of size bytes starting at offset at. For example,
        // bytes 0x41 0x00 at offset 8 give 65.
        auto le = [&bytes](int at, int size) {
            qint64 v = 0;
            for (int i = size - 1; i >= 0; --i)
                v = (v << 8) | quint8(bytes.at(at + i));
            return v;
        };
        // Writes the record count as four little-endian bytes into offsets 4 to 7, where the dBase
        // header keeps it.
        auto setCount = [&bytes](quint32 count) {
            for (int i = 0; i < 4; ++i)
                bytes[4 + i] = char((count >> (8 * i)) & 0xFF);
        };
        // The dBase header stores the header length at offset 8 and the record length at offset
        // 10, both as two bytes. Records begin at header, and record n begins at header + n *
        // record.
        const int header = int(le(8, 2));
        const int record = int(le(10, 2));
        const quint32 count = quint32(le(4, 4));
        // Each damage below assumes the writer ended the file with the 0x1A end-of-file mark. The
        // chop cases remove that mark first.
        QCOMPARE(bytes.at(bytes.size() - 1), '\x1a');
        // The header claims one record fewer than the file holds. The import must still read all
        // three, as wholeRecordsAreRead expects.
        if (how == "count one less") {
            setCount(count - 1);
        } else if (how == "count zero") {
            setCount(0);
        } else if (how == "mark between records") {
            // An end-of-file mark is inserted right after the first record. Records two and three
            // move one byte later but stay whole.
            bytes.insert(header + record, '\x1a');
        } else if (how == "last record deleted, after the count") {
            // The last record is flagged deleted with '*' and left out of the count. Its row must
            // not be imported, leaving only 01 and 02.
            bytes[header + (count - 1) * record] = '*';
            setCount(count - 1);
        } else if (how == "marks and padding after the last") {
            // More marks and NUL padding follow the existing mark. They are no record, so the file
            // must still read whole.
            bytes.append(QByteArray("\x1a\x00\x00", 3));
        } else if (how == "part of a record at the end") {
            // The end mark is dropped and three bytes are added. That is less than one record (1
            // flag byte + 2 + 20 = 23 bytes), so the file must be refused.
            bytes.chop(1);
            bytes.append(" 04");
        } else if (how == "no records after a mark") {
            // A mark followed by two stray bytes, which cannot form a record, so the file is
            // refused.
            bytes.insert(header + record, QByteArray("\x1axx"));
        } else if (how == "record without its flag") {
            // The first record's flag byte becomes 'X', neither the blank of a live record nor the
            // '*' of a deleted one.
            bytes[header] = 'X';
        } else if (how == "record cut short") {
            // Removing four bytes takes the end mark and three bytes of the last record, leaving
            // it incomplete.
            bytes.chop(4);
        } else if (how == "bad date") {
            // D fields are stored as YYYYMMDD. lastIndexOf finds the second defect's DATUM, and
            // byte 5 of "19980402" becomes '?', giving "19980?02", which is no date.
            const qsizetype at = bytes.lastIndexOf("19980402");
            QVERIFY(at > 0);
            bytes[at + 5] = '?';
        } else {
            // An unknown name fails the test, so a misspelled data row cannot pass without
            // damaging anything.
            QFAIL(qPrintable(how));
        }
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    // One digest per table of Tables, in that order. Comparing two such lists proves that no table
    // changed.
    QList<QByteArray> digests()
    {
        QList<QByteArray> out;
        for (const QString &t : Tables)
            out << digestOf(f.db(), t);
        return out;
    }

    QString text(const QString &sql) { return f.value(sql).toString(); }

    // Rows that no DOS file contains: centre 09, and a protocol with one defect in district OLD
    // dated 2020. A full import must remove them, while a group import shows which tables it
    // leaves alone.
    void fillRegister()
    {
        f.insert("Os", {"OS", "STREDISKO"}, {{"09", "Staré"}});
        f.insertProtocol("X", "09", QDate(2020, 1, 1), "OLD", 1, 1);
        f.insertDefects("X", "09", QDate(2020, 1, 1), "OLD", {false});
    }

private slots:
    // The tables are opened before each test so that tests can check they are active again after
    // an import closed them.
    void init()
    {
        f.setUp(true);
        f.dm->OpenTables();
    }
    // The fixture is torn down before the directory is removed.
    void cleanup()
    {
        f.tearDown();
        dos.reset();
    }

    void fullImport()
    {
        writeDosFiles();
        fillRegister();
        // Collects every progress step the import reports, in order.
        QList<int> gauge;
        DosImport run(*f.dm);
        QVERIFY(run.importAll(dos->path(), [&gauge](int step) { gauge << step; }));
        // One step per table, six in all, then 1 again at the end.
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
        // No defect may lack IN or carry KM: the import assigns IN itself, and the files have no
        // kilometre.
        QCOMPARE(f.count("Zavady", "\"IN\" IS NULL OR KM IS NOT NULL"), 0);
        // Every road has its designation, a class other than 1 to 3 included.
        QCOMPARE(rowsOf(f.db(), "Silnice", {}, {}, {"OKRUH", "PORADI", "POPIS"}),
                 (QStringList{"1|37|I/37", "2|353|II/353", "3|3601|III/3601", "4|9|?/9"}));
        // The tables the groups closed are open again and show the new rows.
        for (Table *t : {&f.dm->OSTable, &f.dm->CDruhTable, &f.dm->OkruhTable, &f.dm->SilniceTable,
                         &f.dm->ProtokolTable, &f.dm->ZavadyTable})
            QVERIFY2(t->isActive(), qPrintable(t->tableName()));
        // The record count is read without reopening the table here, so it shows the table was
        // reopened onto the new rows.
        QCOMPARE(f.dm->ZavadyTable.recordCount(), 2);

        // A second run gives the same.
        const QStringList before = rowsOf(f.db(), "Zavady", {}, {}, {"IN"});
        QVERIFY(run.importAll(dos->path()));
        QCOMPARE(rowsOf(f.db(), "Zavady", {}, {}, {"IN"}), before);
        QCOMPARE(f.count("Os"), 2);
    }

    // In most rows the fallback differs from the files' real code page, so the letters come out
    // right only if the page is taken from the header or the .cpg. The exception is "Kamenický,
    // not named", where neither names the page and the fallback must be used.
    void codePagesOfTheFiles_data()
    {
        QTest::addColumn<QString>("codePage");
        QTest::addColumn<int>("driver");
        QTest::addColumn<int>("fallback");
        QTest::addColumn<QString>("cpg"); // the .cpg files' text; none when empty
        // A nonzero header value used by the ".cpg CP852 over the header" row. The .cpg text must
        // take precedence over it.
        const int kamenicky = 0x68;
        QTest::newRow("CP852") << "cp852" << -1 << int(CodePage::Kamenicky) << "";
        QTest::newRow("Kamenický") << "kamenicky" << -1 << int(CodePage::Cp852) << "";
        QTest::newRow("CP1250") << "cp1250" << -1 << int(CodePage::Cp852) << "";
        QTest::newRow("Kamenický, not named") << "kamenicky" << 0 << int(CodePage::Kamenicky) << "";
        QTest::newRow(".cpg UTF-8") << "utf8" << 0 << int(CodePage::Cp852) << "UTF-8";
        QTest::newRow(".cpg 1250") << "cp1250" << 0 << int(CodePage::Cp852) << "1250";
        // A trailing line break in the .cpg must be ignored.
        QTest::newRow(".cpg 852") << "cp852" << 0 << int(CodePage::Cp1250) << "852\r\n";
        QTest::newRow(".cpg CP852 over the header")
            << "cp852" << kamenicky << int(CodePage::Cp1250) << "CP852";
        QTest::newRow(".cpg KEYBCS2") << "kamenicky" << 0 << int(CodePage::Cp852) << "KEYBCS2";
    }

    void codePagesOfTheFiles()
    {
        QFETCH(QString, codePage);
        QFETCH(int, driver);
        QFETCH(int, fallback);
        QFETCH(QString, cpg);
        writeDosFiles(codePage, driver);
        if (!cpg.isEmpty())
            writeCodePageFiles(cpg);
        DosImport run(*f.dm);
        run.setFallbackCodePage(CodePage(fallback));
        // Files count as without a code page only when the header value is 0 and no .cpg lies
        // beside them; then all six are listed.
        QCOMPARE(DosImport::filesWithoutCodePage(dos->path()).size(), driver == 0 && cpg.isEmpty() ? 6 : 0);
        QVERIFY(run.importGroup(dos->path(), DosImport::Group::Centres));
        // The group message carries a trailing space, and it must be the only message recorded.
        QCOMPARE(f.ui.texts(), QStringList{QStringLiteral("OS - převeden ! ")});
        QCOMPARE(text("SELECT STREDISKO FROM Os WHERE OS = '01'"), QStringLiteral("Žďár nad Sázavou"));
    }

    // Two group imports one after the other, each with its own message. fillRegister's rows show
    // what those groups leave in place.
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
        // The centres group was not run, so Os still holds only its one row from before.
        QCOMPARE(f.count("Os"), 1);
        // Unlike the two groups before it, the protocols group replaces all protocols and defects,
        // including those of district OLD.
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
        // Renaming to lower case checks that the centres group finds its file regardless of case.
        QVERIFY(QFile::rename(dosPath("OS.DBF"), dosPath("os.dbf")));
        // Taken after the rename and before any import, so the comparison covers both refused
        // runs.
        const QList<QByteArray> before = digests();
        DosImport run(*f.dm);
        QVERIFY(!run.importAll(dos->path()));
        QVERIFY(!run.importGroup(dos->path(), DosImport::Group::Protocols));
        // The expected message spells the file "Protokol.DBF", with two spaces after the dash; it
        // is compared exactly.
        const QString missing =
            QStringLiteral("Import nebyl proveden -  %1/Protokol.DBF neexistuje !").arg(dos->path());
        QCOMPARE(f.ui.texts(), (QStringList{missing, missing}));
        QCOMPARE(digests(), before);
        // The centres group needs only the OS file, found here as os.dbf, so it succeeds although
        // PROTOKOL.DBF is gone.
        QVERIFY(run.importGroup(dos->path(), DosImport::Group::Centres));
        QCOMPARE(text("SELECT STREDISKO FROM Os WHERE OS = '02'"), QStringLiteral("Třebíč"));
    }

    // Whole records are all read, wherever the header's count or a stray end-of-file mark puts them;
    // bytes that are no whole records refuse the file, named, and change nothing.
    void wholeRecordsAreRead_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("centres"); // empty: the file is refused
        const QStringList all{"01", "02", "03"};
        // The first five rows must read all whole records despite the damage. Each of the last
        // four must refuse the file and leave Os as it was.
        QTest::newRow("count one less") << "count one less" << all;
        QTest::newRow("count zero") << "count zero" << all;
        QTest::newRow("mark between records") << "mark between records" << all;
        QTest::newRow("deleted record after the count")
            << "last record deleted, after the count" << QStringList{"01", "02"};
        QTest::newRow("marks and padding after the last") << "marks and padding after the last" << all;
        QTest::newRow("part of a record at the end") << "part of a record at the end" << QStringList();
        QTest::newRow("no records after a mark") << "no records after a mark" << QStringList();
        QTest::newRow("record without its flag") << "record without its flag" << QStringList();
        QTest::newRow("record cut short") << "record cut short" << QStringList();
    }

    void wholeRecordsAreRead()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, centres);
        // A directory of its own holding only OS.DBF, since the centres group reads nothing else.
        dos = std::make_unique<QTemporaryDir>();
        DbfFile file;
        file.path = dosPath("OS.DBF");
        file.layout = "OS C(2); STREDISKO C(20)";
        file.rows = {QJsonArray{"01", "Jihlava"}, QJsonArray{"02", "Třebíč"}, QJsonArray{"03", "Pelhřimov"}};
        QVERIFY(writeDbf(file));
        damage(file.path, how);
        // Filled after the file is written so the digest covers centre 09. That row must survive a
        // refusal and be gone after an accepted import.
        fillRegister();
        const QByteArray before = digestOf(f.db(), "Os");
        DosImport run(*f.dm);
        if (!centres.isEmpty()) {
            QVERIFY(run.importGroup(dos->path(), DosImport::Group::Centres));
            // Leaving out STREDISKO compares only the centre codes, which must be exactly those of
            // the file in order.
            QCOMPARE(rowsOf(f.db(), "Os", {}, {}, {"STREDISKO"}), centres);
            return;
        }
        // A refused file is reported by an EngineError, not by a false return. Reaching QFAIL
        // means the damaged file was accepted.
        try {
            run.importGroup(dos->path(), DosImport::Group::Centres);
            QFAIL("the file was read");
        } catch (const EngineError &e) {
            QCOMPARE(e.code(), ErrorCode::Damaged);
            QVERIFY2(e.message().contains(file.path), qPrintable(e.message()));
        }
        // The error must come before Os is changed, and the table must be active again afterwards.
        QCOMPARE(digestOf(f.db(), "Os"), before);
        QVERIFY(f.dm->OSTable.isActive());
    }

    // A damaged or refused file, last of the six, changes nothing at all: every file is read before the
    // first group replaces anything, and the groups are one unit of work. The error names the file.
    void damagedFileChangesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("code");
        QTest::newRow("bad date") << "bad date" << int(ErrorCode::InvalidValue);
        QTest::newRow("record cut short") << "record cut short" << int(ErrorCode::Damaged);
        QTest::newRow("part of a record at the end")
            << "part of a record at the end" << int(ErrorCode::Damaged);
        // ZAVADY.DBF is rewritten with only two of its columns.
        QTest::newRow("column missing") << "column missing" << int(ErrorCode::UnknownField);
        // A .cpg naming a page the import does not know; the error must name the .cpg rather than
        // the .DBF.
        QTest::newRow("unknown code page") << "unknown code page" << int(ErrorCode::Damaged);
        // Two identical protocols are read without complaint; the database refuses the second on
        // insert.
        QTest::newRow("protocol twice") << "protocol twice" << int(ErrorCode::KeyViolation);
    }

    void damagedFileChangesNothing()
    {
        QFETCH(QString, how);
        QFETCH(int, code);
        writeDosFiles();
        fillRegister();
        // ZAVADY.DBF is the last of the six to be read, so the earlier groups have already been
        // read when the failure comes.
        QString named = dosPath("ZAVADY.DBF");
        if (how == "column missing") {
            DbfFile file;
            file.path = named;
            file.layout = "OS C(2); CISLO C(5)";
            file.rows = oneRow(QJsonArray{"01", "1"});
            QVERIFY(QFile::remove(named));
            QVERIFY(writeDbf(file));
        } else if (how == "unknown code page") {
            QFile cpg(dosPath("ZAVADY.cpg"));
            QVERIFY(cpg.open(QIODevice::WriteOnly));
            QVERIFY(cpg.write("ISO-8859-2") > 0);
            named = cpg.fileName();
        } else if (how == "protocol twice") {
            DbfFile file;
            file.path = dosPath("PROTOKOL.DBF");
            file.layout =
                "CISLO C(5); OSP C(2); OKRUH C(4); DATUM D; JMENO C(20); PZ N(3,0); PN N(3,0); OS C(2)";
            const QJsonArray row{"1", "01", "Z1", dateValue("1998-04-02"), "Dvořák", 2, 1, "01"};
            file.rows = {row, row};
            QVERIFY(QFile::remove(file.path));
            QVERIFY(writeDbf(file));
            // The key violation's message comes from the database, not from a file. An empty named
            // passes the contains check, since every string contains the empty string.
            named.clear(); // the engine's key violation
        } else {
            damage(named, how);
        }
        // Refreshed so the record counts checked at the end start from fillRegister's rows: one
        // defect and one centre.
        f.dm->OSTable.refresh();
        f.dm->ZavadyTable.refresh();
        const QList<QByteArray> before = digests();
        QList<int> gauge;
        DosImport run(*f.dm);
        try {
            // importAll must throw. Reaching QFAIL means the damaged file went through.
            run.importAll(dos->path(), [&gauge](int step) { gauge << step; });
            QFAIL("no error");
        } catch (const EngineError &e) {
            QCOMPARE(int(e.code()), code);
            QVERIFY2(e.message().contains(named), qPrintable(e.message()));
        }
        // No message may be shown for the failure, and every table keeps its digest.
        QCOMPARE(f.ui.texts(), QStringList());
        QCOMPARE(digests(), before);
        // A depth of 0 means the unit of work was ended, not left open.
        QCOMPARE(f.db().transactionDepth(), 0);
        for (Table *t : {&f.dm->OSTable, &f.dm->CDruhTable, &f.dm->OkruhTable, &f.dm->SilniceTable,
                         &f.dm->ProtokolTable, &f.dm->ZavadyTable})
            QVERIFY2(t->isActive(), qPrintable(t->tableName()));
        // The tables the windows read show the old rows again.
        QCOMPARE(f.dm->ZavadyTable.recordCount(), 1);
        QCOMPARE(f.dm->OSTable.recordCount(), 1);
    }

    // Cp852 is what is returned before any page has been remembered. After Kamenicky is
    // remembered, a newly built DosImport starts with it as its fallback.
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
