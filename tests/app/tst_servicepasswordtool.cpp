// "lerk-tool set-service-password" end to end: the built tool on a scratch installation, the password
// given on standard input as a script would give it, and the program's own check reading the result.
#include "ServicePassword.h"
#include "ToolRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace lerk;
using lerk::test::Run;

// All slots share one installation under root. initTestCase must run first: it makes the
// directories and the aliases, and runs init, before any password command.
class TestServicePasswordTool : public QObject
{
    Q_OBJECT

    QTemporaryDir root;

    // Every call puts --config with the scratch config directory ahead of the given arguments. The
    // input bytes go to the tool's standard input, and the returned Run carries the exit code and
    // the out and err text.
    Run tool(const QStringList &args, const QByteArray &input = {})
    {
        return test::runProgram(QStringLiteral(LERK_TOOL),
                                QStringList{QStringLiteral("--config"), root.filePath("config")} + args, {},
                                input);
    }

    // The aliases use the relative PATH=data, and the tests expect it to be resolved against the
    // config directory, so the password file is looked for here.
    QString dataDir() const { return root.filePath(QStringLiteral("config/data")); }
    // The password file the tool writes. When it is absent the default password applies, as the
    // end of setsAndResets shows.
    QString file() const { return QDir(dataDir()).filePath(ServicePassword::FileName); }

private slots:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("config/data"))));
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("config/dataLO"))));
        QFile ini(root.filePath(QStringLiteral("config/aliases.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // Relative paths here, unlike the absolute ones in tst_program, so that resolution against
        // the config directory gets tested too.
        ini.write("[DevaReru]\nPATH=data\nDRIVER=SQLITE\n\n[LerkLO]\nPATH=dataLO\nDRIVER=SQLITE\n");
        ini.close();
        // init creates the tables; the later password commands assume an initialised installation.
        QCOMPARE(tool({QStringLiteral("init")}).exitCode, 0);
    }

    void setsAndResets()
    {
        // Removing the file puts the installation back on the default password, whatever an
        // earlier slot left behind.
        QFile::remove(file());
        // The default is known to everyone: the first own password is set without it.
        const Run set = tool({QStringLiteral("set-service-password")}, "Nové heslo 1\r\n");
        // The input ends in \r\n, yet the password stored is only the text before it, as the check
        // below shows. The line ending must be stripped, or a script written on Windows would set
        // a password nobody can type.
        QCOMPARE(set.exitCode, 0);
        QVERIFY2(set.out.contains(QStringLiteral("Servisní heslo bylo nastaveno")), qPrintable(set.out));
        QVERIFY(ServicePassword::matchesInDirectory(dataDir(), QStringLiteral("Nové heslo 1")));
        // Once an own password exists, the default "83" no longer opens anything.
        QVERIFY(!ServicePassword::matchesInDirectory(dataDir(), QStringLiteral("83")));

        // From then on the current one comes first.
        const Run change = tool({QStringLiteral("set-service-password")}, "Nové heslo 1\nDruhé heslo\n");
        // Two lines now: the current password, then the new one. err is printed on failure, since
        // that is where refusals go.
        QVERIFY2(change.exitCode == 0, qPrintable(change.err));
        QVERIFY(ServicePassword::matchesInDirectory(dataDir(), QStringLiteral("Druhé heslo")));

        // --reset reads only the current password. It deletes the file, after which "83" matches
        // again.
        const Run reset =
            tool({QStringLiteral("set-service-password"), QStringLiteral("--reset")}, "Druhé heslo\n");
        QCOMPARE(reset.exitCode, 0);
        QVERIFY(!QFile::exists(file()));
        QVERIFY(ServicePassword::matchesInDirectory(dataDir(), QStringLiteral("83")));
    }

    // Each row gives extra arguments, the standard input and a piece of the expected error text.
    // Every row must end with exit code 1 and leave the password file byte for byte as it was.
    void refusesAndChangesNothing_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("message");
        // The first row's second line is empty. The second row ends after the current password, so
        // the new one is missing altogether.
        QTest::newRow("empty password") << QStringList{} << QByteArray("Staré\n\n") << "nesmí být prázdné";
        QTest::newRow("no new password") << QStringList{} << QByteArray("Staré\n") << "nesmí být prázdné";
        // A password given as an argument is refused even with valid input; the message points the
        // user to standard input.
        QTest::newRow("password as an argument")
            << QStringList{QStringLiteral("tajne")} << QByteArray("Staré\nx\n") << "standardním vstupu";
        // Whoever changes or drops an own password must know it.
        const QString wrong = QStringLiteral("Současné servisní heslo nesouhlasí");
        QTest::newRow("new password without the current") << QStringList{} << QByteArray("Nové\n") << wrong;
        QTest::newRow("wrong current password") << QStringList{} << QByteArray("staré\nNové\n") << wrong;
        // Once an own password is set, the default no longer counts as the current one.
        QTest::newRow("the default instead") << QStringList{} << QByteArray("83\nNové\n") << wrong;
        // An empty input gives no current password for the reset to check.
        QTest::newRow("reset without the current")
            << QStringList{QStringLiteral("--reset")} << QByteArray() << wrong;
        QTest::newRow("reset with a wrong one")
            << QStringList{QStringLiteral("--reset")} << QByteArray("83\n") << wrong;
    }
    // Each row first sets "Staré" from the default and keeps the file's bytes. It then runs the
    // refused command and checks the message, that the bytes are unchanged and that "Staré" still
    // matches.
    void refusesAndChangesNothing()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(QString, message);
        QFile::remove(file());
        QVERIFY(tool({QStringLiteral("set-service-password")}, "Staré\n").exitCode == 0);
        QFile before(file());
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray content = before.readAll();
        before.close();
        const Run r = tool(QStringList{QStringLiteral("set-service-password")} + args, input);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QFile after(file());
        QVERIFY(after.open(QIODevice::ReadOnly));
        // Comparing the raw bytes also catches a rewrite with the same password, not just a change
        // of password.
        QCOMPARE(after.readAll(), content);
        QVERIFY(ServicePassword::matchesInDirectory(dataDir(), QStringLiteral("Staré")));
    }
};

QTEST_MAIN(TestServicePasswordTool)
#include "tst_servicepasswordtool.moc"
