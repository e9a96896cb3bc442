// lerk-tool end to end: the built program run on a scratch configuration, its printed figures checked
// against SQL run directly on the same files, and the refusals it must give on files it cannot use.
#include "ToolFixture.h"
#include "ToolRun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using lerk::test::Run;
using lerk::test::ToolFixture;

// A connection of the test's own to a database file, beside the tool's.
class DirectSql
{
public:
    explicit DirectSql(const QString &file) : m_name(QStringLiteral("direct-%1").arg(quintptr(this)))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        if (!db.open())
            qFatal("cannot open %s", qPrintable(file));
    }
    ~DirectSql()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }

    QVariant value(const QString &sql) const
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return q.next() ? q.value(0) : QVariant();
    }
    QStringList column(const QString &sql) const
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    void exec(const QString &sql) const { value(sql); }

private:
    QString m_name;
};

// Protocols whose stored counts differ from their defects, counted directly.
const char *const WrongCounts =
    "SELECT count(*) FROM Protokol p WHERE "
    "p.PZ IS NOT (SELECT count(*) FROM Zavady z WHERE z.CISLO = p.CISLO AND z.OS = p.OS "
    "AND z.DATUM = p.DATUM AND z.OKRUH = p.OKRUH) OR "
    "p.PN IS NOT (SELECT count(*) FROM Zavady z WHERE z.CISLO = p.CISLO AND z.OS = p.OS "
    "AND z.DATUM = p.DATUM AND z.OKRUH = p.OKRUH AND z.ODSTRANENO = 0)";

} // namespace

class TestLerkTool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void count_data();
    void count();
    void sqlSelectAndDelete();
    void recount();
    void refusals_data();
    void refusals();
    void sqlEscapesWhatWouldForgeOutput_data();
    void sqlEscapesWhatWouldForgeOutput();
    void sqlOrdersTextTheCzechWay_data();
    void sqlOrdersTextTheCzechWay();
    void fullDiskLeavesTheOldFile_data();
    void fullDiskLeavesTheOldFile();
    void registerFilesAreForOwnerAndGroup_data();
    void registerFilesAreForOwnerAndGroup();
    void qtNotesStayOutOfTheOutput();

private:
    ToolFixture m_generated; // init and gen-data, shared by the tests that read figures
};

void TestLerkTool::initTestCase()
{
    const Run init = m_generated.run({QStringLiteral("init")});
    QVERIFY2(init.exitCode == 0, qPrintable(init.err));
    QVERIFY(
        init.out.contains(QStringLiteral("DevaReru\t") + m_generated.path(QStringLiteral("config/data"))));
    QVERIFY(QFileInfo::exists(m_generated.dataFile()));
    QVERIFY(QFileInfo::exists(m_generated.path(QStringLiteral("config/dataLO/lerk-local.sqlite"))));
    QVERIFY(!QFileInfo::exists(m_generated.path(QStringLiteral("elsewhere/data"))));
    // A second init finds everything in place.
    const Run again = m_generated.run({QStringLiteral("init")});
    QCOMPARE(again.exitCode, 0);
    QVERIFY(!again.out.contains(QStringLiteral("Vytvořeno")));

    const Run gen = m_generated.run({QStringLiteral("gen-data"), QStringLiteral("--protocols"),
                                     QStringLiteral("80"), QStringLiteral("--seed"), QStringLiteral("5")},
                                    300000);
    QVERIFY2(gen.exitCode == 0, qPrintable(gen.err));
}

void TestLerkTool::count_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("where"); // the same condition as direct SQL

    QTest::newRow("all defects") << "Zavady" << QString() << QString();
    QTest::newRow("defects not removed") << "Zavady"
                                         << "Odstraneno=False"
                                         << "ODSTRANENO = 0";
    QTest::newRow("removed of a centre") << "zavady"
                                         << "Odstraneno=True AND OS='02'"
                                         << "ODSTRANENO = 1 AND OS = '02'";
    QTest::newRow("roads of class I") << "Zavady"
                                      << "Silnice='I/*'"
                                      << "SILNICE LIKE 'I/%'";
    QTest::newRow("protocols") << "Protokol" << QString() << QString();
    QTest::newRow("workstation table") << "PARAM" << QString() << QString();
}

