// The users window and the access overview, opened from the main window's menu and toolbar and driven
// as a person drives them: the level-3 gate, editing users in the grid and what a change does to the
// running program and to the next login, choosing and emptying a user in the overview, its two tabs.
#include "DBNavigator.h"
#include "DBStatusLabel.h"
#include "THeslaForm.h"
#include "TUzivatelForm.h"
#include "UserRecords.h"
#include "UserWindowsFixture.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>

using namespace lerk;
using namespace lerk::test;

namespace {

// Object names under which the main window's menuItem and runCommand find the users command and
// the overview command.
const QString UsersItem = QStringLiteral("Nastavenuivatelhesla1");
const QString OverviewItem = QStringLiteral("Pehleduivatelskchpstup1");
// The refusal is compared as a whole text, spelling included, so any change to the program's
// message must be made here too.
const QString UsersRefusal =
    QStringLiteral("Nemáte práva na změnu hesel - kontaktujte Adminidtrátora  /kód 3/!");

// The column name is put into the SQL text as it is, so only fixed names are passed. When PARAM
// has no row the result is an invalid QVariant, and toInt then gives 0.
QVariant paramValue(AppFixture &f, const char *field)
{
    QSqlQuery q = f.localDb().exec(QStringLiteral("SELECT %1 FROM PARAM").arg(QString::fromLatin1(field)));
    return q.next() ? q.value(0) : QVariant();
}

// Returns null when no button has that name; clicking it then fails the test instead of clicking
// something else.
QToolButton *toolButton(THlavniForm &main, const char *name)
{
    return main.findChild<QToolButton *>(QString::fromLatin1(name));
}

// Access log rows: name, level, login date and time, logout date and time.
void insertLog(AppFixture &f, const QList<QVariantList> &rows)
{
    // Each row gets a distinct key klic-1, klic-2 and so on, in input order. QTime values become
    // text, so QTime(7, 0) is stored as "07:00:00", the form the later CasU='…' count compares
    // against.
    QList<QVariantList> withKeys;
    int n = 0;
    // r is a copy, so the caller's rows keep their QTime values.
    for (QVariantList r : rows) {
        for (QVariant &v : r)
            if (v.typeId() == QMetaType::QTime)
                v = v.toTime().toString(QStringLiteral("HH:mm:ss"));
        r << QStringLiteral("klic-%1").arg(++n);
        withKeys << r;
    }
    // The column list follows the row layout described above, with the added key last.
    f.insert(QStringLiteral("Uzivatel"),
             {QStringLiteral("Jmeno"), QStringLiteral("Kod"), QStringLiteral("DatumP"),
              QStringLiteral("CasP"), QStringLiteral("Datum"), QStringLiteral("CasU"),
              QStringLiteral("Klic")},
             withKeys);
}

} // namespace

// One fixture serves every slot and cleanup tears its application down after each. f.script runs
// inside each dialog the main window opens; once it returns the dialog is expected to close.
// f.opened collects the class names of the opened dialogs and f.ui the messages shown.
class TestUserWindows : public QObject
{
    Q_OBJECT

    UserWindowsFixture f;

    // One user per level, each with a one-letter password; only the level-2 user has a filter.
    void setUpOffice()
    {
        f.setUpUsers({{QStringLiteral("Správce"), QStringLiteral("s"), 3, {}},
                      {QStringLiteral("Novák"), QStringLiteral("n"), 2, QStringLiteral("OS='01'")},
                      {QStringLiteral("Host"), QStringLiteral("h"), 1, {}}});
    }

private slots:
    // The scripts capture the test's locals by reference. Leaving one set after its test returns
    // would let the next dialog run it on a dead stack frame.
    void cleanup()
    {
        f.script = {};
        f.opened.clear();
        f.tearDownApp();
    }

    // ---------------------------------------------------------------------------------------------
    // the gate

