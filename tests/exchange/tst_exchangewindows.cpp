// The exchange windows driven as a person drives them: typing the directory, choosing the centre or the
// protocol, clicking the buttons; what the windows show and the messages the person gets; the menu items
// of "Export/Import" opening them.

#include "DataGrid.h"
#include "DbfWriter.h"
#include "DirectoryEdit.h"
#include "DosImport.h"
#include "ExchangeCommands.h"
#include "ExchangeFixture.h"
#include "GridView.h"
#include "LookupCombo.h"
#include "TDOSForm.h"
#include "TExportNForm.h"
#include "TExportNT1Form.h"
#include "TImportForm.h"
#include "TImportT1Form.h"
#include "app/AppFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace lerk;
using namespace lerk::test;

namespace {

// Shows the dialog and makes it the active window, then waits for it to become active so that
// later key clicks and focus checks reach it; the test fails if it never does.
void show(QDialog &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// The person clears the directory box and types a path into it.
void typeDirectory(QDialog &w, const QString &path)
{
    // Reaches the line edit through the DirectoryEdit named DirectoryEdit1, so every window passed
    // here must have a child by that name. Select all and then Delete empty the box the way a
    // person would before typing.
    QLineEdit *edit = w.findChild<DirectoryEdit *>(QStringLiteral("DirectoryEdit1"))->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, path);
}

// With LERK_TEST_SHOTS set to a directory, the window's picture is saved there for a person to look at.
void snapshot(QWidget &w, const char *name)
{
    const QString dir = qEnvironmentVariable("LERK_TEST_SHOTS");
    if (dir.isEmpty())
        return;
    // Events are processed first so that the picture shows the window as it is now; the file is
    // named after the given name with .png added.
    QCoreApplication::processEvents();
    w.grab().save(QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

void click(QDialog &w, const char *button)
{
    // Buttons are found by object name, and a missing one fails with that name. Events are
    // processed after the click so that whatever the click queued has run before the test looks at
    // the window.
    auto *b = w.findChild<QPushButton *>(QString::fromLatin1(button));
    QVERIFY2(b, button);
    QTest::mouseClick(b, Qt::LeftButton);
    QCoreApplication::processEvents();
}

QString remembered(Installation &side, const char *field)
{
    // Reads one column of the first PARAM record in the side's local database. The field name is
    // pasted into the SQL text, so only column names belong there. A table with no record yields
    // the text <no record>, which shows up as a plain mismatch in the comparisons.
    QSqlQuery q = side.localDb().exec(QStringLiteral("SELECT %1 FROM PARAM").arg(QLatin1String(field)));
    return q.next() ? q.value(0).toString() : QStringLiteral("<no record>");
}

} // namespace

// Two installations, a sending side and a receiving side, share one temporary transfer directory
// in each test; cleanup tears both down after every test function.
class tst_ExchangeWindows : public QObject
{
    Q_OBJECT

    Installation sender;
    Installation receiver;
    // Made afresh by setUpBoth and reset in cleanup, so each test's exchanged files go away with
    // the directory.
    std::unique_ptr<QTemporaryDir> transfer;

    // Generates data for each side with a different second argument, opens both sides' tables and
    // creates the transfer directory. Tests that use both sides call this first.
    void setUpBoth()
    {
        sender.generate(30, 1);
        receiver.generate(30, 2);
        sender.dm->OpenTables();
        receiver.dm->OpenTables();
        transfer = std::make_unique<QTemporaryDir>();
    }

private slots:
    // Qt Test runs this after each test function, including dosWindow, which sets up only the
    // sender.
    void cleanup()
    {
        sender.tearDown();
        receiver.tearDown();
        transfer.reset();
    }

    // Exports one centre from the sender into the transfer directory and imports it on the
    // receiver. Along the way it checks captions, remembered settings, the progress steps and the
    // messages shown to the person.
    void centreThroughTheWindows()
    {
        setUpBoth();
        TExportNForm out(*sender.dm, sender.ui);
        show(out);
        QCOMPARE(out.windowTitle(), QStringLiteral("Export závad do nadřízené ulohy - DAD - OS"));
        QCOMPARE(out.BitBtn1->text(), QStringLiteral("&Export závad za OS "));
        // Before any run, the gauge stands at its minimum.
        QCOMPARE(out.Gauge1->value(), out.Gauge1->minimum());

        // The centre typed into the list: the record takes it and the button names it.
        QLineEdit *code = out.cxDBLookupComboBox1->lineEdit();
        code->setFocus();
        // Typing 02 and then pressing Tab to leave the list is what commits the choice. After that
        // the button caption and the OS field of PARAM both carry 02.
        QTest::keyClicks(code, QStringLiteral("02"));
        QTest::keyClick(code, Qt::Key_Tab);
        QCOMPARE(out.BitBtn1->text(), QStringLiteral("&Export závad za OS 02"));
        QCOMPARE(remembered(sender, "OS"), QStringLiteral("02"));

        // The directory typed with a trailing separator: the run drops it in the box and the setting.
        typeDirectory(out, transfer->path() + QStringLiteral("/"));
        // The setting is stored exactly as typed, trailing separator included, before anything
        // runs.
        QCOMPARE(remembered(sender, "Export"), transfer->path() + QStringLiteral("/"));
        QList<int> steps;
        // Records every value the gauge takes during the run, in order.
        connect(out.Gauge1, &QProgressBar::valueChanged, this, [&steps](int v) { steps << v; });
        click(out, "BitBtn1");
        // The run moves the gauge through 2 to 6 and ends at 1.
        QCOMPARE(steps, (QList<int>{2, 3, 4, 5, 6, 1}));
        QCOMPARE(out.DirectoryEdit1->text(), transfer->path());
        // After the run the trailing separator is gone from both the box and the stored setting.
        QCOMPARE(remembered(sender, "Export"), transfer->path());
        QCOMPARE(sender.ui.texts().size(), 1);
        QVERIFY(sender.ui.texts().first().startsWith(
            QStringLiteral("Export dat do nadřízené úlohy byl proveden ! \n\nOS - 02\n")));
        // The export leaves ZavadyE.DB in the chosen directory.
        QVERIFY(QFile::exists(QDir(transfer->path()).filePath("ZavadyE.DB")));
        snapshot(out, "TExportNForm");
        click(out, "BitBtn2");
        QVERIFY(!out.isVisible());

        // The next export window shows the remembered directory.
        TExportNT1Form again(*sender.dm, sender.ui);
        QCOMPARE(again.DirectoryEdit1->text(), transfer->path());

        // The import window of the receiving side, its directory remembered from the last time.
        ExchangeOps::setParamText(receiver.dm->ParamTable, QStringLiteral("Import"), transfer->path());
        TImportForm in(*receiver.dm, receiver.ui);
        show(in);
        QCOMPARE(in.windowTitle(), QStringLiteral("Import závad z podřízené úlohy - OS"));
        QCOMPARE(in.DirectoryEdit1->text(), transfer->path());
        QCOMPARE(in.BitBtn1->text(), QStringLiteral("&Import závad "));
        QCOMPARE(in.Label2->text(), QStringLiteral("Import závada za OS"));
        click(in, "BitBtn1");
        QCOMPARE(receiver.ui.texts().size(), 1);
        QVERIFY(receiver.ui.texts().first().startsWith(
            QStringLiteral("Import dat z podřízené úlohy byl proveden !")));
        // After the import, the receiver holds the same defects for centre 02 as the sender.
        QCOMPARE(receiver.defects(QStringLiteral("02")), sender.defects(QStringLiteral("02")));
        QCOMPARE(in.Gauge1->value(), 1);
        snapshot(in, "TImportForm");

        // A directory that is not there: the message with the blank before the path, nothing else.
        typeDirectory(in, transfer->path() + QStringLiteral("/nic"));
        // Earlier messages are cleared so that the comparison below sees only this run's output.
        receiver.ui.clear();
        click(in, "BitBtn1");
        // Exactly one message, with two blanks after the dash, and the path exactly as typed.
        QCOMPARE(receiver.ui.texts(),
                 QStringList{QStringLiteral("Import nebyl proveden -  adresář %1/nic neexistuje !")
                                 .arg(transfer->path())});
    }

    // Exports the protocol the person clicks in the grid, then imports it on the receiver. It
    // checks the grid's columns and footer, the fields that follow the current record, and both
    // sides' messages.
    void oneProtocolThroughTheWindows()
    {
        setUpBoth();
        TExportNT1Form out(*sender.dm, sender.ui);
        // Gives the grid room so that the third row is on screen, where the click below can reach
        // it.
        out.resize(1000, 600);
        show(out);
        DataGrid *grid = out.cxGrid1;
        // Focus starts in the grid, on the first protocol.
        QCOMPARE(out.focusWidget(), grid->view());
        Table &protocols = sender.dm->ProtokolTable;
        QCOMPARE(protocols.recNo(), 1);
        QStringList captions;
        for (int c = 0; c < grid->columnCount(); ++c)
            captions << grid->captionOf(c);
        QCOMPARE(captions, (QStringList{"Protokol", "OS", "Datum", "Okruh", "Prohlídku provedl",
                                        "Počet závad", "Neodstraněné"}));
        // The footer of the first column shows the count of all protocols.
        QCOMPARE(grid->footerText(0), QStringLiteral("Počet: %1").arg(protocols.recordCount()));

        // The person clicks the third protocol: the fields above the grid show it.
        const QModelIndex third = grid->model()->index(2, 0);
        // Row index 2 counts from zero, so clicking the centre of its rectangle makes the table's
        // one-based record number 3.
        QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->view()->visualRect(third).center());
        QCoreApplication::processEvents();
        QCOMPARE(protocols.recNo(), 3);
        // The number, centre and defect count are read from the table before the export, to be
        // matched against the messages.
        const QString cislo = protocols.fieldByName("CISLO").asString();
        const QString os = protocols.fieldByName("OS").asString();
        QCOMPARE(out.DBText1->text(), cislo);
        QCOMPARE(out.DBText2->text(), os);
        // Only checked for being non-empty.
        QVERIFY(!out.DBText3->text().isEmpty()); // the centre's name
        QCOMPARE(out.DBText4->text(), protocols.fieldByName("DATUM").displayText());
        const int defects = protocols.fieldByName("PZ").asInteger();

        typeDirectory(out, transfer->path());
        snapshot(out, "TExportNT1Form");
        click(out, "BitBtn1");
        QCOMPARE(sender.ui.texts().size(), 1);
        // On failure, the whole message is printed.
        QVERIFY2(sender.ui.texts().first().contains(QStringLiteral("Protokol - %1 OS - %2 ").arg(cislo, os)),
                 qPrintable(sender.ui.texts().first()));
        QVERIFY(sender.ui.texts().first().endsWith(
            QStringLiteral("Počet protokolů - 1\nPočet závad     - %1").arg(defects)));

        ExchangeOps::setParamText(receiver.dm->ParamTable, QStringLiteral("Import"), transfer->path());
        TImportT1Form in(*receiver.dm, receiver.ui);
        show(in);
        QCOMPARE(in.windowTitle(), QStringLiteral("Import závad z podřízené úlohy - Protokol"));
        QCOMPARE(in.Label2->text(), QStringLiteral("Import protokolu"));
        click(in, "BitBtn1");
        QVERIFY(
            receiver.ui.texts().first().contains(QStringLiteral("Protokol - %1 OS - %2 ").arg(cislo, os)));
        // At least one match is required, which also allows protocols the receiver already held.
        QCOMPARE(receiver.count("Protokol", "CISLO = ? AND OS = ?", {cislo, os}) >= 1, true);
    }

    void dosWindow()
    {
        // Only the sender is set up here. The test writes a one-row OS.DBF in the Kamenický code
        // page and declares no code page in the file.
        sender.setUp(true);
        sender.dm->OpenTables();
        QTemporaryDir dos;
        DbfFile os;
        os.path = dos.filePath(QStringLiteral("OS.DBF"));
        os.layout = QStringLiteral("OS C(2); STREDISKO C(20)");
        os.rows = oneRow({"01", "Žďár nad Sázavou"});
        os.codePage = QStringLiteral("kamenicky");
        os.driver = 0; // the file does not say
        QVERIFY(writeDbf(os));

        TDOSForm w(*sender.dm, sender.ui);
        show(w);
        QCOMPARE(w.windowTitle(), QStringLiteral("Import dat z DOS verze programu LERK"));
        QCOMPARE(w.focusWidget(), w.DirectoryEdit1->lineEdit());
        QCOMPARE(w.BitBtn4->text(), QStringLiteral("Import záva&d"));
        QCOMPARE(w.BitBtn5->text(), QStringLiteral("&Zavřít"));
        // The code page list starts on its first entry.
        QCOMPARE(w.ComboBoxKodovani->currentIndex(), 0); // CP852 first
        typeDirectory(w, dos.path());
        // Typing the path stores it as the Import setting at once, before any button is clicked.
        QCOMPARE(remembered(sender, "Import"), dos.path());
        // The label names the file that declares no code page.
        QCOMPARE(w.LabelKodovani->text(), QStringLiteral("Kódovou stránku neuvádějí: OS.DBF"));
        snapshot(w, "TDOSForm");

        // Read as CP852 the letters come out wrong; the person picks Kamenický and runs it again.
        click(w, "BitBtn1");
        // The import reports success even though the default code page decodes the name wrongly.
        QCOMPARE(sender.ui.texts(), QStringList{QStringLiteral("OS - převeden ! ")});
        QVERIFY(sender.value("SELECT STREDISKO FROM Os").toString() != QStringLiteral("Žďár nad Sázavou"));
        w.ComboBoxKodovani->setFocus();
        // Down moves to the next entry. Its data is kamenicky, and the session remembers that
        // choice at once.
        QTest::keyClick(w.ComboBoxKodovani, Qt::Key_Down);
        QCOMPARE(w.ComboBoxKodovani->currentData().toString(), QStringLiteral("kamenicky"));
        QCOMPARE(DosImport::rememberedCodePage(*sender.session), CodePage::Kamenicky);
        click(w, "BitBtn1");
        // The same import run again now stores the name correctly.
        QCOMPARE(sender.value("SELECT STREDISKO FROM Os").toString(), QStringLiteral("Žďár nad Sázavou"));

        // The full import wants all six files; the first one missing is named and nothing changes.
        sender.ui.clear();
        // The full import stops at the first missing file, Protokol.DBF, and the gauge ends at 1.
        click(w, "BitBtn4");
        QCOMPARE(
            sender.ui.texts(),
            QStringList{
                QStringLiteral("Import nebyl proveden -  %1/Protokol.DBF neexistuje !").arg(dos.path())});
        QCOMPARE(w.Gauge1->value(), 1);
        // The test closes ZavadyTable by hand; after the window closes with BitBtn5, the table is
        // active again.
        sender.dm->ZavadyTable.close();
        click(w, "BitBtn5");
        QVERIFY(!w.isVisible());
        QVERIFY(sender.dm->ZavadyTable.isActive());
    }

    void menuItemsOpenWindows()
    {
        // A single user is set up, and the application starts logged in as that user.
        AppFixture app;
        app.setUpUsers({{QStringLiteral("Novák"), QStringLiteral("n"), 2, {}}});
        app.start(AppFixture::choosing(QStringLiteral("Novák"), QStringLiteral("n")));
        const QList<QPair<QString, QString>> items{{"ExportzvaddonadzenulohyWINOS1", "TExportNForm"},
                                                   {"ImportzvadzpodzenlohyWINOS1", "TImportForm"},
                                                   {"ExportzvaddonadzenulohyWINProtokol1", "TExportNT1Form"},
                                                   {"ImportzvadzpodzenlohyWINProtokol1", "TImportT1Form"},
                                                   {"ImportdatzDOSverzeLERKvechnadata1", "TDOSForm"}};
        for (const auto &item : items)
            QVERIFY(!app.main->menuItem(item.first)->isEnabled());
        registerExchangeWindows(*app.main);
        QStringList opened;
        // Instead of running each dialog modally, the runner records the dialog's object name and
        // returns Rejected at once, so no window blocks the test.
        app.main->setModalRunner([&](QDialog &dialog) {
            opened << dialog.objectName();
            return int(QDialog::Rejected);
        });
        for (const auto &item : items) {
            QVERIFY(app.main->menuItem(item.first)->isEnabled());
            // Each command must be found and run.
            QVERIFY(app.main->runCommand(item.first));
        }
        QStringList expected;
        for (const auto &item : items)
            expected << item.second;
        // The dialogs open in menu order, and each object name equals its class name.
        QCOMPARE(opened, expected);
        // Once its dialog has closed, neither global still holds a window.
        QCOMPARE(ExportNForm, nullptr);
        QCOMPARE(DOSForm, nullptr);
        // The path does not exist, so this asks about the name alone: after registration the
        // session's readers accept an OS.DBF path.
        QVERIFY(app.session->readers().canRead(QStringLiteral("/x/OS.DBF")));
        // Opening and rejecting every window shows the person no message.
        QCOMPARE(app.ui.texts(), QStringList());
        app.tearDownApp();
    }
};

QTEST_MAIN(tst_ExchangeWindows)
#include "tst_exchangewindows.moc"
