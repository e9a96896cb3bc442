// The program's start, the main window and the login window, driven as a person drives them: the login
// window gets keys and clicks, menu commands are chosen, and what the windows show and the tables hold
// afterwards is checked. Messages are answered by the scripted Ui.
#include "AccessLevel.h"
#include "AppFixture.h"
#include "HelpTopics.h"
#include "HelpWindow.h"
#include "Login.h"
#include "ServicePassword.h"
#include "StartUp.h"
#include "StatusPanels.h"
#include "TDataModule1.h"
#include "TNacitamForm.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QEnterEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

using namespace lerk;
using namespace lerk::test;

namespace {

// Object name of the export menu command. accessLevelAtStart registers a window for it and expects
// it to open only for a writable level.
const QString Export = QStringLiteral("ExportzvaddonadzenulohyWINOS1");

// Reads one column from the first row of the workstation's local PARAM table, or returns a null
// QVariant when the table has no row. The field name goes into the SQL text unquoted, so only
// plain column names belong here.
QVariant paramValue(AppFixture &f, const char *field)
{
    QSqlQuery q = f.localDb().exec(QStringLiteral("SELECT %1 FROM PARAM").arg(QString::fromLatin1(field)));
    return q.next() ? q.value(0) : QVariant();
}

} // namespace

// Each private slot is a test that drives the shared AppFixture f. QtTest calls cleanup after
// every test function and after every data row. Tests that build their own THlavniForm on the
// stack do not go through f.start.
class TestMainWindow : public QObject
{
    Q_OBJECT

    AppFixture f;

    // A typical installation: three users, the last login on this workstation was Svoboda's.
    void setUpOffice()
    {
        // The three users have levels 2, 3 and 1, and only the third carries a row filter. The
        // PARAM row inserted below is what makes the login list open on the level-3 user. Without
        // it the list has no current item, as lastUserUnknownShowsNoNameAndStandsOnTheFirst shows.
        f.setUpUsers({{QStringLiteral("Novák"), QStringLiteral("tajne"), 2, {}},
                      {QStringLiteral("Svoboda"), QStringLiteral("heslo"), 3, {}},
                      {QStringLiteral("Dvořák"), QStringLiteral("pes"), 1, QStringLiteral("OS='05'")}});
        f.localDb().exec(QStringLiteral("INSERT INTO PARAM (P_jmeno, P_kod) VALUES ('Svoboda', 3)"));
    }

private slots:
    // Tears the fixture's application down so that the next test or data row starts with a fresh
    // main window, data module and scripted Ui.
    void cleanup() { f.tearDownApp(); }

    // ---------------------------------------------------------------------------------------------
    // start

    void splashWindow()
    {
        // The splash window must be frameless and show its title and three labels in order. Its
        // gauge starts at 1, and each setGauge call has to show up in the Gauge1 progress bar.
        TNacitamForm splash;
        splash.show();
        QCOMPARE(splash.windowTitle(), QStringLiteral("Start programu - načítám databáze"));
        QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
        QStringList texts;
        for (const char *name : {"Label1", "Label2", "Panel1"})
            texts << splash.findChild<QLabel *>(QString::fromLatin1(name))->text();
        QCOMPARE(texts, (QStringList{"WinLERK", "2008/R2.30", "Načítám databáze ..."}));
        QCOMPARE(splash.gauge(), 1);
        for (int step = 2; step <= 5; ++step) {
            splash.setGauge(step);
            QCOMPARE(splash.findChild<QProgressBar *>(QStringLiteral("Gauge1"))->value(), step);
        }
    }

    // Both rows must end in the same alias paths. The separator has to be normalised, so that
    // "program/" gives ".../program/data" and not ".../program//data".
    void firstStartWithoutAliases_data()
    {
        QTest::addColumn<bool>("trailingSlash");
        QTest::newRow("program directory") << false;
        QTest::newRow("program directory with a trailing slash") << true;
    }
    void firstStartWithoutAliases()
    {
        QFETCH(bool, trailingSlash);
        QTemporaryDir root;
        const QString program = root.filePath(QStringLiteral("program"));
        QVERIFY(QDir().mkpath(program));
        // The config directory starts empty, so there are no aliases yet and ensureAliases has to
        // create them. The empty ui.calls check below shows that it does this without any message
        // when the program directory is writable.
        Session session(root.filePath(QStringLiteral("config")));
        ScriptedUi ui;
        // Traced example: with program ".../program", with or without a trailing slash, the data
        // alias becomes ".../program/data" and the local alias ".../program/dataLO". A fresh
        // AliasConfig then reads the local alias back from disk.
        QVERIFY(StartUp::ensureAliases(session, ui, trailingSlash ? program + QLatin1Char('/') : program));
        QVERIFY(ui.calls.isEmpty());
        QCOMPARE(session.aliases().path(DataAlias), program + QStringLiteral("/data"));
        QCOMPARE(session.aliases().path(LocalAlias), program + QStringLiteral("/dataLO"));
        // Saved: the next start finds them.
        QCOMPARE(AliasConfig(root.filePath(QStringLiteral("config"))).path(LocalAlias),
                 program + QStringLiteral("/dataLO"));

        // The start goes on in the same run: the empty tables are made and the service password admits.
        THlavniForm main(session, ui);
        int logins = 0;
        int listed = -1;
        main.setModalRunner([&](QDialog &d) -> int {
            ++logins;
            d.show();
            if (auto *pass = qobject_cast<TPassForm *>(&d)) {
                listed = pass->DBLookupComboBox1->count();
                AppFixture::typing(ServicePassword::Default)(*pass);
            }
            return d.result();
        });
        main.show();
        main.activateWindow();
        // The start runs after the window is shown and activated, not inside show(), so the check
        // polls until Started is set.
        QTRY_VERIFY(main.Started);
        QCOMPARE(logins, 1);
        // No names are listed because the tables were just created empty, yet the service password
        // still admits. Exactly one dialog was run, and it was the login.
        QCOMPARE(listed, 0);
        QVERIFY(main.LoggedIn);
        QVERIFY(main.dataModule());
        QVERIFY(main.tiskFastForm());
        // Both database files must exist under the new alias directories, and the labels must show
        // those paths.
        QVERIFY(QFile::exists(program + QStringLiteral("/data/lerk-data.sqlite")));
        QVERIFY(QFile::exists(program + QStringLiteral("/dataLO/lerk-local.sqlite")));
        QCOMPARE(main.findChild<QLabel *>(QStringLiteral("Label5"))->text(),
                 QStringLiteral("Data - ") + program + QStringLiteral("/data"));
        QCOMPARE(main.findChild<QLabel *>(QStringLiteral("Label10"))->text(),
                 QStringLiteral("DataLO - ") + program + QStringLiteral("/dataLO"));
        // Only the prefixes and the "width x height" pattern are checked, because the IP address
        // and screen size depend on the machine running the test.
        QVERIFY(
            main.findChild<QLabel *>(QStringLiteral("Label9"))->text().startsWith(QStringLiteral("IP: ")));
        QVERIFY(main.findChild<QLabel *>(QStringLiteral("Label6"))
                    ->text()
                    .contains(QRegularExpression(QStringLiteral("^Rozlišení: \\d+x\\d+$"))));
        main.close();
    }

