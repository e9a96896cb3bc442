// lerk-tool end to end: the built program run on a scratch configuration, its printed figures checked
// against SQL run directly on the same files, and the refusals it must give on files it cannot use.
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

namespace {

using lerk::test::Run;

// A scratch root with config/aliases.ini naming data/ and dataLO/ relatively, so that the tool, started
// from another directory, must read them against the configuration directory.
class ToolFixture
{
public:
    ToolFixture()
    {
        QDir root(m_root.path());
        for (const char *dir : {"config/data", "config/dataLO", "elsewhere"})
            root.mkpath(QString::fromLatin1(dir));
        write(configFile(), "[DevaReru]\nPATH=data\nDRIVER=SQLITE\n\n[LerkLO]\nPATH=dataLO\nDRIVER=SQLITE\n");
    }

    QString path(const QString &relative) const { return QDir(m_root.path()).filePath(relative); }
    QString configFile() const { return path(QStringLiteral("config/aliases.ini")); }
    QString dataFile() const { return path(QStringLiteral("config/data/lerk-data.sqlite")); }

    static void write(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), bytes.size());
    }

    Run run(const QStringList &args, int timeoutMs = 60000) const
    {
        return lerk::test::runProgram(
            QStringLiteral(LERK_TOOL),
            QStringList{QStringLiteral("--config"), path(QStringLiteral("config"))} + args,
            path(QStringLiteral("elsewhere")), {}, timeoutMs);
    }

    // Every file under the root with a digest of its content: "nothing changed, nothing created".
    QStringList snapshot() const
    {
        QStringList out;
        QDirIterator it(m_root.path(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QFile f(file);
            QByteArray digest;
            if (QFileInfo(file).isFile() && f.open(QIODevice::ReadOnly))
                digest = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex();
            out << file + QLatin1Char(' ') + QString::fromLatin1(digest);
        }
        out.sort();
        return out;
    }

private:
    QTemporaryDir m_root;
};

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

QTEST_GUILESS_MAIN(TestLerkTool)
#include "tst_lerktool.moc"
