// Everything lerk-tool says when it refuses or fails is Czech: its own refusals, and the reasons that come
// from SQLite, libzip, Qt's files and the system (a damaged or locked database, a full disk).
#include "CzechText.h"
#include "ToolFixture.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <csignal>
#include <functional>
#include <sys/resource.h>

using lerk::test::Run;
using lerk::test::ToolFixture;

using Setup = std::function<void(ToolFixture &f)>;
Q_DECLARE_METATYPE(Setup)

namespace {

// A disk that takes only a few kilobytes more: writes beyond the limit fail with EFBIG.
void smallDisk()
{
    const rlimit limit{65536, 65536};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_IGN);
}

void initialised(ToolFixture &f)
{
    QCOMPARE(f.run({QStringLiteral("init")}).exitCode, 0);
}

// A register with enough rows that an archive of it is larger than the small disk.
void generated(ToolFixture &f)
{
    initialised(f);
    QCOMPARE(
        f.run({QStringLiteral("gen-data"), QStringLiteral("--protocols"), QStringLiteral("200")}).exitCode,
        0);
}

} // namespace

class TestToolMessages : public QObject
{
    Q_OBJECT

private slots:
    void refusalsAreCzech_data();
    void refusalsAreCzech();
    void lockedDatabaseIsCzech();
};

void TestToolMessages::refusalsAreCzech_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("fullDisk");

    const Setup none = [](ToolFixture &) {};
    const Setup init = initialised;
    const Setup damaged = [](ToolFixture &f) {
        initialised(f);
        ToolFixture::write(f.dataFile(), QByteArray(16384, 'x'));
    };
    const Setup damagedPages = [](ToolFixture &f) {
        generated(f);
        QFile file(f.dataFile());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(8192));
        QVERIFY(file.write(QByteArray(int(file.size()) - 8192, '\x5a')) > 0);
    };
    const Setup foreignArchive = [](ToolFixture &f) {
        initialised(f);
        ToolFixture::write(f.path(QStringLiteral("elsewhere/zaloha.zip")), QByteArray(4096, 'x'));
    };
    const auto args = [](std::initializer_list<const char *> list) {
        QStringList out;
        for (const char *a : list)
            out << QString::fromUtf8(a);
        return out;
    };

    QTest::newRow("no command") << none << QStringList() << false;
    QTest::newRow("help") << none << args({"--help"}) << false;
    QTest::newRow("unknown command") << init << args({"smaz"}) << false;
    QTest::newRow("option without its value") << init << args({"sql", "--alias"}) << false;
    QTest::newRow("not yet initialised") << none << args({"count", "Zavady"}) << false;
    QTest::newRow("count without table") << init << args({"count"}) << false;
    QTest::newRow("unknown table") << init << args({"count", "Neznama"}) << false;
    QTest::newRow("bad filter") << init << args({"count", "Zavady", "--filter", "OS = = 1"}) << false;
    QTest::newRow("statement missing") << init << args({"sql"}) << false;
    QTest::newRow("malformed statement") << init << args({"sql", "SELEKT * FROM Zavady"}) << false;
    QTest::newRow("bad number") << init << args({"gen-data", "--protocols", "mnoho"}) << false;
    QTest::newRow("unknown report") << init << args({"report", "99", "--pdf", "sestava.pdf"}) << false;
    QTest::newRow("report into a missing folder")
        << init << args({"report", "1", "--pdf", "chybi/sestava.pdf"}) << false;
    QTest::newRow("archive without file") << init << args({"archive"}) << false;
    QTest::newRow("archive into a missing folder") << init << args({"archive", "chybi/zaloha.zip"}) << false;
    QTest::newRow("restore of a missing archive") << init << args({"restore", "zaloha.zip"}) << false;
    QTest::newRow("restore of a file that is no archive")
        << foreignArchive << args({"restore", "zaloha.zip"}) << false;
    QTest::newRow("export into a missing folder") << init << args({"export-centre", "01", "chybi"}) << false;
    QTest::newRow("import from a missing folder") << init << args({"import-centre", "chybi"}) << false;
    QTest::newRow("file that is no database") << damaged << args({"count", "Zavady"}) << false;
    QTest::newRow("damaged database archived") << damagedPages << args({"archive", "zaloha.zip"}) << false;
    QTest::newRow("archive on a full disk") << Setup(generated) << args({"archive", "zaloha.zip"}) << true;
    QTest::newRow("rows on a full disk") << init << args({"gen-data", "--protocols", "2000"}) << true;
}

// Every line the tool prints is free of English words.
void TestToolMessages::refusalsAreCzech()
{
    QFETCH(Setup, setup);
    QFETCH(QStringList, args);
    QFETCH(bool, fullDisk);
    ToolFixture f;
    setup(f);
    if (QTest::currentTestFailed())
        return;
    const Run r =
        f.run(args, 120000, {}, fullDisk ? std::function<void()>(smallDisk) : std::function<void()>());
    QVERIFY2(r.exitCode >= 0, "the tool crashed or did not end");
    const QString said = r.out + r.err;
    QVERIFY2(!said.trimmed().isEmpty(), "the tool said nothing");
    if (args != QStringList{QStringLiteral("--help")})
        QVERIFY2(r.exitCode != 0, qPrintable(said));
    for (const QString &line : said.split(QLatin1Char('\n'))) {
        const QStringList english = lerk::test::englishWordsIn(line);
        QVERIFY2(english.isEmpty(), qPrintable(english.join(QLatin1Char(',')) + QStringLiteral(": ") + line));
    }
}

// A database another workstation holds locked: the tool waits, then says so in Czech.
void TestToolMessages::lockedDatabaseIsCzech()
{
    ToolFixture f;
    initialised(f);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        db.setDatabaseName(f.dataFile());
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        const Run r = f.run({QStringLiteral("sql"), QStringLiteral("DELETE FROM Zavady")});
        QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
        db.close();
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(lerk::test::englishWordsIn(r.err).isEmpty(), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("zamčena")), qPrintable(r.err));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
}

QTEST_GUILESS_MAIN(TestToolMessages)
#include "tst_toolmessages.moc"