    // HOME is pointed at an ordinary file so that no fallback directory can be created. The
    // program directory given does not exist.
    void aliasesThatCannotBeMadeEndTheProgram()
    {
        QTemporaryDir root;
        // Neither the program directory nor the home directory can take the data directories.
        const QString notADirectory = root.filePath(QStringLiteral("file"));
        QFile file(notADirectory);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", notADirectory.toUtf8());
        Session session(root.filePath(QStringLiteral("config")));
        ScriptedUi ui;
        const bool made = StartUp::ensureAliases(session, ui, root.filePath(QStringLiteral("missing")));
        // HOME is restored right after the call and before any check. A failing QVERIFY returns
        // from the test, and that would otherwise leave HOME altered for the tests that follow.
        qputenv("HOME", home);
        QVERIFY(!made);
        // One information message (the restart text) and one error are expected. No aliases.ini is
        // written when the aliases could not be made.
        QCOMPARE(ui.texts(QStringLiteral("information")), QStringList{StartUp::RestartText});
        QCOMPARE(ui.texts(QStringLiteral("error")).size(), 1);
        QVERIFY(!QFile::exists(root.filePath(QStringLiteral("config/aliases.ini"))));

        // With no usable aliases the main window closes itself without running a single dialog and
        // without building a data module.
        THlavniForm main(session, ui);
        int logins = 0;
        // The comma operator counts the call and then returns Rejected, so any dialog that did run
        // would be cancelled.
        main.setModalRunner([&](QDialog &) { return ++logins, int(QDialog::Rejected); });
        main.show();
        main.activateWindow();
        QTRY_VERIFY(!main.isVisible());
        QCOMPARE(logins, 0);
        QVERIFY(!main.dataModule());
    }

