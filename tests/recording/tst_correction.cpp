// The correction window of stored protocol data: empty key cells in lime until a value is posted, a defect
// moved to another protocol by its key, a protocol's key carrying its defects, closing; and how the main
// window opens both recording windows (the user's filter kept, the correction for administrators only).

#include "DBNavigator.h"
#include "ProtocolEntryOps.h"
#include "RecordingCommands.h"
#include "RecordingFixture.h"
#include "StyleRepository.h"
#include "TOpravaForm.h"
#include "TZavadyForm.h"
#include "app/AppFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace lerk;
using namespace lerk::test;

class tst_Correction : public QObject
{
    Q_OBJECT

    RecordingFixture f;
    std::unique_ptr<TOpravaForm> window;

    void open()
    {
        window = std::make_unique<TOpravaForm>(*f.dm, f.ui, nullptr);
        window->resize(1300, 800);
        window->show();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QCoreApplication::processEvents();
    }
    DataGrid *protocols() const { return window->cxGrid2; }
    DataGrid *defects() const { return window->cxGrid1; }
    static QColor background(DataGrid *grid, int row, const QString &field)
    {
        grid->model()->settle();
        return grid->model()
            ->data(grid->model()->index(row, grid->columnOf(field)), Qt::BackgroundRole)
            .value<QBrush>()
            .color();
    }
    static bool bold(DataGrid *grid, int row, const QString &field)
    {
        return grid->model()
            ->data(grid->model()->index(row, grid->columnOf(field)), Qt::FontRole)
            .value<QFont>()
            .bold();
    }

private slots:
    void cleanup()
    {
        window.reset();
        f.tearDownRegister();
    }