void TestLerkTool::count()
{
    QFETCH(QString, table);
    QFETCH(QString, filter);
    QFETCH(QString, where);

    QStringList args{QStringLiteral("count"), table};
    if (!filter.isEmpty())
        args << QStringLiteral("--filter") << filter;
    const Run r = m_generated.run(args);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    const QString file = table == QLatin1String("PARAM")
                             ? m_generated.path(QStringLiteral("config/dataLO/lerk-local.sqlite"))
                             : m_generated.dataFile();
    DirectSql direct(file);
    const int expected =
        direct
            .value(QStringLiteral("SELECT count(*) FROM %1%2")
                       .arg(table, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
            .toInt();
    QCOMPARE(r.out.trimmed(), QString::number(expected));
    if (!filter.isEmpty()) {
        // A filter that selects nothing or everything would not tell a right count from a wrong one.
        const int all = direct.value(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
        QVERIFY(expected > 0);
        QVERIFY(expected < all);
    }
}

void TestLerkTool::sqlSelectAndDelete()
{
    const Run select =
        m_generated.run({QStringLiteral("sql"), QStringLiteral("SELECT * FROM Os ORDER BY OS")});
    QVERIFY2(select.exitCode == 0, qPrintable(select.err));
    QStringList lines = select.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    QVERIFY(lines.takeFirst().split(QLatin1Char('\t')).contains(QStringLiteral("STREDISKO")));
    QStringList codes;
    for (const QString &line : lines)
        codes << line.section(QLatin1Char('\t'), 0, 0);
    {
        DirectSql direct(m_generated.dataFile());
        QCOMPARE(codes, direct.column(QStringLiteral("SELECT OS FROM Os ORDER BY OS")));
    }

    QString okruh;
    int before = 0;
    {
        DirectSql direct(m_generated.dataFile());
        okruh =
            direct.value(QStringLiteral("SELECT Okruh FROM Tyden GROUP BY Okruh HAVING count(*) > 1 LIMIT 1"))
                .toString();
        before = direct.value(QStringLiteral("SELECT count(*) FROM Tyden")).toInt();
    }
    QVERIFY(!okruh.isEmpty());
    const Run del = m_generated.run({QStringLiteral("sql"), QStringLiteral("DELETE FROM Tyden"),
                                     QStringLiteral("WHERE Okruh='%1'").arg(okruh)});
    QVERIFY2(del.exitCode == 0, qPrintable(del.err));
    DirectSql direct(m_generated.dataFile());
    const int after = direct.value(QStringLiteral("SELECT count(*) FROM Tyden")).toInt();
    QVERIFY(after < before);
    QCOMPARE(del.out.trimmed(), QString::number(before - after));
    QCOMPARE(direct.value(QStringLiteral("SELECT count(*) FROM Tyden WHERE Okruh = '%1'").arg(okruh)).toInt(),
             0);
}

void TestLerkTool::recount()
{
    {
        DirectSql direct(m_generated.dataFile());
        QCOMPARE(direct.value(QString::fromLatin1(WrongCounts)).toInt(), 0);
        // Three protocols with a stale PN only, one without counts at all.
        direct.exec(QStringLiteral("UPDATE Protokol SET PN = PN + 1 WHERE rowid IN "
                                   "(SELECT rowid FROM Protokol ORDER BY rowid LIMIT 3)"));
        direct.exec(QStringLiteral("UPDATE Protokol SET PZ = NULL, PN = NULL WHERE rowid = "
                                   "(SELECT max(rowid) FROM Protokol)"));
        QCOMPARE(direct.value(QString::fromLatin1(WrongCounts)).toInt(), 4);
    }
    const Run r = m_generated.run({QStringLiteral("recount")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.out.trimmed(), QStringLiteral("Změněno protokolů: 4"));
    DirectSql direct(m_generated.dataFile());
    QCOMPARE(direct.value(QString::fromLatin1(WrongCounts)).toInt(), 0);
}

void TestLerkTool::refusals_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("message"); // parts of the message on stderr

    const QStringList count{QStringLiteral("count"), QStringLiteral("Zavady")};
    const QStringList recount{QStringLiteral("recount")};
    const QStringList init{QStringLiteral("init")};
    QTest::newRow("binary configuration, init")
        << "binary config" << init << QStringList{"aliases.ini", "binární", "nepřepíše"};
    QTest::newRow("UTF-16 configuration, count")
        << "utf16 config" << count << QStringList{"aliases.ini", "UTF-16"};
    QTest::newRow("empty configuration, init")
        << "empty config" << init << QStringList{"aliases.ini", "prázdný"};
    QTest::newRow("no database, count")
        << "no database" << count << QStringList{"config/data", "není databáze programu"};
    QTest::newRow("no database, recount")
        << "no database" << recount << QStringList{"config/data", "není databáze programu"};
    QTest::newRow("PATH is a file") << "path is a file" << count
                                    << QStringList{"config/data", "není adresář"};
    QTest::newRow("text for a database")
        << "text database" << recount << QStringList{"lerk-data.sqlite", "není databáze programu"};
    QTest::newRow("defects without ODSTRANENO, recount")
        << "missing column" << recount << QStringList{"\"Zavady\"", "ODSTRANENO"};
    QTest::newRow("defects without ODSTRANENO, count")
        << "missing column" << count << QStringList{"\"Zavady\"", "ODSTRANENO"};
    QTest::newRow("another workstation writing")
        << "busy" << recount << QStringList{"Data jsou právě zamčena jinou stanicí."};
    // The field would keep "99" of "999" and the command would export another centre.
    QTest::newRow("centre longer than its field")
        << "init" << QStringList{"export-centre", "999", "TRANSFER"}
        << QStringList{"Středisko: hodnota \"999\" je delší než pole OS (nejvýše 2 znaky)"};
    QTest::newRow("protocol key longer than its fields")
        << "init" << QStringList{"export-protocol", "1;01;1.1.2020;01019", "TRANSFER"}
        << QStringList{"\"01019\"", "pole OKRUH"};
}

void TestLerkTool::refusals()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, args);
    QFETCH(QStringList, message);

    ToolFixture f;
    if (setup == QLatin1String("binary config")) {
        ToolFixture::write(f.configFile(), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    } else if (setup == QLatin1String("utf16 config")) {
        QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        ToolFixture::write(f.configFile(),
                           utf16.encode(QStringLiteral("[DevaReru]\nPATH=data\n[LerkLO]\nPATH=dataLO\n")));
    } else if (setup == QLatin1String("empty config")) {
        ToolFixture::write(f.configFile(), QByteArray());
    } else if (setup == QLatin1String("path is a file")) {
        QVERIFY(QDir(f.path(QStringLiteral("config/data"))).removeRecursively());
        ToolFixture::write(f.path(QStringLiteral("config/data")), "not a directory");
    } else if (setup != QLatin1String("no database")) {
        const Run init = f.run({QStringLiteral("init")});
        QVERIFY2(init.exitCode == 0, qPrintable(init.err));
        if (setup == QLatin1String("text database")) {
            ToolFixture::write(f.dataFile(), "CISLO;OS;DATUM;OKRUH\n12;01;3.5.2008;0105\n");
        } else if (setup == QLatin1String("missing column")) {
            DirectSql direct(f.dataFile());
            direct.exec(QStringLiteral("INSERT INTO Protokol (CISLO, OS, DATUM, OKRUH, PZ, PN) "
                                       "VALUES ('1', '01', '2008-05-03', '0105', 2, 2)"));
            direct.exec(QStringLiteral("INSERT INTO Zavady (CISLO, OS, DATUM, OKRUH, ODSTRANENO) "
                                       "VALUES ('1', '01', '2008-05-03', '0105', 1)"));
            direct.exec(QStringLiteral("DROP INDEX Zavady_Odstraneno"));
            direct.exec(QStringLiteral("ALTER TABLE Zavady DROP COLUMN ODSTRANENO"));
        }
    }
    for (QString &a : args)
        a.replace(QStringLiteral("TRANSFER"), f.path(QStringLiteral("elsewhere")));
    const QStringList before = f.snapshot();

    std::unique_ptr<DirectSql> holder;
    if (setup == QLatin1String("busy")) {
        holder = std::make_unique<DirectSql>(f.dataFile());
        holder->exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    const Run r = f.run(args);
    if (holder)
        holder->exec(QStringLiteral("ROLLBACK"));
    holder.reset();

    QCOMPARE(r.exitCode, 1);
    for (const QString &part : message)
        QVERIFY2(r.err.contains(part), qPrintable(r.err));
    QVERIFY2(!r.out.contains(QStringLiteral("Změněno")), qPrintable(r.out));
    QCOMPARE(f.snapshot(), before);
}

void TestLerkTool::sqlEscapesWhatWouldForgeOutput_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("printed");
    QTest::newRow("line end forging a row") << "A\nZ9\tPodvrh"
                                            << "A\\nZ9\\tPodvrh";
    QTest::newRow("carriage return") << "Jihlava\rXX"
                                     << "Jihlava\\rXX";
    QTest::newRow("terminal escape") << "\x1b[2J\x1b]0;x\x07"
                                     << "\\x1b[2J\\x1b]0;x\\x07";
    QTest::newRow("backslash stays readable") << "C:\\data\\n"
                                              << "C:\\\\data\\\\n";
    QTest::newRow("C1 control") << QStringLiteral("a\u0085b\u009bc") << "a\\x85b\\x9bc";
    QTest::newRow("right-to-left override") << QStringLiteral("abc\u202Edef") << "abc\\u202edef";
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << "a\\u2028b";
    QTest::newRow("Czech text as it is") << "Žďár nad Sázavou"
                                         << "Žďár nad Sázavou";
}

void TestLerkTool::sqlEscapesWhatWouldForgeOutput()
{
    QFETCH(QString, stored);
    QFETCH(QString, printed);
    {
        DirectSql direct(m_generated.dataFile());
        direct.exec(QStringLiteral("DELETE FROM Os WHERE OS = 'Z9'"));
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("direct-%1").arg(quintptr(&direct)), false));
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO Os (OS, STREDISKO) VALUES ('Z9', ?)")));
        q.addBindValue(stored);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    const Run r = m_generated.run({QStringLiteral("sql"), QStringLiteral("SELECT OS, STREDISKO FROM Os"),
                                   QStringLiteral("WHERE OS='Z9'")});
    {
        DirectSql direct(m_generated.dataFile());
        direct.exec(QStringLiteral("DELETE FROM Os WHERE OS = 'Z9'"));
    }
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.out, QStringLiteral("OS\tSTREDISKO\nZ9\t") + printed + QLatin1Char('\n'));
}

