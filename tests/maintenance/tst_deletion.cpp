// Deleting data and rebuilding indexes: each tab of the deletion window empties what it must and no
// more, the centre deletion, the gates of the menu items, and the rebuild tool run (and missing) from
// the menu, and run by itself.

#include "DataDeletion.h"
#include "DataGrid.h"
#include "DeletionAnimation.h"
#include "GridView.h"
#include "LookupCombo.h"
#include "MaintenanceCommands.h"
#include "TMazaniForm.h"
#include "TSERVISForm.h"
#include "ToolRun.h"
#include "app/AppFixture.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

using namespace lerk;
using namespace lerk::test;

namespace {

const QStringList AllTables = {
    QStringLiteral("Os"),       QStringLiteral("Okruh"),  QStringLiteral("Silnice"), QStringLiteral("Ciszav"),
    QStringLiteral("Protokol"), QStringLiteral("Zavady"), QStringLiteral("Uzivatel")};

} // namespace

class tst_Deletion : public QObject
{
    Q_OBJECT

    AppFixture f;
    QStringList opened; // object names of the windows the menu opened

    void fill()
    {
        f.insert(QStringLiteral("Os"), {QStringLiteral("OS"), QStringLiteral("STREDISKO")},
                 {{"01", "Jihlava"}, {"02", "Třebíč"}, {"03", "Pelhřimov"}, {"0'", "Apostrof"}});
        f.insert(QStringLiteral("Okruh"), {QStringLiteral("OKRUH"), QStringLiteral("OS")},
                 {{"J1", "01"}, {"T1", "02"}});
        f.insert(QStringLiteral("Silnice"),
                 {QStringLiteral("OKRUH"), QStringLiteral("PORADI"), QStringLiteral("TRIDA")},
                 {{"J1", 1, "1"}, {"J1", 2, "2"}, {"T1", 1, "3"}});
        f.insert(QStringLiteral("Ciszav"), {QStringLiteral("DRUH"), QStringLiteral("Popis")},
                 {{"100", "Výtluk"}});
        f.insertProtocol(QStringLiteral("1"), QStringLiteral("01"), QDate(2024, 2, 1), QStringLiteral("J1"));
        f.insertProtocol(QStringLiteral("2"), QStringLiteral("02"), QDate(2024, 2, 2), QStringLiteral("T1"));
        f.insertProtocol(QStringLiteral("3"), QStringLiteral("02"), QDate(2024, 2, 3), QStringLiteral("T1"));
        f.insertDefects(QStringLiteral("1"), QStringLiteral("01"), QDate(2024, 2, 1), QStringLiteral("J1"),
                        {true, false});
        f.insertDefects(QStringLiteral("2"), QStringLiteral("02"), QDate(2024, 2, 2), QStringLiteral("T1"),
                        {false, false, true});
        f.insertDefects(QStringLiteral("3"), QStringLiteral("02"), QDate(2024, 2, 3), QStringLiteral("T1"),
                        {true});
        f.insert(QStringLiteral("Uzivatel"),
                 {QStringLiteral("Jmeno"), QStringLiteral("DatumP"), QStringLiteral("Klic")},
                 {{"Novák", QDate(2024, 1, 1), "k1"}});
    }

    QMap<QString, int> counts()
    {
        QMap<QString, int> out;
        for (const QString &t : AllTables)
            out.insert(t, f.count(t));
        return out;
    }

    // Data module on its own, the tables open as after the start of work.
    void setUpModule()
    {
        f.setUp(true);
        f.localDb().exec(
            QStringLiteral("INSERT INTO PARAM (P_jmeno, P_kod, OS) VALUES ('Svoboda', 3, '02')"));
        fill();
        f.dm->OpenTables();
        TMazaniForm::pauseMs = 0;
    }

    // The main window after a login of a user of the level, the maintenance items registered with the
    // service directory given; the windows they open are noted and closed at once.
    void startProgram(int level, const QString &serviceDir = {})
    {
        f.setUpUsers({{QStringLiteral("Novák"), QStringLiteral("tajne"), level, {}}});
        fill();
        f.start(AppFixture::choosing(QStringLiteral("Novák"), QStringLiteral("tajne")));
        registerMaintenanceWindows(*f.main, serviceDir);
        f.main->setModalRunner([this](QDialog &dialog) {
            opened << dialog.objectName();
            return int(QDialog::Rejected);
        });
        f.ui.clear();
    }