    void emptyKeyHighlighted_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::newRow("number") << "CISLO"
                                << "13";
        QTest::newRow("centre") << "OS"
                                << "02";
        QTest::newRow("district") << "OKRUH"
                                  << "0201";
        QTest::newRow("date") << "DATUM"
                              << "7.5.2024";
    }

    // A protocol with an empty key cell shows it in lime and bold; typing a value and posting takes the
    // highlight away. The other key cells of the row keep the grid's look.
    void emptyKeyHighlighted()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        f.setUpRegister(3);
        f.db().exec(QStringLiteral("UPDATE Protokol SET %1 = NULL WHERE CISLO = '20'").arg(field));
        f.db().notifyChanged(QStringLiteral("Protokol"));
        open();
        const QColor lime = StyleRepository().style(StyleRepository::CxStyle61).background;
        int row = -1;
        for (int r = 0; r < protocols()->model()->rowCount(); ++r)
            if (cell(protocols(), r, field).isEmpty())
                row = r;
        QVERIFY(row >= 0);
        QCOMPARE(background(protocols(), row, field), lime);
        QVERIFY(bold(protocols(), row, field));
        const int other = row == 0 ? 1 : 0;
        QVERIFY(background(protocols(), other, field) != lime);
        for (const QString &key : {QStringLiteral("CISLO"), QStringLiteral("OS"), QStringLiteral("OKRUH")})
            if (key != field)
                QVERIFY(background(protocols(), row, key) != lime);

        clickCell(protocols(), row, field);
        type(protocols()->view(), typed);
        press(protocols()->view(), Qt::Key_Return);
        // Still in editing: the stored value is empty, the highlight stays until the post.
        QVERIFY(f.dm->ProtokolTable.isEditing());
        QTest::mouseClick(window->DBNavigator1->button(DBNavigator::Post), Qt::LeftButton);
        QVERIFY(!f.dm->ProtokolTable.isEditing());
        const int posted = rowWith(protocols(), field, typed);
        QVERIFY(posted >= 0);
        QVERIFY(background(protocols(), posted, field) != lime);
        QCOMPARE(f.ui.texts(), QStringList());
    }

    // A defect with an empty number shows it in lime in the defect grid, which lists every defect.
    void defectWithoutNumberHighlighted()
    {
        f.setUpRegister(3);
        f.insertDefect(QString(), "01", RecordingFixture::day(3, 5), "0105", 1, 8.0, false,
                       QStringLiteral("bez čísla"));
        open();
        QCOMPARE(defects()->model()->rowCount(), 6);
        const QColor lime = StyleRepository().style(StyleRepository::CxStyle61).background;
        const int row = rowWith(defects(), QStringLiteral("ZAVADA"), QStringLiteral("bez čísla"));
        QVERIFY(row >= 0);
        QCOMPARE(background(defects(), row, QStringLiteral("CISLO")), lime);
        QVERIFY(background(defects(), row, QStringLiteral("OS")) != lime);
        QVERIFY(background(defects(), row == 0 ? 1 : 0, QStringLiteral("CISLO")) != lime);
    }

    // A defect whose four key fields are changed to another protocol's shows under that protocol in
    // the entry window; the counts wait for its recount.
    void defectMovedByItsKey()
    {
        f.setUpRegister(3);
        open();
        const int row = rowWith(defects(), QStringLiteral("ZAVADA"), QStringLiteral("odstraněná"));
        QVERIFY(row >= 0);
        retype(defects(), row, QStringLiteral("CISLO"), QStringLiteral("11"));
        press(defects()->view(), Qt::Key_Return);
        retype(defects(), defects()->view()->currentIndex().row(), QStringLiteral("DATUM"),
               QStringLiteral("10.5.2024"));
        press(defects()->view(), Qt::Key_Return);
        // OS stays 01; the district follows.
        retype(defects(), defects()->view()->currentIndex().row(), QStringLiteral("OKRUH"),
               QStringLiteral("0106"));
        press(defects()->view(), Qt::Key_Return);
        QTest::mouseClick(window->BitBtn1, Qt::LeftButton);
        QVERIFY(!window->isVisible());
        QCOMPARE(f.ui.texts(), QStringList());
        QCOMPARE(f.count(QStringLiteral("Zavady"),
                         QStringLiteral("CISLO='11' AND OS='01' AND DATUM='2024-05-10' AND OKRUH='0106'")),
                 1);
        QCOMPARE(f.value(QStringLiteral("SELECT PZ FROM Protokol WHERE CISLO='11'")).toInt(), 0);
        window.reset();

        TZavadyForm entry(*f.dm, f.ui, nullptr);
        Table &protokol = f.dm->ProtokolTable;
        QVERIFY(protokol.locate(QStringLiteral("CISLO"), {QStringLiteral("11")}));
        QCOMPARE(entry.cxGrid2->model()->rowCount(), 2); // the new-item row and the moved defect
        QCOMPARE(cell(entry.cxGrid2, 1, QStringLiteral("KM")), QStringLiteral("12"));
        QVERIFY(protokol.locate(QStringLiteral("CISLO"), {QStringLiteral("10")}));
        QCOMPARE(columnTexts(entry.cxGrid2, QStringLiteral("KM")), (QStringList{"3,2", "5,5"}));
    }

    // Repairing a protocol's key carries its defects along, so that none is left under a key no
    // protocol has.
    void protocolKeyCarriesDefects()
    {
        f.setUpRegister(3);
        open();
        const int row = rowWith(protocols(), QStringLiteral("CISLO"), QStringLiteral("20"));
        retype(protocols(), row, QStringLiteral("CISLO"), QStringLiteral("21"));
        press(protocols()->view(), Qt::Key_Return);
        QTest::mouseClick(window->BitBtn1, Qt::LeftButton);
        QVERIFY(!window->isVisible());
        QCOMPARE(f.ui.texts(), QStringList());
        QCOMPARE(f.count(QStringLiteral("Zavady"), QStringLiteral("CISLO='21' AND OS='02'")), 2);
        QCOMPARE(f.count(QStringLiteral("Zavady"), QStringLiteral("CISLO='20'")), 0);
    }

    // After a protocol's key is repaired, the defects it carried along are read again: the grid shows
    // them under the new key, and editing one is not refused as another user's change.
    void keyChangeRereadsDefects()
    {
        f.setUpRegister(3);
        open();
        retype(protocols(), rowWith(protocols(), QStringLiteral("CISLO"), QStringLiteral("20")),
               QStringLiteral("CISLO"), QStringLiteral("21"));
        press(protocols()->view(), Qt::Key_Return);
        QTest::mouseClick(window->DBNavigator1->button(DBNavigator::Post), Qt::LeftButton);
        QCOMPARE(f.ui.texts(), QStringList());
        QCOMPARE(columnTexts(defects(), QStringLiteral("CISLO")).count(QStringLiteral("21")), 2);
        // One of the defects carried along is edited, as its grid edits it.
        Table &zavady = f.dm->ZavadyTable;
        QVERIFY(zavady.locate(QStringLiteral("KM"), {2.0}));
        zavady.edit();
        zavady.fieldByName(QStringLiteral("KM")).setValue(9.0);
        zavady.post();
        QCOMPARE(f.ui.texts(), QStringList());
        QCOMPARE(f.count(QStringLiteral("Zavady"), QStringLiteral("CISLO = '21' AND KM = 9")), 1);
    }

    // Closing while a defect's cell editor holds a value the field refuses keeps the window open on that
    // defect, with the editor, its text and the message; corrected, the value is stored on closing.
    void closingWithRefusedCellStaysOnTheDefect()
    {
        f.setUpRegister(3);
        open();
        const int row = rowWith(defects(), QStringLiteral("ZAVADA"), QStringLiteral("odstraněná"));
        QVERIFY(row >= 0);
        retype(defects(), row, QStringLiteral("PORADI"), QStringLiteral("99999999999"));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::mouseClick(window->BitBtn1, Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(window->isVisible());
        QCOMPARE(f.ui.texts(QStringLiteral("error")).size(), 1);
        QCOMPARE(QApplication::focusWidget(), editor);
        QCOMPARE(editor->text(), QStringLiteral("99999999999"));
        QCOMPARE(f.dm->ZavadyTable.fieldByName(QStringLiteral("ZAVADA")).asString(),
                 QStringLiteral("odstraněná"));
        QCOMPARE(defects()->view()->currentIndex().row(), row);

        editor->selectAll();
        type(editor, QStringLiteral("4"));
        QTest::mouseClick(window->BitBtn1, Qt::LeftButton);
        QVERIFY(!window->isVisible());
        QCOMPARE(f.ui.texts(QStringLiteral("error")).size(), 1);
        QCOMPARE(f.value(QStringLiteral("SELECT PORADI FROM Zavady WHERE ZAVADA = 'odstraněná'")).toInt(), 4);
    }

    void minimiseTakesTheProgram_data()
    {
        QTest::addColumn<bool>("entry");
        QTest::newRow("entry window") << true;
        QTest::newRow("correction window") << false;
    }

    // Minimising either window minimises the whole program.
    void minimiseTakesTheProgram()
    {
        QFETCH(bool, entry);
        f.setUpRegister(3);
        QWidget main;
        main.show();
        std::unique_ptr<QDialog> dialog;
        if (entry)
            dialog = std::make_unique<TZavadyForm>(*f.dm, f.ui, nullptr);
        else
            dialog = std::make_unique<TOpravaForm>(*f.dm, f.ui, nullptr);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        dialog->showMinimized();
        QTRY_VERIFY(main.isMinimized());
    }

    // A duplicate protocol typed here keeps the window open with the record in editing.
    void duplicateKeepsWindowOpen()
    {
        f.setUpRegister(3);
        open();
        const int row = rowWith(protocols(), QStringLiteral("CISLO"), QStringLiteral("11"));
        retype(protocols(), row, QStringLiteral("CISLO"), QStringLiteral("10"));
        press(protocols()->view(), Qt::Key_Return);
        retype(protocols(), protocols()->view()->currentIndex().row(), QStringLiteral("OKRUH"),
               QStringLiteral("0105"));
        press(protocols()->view(), Qt::Key_Return);
        retype(protocols(), protocols()->view()->currentIndex().row(), QStringLiteral("DATUM"),
               QStringLiteral("3.5.2024"));
        QTest::mouseClick(window->BitBtn1, Qt::LeftButton);
        QVERIFY(window->isVisible());
        QCOMPARE(f.ui.texts(), QStringList{QStringLiteral(" Duplicitní Protokol !!! ")});
        QVERIFY(f.dm->ProtokolTable.isEditing());
    }
};