void TestLerkTool::sqlOrdersTextTheCzechWay_data()
{
    QTest::addColumn<QStringList>("statement");
    QTest::addColumn<QStringList>("printed"); // the first column of the rows, in order
    const QStringList czech{"Cibulka", "CIHELNA", "Čáslav",         "Hradec",  "chalupa",
                            "Chrudim", "Mělník",  "Mladá Boleslav", "Řevnice", "Žatec"};
    QStringList descending = czech;
    std::reverse(descending.begin(), descending.end());
    QTest::newRow("all fields of the table")
        << QStringList{"SELECT STREDISKO, OS FROM Os", "ORDER BY STREDISKO"} << czech;
    QTest::newRow("descending") << QStringList{"SELECT STREDISKO FROM Os ORDER BY STREDISKO DESC"}
                                << descending;
    QTest::newRow("groups") << QStringList{"SELECT STREDISKO, count(*) As N FROM Os", "GROUP BY STREDISKO"}
                            << czech;
    // Codes keep the order of their characters: capitals before small letters.
    QTest::newRow("codes by their characters")
        << QStringList{"SELECT OS FROM Os ORDER BY OS"}
        << QStringList{"A1", "B1", "C1", "D1", "E1", "F1", "G1", "a2", "b2", "c2"};
}

