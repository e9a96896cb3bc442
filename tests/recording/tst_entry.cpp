// The protocol and defect entry window driven as a patroller drives it: a whole protocol typed with its
// defects, the key-cell checks, the section list of the district, the counts on leaving the defects, the
// recount of all, the footer, the prints, the periodic save, closing, a duplicate wherever it is posted,
// a user's data filter bounding the protocols, a protocol's new key, a cell refused under another
// workstation's lock, and a read-only login.

#include "Aggregate.h"
#include "DBNavigator.h"
#include "DBStatusLabel.h"
#include "DataGrid.h"
#include "Database.h"
#include "DefaultAliases.h"
#include "GridFooter.h"
#include "LookupBox.h"
#include "RecordingFixture.h"
#include "Session.h"
#include "TZavadyForm.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace lerk;
using namespace lerk::test;

namespace {

const QString Duplicate = QStringLiteral(" Duplicitní Protokol !!! ");

} // namespace

class tst_Entry : public QObject
{
    Q_OBJECT

    RecordingFixture f;
    std::unique_ptr<TZavadyForm> window;

    void open(int saveInterval = TZavadyForm::SaveInterval)
    {
        window = std::make_unique<TZavadyForm>(*f.dm, f.ui, f.tisk.get(), nullptr, saveInterval);
        window->resize(1300, 800);
        window->show();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QCoreApplication::processEvents();
    }

    DataGrid *protocols() const { return window->cxGrid1; }
    DataGrid *defects() const { return window->cxGrid2; }
    Table &protokol() { return f.dm->ProtokolTable; }