// --- the menu commands, with a real main window and login

class tst_RecordingCommands : public QObject
{
    Q_OBJECT

    AppFixture app;

private slots:
    void cleanup() { app.tearDownApp(); }

    void correctionForAdministrators_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("level 1") << 1 << false;
        QTest::newRow("level 2") << 2 << false;
        QTest::newRow("level 3") << 3 << true;
    }

    void correctionForAdministrators()
    {
        QFETCH(int, level);
        QFETCH(bool, enabled);
        app.setUpUsers({{QStringLiteral("Novák"), QStringLiteral("tajne"), level, {}}});
        app.start(AppFixture::choosing(QStringLiteral("Novák"), QStringLiteral("tajne")));
        registerRecordingWindows(*app.main);
        QCOMPARE(app.main->menuItem(QStringLiteral("Opravadatprotokolu1"))->isEnabled(), enabled);
        QVERIFY(app.main->menuItem(QStringLiteral("Zpiszvaddoprotokolu1"))->isEnabled());
        QStringList opened;
        app.main->setModalRunner([&](QDialog &dialog) {
            opened << dialog.objectName();
            return int(QDialog::Rejected);
        });
        app.main->runCommand(QStringLiteral("Opravadatprotokolu1"));
        QCOMPARE(opened, enabled ? QStringList{"TOpravaForm"} : QStringList());
        QCOMPARE(OpravaForm, nullptr);
    }

    // A user whose filter is OS='01' sees the protocols of centre 01 only, opening after opening, and
    // the filter stays on the protocols after the window closes. The toolbar button opens the same.
    void userFilterKept()
    {
        app.setUpUsers({{QStringLiteral("Dvořák"), QStringLiteral("pes"), 2, QStringLiteral("OS='01'")}});
        app.insertProtocol("10", "01", QDate(2024, 5, 3), "0105", 0, 0);
        app.insertProtocol("20", "02", QDate(2024, 5, 4), "0201", 0, 0);
        app.insertProtocol("11", "01", QDate(2024, 5, 10), "0106", 0, 0);
        app.start(AppFixture::choosing(QStringLiteral("Dvořák"), QStringLiteral("pes")));
        registerRecordingWindows(*app.main);
        QStringList seen;
        QList<bool> mayRecount;
        app.main->setModalRunner([&](QDialog &dialog) {
            auto *entry = qobject_cast<TZavadyForm *>(&dialog);
            if (!entry)
                return int(QDialog::Rejected);
            if (ZavadyForm != entry)
                return int(QDialog::Rejected);
            entry->show();
            seen << columnTexts(entry->cxGrid1, QStringLiteral("CISLO")).join(QLatin1Char(','));
            // The window counts at the level of this login.
            mayRecount << ProtocolEntryOps::mayRecount(*app.main->dataModule());
            QTest::mouseClick(entry->BitBtn1, Qt::LeftButton);
            return entry->result();
        });
        QVERIFY(app.main->runCommand(QStringLiteral("Zpiszvaddoprotokolu1")));
        TDataModule1 &dm = *app.main->dataModule();
        QVERIFY(dm.ProtokolTable.isFiltered());
        QCOMPARE(dm.ProtokolTable.filter(), QStringLiteral("OS='01'"));
        QCOMPARE(dm.ProtokolTable.recordCount(), 2);
        QCOMPARE(dm.ZavadyTable.masterSource(), nullptr);
        auto *button = app.main->findChild<QToolButton *>(QStringLiteral("SpeedButton3"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(seen, (QStringList{"10,11", "10,11"}));
        QCOMPARE(mayRecount, (QList<bool>{true, true}));
        QCOMPARE(ZavadyForm, nullptr);
        QCOMPARE(app.ui.texts(), QStringList());
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int status = 0;
    {
        tst_Correction t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        tst_RecordingCommands t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "tst_correction.moc"