    int shownRows(DataGrid *grid) const { return grid->view()->model()->rowCount(); }

private slots:
    void cleanup()
    {
        opened.clear();
        f.tearDownApp();
    }

    void emptyTab_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("emptied");
        QTest::newRow("centres") << 0 << "&OS" << QStringList{"Os"};
        QTest::newRow("districts take the sections")
            << 1 << "Číselník o&kruhy" << QStringList{"Okruh", "Silnice"};
        QTest::newRow("sections") << 2 << "Číselník ú&seků okruhů" << QStringList{"Silnice"};
        QTest::newRow("defect types") << 3 << "Číselník záva&d" << QStringList{"Ciszav"};
        QTest::newRow("protocols take the defects") << 4 << "&Protokol" << QStringList{"Protokol", "Zavady"};
        QTest::newRow("defects") << 5 << "&Závady" << QStringList{"Zavady"};
        QTest::newRow("access log") << 6 << "&Uživatelské přístupy" << QStringList{};
    }
    // The person picks the tab with the mouse and presses "Sma&zat": the tab's statements empty what
    // they must, the grid shows no rows, and every other table keeps its rows.
    void emptyTab()
    {
        QFETCH(int, tab);
        QFETCH(QString, caption);
        QFETCH(QStringList, emptied);
        setUpModule();
        const QMap<QString, int> before = counts();
        TMazaniForm window(*f.dm, f.ui);
        window.resize(1000, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.TabControl1->count(), 7);
        QCOMPARE(window.TabControl1->currentIndex(), 0);
        QCOMPARE(window.TabControl1->tabText(tab), caption);
        QTest::mouseClick(window.TabControl1, Qt::LeftButton, {}, window.TabControl1->tabRect(tab).center());
        QCOMPARE(window.TabControl1->currentIndex(), tab);
        const QString shownTable = tab == 6 ? QStringLiteral("Uzivatel") : AllTables.at(tab);
        QCOMPARE(shownRows(window.RxDBGrid1), before.value(shownTable));
        QCOMPARE(window.Label1->isVisibleTo(&window), tab == 6);

        QTest::mouseClick(window.SpeedButton1, Qt::LeftButton);
        for (const QString &t : AllTables)
            QCOMPARE(f.count(t), emptied.contains(t) ? 0 : before.value(t));
        QCOMPARE(shownRows(window.RxDBGrid1), emptied.contains(shownTable) ? 0 : before.value(shownTable));
        QVERIFY(!window.Animate1->isVisible());
        if (tab == 6)
            QCOMPARE(f.ui.texts(), QStringList{TMazaniForm::AccessLogText});
        else
            QCOMPARE(f.ui.texts(), QStringList());
        // The refreshed module tables show it too.
        for (const QString &t : emptied)
            QCOMPARE(DataDeletion::tabTable(*f.dm, DataDeletion::Tab(AllTables.indexOf(t))).recordCount(), 0);
    }

    // A refusal half way (here a table that cannot be written) leaves the statements before it undone.
    void emptyingIsOneTransaction()
    {
        setUpModule();
        // A trigger that refuses deleting districts: the sections are deleted first and must come back.
        f.db().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON Okruh BEGIN "
                                   "SELECT RAISE(ABORT, 'zamčeno'); END"));
        const QMap<QString, int> before = counts();
        TMazaniForm window(*f.dm, f.ui);
        window.TabControl1->setCurrentIndex(1);
        QCOMPARE(window.SpeedButton1Click(), -1);
        QCOMPARE(f.ui.texts(QStringLiteral("error")).size(), 1);
        QCOMPARE(counts(), before);
    }

    void deleteCentre_data()
    {
        QTest::addColumn<QString>("centre");
        QTest::addColumn<int>("protocolsLeft");
        QTest::addColumn<int>("defectsLeft");
        QTest::newRow("centre with protocols") << "02" << 1 << 2;
        QTest::newRow("centre without protocols") << "03" << 3 << 6;
        QTest::newRow("quote in the code") << "0'" << 3 << 6;
    }
    // The centre is typed into the list and "Smazat" pressed: its protocols and defects go, nothing else,
    // no message; the choice stays in the workstation's parameters.
    void deleteCentre()
    {
        QFETCH(QString, centre);
        QFETCH(int, protocolsLeft);
        QFETCH(int, defectsLeft);
        setUpModule();
        const QMap<QString, int> before = counts();
        TSERVISForm window(*f.dm, f.ui);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.cxDBLookupComboBox1->currentText().left(2), QStringLiteral("02"));
        window.cxDBLookupComboBox1->setFocus();
        window.cxDBLookupComboBox1->lineEdit()->selectAll();
        QTest::keyClicks(window.cxDBLookupComboBox1->lineEdit(), centre);
        QTest::mouseClick(window.cxButton1, Qt::LeftButton);
        QCOMPARE(f.ui.calls.size(), 0);
        QCOMPARE(f.count(QStringLiteral("Protokol")), protocolsLeft);
        QCOMPARE(f.count(QStringLiteral("Zavady")), defectsLeft);
        QCOMPARE(f.count(QStringLiteral("Protokol"), QStringLiteral("OS=?"), {centre}), 0);
        for (const QString &t : {QStringLiteral("Os"), QStringLiteral("Okruh"), QStringLiteral("Silnice")})
            QCOMPARE(f.count(t), before.value(t));
        QCOMPARE(f.dm->ProtokolTable.recordCount(), protocolsLeft);
        QSqlQuery q = f.localDb().exec(QStringLiteral("SELECT OS FROM PARAM"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), centre);
    }

    void servicePasswordGate_data()
    {
        QTest::addColumn<QVariant>("typed"); // null: the box cancelled
        QTest::addColumn<bool>("opens");
        QTest::newRow("exact") << QVariant(QStringLiteral("83")) << true;
        QTest::newRow("blank before") << QVariant(QStringLiteral(" 83")) << false;
        QTest::newRow("blank after") << QVariant(QStringLiteral("83 ")) << false;
        QTest::newRow("empty") << QVariant(QString()) << false;
        QTest::newRow("cancelled") << QVariant() << false;
    }
    // "Mazání dat za OS" asks only for the service password, whatever the level.
    void servicePasswordGate()
    {
        QFETCH(QVariant, typed);
        QFETCH(bool, opens);
        startProgram(1);
        f.ui.inputs << (typed.isNull() ? std::nullopt : std::optional<QString>(typed.toString()));
        QVERIFY(f.main->runCommand(QStringLiteral("MazndatzaOS1")));
        QCOMPARE(opened, opens ? QStringList{QStringLiteral("TSERVISForm")} : QStringList{});
        QCOMPARE(f.ui.texts(QStringLiteral("information")) + f.ui.texts(QStringLiteral("warning")) +
                     f.ui.texts(QStringLiteral("error")),
                 opens ? QStringList{} : QStringList{QStringLiteral("Nemáte oprávnění !")});
        QCOMPARE(f.count(QStringLiteral("Protokol")), 3);
    }

    void administratorGate_data()
    {
        QTest::addColumn<int>("level");
        QTest::newRow("level 2") << 2;
        QTest::newRow("level 3") << 3;
    }
    void administratorGate()
    {
        QFETCH(int, level);
        startProgram(level);
        QVERIFY(f.main->runCommand(QStringLiteral("Mazndatovchsoubor1")));
        if (level == 3) {
            QCOMPARE(opened, QStringList{QStringLiteral("TMazaniForm")});
            QCOMPARE(f.ui.calls.size(), 0);
        } else {
            QCOMPARE(opened, QStringList());
            QCOMPARE(f.ui.texts(), QStringList{QStringLiteral(
                                       "Nemáte práva na mazání dat - kontaktujte Adminidtrátora /kód 3/ !")});
        }
        // Archive and restore opens for everyone.
        opened.clear();
        QVERIFY(f.main->runCommand(QStringLiteral("Archivaceaobnovadat1")));
        QCOMPARE(opened, QStringList{QStringLiteral("TArchivaceObnovaForm")});
    }

    // No tool beside the program: the tables are closed and opened again and the beep sounds, nothing is
    // said.
    void rebuildToolMissing()
    {
        QTemporaryDir programDir;
        startProgram(2, programDir.path());
        QVERIFY(f.main->menuItem(QStringLiteral("Indexacesoubor1"))->isEnabled());
        QVERIFY(f.main->runCommand(QStringLiteral("Indexacesoubor1")));
        QCOMPARE(f.ui.beeps, 1);
        QCOMPARE(f.ui.texts(), QStringList());
        QVERIFY(f.main->dataModule()->ZavadyTable.isActive());
        QVERIFY(f.main->dataModule()->ParamTable.isActive());
        QCOMPARE(f.ui.busyDepth, 0);
    }

    // A tool that is there runs to its end before the tables open again; while it runs the program
    // holds none of them open.
    void rebuildToolRuns()
    {
        QTemporaryDir programDir;
        QVERIFY(QDir(programDir.path()).mkpath(QStringLiteral("SERVIS")));
        const QString tool = QDir(programDir.path()).filePath(QStringLiteral("SERVIS/PDXRBLD"));
        const QString mark = QDir(programDir.path()).filePath(QStringLiteral("ran"));
        {
            QFile script(tool);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\nsleep 0.3\necho hotovo > \"$(dirname \"$0\")/../ran\"\n");
        }
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        startProgram(2, QDir(programDir.path()).filePath(QStringLiteral("SERVIS")));
        bool openDuringRun = true;
        QTimer::singleShot(100, [&] { openDuringRun = f.main->dataModule()->ZavadyTable.isActive(); });
        QVERIFY(f.main->runCommand(QStringLiteral("Indexacesoubor1")));
        QVERIFY(QFileInfo::exists(mark));
        QVERIFY(!openDuringRun);
        QVERIFY(f.main->dataModule()->ZavadyTable.isActive());
        QCOMPARE(f.ui.beeps, 1);
    }

    // Our own tool on a real data directory: checks, rebuilds and compacts, and says so in Czech.
    void pdxrbld()
    {
        setUpModule();
        f.dm->CloseTables();
        const QString dir = f.session->aliases().path(DataAlias);
        Run r = runProgram(QStringLiteral(PDXRBLD), {QStringLiteral("--bez-okna"), dir});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(QStringLiteral("lerk-data.sqlite: kontrola celistvosti v pořádku.")),
                 qPrintable(r.out));
        QVERIFY(r.out.contains(QStringLiteral("přestavěno indexů")));
        QVERIFY(r.out.contains(QStringLiteral("Indexace souborů skončila bez chyb.")));
        QCOMPARE(f.count(QStringLiteral("Zavady")), 6);

        // A directory without a database, and a damaged database, are errors.
        QTemporaryDir empty;
        r = runProgram(QStringLiteral(PDXRBLD), {QStringLiteral("--bez-okna"), empty.path()});
        QCOMPARE(r.exitCode, 1);
        QFile junk(QDir(empty.path()).filePath(QStringLiteral("lerk-data.sqlite")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'x'));
        junk.close();
        r = runProgram(QStringLiteral(PDXRBLD), {QStringLiteral("--bez-okna"), empty.path()});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.out.contains(QStringLiteral("skončila s chybami")));
    }

    // Where no display is (a server, ssh, cron) the tool runs without a window instead of ending at
    // Qt's search for a display; asked for no window, it never looks for one.
    void pdxrbldWithoutDisplay_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("told to run without a window") << QStringList{QStringLiteral("--bez-okna")};
        QTest::newRow("started as the program starts it") << QStringList();
    }
    void pdxrbldWithoutDisplay()
    {
        QFETCH(QStringList, options);
        setUpModule();
        f.dm->CloseTables();
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(PDXRBLD), options + QStringList{f.session->aliases().path(DataAlias)});
        QVERIFY(tool.waitForFinished(60000));
        const QString out = QString::fromUtf8(tool.readAllStandardOutput());
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 0);
        QVERIFY2(out.contains(QStringLiteral("Indexace souborů skončila bez chyb.")),
                 qPrintable(out + QString::fromUtf8(tool.readAllStandardError())));
    }
};

QTEST_MAIN(tst_Deletion)
#include "tst_deletion.moc"
