// lerk-tool's exchange commands end to end: a centre and a protocol travel between two generated
// installations, the DOS files are taken over, and every refusal or failure ends with the window's
// message and a non-zero status.

#include "DbfWriter.h"
#include "ToolRun.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using lerk::test::Run;

namespace {

// One installation under its own root: the constructor lays out the config tree, `run` starts the
// tool against that config, and `rows` reads results back from the installation's SQLite file, so
// a test can drive two sides and compare them.
class Side
{
public:
    // Makes the `config/data` and `config/dataLO` directories and an `aliases.ini` that points
    // `DevaReru` at `data` and `LerkLO` at `dataLO`, both on SQLite; if the file cannot be opened,
    // no aliases are written and nothing reports it.
    explicit Side(const QString &root) : m_root(root)
    {
        QDir(root).mkpath(QStringLiteral("config/data"));
        QDir(root).mkpath(QStringLiteral("config/dataLO"));
        QFile f(root + QStringLiteral("/config/aliases.ini"));
        if (f.open(QIODevice::WriteOnly))
            f.write("[DevaReru]\nPATH=data\nDRIVER=SQLITE\n\n[LerkLO]\nPATH=dataLO\nDRIVER=SQLITE\n");
    }
    // Every command gets `--config <root>/config` in front of the caller's arguments and runs with
    // the root as working directory, so two Sides never read each other's settings.
    Run run(const QStringList &args) const
    {
        return lerk::test::runProgram(
            QStringLiteral(LERK_TOOL),
            QStringList{QStringLiteral("--config"), m_root + QStringLiteral("/config")} + args, m_root, {},
            300000);
    }
    // One column of a statement's rows, sorted, straight from the file.
    QStringList rows(const QString &sql) const
    {
        QStringList out;
        // The name comes from the object's address, so two Sides that read at the same moment get
        // distinct Qt connections and do not replace each other's.
        const QString name = QStringLiteral("side-%1").arg(quintptr(this));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            // Only `lerk-data.sqlite` under `config/data` is read, which is the directory the
            // `DevaReru` alias names.
            db.setDatabaseName(m_root + QStringLiteral("/config/data/lerk-data.sqlite"));
            // If the file cannot be opened, the result is an empty list, so the comparisons that
            // follow fail instead of crashing.
            if (db.open()) {
                QSqlQuery q(db);
                q.exec(sql);
                while (q.next())
                    out << q.value(0).toString();
            }
        }
        QSqlDatabase::removeDatabase(name);
        // Sorting makes comparisons independent of the order in which each installation stores its
        // rows.
        out.sort();
        return out;
    }

private:
    QString m_root;
};

// Gives one string per defect of centre 03 with the fields joined by '|'; `ifnull` maps NULL
// columns to '' because in SQLite a NULL operand makes the whole `||` concatenation NULL, which
// would lose the row's other fields.
const QString DefectRow = QStringLiteral(
    "SELECT CISLO||'|'||OS||'|'||DATUM||'|'||OKRUH||'|'||ifnull(SILNICE,'')||'|'||ifnull(PORADI,'')||'|'||"
    "ifnull(USEK,'')||'|'||ifnull(DRUH,'')||'|'||ifnull(ODSTRANENO,'')||'|'||ifnull(DATUMO,'')||'|'||"
    "ifnull(ZAVADA,'')||'|'||ifnull(TERMINO,'') FROM Zavady WHERE OS = '03'");

} // namespace