void TestLerkTool::sqlOrdersTextTheCzechWay()
{
    QFETCH(QStringList, statement);
    QFETCH(QStringList, printed);
    ToolFixture f;
    const Run init = f.run({QStringLiteral("init")});
    QVERIFY2(init.exitCode == 0, qPrintable(init.err));
    {
        DirectSql direct(f.dataFile());
        const QStringList names{"Mladá Boleslav", "Žatec",  "chalupa", "Hradec", "CIHELNA",
                                "Řevnice",        "Mělník", "Chrudim", "Čáslav", "Cibulka"};
        const QStringList codes{"c2", "A1", "b2", "G1", "B1", "a2", "F1", "C1", "E1", "D1"};
        for (int i = 0; i < names.size(); ++i)
            direct.exec(
                QStringLiteral("INSERT INTO Os (OS, STREDISKO) VALUES ('%1', '%2')").arg(codes[i], names[i]));
    }
    const Run r = f.run(QStringList{QStringLiteral("sql")} + statement);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    lines.removeFirst();
    QStringList first;
    for (const QString &line : lines)
        first << line.section(QLatin1Char('\t'), 0, 0);
    QCOMPARE(first, printed);
}

namespace {

// A disk that takes only a few bytes more: writes beyond the limit fail with EFBIG instead of killing.
void smallDisk()
{
    const rlimit limit{24, 24};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_IGN);
}

} // namespace