    // A shared database that is no database: the engine's Czech message, the program ends, no login.
    void damagedDatabaseEndsTheStart()
    {
        QTemporaryDir root;
        QDir dir(root.path());
        for (const char *sub : {"config", "data", "dataLO"})
            QVERIFY(dir.mkpath(QString::fromLatin1(sub)));
        // 4096 bytes of 'x' are not a valid SQLite file, so opening the shared database fails.
        // Both aliases point straight at the prepared directories.
        QFile garbage(dir.filePath(QStringLiteral("data/lerk-data.sqlite")));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(4096, 'x'));
        garbage.close();
        Session session(dir.filePath(QStringLiteral("config")));
        session.aliases().add(DataAlias, QStringLiteral("SQLITE"),
                              {QStringLiteral("PATH=") + dir.filePath("data")});
        session.aliases().add(LocalAlias, QStringLiteral("SQLITE"),
                              {QStringLiteral("PATH=") + dir.filePath("dataLO")});
        ScriptedUi ui;
        THlavniForm main(session, ui);
        int logins = 0;
        main.setModalRunner([&](QDialog &) { return ++logins, int(QDialog::Rejected); });
        main.show();
        // The program has to end on its own, with no login and exactly one error whose text names
        // the damaged file. QVERIFY2 prints every Ui text if the file name is missing.
        QTRY_VERIFY(!main.isVisible());
        QCOMPARE(logins, 0);
        QCOMPARE(ui.texts(QStringLiteral("error")).size(), 1);
        QVERIFY2(ui.texts(QStringLiteral("error")).first().contains(QStringLiteral("lerk-data.sqlite")),
                 qPrintable(ui.texts().join(QLatin1Char('\n'))));
        // The damaged file must be left byte for byte as it was: the start may not overwrite it or
        // create a fresh database in its place.
        QFile after(dir.filePath(QStringLiteral("data/lerk-data.sqlite")));
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), QByteArray(4096, 'x'));
    }

    // After the start, an about box is run, which the fixture counts in otherModals. Focus then
    // moves to another window and comes back. Regaining activation must not rebuild the data
    // module, show the login again or add a log record.
    void returningToTheMainWindowRunsNothingAgain()
    {
        setUpOffice();
        f.start(AppFixture::typing(QStringLiteral("heslo")));
        TDataModule1 *dm = f.main->dataModule();
        QVERIFY(dm);
        QVERIFY(f.main->runCommand(QStringLiteral("Oaplikaci1")));
        QCOMPARE(f.otherModals, 1);
        // Another window takes the focus and gives it back.
        QWidget other;
        other.show();
        other.activateWindow();
        QTRY_VERIFY(other.isActiveWindow());
        other.close();
        f.main->activateWindow();
        QTRY_VERIFY(f.main->isActiveWindow());
        // The short wait lets any queued handlers of the re-activation run before the data module
        // pointer, the login count and the log rows are compared.
        QTest::qWait(50);
        QCOMPARE(f.main->dataModule(), dm);
        QCOMPARE(f.main->findChildren<TDataModule1 *>().size(), 1);
        QCOMPARE(f.logins, 1);
        QCOMPARE(f.count(QStringLiteral("Uzivatel")), 1);
    }

    // ---------------------------------------------------------------------------------------------
    // login

    void login_data()
    {
        // An empty "chosen" means the password is typed with the preselected last user. Otherwise
        // the named user is picked from the list first.
        QTest::addColumn<QString>("chosen"); // empty: the list is left as it opened
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("filter");
        QTest::newRow("last user, Enter") << ""
                                          << "heslo"
                                          << "Svoboda" << 3 << "";
        QTest::newRow("other user from the list") << "Novák"
                                                  << "tajne"
                                                  << "Novák" << 2 << "";
        QTest::newRow("user with a filter") << "Dvořák"
                                            << "pes"
                                            << "Dvořák" << 1 << "OS='05'";
        // The service password row logs in under the programmer name at level 3 with no filter,
        // even though no such user exists in the table.
        QTest::newRow("service password") << ""
                                          << "83"
                                          << "Programátor" << 3 << "";
    }
    void login()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, password);
        QFETCH(QString, name);
        QFETCH(int, level);
        QFETCH(QString, filter);
        setUpOffice();
        QString listed;
        // This callback runs while the login window is up. It records the preselected name and
        // checks that focus starts in the password field. After the login it expects the window to
        // be hidden and the password field to be empty.
        f.start([&](TPassForm &pass) {
            listed = pass.DBLookupComboBox1->currentText();
            QCOMPARE(pass.focusWidget(), pass.Password);
            (chosen.isEmpty() ? AppFixture::typing(password) : AppFixture::choosing(chosen, password))(pass);
            QVERIFY(!pass.isVisible());
            QVERIFY(pass.Password->text().isEmpty());
        });
        QCOMPARE(listed, QStringLiteral("Svoboda"));
        QVERIFY(f.main->LoggedIn);
        QVERIFY(f.main->isVisible());
        QCOMPARE(f.ui.beeps, 0);
        // The login writes the user's name, level and a fresh key into PARAM. It also writes
        // exactly one Uzivatel log record that matches all three.
        QCOMPARE(paramValue(f, "P_jmeno").toString(), name);
        QCOMPARE(paramValue(f, "P_kod").toInt(), level);
        QCOMPARE(paramValue(f, "Klic").toString(), f.main->loginKey());
        QCOMPARE(f.count(QStringLiteral("Uzivatel"), QStringLiteral("Klic=? AND Jmeno=? AND Kod=?"),
                         {f.main->loginKey(), name, level}),
                 1);
        // UserFilter takes the user's filter. Label7 shows the filter, or "-" when there is none.
        QCOMPARE(f.main->UserFilter, filter);
        QCOMPARE(f.labelText("Label7"), filter.isEmpty() ? QStringLiteral("-") : filter);
    }

    // Each wrong entry differs from the right one only slightly (case, a trailing blank, or
    // empty). Each must beep once, keep the window open and put focus back on the password, for
    // three beeps in all.
    void wrongPasswordBeepsAndKeepsTrying()
    {
        setUpOffice();
        int beepsSeen = -1;
        f.start([&](TPassForm &pass) {
            for (const char *wrong : {"Heslo", "heslo ", ""}) {
                // Typing goes to the focused widget, which the check in the previous pass proved
                // to be the password field.
                QTest::keyClicks(pass.focusWidget(), QString::fromLatin1(wrong));
                QTest::keyClick(pass.Password, Qt::Key_Return);
                QVERIFY(pass.isVisible());
                QCOMPARE(pass.focusWidget(), pass.Password);
                // The field is cleared between tries so that the wrong entries do not run together
                // into one string.
                pass.Password->clear();
            }
            beepsSeen = f.ui.beeps;
            // The failed tries show no message and write no log record. Nothing reaches Uzivatel
            // before a successful login.
            QVERIFY(f.ui.calls.isEmpty()); // no message
            QCOMPARE(f.count(QStringLiteral("Uzivatel")), 0);
            AppFixture::typing(QStringLiteral("heslo"))(pass);
        });
        QCOMPARE(beepsSeen, 3);
        QVERIFY(f.main->LoggedIn);
    }

    // An office with many users: the name list drops ten rows, not the whole screen.
    void userListDropsTenRows()
    {
        // The 40 generated names are zero-padded to two digits, followed by the last user, so the
        // list is far longer than ten rows.
        QList<User> users;
        for (int i = 1; i <= 40; ++i)
            users << User{
                QStringLiteral("Uživatel %1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("h"), 2, {}};
        users << User{QStringLiteral("Svoboda"), QStringLiteral("heslo"), 3, {}};
        f.setUpUsers(users);
        int rowsShown = 0;
        f.start([&](TPassForm &pass) {
            QComboBox *names = pass.DBLookupComboBox1;
            names->showPopup();
            QAbstractItemView *view = names->view();
            QTRY_VERIFY(view->isVisible());
            // The row height is taken from row 1, and the visible row count is the viewport height
            // divided by it, rounded. For example, a 205-pixel viewport with 20-pixel rows rounds
            // to 10, so a few pixels of frame do not change the count.
            const int row = view->visualRect(view->model()->index(1, 0)).height();
            QVERIFY(row > 0);
            rowsShown = qRound(double(view->viewport()->height()) / row);
            names->hidePopup();
            AppFixture::typing(QStringLiteral("heslo"))(pass);
        });
        QCOMPARE(rowsShown, 10);
    }

    // The login is cancelled either with the Konec button or with Esc, after a password has
    // already been typed.
    void cancelledLoginEndsTheProgramWritingNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Konec") << false;
        QTest::newRow("Esc") << true;
    }
    void cancelledLoginEndsTheProgramWritingNothing()
    {
        QFETCH(bool, escape);
        setUpOffice();
        f.start([&](TPassForm &pass) {
            QTest::keyClicks(pass.Password, QStringLiteral("heslo"));
            if (escape)
                QTest::keyClick(pass.Password, Qt::Key_Escape);
            else
                QTest::mouseClick(pass.CancelBtn, Qt::LeftButton);
            QVERIFY(!pass.isVisible());
        });
        // After a cancel the main window is hidden. No log record is written, PARAM still names
        // the earlier user, and its key stays null.
        QVERIFY(!f.main->LoggedIn);
        QVERIFY(!f.main->isVisible());
        QCOMPARE(f.count(QStringLiteral("Uzivatel")), 0);
        QCOMPARE(paramValue(f, "P_jmeno").toString(), QStringLiteral("Svoboda"));
        QVERIFY(paramValue(f, "Klic").isNull());
    }

    // Enter in the name list must move focus to the password field, without closing the login
    // window and without a beep.
    void enterInTheListMovesToThePassword()
    {
        setUpOffice();
        f.start([&](TPassForm &pass) {
            pass.DBLookupComboBox1->setFocus();
            QTest::keyClick(pass.DBLookupComboBox1, Qt::Key_Return);
            QVERIFY(pass.isVisible());
            QCOMPARE(pass.focusWidget(), pass.Password);
            QCOMPARE(f.ui.beeps, 0);
            AppFixture::typing(QStringLiteral("heslo"))(pass);
        });
        QVERIFY(f.main->LoggedIn);
    }

    // PARAM names a user who is not in the table and holds no level. The list opens with no
    // current item, and focus stays in the list.
    void lastUserUnknownShowsNoNameAndStandsOnTheFirst()
    {
        f.setUpUsers({{QStringLiteral("Adam"), QStringLiteral("a"), 2, {}},
                      {QStringLiteral("Bedřich"), QStringLiteral("b"), 2, {}}});
        f.localDb().exec(QStringLiteral("INSERT INTO PARAM (P_jmeno) VALUES ('Zrušený')"));
        f.start([&](TPassForm &pass) {
            QCOMPARE(pass.DBLookupComboBox1->currentIndex(), -1);
            QCOMPARE(pass.DBLookupComboBox1->currentText(), QString());
            // Nobody to type the password for: the focus waits in the list.
            QCOMPARE(pass.focusWidget(), pass.DBLookupComboBox1);
            pass.Password->setFocus();
            // With nothing selected, the login checks against the first user in the list. The
            // second user's password is refused with one beep, and the first user's password then
            // logs in as the first user.
            AppFixture::typing(QStringLiteral("b"))(pass); // the second user's password does not fit
            QVERIFY(pass.isVisible());
            pass.Password->clear();
            AppFixture::typing(QStringLiteral("a"))(pass);
        });
        QCOMPARE(f.ui.beeps, 1);
        QCOMPARE(paramValue(f, "P_jmeno").toString(), QStringLiteral("Adam"));
    }

    // A service password stored beside the data replaces the default one. Typing the default is
    // refused with a beep, while the stored one logs in under Login::ProgrammerName.
    void ownServicePasswordReplaces83()
    {
        setUpOffice();
        ServicePassword::set(f.session->aliases().path(DataAlias), QStringLiteral("Servis-2024"));
        f.start([&](TPassForm &pass) {
            AppFixture::typing(QStringLiteral("83"))(pass);
            QVERIFY(pass.isVisible());
            pass.Password->clear();
            AppFixture::typing(QStringLiteral("Servis-2024"))(pass);
        });
        QCOMPARE(f.ui.beeps, 1);
        QCOMPARE(paramValue(f, "P_jmeno").toString(), Login::ProgrammerName);
        // The gate of the menu asks for the same one.
        bool opened = false;
        f.main->setCommandWindow(QStringLiteral("MazndatzaOS1"), [&] { opened = true; });
        // The menu gate reads its password from the scripted Ui's input queue, one entry per
        // prompt. The default is refused and the stored password opens the window.
        f.ui.inputs.enqueue(QStringLiteral("83"));
        f.main->runCommand(QStringLiteral("MazndatzaOS1"));
        QVERIFY(!opened);
        f.ui.inputs.enqueue(QStringLiteral("Servis-2024"));
        f.main->runCommand(QStringLiteral("MazndatzaOS1"));
        QVERIFY(opened);
    }

    // ---------------------------------------------------------------------------------------------
    // access levels and gates

    void accessLevelAtStart_data()
    {
        // Level is a QVariant so that a user with no level can be set up. Both a null level and
        // level 1 must open the tables read-only, while level 2 may write.
        QTest::addColumn<QVariant>("level");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("1") << QVariant(1) << true;
        QTest::newRow("no level") << QVariant() << true;
        QTest::newRow("2") << QVariant(2) << false;
    }
    void accessLevelAtStart()
    {
        QFETCH(QVariant, level);
        QFETCH(bool, readOnly);
        f.setUpUsers({{QStringLiteral("Host"), QStringLiteral("h"), level, {}}});
        f.start(AppFixture::choosing(QStringLiteral("Host"), QStringLiteral("h")));
        QVERIFY(f.main->LoggedIn);
        TDataModule1 &dm = *f.main->dataModule();
        // Every listed shared table must be open. An insert followed by a cancel must report
        // ErrorCode::ReadOnly on a read-only login and no error otherwise. errorCode captures the
        // code that the lambda raises.
        for (Table *t : {&dm.PodnikTable, &dm.OSTable, &dm.OkruhTable, &dm.SilniceTable, &dm.CDruhTable,
                         &dm.ProtokolTable, &dm.ZavadyTable}) {
            QVERIFY(t->isActive());
            const int code = AppFixture::errorCode([&] {
                t->insert();
                t->cancel();
            });
            QCOMPARE(code, readOnly ? ErrorCode::ReadOnly : 0);
        }
        // PARAM and the log table are edited without the errorCode wrapper, because they are
        // expected to stay editable at every level.
        for (Table *t : {&dm.ParamTable, &dm.UzivatelTable}) {
            t->edit();
            t->cancel();
        }
        // A read-only login disables the Export/Import menu. Running the export command then
        // returns false and never reaches its window.
        QMenu *exportImport = f.main->findChild<QMenu *>(QStringLiteral("ExportImport1"));
        QVERIFY(exportImport);
        QCOMPARE(exportImport->menuAction()->isEnabled(), !readOnly);
        bool exported = false;
        f.main->setCommandWindow(Export, [&] { exported = true; });
        QCOMPARE(f.main->runCommand(Export), !readOnly);
        QCOMPARE(exported, !readOnly);

        // Closing stamps the logout date and time into the log. Exactly one record must carry the
        // expected values.
        f.main->close();
        QCOMPARE(
            f.count(QStringLiteral("Uzivatel"), QStringLiteral("Datum='2024-03-05' AND CasU='09:07:05'")), 1);
    }

    void administratorGates_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("refusal");
        // There are three gated items and two rows each: at level 2 the item is refused with its
        // own message, and at level 3 it opens with no message. The refusal texts are compared
        // exactly, character for character.
        const struct
        {
            const char *item;
            const char *refusal;
        } gates[] = {
            {"Sovnastaven1", "Nemáte oprávnění - kontaktujte Adminidtrátora /kód 3/ !"},
            {"Mazndatovchsoubor1", "Nemáte práva na mazání dat - kontaktujte Adminidtrátora /kód 3/ !"},
            {"Nastavenuivatelhesla1", "Nemáte práva na změnu hesel - kontaktujte Adminidtrátora  /kód 3/!"},
        };
        for (const auto &g : gates) {
            QTest::addRow("%s level 2", g.item)
                << QString::fromLatin1(g.item) << 2 << QString::fromUtf8(g.refusal);
            QTest::addRow("%s level 3", g.item) << QString::fromLatin1(g.item) << 3 << QString();
        }
    }
    void administratorGates()
    {
        QFETCH(QString, item);
        QFETCH(int, level);
        QFETCH(QString, refusal);
        f.setUpUsers({{QStringLiteral("Pavel"), QStringLiteral("p"), level, {}}});
        f.start(AppFixture::choosing(QStringLiteral("Pavel"), QStringLiteral("p")));
        int opened = 0;
        QAction *action = f.main->menuItem(item);
        QVERIFY(action);
        // A menu item is disabled until a window is registered for it. The Ui is then cleared so
        // that only the message produced by the trigger is counted.
        QVERIFY(!action->isEnabled()); // no window yet
        f.main->setCommandWindow(item, [&] { ++opened; });
        QVERIFY(action->isEnabled());
        f.ui.clear();
        action->trigger();
        QCOMPARE(opened, refusal.isEmpty() ? 1 : 0);
        QCOMPARE(f.ui.texts(), refusal.isEmpty() ? QStringList() : QStringList{refusal});
    }

    // The level that gates is the one the login established: PARAM lies in the workstation's own
    // directory, and a user who writes another P_kod there (before the start of work ends or later)
    // gains or loses nothing.
    void gatesKeepTheLevelOfTheLogin_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("written");
        QTest::addColumn<bool>("administrator");
        QTest::newRow("level 1 writes 3") << 1 << 3 << false;
        QTest::newRow("level 2 writes 3") << 2 << 3 << false;
        QTest::newRow("level 3 writes 1") << 3 << 1 << true;
    }
    void gatesKeepTheLevelOfTheLogin()
    {
        QFETCH(int, level);
        QFETCH(int, written);
        QFETCH(bool, administrator);
        f.setUpUsers({{QStringLiteral("Pavel"), QStringLiteral("p"), level, {}}});
        // A different P_kod is written into PARAM twice: once inside the login callback, right
        // after the login has posted PARAM, and once after the start. The gates and the read-only
        // state must still follow the level the login established.
        const QString p_kod = QStringLiteral("UPDATE PARAM SET P_kod=?");
        f.start([&](TPassForm &pass) {
            AppFixture::choosing(QStringLiteral("Pavel"), QStringLiteral("p"))(pass);
            // Written the moment the login has posted PARAM, before the start of work applies the level.
            f.localDb().exec(p_kod, {written});
        });
        f.localDb().exec(p_kod, {written});
        QStringList opened;
        for (const QString &item :
             {QStringLiteral("Nastavenuivatelhesla1"), QStringLiteral("Sovnastaven1")}) {
            f.main->setCommandWindow(item, [&opened, item] { opened << item; });
            f.main->runCommand(item);
        }
        // Both administrator items open only for the level-3 login. The protocol table is
        // read-only exactly when the login level is 1.
        QCOMPARE(opened.size(), administrator ? 2 : 0);
        QCOMPARE(f.main->dataModule()->ProtokolTable.isReadOnly(), level == 1);
    }

    void servicePasswordGate_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("opens");
        // Only the exact service password opens the window. Blanks before or after it are not
        // trimmed, and an empty entry or a user's password is refused.
        QTest::newRow("83") << false << "83" << true;
        QTest::newRow("blank before") << false << " 83" << false;
        QTest::newRow("blank after") << false << "83 " << false;
        QTest::newRow("empty") << false << "" << false;
        QTest::newRow("user's password") << false << "heslo" << false;
        QTest::newRow("cancelled") << true << "" << false;
    }
    void servicePasswordGate()
    {
        QFETCH(bool, cancelled);
        QFETCH(QString, typed);
        QFETCH(bool, opens);
        setUpOffice();
        f.start(AppFixture::typing(QStringLiteral("heslo"))); // level 3 does not open it
        bool opened = false;
        f.main->setCommandWindow(QStringLiteral("MazndatzaOS1"), [&] { opened = true; });
        f.ui.clear();
        // An empty optional stands for a cancelled input dialog. Cancelling is refused with the
        // same information message as a wrong entry.
        f.ui.inputs.enqueue(cancelled ? std::nullopt : std::optional<QString>(typed));
        f.main->menuItem(QStringLiteral("MazndatzaOS1"))->trigger();
        QCOMPARE(opened, opens);
        // The prompt appears once, even for this level-3 login. It is recorded as its caption and
        // label joined by '|'.
        QCOMPARE(f.ui.texts(QStringLiteral("input")), QStringList{QStringLiteral("Zadejte heslo|Heslo")});
        QCOMPARE(f.ui.texts(QStringLiteral("information")),
                 opens ? QStringList() : QStringList{QStringLiteral("Nemáte oprávnění !")});
    }

    // ---------------------------------------------------------------------------------------------
    // exit

    void exitWritesTheLogoutTime_data()
    {
        // Both the Konec menu command and closing the window must stamp the logout.
        QTest::addColumn<QString>("how");
        QTest::newRow("Konec") << "Konec";
        QTest::newRow("closing the window") << "close";
    }
    void exitWritesTheLogoutTime()
    {
        QFETCH(QString, how);
        f.setUpUsers({{QStringLiteral("Bartoloměj Kříž"), QStringLiteral("b"), 2, {}}});
        // Long display formats are set so the test can show that the stored date and time do not
        // follow them. The log keeps year-month-day and hours:minutes:seconds whatever the user's
        // formats are.
        Formats longFormats;
        longFormats.shortDate = QStringLiteral("dddd d. MMMM yyyy");
        longFormats.longTime = QStringLiteral("HH:mm:ss");
        f.session->aliases().setFormats(longFormats);
        f.start(AppFixture::choosing(QStringLiteral("Bartoloměj Kříž"), QStringLiteral("b")));
        const QString key = f.main->loginKey();
        // The key has Login::KeyLength characters and is the same value stored in PARAM.
        QCOMPARE(key.size(), Login::KeyLength);
        QCOMPARE(paramValue(f, "Klic").toString(), key);
        // Another log record that must stay as it is.
        f.insert(QStringLiteral("Uzivatel"),
                 {QStringLiteral("Jmeno"), QStringLiteral("DatumP"), QStringLiteral("CasP"),
                  QStringLiteral("Klic")},
                 {{QStringLiteral("Jiný"), QDate(2024, 3, 5), QStringLiteral("08:00:00"), key.left(29)}});
        // The clock is pinned so that the stamped logout time is known exactly.
        Clock::pin(QDateTime(QDate(2024, 3, 5), QTime(16, 45, 30)));
        if (how == QLatin1String("Konec"))
            f.main->menuItem(QStringLiteral("Konec1"))->trigger();
        else
            f.main->close();
        QVERIFY(!f.main->isVisible());
        // The rows are ordered by key, and the shorter prefix key is expected first. That record
        // keeps a null date and time, while the login's own record gets the pinned date and time.
        QSqlQuery q = f.db().exec(QStringLiteral("SELECT Klic, Datum, CasU FROM Uzivatel ORDER BY Klic"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), key.left(29));
        QVERIFY(q.value(1).isNull() && q.value(2).isNull());
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), key);
        QCOMPARE(q.value(1).toString(), QStringLiteral("2024-03-05"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("16:45:30"));
        // After the exit the data module's tables are closed.
        QVERIFY(!f.main->dataModule()->ParamTable.isActive());
        QVERIFY(!f.main->dataModule()->ZavadyTable.isActive());
    }

    // All log records are deleted and one record with a different key is inserted. Closing must
    // then raise no error and must not stamp the unrelated record.
    void exitWithoutItsLogRecordTouchesNoOther()
    {
        setUpOffice();
        f.start(AppFixture::typing(QStringLiteral("heslo")));
        f.db().exec(QStringLiteral("DELETE FROM Uzivatel"));
        f.insert(QStringLiteral("Uzivatel"),
                 {QStringLiteral("Jmeno"), QStringLiteral("DatumP"), QStringLiteral("CasP"),
                  QStringLiteral("Klic")},
                 {{QStringLiteral("Svoboda"), QDate(2024, 3, 5), QStringLiteral("09:07:05"),
                   QStringLiteral("x")}});
        f.main->close();
        QVERIFY(f.ui.texts(QStringLiteral("error")).isEmpty());
        QCOMPARE(f.count(QStringLiteral("Uzivatel"), QStringLiteral("Datum IS NULL AND CasU IS NULL")), 1);
    }

    // ---------------------------------------------------------------------------------------------
    // menu, toolbar, status bar, help

    void commandsWithoutWindowsStayDisabled()
    {
        setUpOffice();
        f.start(AppFixture::typing(QStringLiteral("heslo")));
        THlavniForm &main = *f.main;
        // The menu item carries its text, status tip and help context 4310, and toolbar button
        // SpeedButton3 shares the same tooltip.
        QAction *entry = main.menuItem(QStringLiteral("Zpiszvaddoprotokolu1"));
        QVERIFY(entry);
        QCOMPARE(entry->text(), QStringLiteral("Zápis závad do protokolu"));
        QCOMPARE(entry->statusTip(), QStringLiteral("Zápis závad do protokolu"));
        QCOMPARE(entry->property("helpContext").toInt(), 4310);
        auto *button = main.findChild<QToolButton *>(QStringLiteral("SpeedButton3"));
        QVERIFY(button);
        QCOMPARE(button->toolTip(), QStringLiteral("Zápis závad do protokolu"));
        // Without a registered window both the item and the button are disabled, and runCommand
        // returns false. Registering a window enables both, and a click on the button runs it
        // once.
        QVERIFY(!entry->isEnabled());
        QVERIFY(!button->isEnabled());
        QVERIFY(!main.runCommand(QStringLiteral("Zpiszvaddoprotokolu1")));

        int opened = 0;
        main.setCommandWindow(QStringLiteral("Zpiszvaddoprotokolu1"), [&] { ++opened; });
        QVERIFY(entry->isEnabled());
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(opened, 1);

        // The correction of protocol data is enabled for an administrator (this login is level 3) once
        // it has its window.
        QVERIFY(!main.menuItem(QStringLiteral("Opravadatprotokolu1"))->isEnabled());
        main.setCommandWindow(QStringLiteral("Opravadatprotokolu1"), [&] { ++opened; });
        QVERIFY(main.menuItem(QStringLiteral("Opravadatprotokolu1"))->isEnabled());

        // Every help item and the about boxes work without a window of another part.
        for (const char *item : {"Npovda2", "Rejstk1", "Oaplikaci1", "Oautorovi1", "Konec1"})
            QVERIFY2(main.menuItem(QString::fromLatin1(item))->isEnabled(), item);
        QStringList tops;
        for (QAction *a : main.menuBar()->actions())
            tops << a->text();
        // The top-level menus must appear in this order, with their '&' shortcut markers.
        QCOMPARE(tops, (QStringList{"Čí&selníky", "&Závady", "&Tisky", "Export/Import", "&Nápověda",
                                    "&Archivace/Obnova", "Ser&vis", "&Konec"}));
    }

    void commandStepsBeforeTheirWindows()
    {
        f.setUpUsers({{QStringLiteral("Dvořák"), QStringLiteral("pes"), 2, QStringLiteral("OS='05'")}});
        f.start(AppFixture::choosing(QStringLiteral("Dvořák"), QStringLiteral("pes")));
        THlavniForm &main = *f.main;
        QStringList seen;
        // Each overview command has to set ListMode before its window runs. The window callback
        // captures the mode, so modes 1, 2 and 3 are expected for both groups of three.
        const struct
        {
            const char *item;
            const char *mode;
        } overviews[] = {{"ZvadyOdstrann1", "1"},
                         {"ZvadyNeodstrann1", "2"},
                         {"ZvadyCelkem1", "3"},
                         {"T2Silniceneodstrannzvadydlepoad1", "1"},
                         {"T3Silniceneodstrannzvadydlepoadatypu1", "2"},
                         {"T4Silnicevechnyzvadydlepoadatypu1", "3"}};
        for (const auto &o : overviews) {
            const QString item = QString::fromLatin1(o.item);
            main.setCommandWindow(item, [&] { seen << main.ListMode; });
            // ListMode is cleared before each command so that a value left over from the previous
            // one cannot pass the check.
            main.ListMode.clear();
            QVERIFY2(main.runCommand(item), o.item);
            QCOMPARE(seen.takeLast(), QString::fromLatin1(o.mode));
        }
        // The protocol entry puts the user's filter on the protocols, and it stays on.
        Table &protocols = main.dataModule()->ProtokolTable;
        // When the protocol entry window opens, the protocol table must carry the user's filter
        // and be filtered, and it stays filtered after the window returns.
        main.setCommandWindow(QStringLiteral("Zpiszvaddoprotokolu1"), [&] {
            seen << protocols.filter() + (protocols.isFiltered() ? QStringLiteral(" on") : QString());
        });
        main.runCommand(QStringLiteral("Zpiszvaddoprotokolu1"));
        QCOMPARE(seen, QStringList{QStringLiteral("OS='05' on")});
        QVERIFY(protocols.isFiltered());
    }

    void helpAndAboutBoxes()
    {
        setUpOffice();
        f.start(AppFixture::typing(QStringLiteral("heslo")));
        THlavniForm &main = *f.main;
        // A window is registered for this item so that it is enabled and can be highlighted in the
        // menu for F1.
        main.setCommandWindow(QStringLiteral("selnkstedisekOS1"), [] {});
        f.ui.clear();
        // No desktop program opens web pages here: the help is shown by the program itself.
        f.ui.fileOpens = false;
        QStringList pages;
        // Each step has to leave the help window visible with a non-empty page, and it records the
        // page's file name.
        auto page = [&] {
            HelpWindow *help = main.helpWindow();
            QVERIFY(help && help->isVisible());
            QVERIFY2(!help->browser()->toPlainText().isEmpty(), qPrintable(help->currentPage()));
            pages << QFileInfo(help->currentPage()).fileName();
        };
        main.runCommand(QStringLiteral("Npovda2"));
        page();
        main.activateWindow();
        QTRY_VERIFY(main.isActiveWindow());
        // F1 in the main window shows the main window's topic. F1 on a highlighted menu item
        // closes the menu and shows that item's topic. The first item of the print menu has no
        // topic of its own, so its menu's topic is shown instead.
        QTest::keyClick(&main, Qt::Key_F1);
        page();
        // F1 in an open menu: the highlighted item's topic; an item without one: its menu's.
        QMenu *ciselniky = main.findChild<QMenu *>(QStringLiteral("selnky1"));
        QVERIFY(ciselniky);
        ciselniky->popup(main.mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(ciselniky));
        ciselniky->setActiveAction(main.menuItem(QStringLiteral("selnkstedisekOS1")));
        QTest::keyClick(ciselniky, Qt::Key_F1);
        QVERIFY(!ciselniky->isVisible());
        page();
        QMenu *tisky = main.findChild<QMenu *>(QStringLiteral("Tisky1"));
        tisky->popup(main.mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(tisky));
        tisky->setActiveAction(tisky->actions().first());
        QTest::keyClick(tisky, Qt::Key_F1);
        page();
        // The expected sequence is the contents, then the main window's topic, the item's topic
        // and the menu's topic. None of these steps produces a Ui message.
        QCOMPARE(pages, (QStringList{"index.html", "3310.html", "3910.html", "4510.html"}));
        QCOMPARE(f.ui.texts(), QStringList());
        // The contents are a click away from any page.
        HelpWindow *help = main.helpWindow();
        QTest::mouseClick(help->findChild<QToolButton *>(QStringLiteral("HelpContents")), Qt::LeftButton);
        QCOMPARE(QFileInfo(help->currentPage()).fileName(), QStringLiteral("index.html"));
        // The browser of the desktop stays an option; where there is none, the person is told.
        QTest::mouseClick(help->findChild<QToolButton *>(QStringLiteral("HelpExternal")), Qt::LeftButton);
        // The external button asks the Ui to open the current page. While fileOpens is false the
        // open fails and one information message follows. Once opens succeed, only the open call
        // is recorded.
        QCOMPARE(f.ui.texts(QStringLiteral("open")), QStringList{help->currentPage()});
        QCOMPARE(f.ui.texts(QStringLiteral("information")).size(), 1);
        f.ui.clear();
        f.ui.fileOpens = true;
        QTest::mouseClick(help->findChild<QToolButton *>(QStringLiteral("HelpExternal")), Qt::LeftButton);
        QCOMPARE(f.ui.texts(), QStringList{help->currentPage()});
        help->close();
        f.ui.clear();

        // The index command only shows an information message.
        main.runCommand(QStringLiteral("Rejstk1"));
        QCOMPARE(f.ui.texts(QStringLiteral("information")), QStringList{"Rejstřík bude doplněn později !!!"});

        // The about boxes: their captions and lines, OK closes them.
        QStringList shown;
        // For each about box the runner collects the title and every non-empty label, joined by
        // '|'. Return then closes the box with OK.
        main.setModalRunner([&](QDialog &d) -> int {
            d.show();
            QStringList lines{d.windowTitle()};
            for (QLabel *l : d.findChildren<QLabel *>())
                if (!l->text().isEmpty())
                    lines << l->text();
            shown << lines.join(QLatin1Char('|'));
            QTest::keyClick(&d, Qt::Key_Return);
            return d.result();
        });
        main.runCommand(QStringLiteral("Oaplikaci1"));
        main.runCommand(QStringLiteral("Oautorovi1"));
        QCOMPARE(shown.size(), 2);
        // Only the start of each line sequence and one middle fragment are checked, so the
        // remaining lines may change without breaking the test.
        QVERIFY2(shown[0].startsWith(QStringLiteral("O aplikaci|Ruruzu dizevu|Verze 2008/R2.30|")),
                 qPrintable(shown[0]));
        QVERIFY(shown[0].contains(
            QStringLiteral("|Evidence závad silnic.|Určeno pro Správy a údržby silnic ČR.")));
        QVERIFY2(shown[1].startsWith(QStringLiteral("Autor programu|Ruruzu dizevu.|Verze 2008 / R2.30|")),
                 qPrintable(shown[1]));
    }

    void f1InAModalWindow_data()
    {
        QTest::addColumn<int>("context");
        QTest::addColumn<QString>("page");
        QTest::newRow("a window with its topic") << 5410 << "5410.html";
        QTest::newRow("a window without one: the contents") << 0 << "index.html";
    }

    // F1 in a modal window shows the window's topic in the help window, which opens over the modal
    // window (and so is not blocked by it).
    void f1InAModalWindow()
    {
        QFETCH(int, context);
        QFETCH(QString, page);
        setUpOffice();
        f.start(AppFixture::typing(QStringLiteral("heslo")));
        THlavniForm &main = *f.main;
        f.ui.clear();
        QDialog window(&main);
        // Without a helpContext property, F1 in the window falls back to the help contents page.
        if (context != 0)
            window.setProperty("helpContext", context);
        auto *edit = new QLineEdit(&window);
        QString shown;
        QWidget *over = nullptr;
        // The single-shot timer runs inside the modal loop that exec() starts. It presses F1 and
        // reads the help window's page and parent, then accepts the dialog so that exec() returns.
        // If the help window never became visible, shown stays empty and over stays null, and the
        // checks fail.
        QTimer::singleShot(0, &window, [&] {
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_F1);
            if (HelpWindow *help = main.helpWindow(); help && help->isVisible()) {
                shown = QFileInfo(help->currentPage()).fileName();
                over = help->parentWidget();
            }
            window.accept();
        });
        window.setWindowModality(Qt::ApplicationModal);
        window.exec();
        QCOMPARE(shown, page);
        // The help window's parent must be the modal window itself, which is why the modal window
        // does not block it.
        QCOMPARE(over, &window);
        QCOMPARE(f.ui.texts(), QStringList());
    }

    // Every help context of the menu and the window has its page beside the program.
    void everyHelpContextHasItsPage()
    {
        setUpOffice();
        // The main window is only constructed, not started, because its help contexts are set when
        // it is built.
        THlavniForm main(*f.session, f.ui);
        // Contexts are gathered from the window and from all its actions, with 0 meaning "none"
        // and removed. There must be 17 distinct ones, each with an existing topic file, plus the
        // contents page.
        QSet<int> contexts{main.property("helpContext").toInt()};
        for (QAction *a : main.findChildren<QAction *>())
            contexts << a->property("helpContext").toInt();
        contexts.remove(0);
        QCOMPARE(contexts.size(), 17);
        for (int context : std::as_const(contexts)) {
            const QString page = HelpTopics::topicFile(main.helpDirectory(), context);
            QVERIFY2(QFileInfo(page).isFile(), qPrintable(page));
        }
        QVERIFY(QFileInfo(HelpTopics::topicFile(main.helpDirectory(), HelpTopics::Contents)).isFile());
    }

    void statusPanels()
    {
        setUpOffice();
        f.start(AppFixture::typing(QStringLiteral("heslo")));
        THlavniForm &main = *f.main;
        StatusPanels &panels = *main.statusPanels();
        // The hint of the control under the mouse ...
        QLabel *organisation = main.findChild<QLabel *>(QStringLiteral("Label2"));
        // An enter event on a label shows " » " followed by its hint in panel 0, and a leave event
        // resets the panel to " » ".
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(organisation, &enter);
        QCOMPARE(panels.panel(0)->text(), QStringLiteral(" » Název SÚS."));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(organisation, &leave);
        QCOMPARE(panels.panel(0)->text(), QStringLiteral(" » "));
        // ... and of the highlighted menu item.
        main.setCommandWindow(QStringLiteral("ZvadyCelkem1"), [] {});
        // Activating the menu bar entry opens the Závady menu. Highlighting an item then puts the
        // item's status text into panel 0.
        main.menuBar()->setActiveAction(main.findChild<QMenu *>(QStringLiteral("Zvady1"))->menuAction());
        QMenu *zavady = main.findChild<QMenu *>(QStringLiteral("Zvady1"));
        QTRY_VERIFY(zavady->isVisible());
        zavady->setActiveAction(main.menuItem(QStringLiteral("ZvadyCelkem1")));
        QCOMPARE(panels.panel(0)->text(), QStringLiteral(" » Závady  Celkem"));
        zavady->close();

        // The lock-key reader is replaced so that only Caps Lock reads as on. Panel 2 shows " CAPS
        // " and is enabled, while panels 1 and 3 are disabled.
        panels.readLockKeys = [] {
            LockKeys k;
            k.known = true;
            k.caps = true;
            return k;
        };
        // The clock is pinned and tick() refreshes the panels. The date is written day first with
        // dots, and the hour has no leading zero, so 7:05:09 shows as "7:05:09".
        Clock::pin(QDateTime(QDate(2024, 12, 24), QTime(7, 5, 9)));
        panels.tick();
        QCOMPARE(panels.panel(4)->text(), QStringLiteral("24.12.2024"));
        QCOMPARE(panels.panel(5)->text(), QStringLiteral("7:05:09"));
        QVERIFY(!panels.panel(1)->isEnabled());
        QVERIFY(panels.panel(2)->isEnabled());
        QVERIFY(!panels.panel(3)->isEnabled());
        QCOMPARE(panels.panel(2)->text(), QStringLiteral(" CAPS "));
        // Panel 7 shows the program's path with native separators, and each of the eight panels
        // has its own tooltip.
        QCOMPARE(panels.panel(7)->text(), QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
        const QStringList hints = {
            "Nápověda - stavový řádek", "NumLock", "CapsLock", "ScrollLock", "Datum", "Čas", "Uživatel",
            "Cesta k programu"};
        for (int i = 0; i < hints.size(); ++i)
            QCOMPARE(panels.panel(i)->toolTip(), hints[i]);
    }

    void labelsOfTheMainWindow()
    {
        setUpOffice();
        // The organisation row is inserted before the start so that Label2 shows its name.
        f.db().exec(QStringLiteral("INSERT INTO Podnik (Podnik) VALUES ('SÚS Pardubického kraje')"));
        f.start(AppFixture::typing(QStringLiteral("heslo")));
        QCOMPARE(f.main->windowTitle(), QStringLiteral("Ruruzu dizevu -  verze 2008/R2.30 - (5 znaků) "));
        const struct
        {
            const char *name;
            QString text;
            const char *hint;
        } labels[] = {
            {"Label1", QStringLiteral("WIN-LERK - 2008"), "Ruruzu dizevu"},
            {"Label2", QStringLiteral("SÚS Pardubického kraje"), "Název SÚS."},
            {"Label4", QStringLiteral("10.8.2008"), "Datum poslední aktualizace programu. "},
            {"Label7", QStringLiteral("-"), "Filtr dle přístupového hesla"},
            {"Label8",
             QStringLiteral("NetDir  - ") + f.session->aliases().path(DataAlias) +
                 QStringLiteral("/lerk-data.sqlite"),
             "Cesta k PDOXUSRS.NET kontrolní síť. soubor"},
        };
        // Each label's tooltip and status tip must both equal its hint.
        for (const auto &l : labels) {
            QLabel *label = f.main->findChild<QLabel *>(QString::fromLatin1(l.name));
            QVERIFY2(label, l.name);
            QCOMPARE(label->text(), l.text);
            QCOMPARE(label->toolTip(), QString::fromUtf8(l.hint));
            QCOMPARE(label->statusTip(), QString::fromUtf8(l.hint));
        }
        // The data path opens the network settings, gated by level 3.
        int opened = 0;
        // A click on the data path label runs the gated network settings command. The login is
        // level 3, so it opens once.
        f.main->setCommandWindow(QStringLiteral("Sovnastaven1"), [&] { ++opened; });
        QTest::mouseClick(f.main->findChild<QLabel *>(QStringLiteral("Label5")), Qt::LeftButton);
        QCOMPARE(opened, 1);
    }
};

// QTEST_MAIN creates the application object and runs every private slot in order. The moc include
// is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
