// The operations of the login and the access levels, without windows: the log key, the password check,
// the records written at login and logout, the service password and the level tests.
#include "AccessLevel.h"
#include "AppFixture.h"
#include "Login.h"
#include "ServicePassword.h"

#include <QFile>

using namespace lerk;
using namespace lerk::test;

class TestLogin : public QObject
{
    Q_OBJECT

    AppFixture f;

    // The three tables a login touches, opened on a given session so that a second workstation can
    // have its own: Hesla and Uzivatel come from the shared data alias, PARAM from the local
    // alias.
    struct Tables
    {
        Table hesla;
        Table param;
        Table uzivatel;
        explicit Tables(Session &s)
            : hesla(s, DataAlias, QStringLiteral("Hesla")), param(s, LocalAlias, QStringLiteral("PARAM")),
              uzivatel(s, DataAlias, QStringLiteral("Uzivatel"))
        {
            // The index fields are named before the table is opened: name, login date, login time.
            uzivatel.setIndexFieldNames(QStringLiteral("Jmeno;DatumP;CasP"));
            hesla.open();
            param.open();
            uzivatel.open();
        }
    };

private slots:
    // No main window is started in these tests, so only the scratch installation is torn down.
    void cleanup() { f.tearDown(); }

    void key_data()
    {
        QTest::addColumn<QString>("dateFormat");
        QTest::addColumn<QString>("timeFormat");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // The key is the date, the time and the name run together with no separators: "5.3.2024" +
        // "9:07:05" + "Novák".
        QTest::newRow("default formats") << "d.M.yyyy"
                                         << "H:mm:ss"
                                         << "Novák"
                                         << "5.3.20249:07:05Novák";
        // 8 characters of date, 7 of time and a 15-letter name make exactly 30, so nothing is cut.
        QTest::newRow("exactly 30") << "d.M.yyyy"
                                    << "H:mm:ss"
                                    << "ABCDEFGHIJKLMNO"
                                    << "5.3.20249:07:05ABCDEFGHIJKLMNO";
        // With padded formats the date and time take 10 + 8 = 18 characters, leaving 12 for the
        // name: "Bartoloměj K".
        QTest::newRow("long name cut") << "dd.MM.yyyy"
                                       << "HH:mm:ss"
                                       << "Bartoloměj Kříž"
                                       << "05.03.202409:07:05Bartoloměj K";
        // Names of months and days are written in Czech, as the workstation reads them.
        QTest::newRow("long date cuts the time") << "dd. MMMM yyyy, dddd"
                                                 << "HH:mm:ss"
                                                 << "Novák"
                                                 << "05. března 2024, úterý09:07:05Novák";
    }
    void key()
    {
        QFETCH(QString, dateFormat);
        QFETCH(QString, timeFormat);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        Formats formats;
        formats.shortDate = dateFormat;
        formats.longTime = timeFormat;
        // The moment is passed in directly, not read from the pinned clock.
        const QString k = Login::key(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 5)), name, formats);
        // The expected texts are written uncut and cut to 30 here; the second check ties the
        // result to Login::KeyLength.
        QCOMPARE(k, expected.left(30));
        QVERIFY(k.size() <= Login::KeyLength);
    }

    // A free key comes back unchanged; a taken one has its end replaced by "~N", N counting from
    // 2, so a 30-character key stays 30 long (28 characters + "~2"), while a short key simply gets
    // the suffix added.
    void uniqueKey()
    {
        const QString full = QStringLiteral("123456789012345678901234567890");
        QSet<QString> taken;
        // The lambda holds `taken` by reference, so each key added later is seen by the next call.
        auto isTaken = [&](const QString &k) { return taken.contains(k); };
        QCOMPARE(Login::uniqueKey(full, isTaken), full);
        taken << full;
        QCOMPARE(Login::uniqueKey(full, isTaken), QStringLiteral("1234567890123456789012345678~2"));
        taken << QStringLiteral("1234567890123456789012345678~2");
        QCOMPARE(Login::uniqueKey(full, isTaken), QStringLiteral("1234567890123456789012345678~3"));
        // Assigning replaces the whole set, so the 30-character keys no longer count as taken.
        taken = {QStringLiteral("short")};
        QCOMPARE(Login::uniqueKey(QStringLiteral("short"), isTaken), QStringLiteral("short~2"));
    }

    void checkPassword_data()
    {
        QTest::addColumn<QString>("heslo");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("noUsers");
        QTest::addColumn<int>("expected");
        // The expected Match is carried as an int, and the result is cast to int at the compare to
        // match.
        const int none = int(Login::Match::None), user = int(Login::Match::User),
                  service = int(Login::Match::Service);
        QTest::newRow("user's password") << "Tajne1"
                                         << "Tajne1" << false << user;
        // The stored password is compared exactly: another case or an added blank fails.
        QTest::newRow("other case") << "Tajne1"
                                    << "tajne1" << false << none;
        QTest::newRow("blank after") << "Tajne1"
                                     << "Tajne1 " << false << none;
        // "83" is the default service password, accepted whatever the user's own password is.
        QTest::newRow("service") << "Tajne1"
                                 << "83" << false << service;
        QTest::newRow("service with blank") << "Tajne1"
                                            << " 83" << false << none;
        // When a user's password equals the service password, Service is reported, not User.
        QTest::newRow("service wins over same user password") << "83"
                                                              << "83" << false << service;
        QTest::newRow("user without password") << ""
                                               << "" << false << user;
        // An empty Hesla table with nothing typed gives None; only the service password gets in.
        QTest::newRow("no users, empty typed") << ""
                                               << "" << true << none;
        QTest::newRow("no users, service") << ""
                                           << "83" << true << service;
    }
    void checkPassword()
    {
        QFETCH(QString, heslo);
        QFETCH(QString, typed);
        QFETCH(bool, noUsers);
        QFETCH(int, expected);
        // Either one level-2 user whose password is the row's value, or no users at all.
        f.setUpUsers(noUsers ? QList<User>{} : QList<User>{{QStringLiteral("Novák"), heslo, 2, {}}});
        // The tables are opened after setUpUsers, so Hesla already holds the inserted row.
        Tables t(*f.session);
        QCOMPARE(int(Login::checkPassword(*f.session, t.hesla, typed)), expected);
    }

    void recordLogin_data()
    {
        QTest::addColumn<bool>("service");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("level");
        QTest::newRow("user") << false << "Novák" << 2;
        QTest::newRow("service password") << true << "Programátor" << 3;
    }
    void recordLogin()
    {
        QFETCH(bool, service);
        QFETCH(QString, name);
        QFETCH(int, level);
        // The user's filter is stored in Hesla and must come back as the record's userFilter.
        f.setUpUsers({{QStringLiteral("Novák"), QStringLiteral("x"), 2, QStringLiteral("OS='05'")}});
        // The milliseconds pinned here are dropped: the key and the stored time both show
        // 09:07:05.
        Clock::pin(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 5, 600)));
        Tables t(*f.session);
        // PARAM starts empty, so recordLogin has to insert its row; count(*) OVER () later shows
        // there is exactly one.
        QVERIFY(t.param.isEmpty()); // a new workstation: the record is made
        // With the service password the name and level stored in PARAM and in the log are
        // "Programátor" and 3, while the key still carries Novák.
        const Login::Record r = Login::recordLogin(t.hesla, t.param, t.uzivatel,
                                                   service ? Login::Match::Service : Login::Match::User);
        // The key carries the user's own name even when the service password was typed.
        QCOMPARE(r.key, QStringLiteral("5.3.20249:07:05Novák"));
        QCOMPARE(r.userFilter, QStringLiteral("OS='05'"));
        // Plain SQL on the local database shows what was stored: dates and times as ISO text.
        QSqlQuery p = f.localDb().exec(
            QStringLiteral("SELECT P_jmeno, P_kod, P_DatumP, P_CasP, Klic, count(*) OVER () FROM PARAM"));
        QVERIFY(p.next());
        QCOMPARE(p.value(0).toString(), name);
        QCOMPARE(p.value(1).toInt(), level);
        QCOMPARE(p.value(2).toString(), QStringLiteral("2024-03-05"));
        QCOMPARE(p.value(3).toString(), QStringLiteral("09:07:05"));
        QCOMPARE(p.value(4).toString(), r.key);
        QCOMPARE(p.value(5).toInt(), 1);
        QSqlQuery u = f.db().exec(QStringLiteral("SELECT Jmeno, Kod, DatumP, CasP, Datum, CasU FROM Uzivatel "
                                                 "WHERE Klic=?"),
                                  {r.key});
        QVERIFY(u.next());
        QCOMPARE(u.value(0).toString(), name);
        QCOMPARE(u.value(1).toInt(), level);
        QCOMPARE(u.value(2).toString(), QStringLiteral("2024-03-05"));
        QCOMPARE(u.value(3).toString(), QStringLiteral("09:07:05"));
        // Datum and CasU, the logout date and time, stay null until recordLogout fills them.
        QVERIFY(u.value(4).isNull());
        QVERIFY(u.value(5).isNull());
    }

    // The same user in the same second on two workstations (two PARAM tables, one log): both logins
    // complete, each with its own key written alike to its PARAM and to the log.
    void sameSecondOnTwoWorkstations()
    {
        f.setUpUsers({{QStringLiteral("Bartoloměj Kříž"), QStringLiteral("x"), 2, {}}});
        Formats longDate;
        longDate.shortDate = QStringLiteral("dd. MMMM yyyy");
        longDate.longTime = QStringLiteral("HH:mm:ss");
        // "05. března 2024" (15) and "23:59:59" (8) leave 7 characters for the name, so each key
        // is cut to 30.
        f.session->aliases().setFormats(longDate);
        Clock::pin(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)));
        Tables first(*f.session);
        const Login::Record a =
            Login::recordLogin(first.hesla, first.param, first.uzivatel, Login::Match::User);
        // The second workstation's PARAM: a table of the same shape in another directory.
        QTemporaryDir otherLocal;
        // The second session uses the same shared data directory but its own local directory, so
        // Hesla and Uzivatel are shared while PARAM is not.
        Session other(f.dir->path() + QStringLiteral("/config"));
        other.aliases().add(DataAlias, QStringLiteral("SQLITE"),
                            {QStringLiteral("PATH=") + f.session->aliases().path(DataAlias)});
        other.aliases().add(LocalAlias, QStringLiteral("SQLITE"),
                            {QStringLiteral("PATH=") + otherLocal.path()});
        other.aliases().setFormats(longDate);
        ensureSchema(other);
        Tables second(other);
        const Login::Record b =
            Login::recordLogin(second.hesla, second.param, second.uzivatel, Login::Match::User);
        // Same name and same pinned second would give the same key; the log already holds that
        // second, so the second login moves to the next one, 00:00:00 on 6 March, and its date,
        // and so its key, differs.
        QVERIFY(a.key != b.key);
        QCOMPARE(a.key.size(), 30);
        QCOMPARE(b.key.size(), 30);
        // The log's second is taken: the later login takes the next one, over midnight.
        QCOMPARE(b.at, QDateTime(QDate(2024, 3, 6), QTime(0, 0, 0)));
        // Both logins are in the one shared log, the second's key exactly once.
        QCOMPARE(f.count(QStringLiteral("Uzivatel")), 2);
        QCOMPARE(f.count(QStringLiteral("Uzivatel"), QStringLiteral("Klic=?"), {b.key}), 1);
        // The second workstation's PARAM holds the same key that went to the log.
        QSqlQuery q = other.database(LocalAlias).exec(QStringLiteral("SELECT Klic FROM PARAM"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), b.key);
    }

    void uniqueKeyWhenTheCutKeyRepeats()
    {
        // A date format so long that the time is cut away: two logins a second apart give the same key.
        f.setUpUsers({{QStringLiteral("Novák"), QStringLiteral("x"), 2, {}}});
        Formats formats;
        // "úterý 05. března 2024 (den v roce)" is 34 characters, longer than the key itself, so
        // logins a second apart share the same cut key.
        formats.shortDate = QStringLiteral("dddd dd. MMMM yyyy '(den v roce)'");
        f.session->aliases().setFormats(formats);
        Clock::pin(QDateTime(QDate(2024, 3, 5), QTime(9, 0, 0)));
        Tables t(*f.session);
        const Login::Record a = Login::recordLogin(t.hesla, t.param, t.uzivatel, Login::Match::User);
        Clock::pin(QDateTime(QDate(2024, 3, 5), QTime(9, 0, 1)));
        // The seconds differ here, so the login time is kept as pinned; only the key gets the "~2"
        // suffix in place of its last two characters.
        const Login::Record b = Login::recordLogin(t.hesla, t.param, t.uzivatel, Login::Match::User);
        QCOMPARE(b.at.time(), QTime(9, 0, 1));
        QCOMPARE(b.key, a.key.left(28) + QStringLiteral("~2"));
        QCOMPARE(f.count(QStringLiteral("Uzivatel"), QStringLiteral("Klic=?"), {b.key}), 1);
    }

    void recordLogout()
    {
        f.setUpUsers({{QStringLiteral("Bartoloměj Kříž"), QStringLiteral("x"), 2, {}}});
        Formats formats;
        formats.shortDate = QStringLiteral("dd. MMMM yyyy");
        f.session->aliases().setFormats(formats);
        Clock::pin(QDateTime(QDate(2024, 3, 5), QTime(9, 0, 0)));
        Tables t(*f.session);
        const Login::Record r = Login::recordLogin(t.hesla, t.param, t.uzivatel, Login::Match::User);
        // The long date and the long name together exceed 30 characters, so the key is cut and the
        // logout must find the row by that cut key.
        QCOMPARE(r.key.size(), 30); // cut
        Clock::pin(QDateTime(QDate(2024, 3, 5), QTime(15, 30, 12)));
        // A fresh, unopened Table on the log; after recordLogout it is left inactive again.
        Table log(*f.session, DataAlias, QStringLiteral("Uzivatel"));
        QVERIFY(Login::recordLogout(log, r.key));
        QVERIFY(!log.isActive());
        QSqlQuery q = f.db().exec(QStringLiteral("SELECT Datum, CasU FROM Uzivatel WHERE Klic=?"), {r.key});
        QVERIFY(q.next());
        // The logout date and time come from the clock pinned at 15:30:12.
        QCOMPARE(q.value(0).toString(), QStringLiteral("2024-03-05"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("15:30:12"));
    }

    void logoutWithoutItsRecordTouchesNothing()
    {
        // The installation is made with an empty Hesla; the two log rows are inserted directly.
        f.setUpUsers({});
        f.insert(QStringLiteral("Uzivatel"),
                 {QStringLiteral("Jmeno"), QStringLiteral("DatumP"), QStringLiteral("CasP"),
                  QStringLiteral("Klic")},
                 {{QStringLiteral("A"), QDate(2024, 1, 1), QStringLiteral("08:00:00"),
                   QStringLiteral("1.1.20248:00:00A")},
                  {QStringLiteral("B"), QDate(2024, 1, 1), QStringLiteral("08:00:01"),
                   QStringLiteral("1.1.20248:00:01B")}});
        Table log(*f.session, DataAlias, QStringLiteral("Uzivatel"));
        // A key that is only the start of a stored key, an unknown key and a null key each return
        // false, so the lookup is by the whole key.
        for (const QString &key : {QStringLiteral("1.1.20248:00:00"), QStringLiteral("gone"), QString()})
            QVERIFY(!Login::recordLogout(log, key));
        // Neither stored row got a logout date or time.
        QCOMPARE(f.count(QStringLiteral("Uzivatel"), QStringLiteral("Datum IS NOT NULL OR CasU IS NOT NULL")),
                 0);
    }

    void accessLevels_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("viewOnly");
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<bool>("recount");
        // Levels are text: empty and "1" may only view, "2" may recount, "3" is administrator and
        // may recount.
        QTest::newRow("empty") << "" << true << false << false;
        QTest::newRow("1") << "1" << true << false << false;
        QTest::newRow("2") << "2" << false << false << true;
        QTest::newRow("3") << "3" << false << true << true;
        // Text order, as every gate compares: "10" comes before "2".
        QTest::newRow("10") << "10" << true << false << true;
    }
    void accessLevels()
    {
        QFETCH(QString, code);
        QFETCH(bool, viewOnly);
        QFETCH(bool, administrator);
        QFETCH(bool, recount);
        QCOMPARE(AccessLevel::isViewOnly(code), viewOnly);
        QCOMPARE(AccessLevel::isAdministrator(code), administrator);
        QCOMPARE(AccessLevel::mayRecount(code), recount);
    }

    void ownServicePasswordReplacesTheDefault()
    {
        f.setUpUsers({});
        // set and reset take the data directory, while matches and filePath take the session.
        const QString dir = f.session->aliases().path(DataAlias);
        QVERIFY(ServicePassword::matches(*f.session, QStringLiteral("83")));
        ServicePassword::set(dir, QStringLiteral("Nové heslo 7"));
        QVERIFY(QFile::exists(ServicePassword::filePath(*f.session)));
        QFile stored(ServicePassword::filePath(*f.session));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        // The stored file must not hold the new password as plain text.
        QVERIFY(!QString::fromUtf8(stored.readAll()).contains(QStringLiteral("Nové")));
        stored.close();
        QVERIFY(!ServicePassword::matches(*f.session, QStringLiteral("83")));
        // The stored password is compared exactly: another case or an added blank fails.
        QVERIFY(!ServicePassword::matches(*f.session, QStringLiteral("nové heslo 7")));
        QVERIFY(!ServicePassword::matches(*f.session, QStringLiteral("Nové heslo 7 ")));
        QVERIFY(ServicePassword::matches(*f.session, QStringLiteral("Nové heslo 7")));
        // Two settings of the same password differ by their salt.
        QFile file(ServicePassword::filePath(*f.session));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray firstLine = file.readAll();
        file.close();
        // Setting the same password again must change the file's bytes.
        ServicePassword::set(dir, QStringLiteral("Nové heslo 7"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() != firstLine);
        file.close();
        // reset returns true when there was a file to remove, then false; in between, the default
        // "83" works again.
        QVERIFY(ServicePassword::reset(dir));
        QVERIFY(ServicePassword::matches(*f.session, QStringLiteral("83")));
        QVERIFY(!ServicePassword::reset(dir));
        // An empty password is refused with InvalidValue and leaves no file behind.
        QCOMPARE(AppFixture::errorCode([&] { ServicePassword::set(dir, QString()); }),
                 ErrorCode::InvalidValue);
        QVERIFY(!QFile::exists(ServicePassword::filePath(*f.session)));
    }

    void damagedServicePasswordFileAdmitsNobody_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << QByteArray("83\n");
        // Each row is a file that cannot be used: empty, plain text, another scheme name, a digest
        // too short, or zero iterations.
        QTest::newRow("other scheme") << QByteArray("md5:1:AAAA:AAAA\n");
        QTest::newRow("short digest") << QByteArray("pbkdf2-sha256:10:c2FsdA==:AAAA\n");
        QTest::newRow("no iterations") << QByteArray("pbkdf2-sha256:0:c2FsdA==:"
                                                     "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=\n");
    }
    void damagedServicePasswordFileAdmitsNobody()
    {
        QFETCH(QByteArray, content);
        f.setUpUsers({});
        QFile file(ServicePassword::filePath(*f.session));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // Neither the default "83", an empty password nor the file's own trimmed text is accepted:
        // a damaged file does not bring back the default.
        for (const QString &typed : {QStringLiteral("83"), QString(), QString::fromLatin1(content).trimmed()})
            QVERIFY2(!ServicePassword::matches(*f.session, typed), qPrintable(typed));
    }
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