void TestLerkTool::fullDiskLeavesTheOldFile_data()
{
    QTest::addColumn<QString>("file"); // the file the command replaces, under the root
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    // init adds the missing local alias (its default directory beside the tool) to the configuration;
    // the service password is replaced.
    QTest::newRow("aliases.ini") << "config/aliases.ini" << QStringList{"init"} << QByteArray();
    QTest::newRow("service password") << "config/data/service-password" << QStringList{"set-service-password"}
                                      << QByteArray("Staré heslo\nNové heslo\n");
}

void TestLerkTool::fullDiskLeavesTheOldFile()
{
    QFETCH(QString, file);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    ToolFixture f;
    QVERIFY(f.run({QStringLiteral("init")}).exitCode == 0);
    QVERIFY(f.run({QStringLiteral("set-service-password")}, 60000, "Staré heslo\n").exitCode == 0);
    if (args.first() == QLatin1String("init"))
        ToolFixture::write(f.configFile(), "[DevaReru]\nPATH=data\nDRIVER=SQLITE\n");
    const QStringList before = f.snapshot();
    QFile old(f.path(file));
    QVERIFY(old.open(QIODevice::ReadOnly));
    const QByteArray content = old.readAll();
    QVERIFY(content.size() > 0);

    const Run r = f.run(args, 60000, input, smallDisk);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("nelze uložit")) && r.err.contains(QStringLiteral("beze změny")),
             qPrintable(r.err));
    // The old file whole, and no scratch file left beside it.
    QCOMPARE(f.snapshot(), before);
}

void TestLerkTool::registerFilesAreForOwnerAndGroup_data()
{
    QTest::addColumn<int>("mask");
    QTest::newRow("umask 000") << 0;
    QTest::newRow("umask 022") << 022;
    QTest::newRow("umask 077") << 077;
}

void TestLerkTool::registerFilesAreForOwnerAndGroup()
{
    QFETCH(int, mask);
    ToolFixture f;
    const auto withMask = [mask] { ::umask(mode_t(mask)); };
    QVERIFY(f.run({QStringLiteral("init")}, 60000, {}, withMask).exitCode == 0);
    QVERIFY(f.run({QStringLiteral("set-service-password")}, 60000, "Heslo\n", withMask).exitCode == 0);
    const auto mode = [&](const char *file) {
        struct stat st
        {};
        if (::stat(QFile::encodeName(f.path(QString::fromLatin1(file))).constData(), &st) != 0)
            return -1;
        return int(st.st_mode & 0777);
    };
    QCOMPARE(mode("config/data/lerk-data.sqlite"), 0660);
    QCOMPARE(mode("config/dataLO/lerk-local.sqlite"), 0660);
    QCOMPARE(mode("config/data/service-password"), 0640);

    // Restored files come back no more open than they were, also where they had gone.
    const QString archive = f.path(QStringLiteral("zaloha.zip"));
    QVERIFY(f.run({QStringLiteral("archive"), archive}, 60000, {}, withMask).exitCode == 0);
    QCOMPARE(mode("zaloha.zip"), 0640);
    QVERIFY(QFile::remove(f.path(QStringLiteral("config/data/lerk-data.sqlite"))));
    const Run restored = f.run({QStringLiteral("restore"), archive}, 60000, {}, withMask);
    QVERIFY2(restored.exitCode == 0, qPrintable(restored.err));
    QCOMPARE(mode("config/data/lerk-data.sqlite"), 0660);
    QCOMPARE(mode("config/data/service-password"), 0640);
}

void TestLerkTool::qtNotesStayOutOfTheOutput()
{
    // Without a runtime directory Qt notes it on stderr when the report's painting starts; the tool's
    // output is its own.
    const auto bareEnvironment = [] {
        ::unsetenv("XDG_RUNTIME_DIR");
        ::unsetenv("QT_QPA_PLATFORM");
    };
    const QString pdf = m_generated.path(QStringLiteral("elsewhere/notes.pdf"));
    for (const QStringList &args :
         {QStringList{QStringLiteral("count"), QStringLiteral("Os")},
          QStringList{QStringLiteral("report"), QStringLiteral("10"), QStringLiteral("--pdf"), pdf,
                      QStringLiteral("--filter"), QStringLiteral("Odstraneno=False")}}) {
        const Run r = m_generated.run(args, 60000, {}, bareEnvironment);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.err, QString());
    }
}

QTEST_GUILESS_MAIN(TestLerkTool)
#include "tst_lerktool.moc"