    void usersCommandGate_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("viaToolbar");
        QTest::addColumn<bool>("opens");
        // Refused levels are tried through both the menu and the toolbar. The last row is the
        // level-1 user logged in with the service password, which opens the window like level 3.
        QTest::newRow("level 2, menu") << "Novák"
                                       << "n" << false << false;
        QTest::newRow("level 2, toolbar") << "Novák"
                                          << "n" << true << false;
        QTest::newRow("level 1, menu") << "Host"
                                       << "h" << false << false;
        QTest::newRow("level 3, toolbar") << "Správce"
                                          << "s" << true << true;
        QTest::newRow("service password, menu") << "Host"
                                                << "83" << false << true;
    }
    // The menu items are enabled at every level; the gate is applied when the command runs. A
    // refusal shows UsersRefusal and opens nothing.
    void usersCommandGate()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, viaToolbar);
        QFETCH(bool, opens);
        setUpOffice();
        f.startWithWindows(AppFixture::choosing(user, password));
        QVERIFY(f.main->menuItem(UsersItem)->isEnabled());
        QVERIFY(f.main->menuItem(OverviewItem)->isEnabled());
        // Only the messages caused by the command should be compared, not those from the login.
        f.ui.clear();
        if (viaToolbar)
            QTest::mouseClick(toolButton(*f.main, "SpeedButton1"), Qt::LeftButton);
        else
            f.main->menuItem(UsersItem)->trigger();
        QCOMPARE(f.opened, opens ? QStringList{"THeslaForm"} : QStringList());
        QCOMPARE(f.ui.texts(), opens ? QStringList() : QStringList{UsersRefusal});
        // Whether or not the window opened, its global pointer is null again once the command
        // returns.
        QVERIFY(!HeslaForm);
        // The overview has no gate.
        f.ui.clear();
        QTest::mouseClick(toolButton(*f.main, "SpeedButton2"), Qt::LeftButton);
        // f.opened is not cleared in between, so the overview is the second entry after an opened
        // users window and the first otherwise.
        QCOMPARE(f.opened.value(opens ? 1 : 0), QStringLiteral("TUzivatelForm"));
        QCOMPARE(f.ui.texts(), QStringList());
    }

    // ---------------------------------------------------------------------------------------------
    // the users window

    void usersWindowShowsTheTable()
    {
        setUpOffice();
        f.startWithWindows(AppFixture::choosing(QStringLiteral("Správce"), QStringLiteral("s")));
        // Read before the command, because the window is sized from it: the main window's width
        // and 30 pixels less height.
        const QRect mainBounds = f.main->geometry();
        f.script = [&](QDialog &d) {
            auto &w = static_cast<THeslaForm &>(d);
            QCOMPARE(HeslaForm, &w);
            QCOMPARE(w.windowTitle(), QStringLiteral("Tabulka hesel do programu - Admin nebo Programátor."));
            QCOMPARE(w.geometry().size(), QSize(mainBounds.width(), mainBounds.height() - 30));
            // Its own table component, not the data module's.
            QVERIFY(&w.HeslaTable != &f.main->dataModule()->UzivatelTable);
            QVERIFY(w.HeslaTable.parent() == &w);
            GridDriver g{w.cxGrid1};
            QStringList captions;
            for (int c = 0; c < w.cxGrid1->columnCount(); ++c)
                captions << w.cxGrid1->captionOf(c);
            QCOMPARE(captions, (QStringList{"Kód", "Jméno", "Heslo", "OS"}));
            // Sorted by the level, passwords in plain text.
            QCOMPARE(g.rows({"Kod", "Jmeno", "Heslo", "OS"}),
                     (QStringList{"1|Host|h|", "2|Novák|n|OS='01'", "3|Správce|s|"}));
            QVERIFY(!w.cxGrid1->isGroupByBoxVisible());
            QStringList levels;
            for (int n = 1; n <= 3; ++n)
                levels << w.Panel2->findChild<QLabel *>(QStringLiteral("Label%1").arg(n))->text();
            QCOMPARE(levels, (QStringList{"Kód přístupu - 1 - jen prohlížení a tisk",
                                          "Kód přístupu - 2 - běžný uživatel",
                                          "Kód přístupu - 3 - administrátor + systémová nastavení"}));
        };
        // runCommand returns only after the dialog has closed. The script ran inside it, so
        // everything checked below sees the stored result.
        f.main->runCommand(UsersItem);
        QCOMPARE(f.opened, QStringList{"THeslaForm"});
        QVERIFY(!f.stayedOpen);
        QVERIFY(!HeslaForm);
    }

    // A new user typed after the navigator's "Nový záznam" starts in the first cell; Enter moves on.
    void newUserTypedAndStoredOnClose()
    {
        setUpOffice();
        f.startWithWindows(AppFixture::choosing(QStringLiteral("Správce"), QStringLiteral("s")));
        f.script = [&](QDialog &d) {
            auto &w = static_cast<THeslaForm &>(d);
            GridDriver g{w.cxGrid1};
            // Insert puts the table into the Insert state with the level column current. Enter
            // moves one column right, as the next check shows.
            w.DBNavigator1->click(DBNavigator::Insert);
            QCOMPARE(w.HeslaTable.state(), DataSetState::Insert);
            QCOMPARE(w.cxGrid1->currentColumn(), w.cxGrid1->columnOf(QStringLiteral("Kod")));
            type(g.view(), QStringLiteral("2"));
            press(g.view(), Qt::Key_Return);
            QCOMPARE(w.cxGrid1->currentColumn(), w.cxGrid1->columnOf(QStringLiteral("Jmeno")));
            type(g.view(), QStringLiteral("Dvořák"));
            press(g.view(), Qt::Key_Return);
            type(g.view(), QStringLiteral("pes"));
            press(g.view(), Qt::Key_Return);
            // The last value is left in the cell editor without Enter. The count of four rows
            // afterwards shows that closing the window stores the pending edit.
            type(g.view(), QStringLiteral("OS='05'"));
            // Still in the cell's editor when the window closes.
        };
        f.main->runCommand(UsersItem);
        QCOMPARE(f.ui.texts(), QStringList());
        QVERIFY(!f.stayedOpen);
        QCOMPARE(f.count(QStringLiteral("Hesla")), 4);
        QCOMPARE(f.value(QStringLiteral("SELECT Kod || '|' || Heslo || '|' || OS FROM Hesla WHERE Jmeno = ?"),
                         {QStringLiteral("Dvořák")})
                     .toString(),
                 QStringLiteral("2|pes|OS='05'"));
    }

    void deletingAUser()
    {
        setUpOffice();
        f.startWithWindows(AppFixture::choosing(QStringLiteral("Správce"), QStringLiteral("s")));
        f.script = [&](QDialog &d) {
            auto &w = static_cast<THeslaForm &>(d);
            GridDriver g{w.cxGrid1};
            // The navigator asks first: No keeps the user.
            g.click(g.rowOf(QStringLiteral("Jmeno"), QStringLiteral("Host")), QStringLiteral("Jmeno"));
            // answers is a queue of replies to questions. false declines the navigator's
            // confirmation, so exactly one question is asked and all three users remain.
            f.ui.answers << false;
            w.DBNavigator1->click(DBNavigator::Delete);
            QCOMPARE(f.ui.texts(QStringLiteral("question")).size(), 1);
            QCOMPARE(f.count(QStringLiteral("Hesla")), 3);
            f.ui.answers << true;
            w.DBNavigator1->click(DBNavigator::Delete);
            QCOMPARE(f.count(QStringLiteral("Hesla"), QStringLiteral("Jmeno='Host'")), 0);
            // The grid's own deletion asks nothing.
            f.ui.clear();
            g.click(g.rowOf(QStringLiteral("Jmeno"), QStringLiteral("Novák")), QStringLiteral("Jmeno"));
            // Ctrl+Delete in the grid deletes straight away; ui was cleared just before, to prove
            // no question was asked.
            press(g.view(), Qt::Key_Delete, Qt::ControlModifier);
            QCOMPARE(f.ui.texts(), QStringList());
            QCOMPARE(g.rows({"Jmeno"}), QStringList{"Správce"});
        };
        f.main->runCommand(UsersItem);
        // Both deletions reached the database: only the administrator is left.
        QCOMPARE(f.count(QStringLiteral("Hesla")), 1);
    }

    void userFilterChecked_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("accepted");
        // Accepted filters include an OR of two centres and a prefix written with a trailing star.
        // An empty filter means none and is stored empty.
        QTest::newRow("centre") << "OS='05'" << true;
        QTest::newRow("two centres") << "OS='05' OR OS='06'" << true;
        QTest::newRow("district prefix") << "OKRUH='05*'" << true;
        QTest::newRow("none") << "" << true;
        QTest::newRow("unclosed quote") << "OS='05" << false;
        QTest::newRow("unknown field") << "STREDISKO='Jihlava'" << false;
        QTest::newRow("protocol field the defects lack") << "OSP='05'" << false;
        QTest::newRow("not a date") << "DATUM='včera'" << false;
    }
    // A filter that would stop the user's commands after the login is refused with the engine's own
    // message when the record is stored; the window stays open with the record being edited.
    void userFilterChecked()
    {
        QFETCH(QString, filter);
        QFETCH(bool, accepted);
        setUpOffice();
        f.startWithWindows(AppFixture::choosing(QStringLiteral("Správce"), QStringLiteral("s")));
        f.script = [&](QDialog &d) {
            auto &w = static_cast<THeslaForm &>(d);
            GridDriver g{w.cxGrid1};
            const int row = g.rowOf(QStringLiteral("Jmeno"), QStringLiteral("Novák"));
            g.click(row, QStringLiteral("OS"));
            // F2 opens the cell editor, and selectAll makes the typed filter replace the old one
            // instead of being added to it.
            press(g.view(), Qt::Key_F2);
            if (auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget()))
                editor->selectAll();
            if (filter.isEmpty())
                press(g.view(), Qt::Key_Delete);
            else
                type(g.view(), filter);
            // The button stores the record and closes the window. A refused filter shows one error
            // quoting it, and the window stays open with the record still in Edit.
            QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
            if (!accepted) {
                QVERIFY(w.isVisible());
                QCOMPARE(f.ui.texts(QStringLiteral("error")).size(), 1);
                QVERIFY2(f.ui.texts(QStringLiteral("error")).first().contains(filter),
                         qPrintable(f.ui.texts(QStringLiteral("error")).first()));
                QCOMPARE(w.HeslaTable.state(), DataSetState::Edit);
                // Esc drops the change; now the window closes.
                press(g.view(), Qt::Key_Escape);
                // After the second Escape the table is back in Browse with the change dropped.
                // Only then can the script return and the window close, with the old value kept.
                press(g.view(), Qt::Key_Escape);
                QCOMPARE(w.HeslaTable.state(), DataSetState::Browse);
            }
        };
        f.ui.clear();
        f.main->runCommand(UsersItem);
        QVERIFY(!f.stayedOpen);
        const QVariant stored = f.value(QStringLiteral("SELECT OS FROM Hesla WHERE Jmeno = 'Novák'"));
        // A refusal leaves the user's earlier filter in the database.
        QCOMPARE(stored.toString(), accepted ? filter : QStringLiteral("OS='01'"));
        if (accepted)
            QCOMPARE(f.ui.texts(), QStringList());
    }

    // The administrator lowers his own level and gives himself a filter: the running program keeps its
    // level and filter, the next login has the new ones.
    void changeCountsFromTheNextLogin()
    {
        setUpOffice();
        f.startWithWindows(AppFixture::choosing(QStringLiteral("Správce"), QStringLiteral("s")));
        f.script = [&](QDialog &d) {
            auto &w = static_cast<THeslaForm &>(d);
            GridDriver g{w.cxGrid1};
            // The filter is changed first, then the level. Because the grid sorts by level, the
            // row is looked up by name again for the second edit.
            g.retype(g.rowOf(QStringLiteral("Jmeno"), QStringLiteral("Správce")), QStringLiteral("OS"),
                     QStringLiteral("OS='02'"));
            // The grid sorts by level: the record moves when its level changes.
            g.retype(g.rowOf(QStringLiteral("Jmeno"), QStringLiteral("Správce")), QStringLiteral("Kod"),
                     QStringLiteral("1"));
            // Post stores the record and the grid re-sorts: the administrator row now sits among
            // the level-1 rows.
            w.DBNavigator1->click(DBNavigator::Post);
            QCOMPARE(g.rows({"Kod", "Jmeno"}), (QStringList{"1|Host", "1|Správce", "2|Novák"}));
        };
        f.main->runCommand(UsersItem);
        QCOMPARE(f.ui.texts(), QStringList());
        QCOMPARE(
            f.value(QStringLiteral("SELECT Kod || '|' || OS FROM Hesla WHERE Jmeno = 'Správce'")).toString(),
            QStringLiteral("1|OS='02'"));

        // This run: level 3 and no filter still.
        QCOMPARE(paramValue(f, "P_kod").toInt(), 3);
        // The running session keeps the level and filter read at its login. Label7 shows "-" for
        // no filter, and the export and import menu stays enabled.
        QCOMPARE(f.main->UserFilter, QString());
        QCOMPARE(f.labelText("Label7"), QStringLiteral("-"));
        QVERIFY(f.main->findChild<QMenu *>(QStringLiteral("ExportImport1"))->menuAction()->isEnabled());
        f.script = {};
        f.opened.clear();
        // The users window still opens in this run, since the gate uses this session's level.
        f.main->runCommand(UsersItem);
        QCOMPARE(f.opened, QStringList{"THeslaForm"});

        // The next login.
        f.main->close();
        // A new login reads the stored record, giving level 1 with the new filter and, at level 1,
        // a disabled export and import menu.
        f.startWithWindows(AppFixture::choosing(QStringLiteral("Správce"), QStringLiteral("s")));
        QCOMPARE(paramValue(f, "P_kod").toInt(), 1);
        QCOMPARE(f.main->UserFilter, QStringLiteral("OS='02'"));
        QCOMPARE(f.labelText("Label7"), QStringLiteral("OS='02'"));
        QVERIFY(!f.main->findChild<QMenu *>(QStringLiteral("ExportImport1"))->menuAction()->isEnabled());
        f.opened.clear();
        f.ui.clear();
        f.main->runCommand(UsersItem);
        // The administrator has locked himself out of the users window until another level-3 user
        // raises his level.
        QCOMPARE(f.opened, QStringList());
        QCOMPARE(f.ui.texts(), QStringList{UsersRefusal});
    }

    // ---------------------------------------------------------------------------------------------
    // the access overview

    void overviewChoosingAndEmptyingAUser()
    {
        setUpOffice();
        // Seven log rows. The level-2 user has two logins on one day, there is a name with an
        // apostrophe, and a name with a star sharing its start with another name. The login of
        // this run adds an eighth row.
        insertLog(f, {{"Novák", 2, QDate(2024, 3, 1), QTime(7, 0), QDate(2024, 3, 1), QTime(15, 0)},
                      {"Host", 1, QDate(2024, 3, 2), QTime(8, 0), QVariant(), QVariant()},
                      {"Novák", 2, QDate(2024, 3, 4), QTime(6, 30), QDate(2024, 3, 4), QTime(14, 0)},
                      {"Novák", 2, QDate(2024, 3, 4), QTime(12, 0), QDate(2024, 3, 4), QTime(12, 5)},
                      {"O'Brien", 2, QDate(2024, 2, 1), QTime(9, 0), QVariant(), QVariant()},
                      {"Ab*", 2, QDate(2024, 2, 2), QTime(9, 0), QVariant(), QVariant()},
                      {"Abc", 2, QDate(2024, 2, 3), QTime(9, 0), QVariant(), QVariant()}});
        // Host's login of this run is in the log as well (5.3.2024 9:07:05).
        f.startWithWindows(AppFixture::choosing(QStringLiteral("Host"), QStringLiteral("h")));
        f.script = [&](QDialog &d) {
            auto &w = static_cast<TUzivatelForm &>(d);
            QCOMPARE(UzivatelForm, &w);
            QCOMPARE(w.windowTitle(), QStringLiteral("Přehled uživatelských přístupů do programu"));
            QVERIFY(&w.UzivatelTable != &f.main->dataModule()->UzivatelTable);
            GridDriver g{w.cxGrid1DBTableView1};
            // Eight rows: the seven inserted ones plus this run's login.
            QCOMPARE(g.rows({"Jmeno"}).size(), 8);
            QComboBox *choice = w.RxDBLookupCombo1;
            // Item 0 holds EmptyChoiceText; the distinct names follow from item 1, five of them
            // for eight rows.
            QCOMPARE(choice->currentText(), TUzivatelForm::EmptyChoiceText);
            QStringList names;
            for (int i = 1; i < choice->count(); ++i)
                names << choice->itemText(i);
            QCOMPARE(names.size(), 5);
            for (const char *name : {"Ab*", "Abc", "Host", "Novák", "O'Brien"})
                QVERIFY2(names.contains(QString::fromUtf8(name)), name);

            // Chosen with the keyboard: only Novák's logins, newest first.
            choice->setFocus();
            // Home, then Down until the wanted name. The loop stops at the last item, so a missing
            // name fails the comparison below instead of looping forever.
            press(choice, Qt::Key_Home);
            while (choice->currentText() != QStringLiteral("Novák") &&
                   choice->currentIndex() < choice->count() - 1)
                press(choice, Qt::Key_Down);
            // Newest first, with same-day logins ordered by time: 12:00 before 6:30. Times show
            // the hour without a leading zero.
            QCOMPARE(g.rows({"Jmeno", "DatumP", "CasP", "CasU"}),
                     (QStringList{"Novák|4.3.2024|12:00:00|12:05:00", "Novák|4.3.2024|6:30:00|14:00:00",
                                  "Novák|1.3.2024|7:00:00|15:00:00"}));
            // The status label reads "position / count" within the filtered rows.
            QCOMPARE(w.DBStatusLabel1->text(), QStringLiteral("1 / 3"));
            // A name with an apostrophe, and one whose "*" must not make it a prefix.
            choice->setCurrentIndex(choice->findText(QStringLiteral("O'Brien")));
            // The apostrophe is doubled in the filter (see nameFilter); otherwise this choice
            // would give a broken filter.
            QCOMPARE(g.rows({"Jmeno"}), QStringList{"O'Brien"});
            choice->setCurrentIndex(choice->findText(QStringLiteral("Ab*")));
            // A prefix match would also bring in the row of the name "Abc"; only the name with the
            // star may appear.
            QCOMPARE(g.rows({"Jmeno"}), QStringList{"Ab*"});
            // Emptied from the keyboard: everything again.
            press(choice, Qt::Key_Delete);
            // Delete both empties the choice and switches filtering off, so all eight rows return.
            QCOMPARE(choice->currentText(), TUzivatelForm::EmptyChoiceText);
            QVERIFY(!w.UzivatelTable.isFiltered());
            QCOMPARE(g.rows({"Jmeno"}).size(), 8);
            // Emptied by its first item as well.
            choice->setCurrentIndex(choice->findText(QStringLiteral("Host")));
            QCOMPARE(g.rows({"Jmeno", "DatumP"}), (QStringList{"Host|5.3.2024", "Host|2.3.2024"}));
            // Choosing item 0 must drop the filter just as Delete did.
            choice->setCurrentIndex(0);
            QCOMPARE(g.rows({"Jmeno"}).size(), 8);
            QCOMPARE(f.ui.texts(), QStringList());
        };
        f.main->runCommand(OverviewItem);
        QCOMPARE(f.opened, QStringList{"TUzivatelForm"});
        QVERIFY(!UzivatelForm);
    }

    void overviewTabsAndDeletion()
    {
        setUpOffice();
        insertLog(f, {{"Novák", 2, QDate(2024, 3, 1), QTime(7, 0), QDate(2024, 3, 1), QTime(15, 0)},
                      {"Host", 1, QDate(2024, 3, 2), QTime(8, 0), QVariant(), QVariant()}});
        f.startWithWindows(AppFixture::choosing(QStringLiteral("Host"), QStringLiteral("h")));
        f.script = [&](QDialog &d) {
            auto &w = static_cast<TUzivatelForm &>(d);
            // Here cxGrid1 is the tab widget: tab 0 is the plain list, tab 1 the view grouped by
            // name.
            QCOMPARE(w.cxGrid1->tabText(0), QStringLiteral("Seznam"));
            QCOMPARE(w.cxGrid1->tabText(1), QStringLiteral("dle jména"));
            QStringList captions;
            for (int c = 0; c < w.cxGrid1DBTableView1->columnCount(); ++c)
                captions << w.cxGrid1DBTableView1->captionOf(c);
            QCOMPARE(captions, (QStringList{"Uživatel", "Kód", "Datum vstupu", "Čas vstupu", "Datum výstupu",
                                            "Čas výstupu"}));
            // The navigator: first, prior, next, last and delete only.
            QStringList shown;
            // Every navigator button is checked, and the tooltips of those not hidden are
            // collected in button order.
            for (int b = 0; b < DBNavigator::ButtonCount; ++b)
                if (!w.DBNavigator1->button(DBNavigator::Button(b))->isHidden())
                    shown << w.DBNavigator1->button(DBNavigator::Button(b))->toolTip();
            QCOMPARE(shown, (QStringList{"První záznam", "Předchozí záznam", "Následující záznam",
                                         "Poslední záznam", "Smazat záznam"}));
            // Typing searches instead of changing the log.
            GridDriver list{w.cxGrid1DBTableView1};
            // Typing into the list searches. The table stays in Browse and the current record
            // moves to the first name starting with the typed text.
            list.click(0, QStringLiteral("Jmeno"));
            type(list.view(), QStringLiteral("No"));
            QCOMPARE(w.UzivatelTable.state(), DataSetState::Browse);
            QCOMPARE(w.UzivatelTable.fieldByName(QStringLiteral("Jmeno")).asString(),
                     QStringLiteral("Novák"));

            // "dle jména": grouped by the user, the level not shown.
            w.cxGrid1->setCurrentIndex(1);
            // Switching tabs moves the data set to the grouped view and detaches the list view, so
            // only one view is bound at a time.
            QCOMPARE(w.currentGrid(), w.cxGrid1DBTableView2);
            QCOMPARE(w.cxGrid1DBTableView2->groupFields(), QStringList{"Jmeno"});
            QCOMPARE(w.cxGrid1DBTableView2->columnOf(QStringLiteral("Kod")), -1);
            QCOMPARE(w.cxGrid1DBTableView1->dataSet(), nullptr);
            // The rows are read after every group is expanded. Groups come in name order, each
            // newest first; the first group holds this run's login.
            w.cxGrid1DBTableView2->expandAll();
            GridDriver grouped{w.cxGrid1DBTableView2};
            QCOMPARE(grouped.rows({"Jmeno", "DatumP"}),
                     (QStringList{"Host|5.3.2024", "Host|2.3.2024", "Novák|1.3.2024"}));

            // Deleting asks nothing, from the navigator or the grid.
            w.cxGrid1->setCurrentIndex(0);
            list.click(list.rowOf(QStringLiteral("DatumP"), QStringLiteral("2.3.2024")),
                       QStringLiteral("Jmeno"));
            // The older login of the level-1 user goes through the navigator, and the level-2
            // user's row through Ctrl+Delete. Neither asks anything.
            w.DBNavigator1->click(DBNavigator::Delete);
            list.click(list.rowOf(QStringLiteral("Jmeno"), QStringLiteral("Novák")), QStringLiteral("Jmeno"));
            press(list.view(), Qt::Key_Delete, Qt::ControlModifier);
            QCOMPARE(list.rows({"Jmeno", "DatumP"}), QStringList{"Host|5.3.2024"});
            QCOMPARE(f.ui.texts(), QStringList());
        };
        f.main->runCommand(OverviewItem);
        // Only this run's login row survives the deletions.
        QCOMPARE(f.count(QStringLiteral("Uzivatel")), 1);
        // This run's own login record is still there, so the exit writes its logout time.
        f.main->close();
        // The fixture's clock is fixed, so the logout time written on closing equals the login
        // time noted above; a count of 1 shows the exit found and updated this run's row.
        QCOMPARE(f.count(QStringLiteral("Uzivatel"), QStringLiteral("CasU='09:07:05'")), 1);
    }

    // ---------------------------------------------------------------------------------------------
    // operations

    void nameFilter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("filter");
        // The apostrophe is doubled. A trailing star would make the filter a prefix match, so it
        // is written as a range from the name to itself, which matches only that exact name. A
        // star elsewhere stays a plain equality.
        QTest::newRow("plain") << "Novák"
                               << "Jmeno='Novák'";
        QTest::newRow("apostrophe") << "O'Brien"
                                    << "Jmeno='O''Brien'";
        QTest::newRow("star at the end") << "Ab*"
                                         << "Jmeno>='Ab*' AND Jmeno<='Ab*'";
        QTest::newRow("star inside") << "A*b"
                                     << "Jmeno='A*b'";
    }
    void nameFilter()
    {
        QFETCH(QString, name);
        QFETCH(QString, filter);
        QCOMPARE(UserRecords::nameFilter(name), filter);
    }
};

QTEST_MAIN(TestUserWindows)
#include "tst_userwindows.moc"