    int storedPz(const QString &cislo)
    {
        return f.value(QStringLiteral("SELECT PZ FROM Protokol WHERE CISLO = ?"), {cislo}).toInt();
    }
    int storedPn(const QString &cislo)
    {
        return f.value(QStringLiteral("SELECT PN FROM Protokol WHERE CISLO = ?"), {cislo}).toInt();
    }
    // Clicks into the protocol grid on the protocol's row: the protocol becomes current.
    void goToProtocol(const QString &cislo, const QString &field = QStringLiteral("JMENO"))
    {
        const int row = rowWith(protocols(), QStringLiteral("CISLO"), cislo);
        QVERIFY2(row >= 0, qPrintable(cislo));
        clickCell(protocols(), row, field);
        QCOMPARE(protokol().fieldByName(QStringLiteral("CISLO")).asString(), cislo);
    }
    void clickButton(QAbstractButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // Types one defect into the new-item row of the defect grid: section, km, place, type.
    void typeDefect(const QString &poradi, const QString &km, const QString &usek, const QString &druh)
    {
        clickCell(defects(), 0, QStringLiteral("PORADI"));
        type(defects()->view(), poradi);
        press(defects()->view(), Qt::Key_Return);
        QCOMPARE(defects()->currentColumn(), defects()->columnOf(QStringLiteral("Silnicee")));
        press(defects()->view(), Qt::Key_Return);
        type(defects()->view(), km);
        press(defects()->view(), Qt::Key_Return);
        type(defects()->view(), usek);
        press(defects()->view(), Qt::Key_Return); // USEK -> CAS
        press(defects()->view(), Qt::Key_Return); // CAS -> DRUH
        type(defects()->view(), druh);
        press(defects()->view(), Qt::Key_Return);
        QCOMPARE(defects()->currentColumn(), defects()->columnOf(QStringLiteral("ZAVADA")));
        // Through the text the type filled in, the removal mark and the dates: Enter in the last cell
        // stores the defect.
        for (int i = 0; i < 4; ++i)
            press(defects()->view(), Qt::Key_Return);
        QVERIFY(!f.dm->ZavadyTable.isEditing());
    }

private slots:
    void cleanup()
    {
        window.reset();
        f.tearDownRegister();
    }

    // Opening: the defects follow the current protocol, the first protocol is current, the focus is in
    // the protocol grid; closing puts the shared components back.
    void openingAndClosing()
    {
        f.setUpRegister();
        open();
        QCOMPARE(window->windowTitle(), QStringLiteral("Ruruzu dizevu - dle protokolu"));
        QCOMPARE(f.dm->ZavadyTable.masterSource(), &protokol());
        QCOMPARE(protokol().fieldByName(QStringLiteral("CISLO")).asString(), QStringLiteral("10"));
        QVERIFY(protocols()->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(columnTexts(defects(), QStringLiteral("KM")), (QStringList{"3,2", "12", "5,5"}));
        QCOMPARE(window->Timer1->interval(), 240000);
        QVERIFY(window->Timer1->isActive());
        QCOMPARE(window->DBStatusLabel1->text(), QStringLiteral("1 / 3"));
        QCOMPARE(window->DBStatusLabel3->text(), QStringLiteral("1 / 3"));

        clickButton(window->BitBtn1);
        QVERIFY(!window->isVisible());
        QCOMPARE(f.dm->ZavadyTable.masterSource(), nullptr);
        QCOMPARE(f.dm->ZavadyTable.recordCount(), 5);
        QVERIFY(!f.dm->SilniceVTable.isFiltered());
        QCOMPARE(f.dm->ProtokolTable.viewOrder(), QList<SortKey>());
        QCOMPARE(f.ui.texts(), QStringList());
    }

    // A patroller writes a new protocol and two defects by keyboard: the new-item row's defaults, the
    // key and the derived fields, the defects carrying the protocol's key, the section and type rules,
    // and PZ raised by two when the focus goes back to the protocols, not before.
    void wholeProtocolByKeyboard()
    {
        f.setUpRegister();
        open();
        const QDate today = QDate(2024, 6, 14);
        clickCell(protocols(), 0, QStringLiteral("OS"));
        type(protocols()->view(), QStringLiteral("01"));
        QCOMPARE(protokol().state(), DataSetState::Insert);
        // The defaults of a new protocol show in its row while the centre is still being typed.
        QCOMPARE(protokol().fieldByName(QStringLiteral("CISLO")).asString(), QStringLiteral("0"));
        QCOMPARE(protokol().fieldByName(QStringLiteral("OKRUH")).asString(), QStringLiteral("0"));
        QCOMPARE(protokol().fieldByName(QStringLiteral("DATUM")).asDate(), today);
        QCOMPARE(protokol().fieldByName(QStringLiteral("PZ")).asInteger(), 0);
        QCOMPARE(protokol().fieldByName(QStringLiteral("PN")).asInteger(), 0);
        QCOMPARE(cell(protocols(), 0, QStringLiteral("CISLO")), QStringLiteral("0"));
        QCOMPARE(cell(protocols(), 0, QStringLiteral("DATUM")), QStringLiteral("14.6.2024"));
        press(protocols()->view(), Qt::Key_Return);
        QCOMPARE(protocols()->currentColumn(), protocols()->columnOf(QStringLiteral("CISLO")));
        type(protocols()->view(), QStringLiteral("12"));
        press(protocols()->view(), Qt::Key_Return);
        type(protocols()->view(), QStringLiteral("13.6.2024"));
        press(protocols()->view(), Qt::Key_Return);
        type(protocols()->view(), QStringLiteral("0105"));
        press(protocols()->view(), Qt::Key_Return);
        type(protocols()->view(), QStringLiteral("Novák"));
        press(protocols()->view(), Qt::Key_Return);
        QCOMPARE(f.ui.texts(), QStringList());
        QCOMPARE(f.count(QStringLiteral("Protokol")), 3); // not stored yet

        // Into the defects: the protocol is stored, the sections are those of its district.
        clickCell(defects(), 0, QStringLiteral("PORADI"));
        QCOMPARE(
            f.count(QStringLiteral("Protokol"), QStringLiteral("CISLO='12' AND OS='01' AND OKRUH='0105' "
                                                               "AND DATUM='2024-06-13' AND JMENO='Novák'")),
            1);
        QVERIFY(f.dm->SilniceVTable.isFiltered());
        QCOMPARE(f.dm->SilniceVTable.recordCount(), 3);
        typeDefect(QStringLiteral("2"), QStringLiteral("4,5"), QStringLiteral("u mostu"),
                   QStringLiteral("100"));
        typeDefect(QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("obec"), QStringLiteral("200"));
        QCOMPARE(f.ui.texts(), QStringList());
        // The defects are in the grid; the protocol's count is not touched while the person is in them.
        QCOMPARE(columnTexts(defects(), QStringLiteral("Silnicee")), (QStringList{"II/602", "III/4057"}));
        QCOMPARE(protokol().fieldByName(QStringLiteral("PZ")).asInteger(), 0);
        QCOMPARE(storedPz(QStringLiteral("12")), 0);

        // Back to the protocols: PZ and PN count both defects.
        const int row = rowWith(protocols(), QStringLiteral("CISLO"), QStringLiteral("12"));
        clickCell(protocols(), row, QStringLiteral("JMENO"));
        QCOMPARE(cell(protocols(), row, QStringLiteral("PZ")), QStringLiteral("2"));
        QCOMPARE(cell(protocols(), row, QStringLiteral("PN")), QStringLiteral("2"));
        QVERIFY(!f.dm->SilniceVTable.isFiltered());
        clickButton(window->BitBtn1);
        QVERIFY(!window->isVisible());
        QCOMPARE(storedPz(QStringLiteral("12")), 2);
        QCOMPARE(f.count(QStringLiteral("Zavady"),
                         QStringLiteral("CISLO='12' AND OS='01' AND DATUM='2024-06-13' AND OKRUH='0105'")),
                 2);
        // Section and type rules of the data module acted on the typed defects.
        QCOMPARE(f.value(QStringLiteral("SELECT SILNICE || '|' || ZAVADA || '|' || USEK FROM Zavady "
                                        "WHERE CISLO='12' AND PORADI=2"))
                     .toString(),
                 QStringLiteral("II/602|Výtluk|u mostu"));
        QCOMPARE(f.value(QStringLiteral("SELECT KM FROM Zavady WHERE CISLO='12' AND PORADI=2")).toDouble(),
                 4.5);
        QCOMPARE(f.ui.texts(), QStringList());
    }

    void keyCellCleared_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("placeholder");
        QTest::newRow("centre") << "OS"
                                << "Zadejte OS !*"
                                << "..";
        QTest::newRow("number") << "CISLO"
                                << "Zadejte číslo protokolu !*"
                                << "0";
        QTest::newRow("district") << "OKRUH"
                                  << "Zadejte Okruh !*"
                                  << "..";
    }

    // Clearing a key cell tells the person and puts the placeholder in; editing goes on. Blanks alone
    // are no key either. After the window the data module's fields have no such check.
    void keyCellCleared()
    {
        QFETCH(QString, field);
        QFETCH(QString, message);
        QFETCH(QString, placeholder);
        f.setUpRegister();
        open();
        const int row = rowWith(protocols(), QStringLiteral("CISLO"), QStringLiteral("11"));
        retype(protocols(), row, field, QString());
        press(protocols()->view(), Qt::Key_Return);
        QCOMPARE(f.ui.texts(), QStringList{message});
        QCOMPARE(f.ui.calls.first().kind, QStringLiteral("information"));
        QCOMPARE(protokol().state(), DataSetState::Edit);
        QCOMPARE(protokol().fieldByName(field).asString(), placeholder);
        QCOMPARE(cell(protocols(), row, field), placeholder);
        // Editing goes on in the next cell.
        QCOMPARE(protocols()->currentColumn(), protocols()->columnOf(field) + 1);

        f.ui.clear();
        const int again = rowWith(protocols(), field, placeholder);
        retype(protocols(), again, field, QStringLiteral("   "));
        press(protocols()->view(), Qt::Key_Return);
        QCOMPARE(f.ui.texts(), QStringList{message});

        f.ui.clear();
        clickButton(window->BitBtn1);
        QVERIFY(!window->isVisible());
        window.reset();
        protokol().first();
        protokol().edit();
        protokol().fieldByName(field).setValue(QVariant());
        QVERIFY(protokol().fieldByName(field).isNull());
        protokol().cancel();
        QCOMPARE(f.ui.texts(), QStringList());
    }

    // A text in the date cell that is no date becomes today; an empty one is the data module's business.
    void dateThatIsNoDate()
    {
        f.setUpRegister();
        open();
        const int row = rowWith(protocols(), QStringLiteral("CISLO"), QStringLiteral("11"));
        retype(protocols(), row, QStringLiteral("DATUM"), QStringLiteral("31.2.x"));
        press(protocols()->view(), Qt::Key_Return);
        QCOMPARE(f.ui.texts(), QStringList());
        QCOMPARE(protokol().fieldByName(QStringLiteral("DATUM")).asDate(), QDate(2024, 6, 14));
        retype(protocols(), row, QStringLiteral("DATUM"), QString());
        press(protocols()->view(), Qt::Key_Return);
        QCOMPARE(f.ui.texts(), QStringList{QStringLiteral("      Zadejte datum !!!      ")});
        QCOMPARE(protokol().fieldByName(QStringLiteral("DATUM")).asDate(), QDate(2024, 6, 14));
    }

    // Moving into the defects of a protocol of district 0105 offers the sections of 0105 only, in the
    // list the cell opens; leaving the defects offers all again.
    void sectionListOfTheDistrict()
    {
        f.setUpRegister();
        open();
        goToProtocol(QStringLiteral("20"));
        QVERIFY(!f.dm->SilniceVTable.isFiltered());
        clickCell(defects(), 1, QStringLiteral("KM"));
        QCOMPARE(f.dm->SilniceVTable.filter(), QStringLiteral("Okruh='0201'"));
        QCOMPARE(f.dm->SilniceVTable.recordCount(), 1);
        goToProtocol(QStringLiteral("10"));
        QVERIFY(!f.dm->SilniceVTable.isFiltered());
        QCOMPARE(f.dm->SilniceVTable.recordCount(), 5);
        clickCell(defects(), 1, QStringLiteral("PORADI"));
        press(defects()->view(), Qt::Key_F2);
        auto *box = qobject_cast<LookupBox *>(QApplication::focusWidget()->parentWidget()
                                                  ? QApplication::focusWidget()->parentWidget()
                                                  : QApplication::focusWidget());
        if (!box)
            box = qobject_cast<LookupBox *>(QApplication::focusWidget());
        QVERIFY(box);
        QStringList offered;
        for (int i = 0; i < box->count(); ++i)
            offered << box->itemText(i);
        QCOMPARE(offered, (QStringList{"1", "2", "3"}));
        press(defects()->view(), Qt::Key_Escape);
        QCOMPARE(f.ui.texts(), QStringList());
    }

    // Deleting a defect leaves PZ as it was until the focus leaves the defects.
    void deletedDefectCountedOnLeaving()
    {
        f.setUpRegister();
        open();
        goToProtocol(QStringLiteral("10"));
        clickCell(defects(), 1, QStringLiteral("USEK"));
        press(defects()->view(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(f.count(QStringLiteral("Zavady"), QStringLiteral("CISLO='10'")), 2);
        QCOMPARE(columnTexts(defects(), QStringLiteral("KM")).size(), 2);
        QCOMPARE(protokol().fieldByName(QStringLiteral("PZ")).asInteger(), 3);
        QCOMPARE(storedPz(QStringLiteral("10")), 3);
        goToProtocol(QStringLiteral("10"), QStringLiteral("OSP"));
        QCOMPARE(protokol().fieldByName(QStringLiteral("PZ")).asInteger(), 2);
        QCOMPARE(f.ui.texts(), QStringList());
    }

    void recountAll_data()
    {
        QTest::addColumn<QString>("userFilter");
        QTest::addColumn<QStringList>("recounted");
        QTest::addColumn<QString>("last");
        QTest::newRow("every protocol") << "" << QStringList{"10", "11", "20"} << "20";
        QTest::newRow("the user's centre") << "OS='01'" << QStringList{"10", "11"} << "11";
    }

    // "Přepočet závad": every protocol the window shows gets its counts, three beeps, the last one is
    // current; protocols outside the user's filter stay as they were.
    void recountAll()
    {
        QFETCH(QString, userFilter);
        QFETCH(QStringList, recounted);
        QFETCH(QString, last);
        f.setUpRegister();
        f.db().exec(QStringLiteral("UPDATE Protokol SET PZ = 9, PN = 9"));
        f.insertDefect("11", "01", RecordingFixture::day(10, 5), "0106", 1, 1.0, QVariant());
        f.db().notifyChanged(QStringLiteral("Protokol"));
        if (!userFilter.isEmpty()) {
            protokol().setFilter(userFilter);
            protokol().setFiltered(true);
        }
        open();
        clickButton(window->SpeedButton15);
        QCOMPARE(f.ui.beeps, 3);
        QCOMPARE(protokol().fieldByName(QStringLiteral("CISLO")).asString(), last);
        const QMap<QString, QPair<int, int>> counts{{"10", {3, 2}}, {"11", {1, 0}}, {"20", {2, 2}}};
        for (const QString &cislo : {QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("20")}) {
            const bool done = recounted.contains(cislo);
            QCOMPARE(storedPz(cislo), done ? counts[cislo].first : 9);
            QCOMPARE(storedPn(cislo), done ? counts[cislo].second : 9);
        }
        QCOMPARE(cell(protocols(), rowWith(protocols(), QStringLiteral("CISLO"), QStringLiteral("10")),
                      QStringLiteral("PZ")),
                 QStringLiteral("3"));
        QCOMPARE(f.ui.texts(), QStringList());
    }

    // The footer: number of protocols and the sums of PN and PZ, as the grid shows them.
    void footerSummaries()
    {
        f.setUpRegister();
        open();
        // The grid names the kind of each summary before its figure.
        QTRY_COMPARE(protocols()->footerText(protocols()->columnOf(QStringLiteral("CISLO"))),
                     QStringLiteral("Počet: 3"));
        QCOMPARE(protocols()->footerText(protocols()->columnOf(QStringLiteral("PZ"))),
                 QStringLiteral("Součet: 5"));
        QCOMPARE(protocols()->footerText(protocols()->columnOf(QStringLiteral("PN"))),
                 QStringLiteral("Součet: 4"));
        // A protocol typed and stored counts at once.
        clickCell(protocols(), 0, QStringLiteral("CISLO"));
        type(protocols()->view(), QStringLiteral("50"));
        press(protocols()->view(), Qt::Key_Return);
        clickCell(defects(), 0, QStringLiteral("PORADI"));
        QTRY_COMPARE(protocols()->footerText(protocols()->columnOf(QStringLiteral("CISLO"))),
                     QStringLiteral("Počet: 4"));
    }

    // Totals of a large register show whole, with their labels: seven digits in each footer.
    void footersShowLargeTotalsWhole()
    {
        f.setUpRegister();
        f.db().exec(QStringLiteral("UPDATE Protokol SET PZ = 3333333, PN = 3333333"));
        open();
        DataGrid *grid = protocols();
        auto *footer = grid->findChild<GridFooter *>(QStringLiteral("gridFooter"));
        QVERIFY(footer);
        for (const char *field : {"PZ", "PN"}) {
            const int c = grid->columnOf(QString::fromLatin1(field));
            QTRY_COMPARE(grid->footerText(c), QStringLiteral("Součet: 9") + QChar(0xA0) +
                                                  QStringLiteral("999") + QChar(0xA0) +
                                                  QStringLiteral("999"));
            QCOMPARE(footer->shownText(c), grid->footerText(c));
        }
        // A register of over a million protocols: the count as the footer writes it.
        const int cislo = grid->columnOf(QStringLiteral("CISLO"));
        const QString million =
            summaryText(qlonglong(1234567), SummaryKind::Count, FieldType::Text, QStringLiteral("###0"));
        QVERIFY(million.startsWith(QStringLiteral("Počet: 1")));
        footer->setTexts({{cislo, million}});
        QCOMPARE(footer->shownText(cislo), million);
    }

    void printProtocol_data()
    {
        QTest::addColumn<bool>("landscape");
        QTest::newRow("portrait") << false;
        QTest::newRow("landscape") << true;
    }

    // A protocol's print holds its own defects only, by district, section, km and date; the window comes
    // back to the same protocol and the query is closed afterwards.
    void printProtocol()
    {
        QFETCH(bool, landscape);
        f.setUpRegister();
        // Another protocol of the same number and centre, a day later: its defects stay out.
        f.insertProtocol("10", "01", RecordingFixture::day(4, 5), "0105", 1, 1);
        f.insertDefect("10", "01", RecordingFixture::day(4, 5), "0105", 1, 0.5, false);
        open();
        goToProtocol(QStringLiteral("10"));
        QStringList printed;
        f.previewer.onShow = [&](ReportDocument &) {
            Query &q = f.dm->ZavadyQuery;
            for (q.first(); !q.eof(); q.next())
                printed << q.fieldByName(QStringLiteral("PORADI")).asString() + QLatin1Char('/') +
                               q.fieldByName(QStringLiteral("KM")).asString();
        };
        clickButton(landscape ? window->SpeedButton13 : window->SpeedButton9);
        QCOMPARE(f.previewer.templates.size(), 1);
        QVERIFY(f.previewer.templates.first().endsWith(landscape ? "frf/Protokol-A3Q.frf"
                                                                 : "frf/Protokol-A4Q.frf"));
        QCOMPARE(printed, (QStringList{"1/3.2", "1/12", "2/5.5"}));
        QCOMPARE(f.dm->ZavadyQuery.filter(),
                 QStringLiteral("Cislo='10' AND OS='01' AND OKRUH='0105' AND Datum='3.5.2024'"));
        QVERIFY(!f.dm->ZavadyQuery.isActive());
        QCOMPARE(protokol().fieldByName(QStringLiteral("DATUM")).asDate(), RecordingFixture::day(3, 5));
        QCOMPARE(f.ui.texts(), QStringList());
    }

    // The list of protocols is report 7; the current protocol stays current.
    void printList()
    {
        f.setUpRegister();
        open();
        goToProtocol(QStringLiteral("11"));
        f.previewer.onShow = [&](ReportDocument &) { protokol().first(); };
        clickButton(window->SpeedButton1);
        QCOMPARE(f.previewer.templates.size(), 1);
        QVERIFY(f.previewer.templates.first().endsWith("frf/Protokol-P.frf"));
        QCOMPARE(protokol().fieldByName(QStringLiteral("CISLO")).asString(), QStringLiteral("11"));
    }

    // The periodic save stores a record while its cell's editor is still open, and shows others' work.
    void periodicSavePostsHalfTyped()
    {
        f.setUpRegister();
        open(100);
        QCOMPARE(window->Timer1->interval(), 100);
        QVERIFY(window->Timer1->isActive());
        // The next tick comes once the person is in the middle of the cell.
        window->Timer1->stop();
        goToProtocol(QStringLiteral("11"));
        press(protocols()->view(), Qt::Key_F2);
        type(protocols()->view(), QStringLiteral("Mal"));
        QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        // Another workstation adds a protocol meanwhile.
        f.insertProtocol("30", "02", RecordingFixture::day(5, 5), "0201", 0, 0);
        window->Timer1->start();
        QTRY_COMPARE(f.value(QStringLiteral("SELECT JMENO FROM Protokol WHERE CISLO='11'")).toString(),
                     QStringLiteral("Mal"));
        QTRY_VERIFY(rowWith(protocols(), QStringLiteral("CISLO"), QStringLiteral("30")) >= 0);
        QCOMPARE(f.ui.texts(), QStringList());
    }

    // Closing while a defect is being typed stores the defect, counts it, and stores the protocol.
    void closingWithDefectInEdit()
    {
        f.setUpRegister();
        open();
        goToProtocol(QStringLiteral("11"));
        type(protocols()->view(), QStringLiteral("Malý"));
        press(protocols()->view(), Qt::Key_Return);
        clickCell(defects(), 0, QStringLiteral("PORADI"));
        type(defects()->view(), QStringLiteral("1"));
        press(defects()->view(), Qt::Key_Return);
        press(defects()->view(), Qt::Key_Return);
        type(defects()->view(), QStringLiteral("7"));
        QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        clickButton(window->BitBtn1);
        QVERIFY(!window->isVisible());
        QCOMPARE(f.ui.texts(), QStringList());
        QCOMPARE(f.value(QStringLiteral("SELECT KM FROM Zavady WHERE CISLO='11'")).toDouble(), 7.0);
        QCOMPARE(f.value(QStringLiteral("SELECT JMENO FROM Protokol WHERE CISLO='11'")).toString(),
                 QStringLiteral("Malý"));
        QCOMPARE(storedPz(QStringLiteral("11")), 1);
        QCOMPARE(storedPn(QStringLiteral("11")), 1); // a new defect starts not removed
        QVERIFY(!protokol().isEditing());
        QVERIFY(!f.dm->ZavadyTable.isEditing());
    }

    void duplicateRefused_data()
    {
        QTest::addColumn<QString>("via");
        QTest::addColumn<bool>("boxes");
        for (const bool boxes : {false, true})
            for (const char *via :
                 {"leaving the grid", "navigator", "next protocol", "periodic save", "print", "close"})
                if (!boxes || qstrcmp(via, "leaving the grid") != 0)
                    QTest::newRow(qPrintable(QString::fromLatin1(via) +
                                             (boxes ? QStringLiteral(", real boxes") : QString())))
                        << via << boxes;
    }

    // A new protocol with the key of an existing one is refused once with the data module's warning,
    // wherever the post comes from, also when the box takes the focus from the window meanwhile, and
    // stays in editing with what was typed.
    void duplicateRefused()
    {
        QFETCH(QString, via);
        QFETCH(bool, boxes);
        f.setUpRegister();
        QWidget mainWindow;
        if (boxes) {
            mainWindow.resize(400, 300);
            mainWindow.show();
            showMessagesAsBoxes(f.ui, &mainWindow);
        }
        open();
        // A new protocol with the key of protocol 10, typed into the new-item row.
        clickCell(protocols(), 0, QStringLiteral("OS"));
        for (const QString &typed : {QStringLiteral("01"), QStringLiteral("10"), QStringLiteral("3.5.2024"),
                                     QStringLiteral("0105"), QStringLiteral("Kopie")}) {
            type(protocols()->view(), typed);
            press(protocols()->view(), Qt::Key_Return);
        }
        QCOMPARE(f.ui.texts(), QStringList());

        if (via == QLatin1String("leaving the grid"))
            clickCell(defects(), 1, QStringLiteral("KM"));
        else if (via == QLatin1String("navigator"))
            clickButton(window->DBNavigator1->button(DBNavigator::Post));
        else if (via == QLatin1String("next protocol"))
            press(protocols()->view(), Qt::Key_Down);
        else if (via == QLatin1String("periodic save")) {
            // One tick: every tick would tell it again.
            window->Timer1->setSingleShot(true);
            window->Timer1->start(50);
            QTRY_VERIFY(!f.ui.texts().isEmpty());
        } else if (via == QLatin1String("print"))
            clickButton(window->SpeedButton9);
        else if (via == QLatin1String("close"))
            clickButton(window->BitBtn1);
        if (boxes) {
            // The person comes back to the window after the box.
            QTest::qWait(50);
            QApplication::setActiveWindow(window.get());
            QVERIFY(QTest::qWaitForWindowActive(window.get()));
            settle();
        }

        QCOMPARE(f.ui.texts(), QStringList{Duplicate});
        QCOMPARE(f.ui.calls.first().kind, QStringLiteral("warning"));
        QCOMPARE(protokol().state(), DataSetState::Insert);
        QCOMPARE(protokol().fieldByName(QStringLiteral("CISLO")).asString(), QStringLiteral("10"));
        QCOMPARE(protokol().fieldByName(QStringLiteral("JMENO")).asString(), QStringLiteral("Kopie"));
        QCOMPARE(f.count(QStringLiteral("Protokol")), 3);
        QVERIFY(window->isVisible());
        QVERIFY(f.previewer.templates.isEmpty());
        QVERIFY(protocols()->isAncestorOf(QApplication::focusWidget()) ||
                via != QLatin1String("leaving the grid"));
        QTRY_VERIFY(protocols()->isAncestorOf(QApplication::focusWidget()) ||
                    via != QLatin1String("leaving the grid"));

        // Corrected, it is stored and the window closes.
        f.ui.clear();
        f.ui.whileShown = nullptr;
        protokol().fieldByName(QStringLiteral("CISLO")).setValue(QStringLiteral("12"));
        clickButton(window->BitBtn1);
        QVERIFY(!window->isVisible());
        QCOMPARE(f.ui.texts(), QStringList());
        QCOMPARE(f.count(QStringLiteral("Protokol"),
                         QStringLiteral("CISLO='12' AND OKRUH='0105' AND JMENO='Kopie'")),
                 1);
    }

    void userFilterBoundsProtocols_data()
    {
        QTest::addColumn<bool>("newProtocol");
        QTest::newRow("new protocol of another centre") << true;
        QTest::newRow("protocol moved to another centre") << false;
    }

    // A user whose data filter is OS='01' cannot store a protocol of centre 02: it would vanish from the
    // list and leave another protocol current, under which the next defect would go. It is refused with
    // a message naming the filter and stays current in editing; no defect can be added under it until
    // it is corrected.
    void userFilterBoundsProtocols()
    {
        QFETCH(bool, newProtocol);
        f.setUpRegister();
        f.dm->ApplyUserFilter(QStringLiteral("OS='01'"));
        open();
        if (newProtocol) {
            clickCell(protocols(), 0, QStringLiteral("OS"));
            for (const QString &typed :
                 {QStringLiteral("02"), QStringLiteral("12"), QStringLiteral("3.5.2024"),
                  QStringLiteral("0201"), QStringLiteral("Cizí")}) {
                type(protocols()->view(), typed);
                press(protocols()->view(), Qt::Key_Return);
            }
        } else {
            retype(protocols(), rowWith(protocols(), QStringLiteral("CISLO"), QStringLiteral("11")),
                   QStringLiteral("OS"), QStringLiteral("02"));
            press(protocols()->view(), Qt::Key_Return);
        }
        const QString cislo = newProtocol ? QStringLiteral("12") : QStringLiteral("11");
        QCOMPARE(f.ui.texts(), QStringList());
        // Leaving the protocols for the defects posts the protocol.
        clickCell(defects(), 0, QStringLiteral("KM"));
        // Told once why the protocol is not stored; the defect grid, which has no protocol to add a
        // defect to, may say so after it.
        const QStringList errors = f.ui.texts(QStringLiteral("error"));
        QVERIFY(!errors.isEmpty());
        QVERIFY2(errors.first().contains(QStringLiteral("OS='01'")), qPrintable(errors.first()));
        QCOMPARE(errors.filter(QStringLiteral("OS='01'")).size(), 1);
        QCOMPARE(errors.filter(QStringLiteral("Protokol není uložen")).size(), errors.size() - 1);
        QCOMPARE(protokol().state(), newProtocol ? DataSetState::Insert : DataSetState::Edit);
        QCOMPARE(protokol().fieldByName(QStringLiteral("CISLO")).asString(), cislo);
        QCOMPARE(protokol().fieldByName(QStringLiteral("OS")).asString(), QStringLiteral("02"));
        QCOMPARE(f.count(QStringLiteral("Protokol"), QStringLiteral("OS = '02'")), 1);
        QTRY_VERIFY(protocols()->isAncestorOf(QApplication::focusWidget()));

        // A defect cannot go in under a protocol that is not stored.
        f.ui.clear();
        QVERIFY_THROWS_EXCEPTION(EngineError, f.dm->ZavadyTable.append());
        QCOMPARE(f.dm->ZavadyTable.state(), DataSetState::Browse);
        QCOMPARE(f.count(QStringLiteral("Zavady")), 5);

        // Corrected to the user's own centre, it is stored and stays current.
        retype(protocols(), protocols()->view()->currentIndex().row(), QStringLiteral("OS"),
               QStringLiteral("01"));
        press(protocols()->view(), Qt::Key_Return);
        clickButton(window->DBNavigator1->button(DBNavigator::Post));
        QCOMPARE(f.ui.texts(), QStringList());
        QCOMPARE(f.count(QStringLiteral("Protokol"),
                         QStringLiteral("CISLO = '") + cislo + QStringLiteral("' AND OS = '01'")),
                 1);
        QCOMPARE(protokol().fieldByName(QStringLiteral("CISLO")).asString(), cislo);
        QCOMPARE(cell(protocols(), protocols()->view()->currentIndex().row(), QStringLiteral("CISLO")),
                 cislo);
    }

    // A protocol's new key carries its defects along; the defect grid shows them under it at once and
    // they can be edited without being taken for another user's change.
    void keyChangeKeepsDefectsShown()
    {
        f.setUpRegister();
        open();
        retype(protocols(), rowWith(protocols(), QStringLiteral("CISLO"), QStringLiteral("20")),
               QStringLiteral("CISLO"), QStringLiteral("21"));
        press(protocols()->view(), Qt::Key_Return);
        clickButton(window->DBNavigator1->button(DBNavigator::Post));
        QCOMPARE(protokol().fieldByName(QStringLiteral("CISLO")).asString(), QStringLiteral("21"));
        QCOMPARE(f.count(QStringLiteral("Zavady"), QStringLiteral("CISLO = '21'")), 2);
        QCOMPARE(columnTexts(defects(), QStringLiteral("KM")), (QStringList{"1", "2"}));
        retype(defects(), rowWith(defects(), QStringLiteral("KM"), QStringLiteral("2")), QStringLiteral("KM"),
               QStringLiteral("9"));
        press(defects()->view(), Qt::Key_Return);
        clickButton(window->DBNavigator2->button(DBNavigator::Post));
        QCOMPARE(f.ui.texts(), QStringList());
        QCOMPARE(f.count(QStringLiteral("Zavady"), QStringLiteral("CISLO = '21' AND KM = 9")), 1);
    }

    void lockedCellThenClose_data()
    {
        QTest::addColumn<bool>("altZ");
        QTest::addColumn<bool>("stillLocked");
        QTest::newRow("Zavřít, lock gone") << false << false;
        QTest::newRow("Alt+Z, lock gone") << true << false;
        QTest::newRow("Zavřít, still locked") << false << true;
        QTest::newRow("Alt+Z, still locked") << true << true;
    }

    // Another workstation holds the data locked while a cell is typed: the cell is refused with the
    // engine's message and its editor keeps the text. Closing stores it once the lock is gone; while
    // the lock holds, closing says so again and keeps the window. It never does nothing without a word.
    void lockedCellThenClose()
    {
        QFETCH(bool, altZ);
        QFETCH(bool, stillLocked);
        f.setUpRegister();
        // Stands in for the lock: the cell's value is refused as a locked table refuses it.
        bool locked = true;
        f.dm->ProtokolTable.fieldByName(QStringLiteral("JMENO")).onValidate = [&locked](Field &, QVariant &) {
            if (locked)
                throw EngineError(
                    ErrorCode::Busy,
                    QStringLiteral("Data jsou právě zamčena jinou stanicí. Zkuste to prosím znovu."));
        };
        open();
        retype(protocols(), rowWith(protocols(), QStringLiteral("CISLO"), QStringLiteral("11")),
               QStringLiteral("JMENO"), QStringLiteral("Malý"));
        press(protocols()->view(), Qt::Key_Return);
        QCOMPARE(f.ui.texts(QStringLiteral("error")).size(), 1);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("Malý"));

        locked = stillLocked;
        if (altZ)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::AltModifier);
        else
            clickButton(window->BitBtn1);
        if (stillLocked) {
            QTRY_COMPARE(f.ui.texts(QStringLiteral("error")).size(), 2);
            QTest::qWait(200);
            QVERIFY(window->isVisible());
            QCOMPARE(f.ui.texts(QStringLiteral("error")).size(), 2);
            QCOMPARE(QApplication::focusWidget(), editor);
            locked = false;
            clickButton(window->BitBtn1);
        }
        QTRY_VERIFY(!window->isVisible());
        QCOMPARE(f.ui.texts(QStringLiteral("error")).size(), stillLocked ? 2 : 1);
        QCOMPARE(f.value(QStringLiteral("SELECT JMENO FROM Protokol WHERE CISLO = '11'")).toString(),
                 QStringLiteral("Malý"));
        f.dm->ProtokolTable.fieldByName(QStringLiteral("JMENO")).onValidate = nullptr;
    }

    // At level 1 the tables are read-only: typing changes nothing, leaving the defects recounts
    // nothing, the recount of all changes nothing and still beeps.
    void levelOneChangesNothing()
    {
        f.setUpRegister(1);
        f.db().exec(QStringLiteral("UPDATE Protokol SET PZ = 9"));
        f.db().notifyChanged(QStringLiteral("Protokol"));
        open();
        goToProtocol(QStringLiteral("10"));
        type(protocols()->view(), QStringLiteral("X"));
        press(protocols()->view(), Qt::Key_Return);
        clickCell(defects(), 1, QStringLiteral("KM"));
        goToProtocol(QStringLiteral("11"));
        clickButton(window->SpeedButton15);
        QCOMPARE(f.ui.beeps, 3);
        clickButton(window->BitBtn1);
        QVERIFY(!window->isVisible());
        QCOMPARE(f.ui.texts(), QStringList());
        QCOMPARE(f.count(QStringLiteral("Protokol"), QStringLiteral("PZ = 9")), 3);
        QCOMPARE(f.count(QStringLiteral("Protokol"), QStringLiteral("JMENO IS NOT NULL")), 0);
    }

    // The export proposes its names; a chosen file is written and opened, a cancelled dialog writes
    // nothing.
    void exportGrids()
    {
        f.setUpRegister();
        struct ExportUi : ScriptedUi
        {
            QString chooseSaveFile(const QString &title, const QString &dir, const QString &filter) override
            {
                proposals << QFileInfo(dir).fileName();
                return ScriptedUi::chooseSaveFile(title, dir, filter);
            }
            QStringList proposals;
        } ui;
        window = std::make_unique<TZavadyForm>(*f.dm, ui, f.tisk.get(), nullptr);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QString path = f.dir->filePath(QStringLiteral("protokoly.xlsx"));
        ui.paths.enqueue(path);
        ui.paths.enqueue(QString());
        clickButton(window->SpeedButton2);
        clickButton(window->SpeedButton10);
        QCOMPARE(ui.proposals, (QStringList{"Seznam protokolu.xlsx", "Závady.xlsx"}));
        QVERIFY(QFileInfo(path).size() > 0);
        QCOMPARE(ui.texts(QStringLiteral("open")), QStringList{path});
        QCOMPARE(QDir(f.dir->path()).entryList({QStringLiteral("*.xlsx")}), QStringList{"protokoly.xlsx"});
    }
};

QTEST_MAIN(tst_Entry)
#include "tst_entry.moc"
