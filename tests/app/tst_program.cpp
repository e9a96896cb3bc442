// The program itself, started as a person starts it, on a scratch installation whose data directories
// hold no database yet: it must make the tables, take the service password in the login window, show
// its windows and, on closing, leave the access log complete. The --screenshot run drives the login.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

// Each slot starts the built program as its own process on a throwaway installation.
// LERK_CONFIG_DIR points it at a generated aliases.ini, and the offscreen platform lets its
// windows exist without a display.
class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    // A shutdown's SIGTERM closes the program as its close button does, even with the login window open.
    void terminationClosesTheWindows()
    {
        // The temporary directory and everything under it are removed when the slot returns, so
        // nothing carries over into the next slot.
        QTemporaryDir root;
        QDir dir(root.path());
        QVERIFY(dir.mkpath(QStringLiteral("config")));
        QFile ini(dir.filePath(QStringLiteral("config/aliases.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // Both aliases get absolute paths under the scratch root, so the program finds its data
        // wherever its working directory is. The two data directories are created empty, which
        // leaves the table creation to the program.
        ini.write(QStringLiteral("[DevaReru]\nPATH=%1\nDRIVER=SQLITE\n\n[LerkLO]\nPATH=%2\nDRIVER=SQLITE\n")
                      .arg(dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("dataLO")))
                      .toUtf8());
        ini.close();
        QVERIFY(dir.mkpath(QStringLiteral("data")));
        QVERIFY(dir.mkpath(QStringLiteral("dataLO")));
        QProcess lerk;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LERK_CONFIG_DIR"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        lerk.setProcessEnvironment(env);
        // LERK_PROGRAM is a string fixed at build time: the path of the built program.
        lerk.start(QStringLiteral(LERK_PROGRAM), QStringList{});
        QVERIFY(lerk.waitForStarted());
        // The login window is up once the tables exist.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(QStringLiteral("dataLO/lerk-local.sqlite"))),
                                 30000);
        // A short pause after the local database file appears, so the signal arrives while the
        // login window is open rather than while tables are still being made.
        QTest::qWait(300);
        ::kill(pid_t(lerk.processId()), SIGTERM);
        // A process ended by an unhandled SIGTERM is reported by QProcess as CrashExit. A normal
        // exit with code 0 therefore shows that the program caught the signal and closed itself.
        QVERIFY(lerk.waitForFinished(30000));
        QCOMPARE(lerk.exitStatus(), QProcess::NormalExit);
        QCOMPARE(lerk.exitCode(), 0);
    }

    // In the --screenshot run the program logs itself in, writes the window images into the given
    // directory and exits. Everything is checked afterwards, from the files and the database it
    // left.
    void startsLogsInAndEnds()
    {
        QTemporaryDir root;
        QDir dir(root.path());
        for (const char *sub : {"config", "data", "dataLO"})
            QVERIFY(dir.mkpath(QString::fromLatin1(sub)));
        QFile ini(dir.filePath(QStringLiteral("config/aliases.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[DevaReru]\nPATH=%1\nDRIVER=SQLITE\n\n[LerkLO]\nPATH=%2\nDRIVER=SQLITE\n")
                      .arg(dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("dataLO")))
                      .toUtf8());
        ini.close();

        QProcess lerk;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LERK_CONFIG_DIR"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The variable is dropped from the inherited environment, so a value set in the shell
        // running the tests cannot change how the login is driven.
        env.remove(QStringLiteral("LERK_SCREENSHOT_PASSWORD"));
        lerk.setProcessEnvironment(env);
        lerk.start(QStringLiteral(LERK_PROGRAM),
                   {QStringLiteral("--screenshot"), dir.filePath(QStringLiteral("shots"))});
        // The whole session runs inside this wait, hence the longer limit than the startup wait
        // above.
        QVERIFY(lerk.waitForFinished(60000));
        QCOMPARE(lerk.exitStatus(), QProcess::NormalExit);
        QCOMPARE(lerk.exitCode(), 0);

        for (const char *shot : {"splash.png", "login.png", "main.png", "about.png", "author.png"}) {
            const QImage image(dir.filePath(QStringLiteral("shots/") + QString::fromLatin1(shot)));
            // A loadable image wider than 100 pixels rules out an empty or token image. The shot
            // name is the failure message, so a failure names the missing window.
            QVERIFY2(!image.isNull() && image.width() > 100, shot);
        }
        {
            // The named connection keeps this check apart from any default connection. It is
            // removed only after the block, once db and q are destroyed, because Qt warns about
            // removing a connection still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(dir.filePath(QStringLiteral("data/lerk-data.sqlite")));
            QVERIFY(db.open());
            QSqlQuery q(db);
            // The access log must hold exactly one row: this run's login, at level 3, with a key.
            // The logout time is set only when the program ended properly.
            QVERIFY(q.exec(QStringLiteral(
                "SELECT Jmeno, Kod, Klic, Datum IS NOT NULL, CasU IS NOT NULL FROM Uzivatel")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("Programátor"));
            QCOMPARE(q.value(1).toInt(), 3);
            QVERIFY(!q.value(2).toString().isEmpty());
            QVERIFY(q.value(3).toBool());
            QVERIFY(q.value(4).toBool());
            QVERIFY(!q.next());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        // The local database appears as well, so a single run must create both files.
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("dataLO/lerk-local.sqlite"))));
    }
};

QTEST_MAIN(TestProgram)
#include "tst_program.moc"