class tst_ExchangeTool : public QObject
{
    Q_OBJECT

private slots:
    // Two installations are generated with different seeds, so their data differ; centre 03 goes
    // from a to b whole, then a single protocol of centre 05 follows.
    void centreAndProtocol()
    {
        QTemporaryDir root;
        Side a(root.filePath(QStringLiteral("a")));
        Side b(root.filePath(QStringLiteral("b")));
        const QString transfer = root.filePath(QStringLiteral("prenos"));
        QVERIFY(QDir().mkpath(transfer));
        for (const Side *s : {&a, &b}) {
            QCOMPARE(s->run({"init"}).exitCode, 0);
        }
        // Both sides generate 80 protocols; seeds 1 and 2 keep the two data sets distinct, so the
        // later equality really comes from the transfer.
        QCOMPARE(a.run({"gen-data", "--protocols", "80", "--seed", "1"}).exitCode, 0);
        QCOMPARE(b.run({"gen-data", "--protocols", "80", "--seed", "2"}).exitCode, 0);
        // A snapshot of b's protocols outside centre 03, taken before the import, which must leave
        // them untouched.
        const QStringList otherBefore =
            b.rows(QStringLiteral("SELECT CISLO||OS||DATUM FROM Protokol WHERE OS <> '03'"));

        Run r = a.run({"export-centre", "03", transfer});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(
            r.out.startsWith(QStringLiteral("Export dat do nadřízené úlohy byl proveden ! \n\nOS - 03\n")),
            qPrintable(r.out));
        // The directory is given with a trailing slash to check that a path ending in a separator
        // is accepted.
        r = b.run({"import-centre", transfer + QStringLiteral("/")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("Počet závad     - ")), qPrintable(r.out));
        // After the import, b's defects for centre 03 must match a's field for field.
        QCOMPARE(b.rows(DefectRow), a.rows(DefectRow));
        QCOMPARE(b.rows(QStringLiteral("SELECT CISLO||OS||DATUM FROM Protokol WHERE OS <> '03'")),
                 otherBefore);

        // One protocol, named by its key with the date as a person writes it.
        const QStringList key = a.rows(QStringLiteral(
            "SELECT CISLO||';'||OS||';'||DATUM||';'||OKRUH FROM Protokol WHERE OS = '05' LIMIT 1"));
        // Exactly one key is expected, so the test fails here if the generated data hold no
        // protocol for centre 05.
        QCOMPARE(key.size(), 1);
        QStringList parts = key.first().split(QLatin1Char(';'));
        // DATUM is stored as an ISO date and is rewritten day.month.year without leading zeros, as
        // a person types it: for example 2001-03-07 becomes "7.3.2001".
        const QDate day = QDate::fromString(parts[2], Qt::ISODate);
        parts[2] = QStringLiteral("%1.%2.%3").arg(day.day()).arg(day.month()).arg(day.year());
        r = a.run({"export-protocol", parts.join(QLatin1Char(';')), transfer});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("Počet protokolů - 1")), qPrintable(r.out));
        // The count looks the protocol up by the ISO form of the same date, so it proves the typed
        // date was read back to the stored key.
        r = b.run({"import-protocol", transfer});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(b.rows(QStringLiteral(
                            "SELECT count(*) FROM Protokol WHERE CISLO = '%1' AND OS = '05' AND DATUM = '%2'")
                            .arg(parts[0], day.toString(Qt::ISODate))),
                 QStringList{"1"});
    }

    // Each row gives the arguments and a fragment expected on stderr; %1 in either stands for an
    // empty directory made by the test.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("no directory") << QStringList{"export-centre", "03", "%1/nic"}
                                      << "Export nebyl proveden -  adresář%1/nic neexistuje !";
        QTest::newRow("no transfer files")
            << QStringList{"import-centre", "%1"} << "Import nebyl proveden -  %1/ProtokolE.DB neexistuje !";
        QTest::newRow("no protocol") << QStringList{"export-protocol", "1;03;1.1.2000;X", "%1"}
                                     << "Export nebyl proveden - protokol nebyl nalezen: Protokol - 1 OS - "
                                        "03 Datum - 1.1.2000 Okruh - X !";
        // Only three parts where the key takes four.
        QTest::newRow("bad key") << QStringList{"export-protocol", "1;03;X", "%1"} << "má mít tvar";
        // 31 February does not exist, so the date check must reject it.
        QTest::newRow("bad date") << QStringList{"export-protocol", "1;03;31.2.2000;X", "%1"}
                                  << "není platné datum";
        QTest::newRow("DOS, no files")
            << QStringList{"import-dos", "%1"} << "Import nebyl proveden -  %1/Protokol.DBF neexistuje !";
        QTest::newRow("DOS, bad code page") << QStringList{"import-dos", "%1", "--codepage", "latin9"}
                                            << "není cp852, kamenicky, cp437, cp1250 ani utf8";
        QTest::newRow("no such centre") << QStringList{"export-centre", "99", "%1"}
                                        << "Export nebyl proveden - středisko (OS) 99 neexistuje !";
        // The directory argument is left out entirely.
        QTest::newRow("missing argument") << QStringList{"import-centre"} << "očekává";
    }

    // Every refusal must exit with status 1, print its message on stderr, print nothing on stdout
    // and leave the target directory empty.
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QTemporaryDir root;
        Side a(root.path());
        QCOMPARE(a.run({"init"}).exitCode, 0);
        const QString empty = root.filePath(QStringLiteral("prazdny"));
        QVERIFY(QDir().mkpath(empty));
        // The placeholder is substituted in place through the reference, in the arguments as in
        // the message below.
        for (QString &arg : args)
            arg.replace(QStringLiteral("%1"), empty);
        const Run r = a.run(args);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QString(message).replace(QStringLiteral("%1"), empty)), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        // Hidden entries are listed too, so no file the tool might leave behind is missed.
        QCOMPARE(QDir(empty).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // The tool reads files that name no code page in the one its option names, else in CP852, and says
    // which files and which code page; a code page chosen once in the window does not carry over.
    void dosImport_data()
    {
        QTest::addColumn<QString>("written");    // the files' code page
        QTest::addColumn<QString>("cpg");        // the .cpg files' text; none when empty
        QTest::addColumn<QStringList>("option"); // --codepage and its value, or nothing
        QTest::addColumn<QString>("note");       // the first line of the output; empty: none
        // The six tables in the order the tool names them in its note.
        const QString files = QStringLiteral("Kódovou stránku neuvádějí: PROTOKOL.DBF, ZAVADY.DBF, "
                                             "OKRUH.DBF, SILNICE.DBF, CISZAV.DBF, OS.DBF; ");
        QTest::newRow("option") << "kamenicky"
                                << "" << QStringList{"--codepage", "kamenicky"}
                                << files + "použita Kamenický (KEYBCS2) (volba --codepage).";
        // The files are in CP852 while `exchange.ini` holds cp1250; the tool must still use its
        // CP852 default.
        QTest::newRow("no option, the window chose another")
            << "cp852"
            << "" << QStringList()
            << files + "použita CP852 (Latin 2, DOS) (výchozí, jinou určí volba --codepage).";
        // When `.cpg` files name the code page, no note line is printed at all.
        QTest::newRow(".cpg files") << "cp1250"
                                    << "CP1250" << QStringList() << "";
    }

    void dosImport()
    {
        QFETCH(QString, written);
        QFETCH(QString, cpg);
        QFETCH(QStringList, option);
        QFETCH(QString, note);
        QTemporaryDir root;
        Side a(root.path());
        QCOMPARE(a.run({"init"}).exitCode, 0);
        // What the window remembers for its own next run.
        QFile remembered(root.filePath(QStringLiteral("config/exchange.ini")));
        QVERIFY(remembered.open(QIODevice::WriteOnly));
        QVERIFY(remembered.write("[DOS]\nKodovaStranka=cp1250\n") > 0);
        remembered.close();
        const QString dos = root.filePath(QStringLiteral("dos"));
        QVERIFY(QDir().mkpath(dos));
        // Writes one DBF in the row's code page and, when `cpg` is set, a sidecar with the same
        // base name: for `OS.DBF` that is `OS.cpg`.
        auto write = [&](const char *name, const char *layout, const QJsonArray &rows) {
            lerk::test::DbfFile f;
            f.path = dos + QLatin1Char('/') + QString::fromLatin1(name);
            f.layout = QString::fromLatin1(layout);
            f.rows = rows;
            f.codePage = written;
            f.driver = 0;
            QVERIFY(lerk::test::writeDbf(f));
            if (!cpg.isEmpty()) {
                QFile c(dos + QLatin1Char('/') + QFileInfo(f.path).completeBaseName() +
                        QStringLiteral(".cpg"));
                QVERIFY(c.open(QIODevice::WriteOnly));
                QVERIFY(c.write(cpg.toLatin1()) > 0);
            }
        };
        // Each table gets Czech text, so decoding in the wrong code page shows up in the checks
        // below.
        write("OS.DBF", "OS C(2); STREDISKO C(20)", lerk::test::oneRow({"01", "Třebíč"}));
        write("CISZAV.DBF", "DRUH C(3); POPIS C(50); VYBER L", lerk::test::oneRow({"1", "Výtluk", false}));
        write("OKRUH.DBF", "OKRUH C(4); OS C(2); POCTYDEN N(3,0); PRICTI N(3,0); CESTMISTR C(15)",
              lerk::test::oneRow({"A", "01", 1, 1, "Šíma"}));
        write("SILNICE.DBF", "OKRUH C(4); PORADI N(4,0); TRIDA C(1); SILNICE1 C(6); POPIS C(50)",
              lerk::test::oneRow({"A", 1, "2", "360", "úsek"}));
        write("PROTOKOL.DBF",
              "CISLO C(5); OSP C(2); OKRUH C(4); DATUM D; JMENO C(20); PZ N(3,0); PN N(3,0); OS C(2)",
              lerk::test::oneRow({"1", "01", "A", lerk::test::dateValue("1999-01-02"), "Říha", 0, 0, "01"}));
        // ZAVADY has its columns but no rows; the import must still succeed.
        write(
            "ZAVADY.DBF",
            "OS C(2); CISLO C(5); OKRUH C(4); DATUM D; SILNICE C(10); PORADI N(4,0); USEK C(40); DRUH C(3); "
            "CAS C(3); ODSTRANENO L; DATUMO D; ZAVADA C(70); POPIS C(45); TERMINO D",
            QJsonArray{});
        // `option` is empty in two of the rows, so those commands run with no `--codepage`.
        const Run r = a.run(QStringList{"import-dos", dos} + option);
        QCOMPARE(r.exitCode, 0);
        const QString done = QStringLiteral(
            "--------------------  Import dat z DOS verze byl dokončen !!!  --------------------");
        // The trimmed output is the note line followed by the completion line, or the completion
        // line alone when no note is expected.
        QCOMPARE(r.out.trimmed(), note.isEmpty() ? done : note + QLatin1Char('\n') + done);
        QCOMPARE(a.rows(QStringLiteral("SELECT STREDISKO FROM Os")), QStringList{"Třebíč"});
        QCOMPARE(a.rows(QStringLiteral("SELECT JMENO FROM Protokol")), QStringList{"Říha"});
        // Class "2" and number "360" are expected to be stored as "II/360".
        QCOMPARE(a.rows(QStringLiteral("SELECT Silnice FROM Silnice")), QStringList{"II/360"});
    }
};

// Runs the tests with a console application, which needs no display.
QTEST_GUILESS_MAIN(tst_ExchangeTool)
#include "tst_exchangetool.moc"
