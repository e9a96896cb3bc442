// The report commands of the "&Tisky" menu as a person runs them on generated data: the defect-type
// selection (T5 to T7, T3, T4), the period window (S1 to S3), the district dialog (T1) and the road
// dialog (T2 to T4). Each print is checked against the defects that SQL written here selects.

#include "CommandFixture.h"
#include "DataGrid.h"
#include "DateEdit.h"
#include "GridView.h"
#include "LookupCombo.h"
#include "ReportCommands.h"
#include "ReportFixture.h"
#include "TDruhVForm.h"
#include "TObdobiForm.h"
#include "TTiskPForm.h"
#include "TTiskSForm.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace lerk;
using namespace lerk::test;

namespace {

// Returns the widget that has keyboard focus, or the given fallback when none has it, so a key
// event always has a receiver.
QWidget *focused(QWidget *fallback)
{
    return QApplication::focusWidget() ? QApplication::focusWidget() : fallback;
}

// Processing events after the click lets the slots and repaints it triggers run before the caller
// checks any state.
void click(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton);
    QCoreApplication::processEvents();
}

// Ticks the types in the selection window as a person does: a click on the type's Výběr cell, then Space.
void tick(QDialog &window, const QStringList &codes)
{
    // Ticks one code at a time, then confirms the window once all of them are ticked; a code
    // missing from the grid fails the test with that code as the message.
    auto *grid = CommandFixture::child<DataGrid>(window, "cxGrid1");
    DataSet *types = grid->dataSet();
    const int vyber = grid->columnOf(QStringLiteral("Vyber"));
    for (const QString &code : codes) {
        // Scans every grid row for the code in column DRUH; the last matching row wins, and -1
        // means the code is not listed.
        int row = -1;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->model()
                    ->data(grid->model()->index(r, grid->columnOf(QStringLiteral("DRUH"))))
                    .toString() == code)
                row = r;
        QVERIFY2(row >= 0, qPrintable(code));
        const QModelIndex index = grid->model()->index(row, vyber);
        // Scrolling first keeps the cell's visual rectangle inside the viewport; otherwise the
        // click could land off the visible rows.
        grid->view()->scrollTo(index);
        QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->view()->visualRect(index).center());
        QCoreApplication::processEvents();
        // Depending on the grid, the click may only make the record current or may already tick
        // it. Space is sent only while Vyber is still false, so a second toggle never unticks it
        // again.
        if (!types->fieldByName(QStringLiteral("Vyber")).asBoolean())
            QTest::sendKeyEvent(QTest::Click, focused(grid->view()), Qt::Key_Space, QStringLiteral(" "),
                                Qt::NoModifier);
        QCoreApplication::processEvents();
        // Checks the dataset field of the current record rather than the painted cell, so the tick
        // must have reached the data.
        QVERIFY2(types->fieldByName(QStringLiteral("Vyber")).asBoolean(), qPrintable(code));
    }
    // BitBtn1 closes the selection window; the command then goes on to print with the ticked
    // types.
    click(CommandFixture::child<QPushButton>(window, "BitBtn1"));
}

// Select-all and Delete clear the old value first, so the typed text replaces it instead of being
// appended. An empty text leaves the field empty.
void typeDate(DateEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Builds the SQL type condition independently of the report. For example, {"002","005"} gives
// "DRUH IN ('002','005')". An empty list would give "DRUH IN ()", so callers add it only when
// codes are ticked.
QString inList(const QStringList &codes)
{
    QStringList marks;
    for (const QString &c : codes)
        marks << QStringLiteral("'%1'").arg(c);
    return QStringLiteral("DRUH IN (%1)").arg(marks.join(QLatin1Char(',')));
}

// These are the names that menuItem and runCommand look commands up by. The visible captions are
// checked separately in itemsAreTheirMenuEntries.
const QString T5 = QStringLiteral("T5SeznamneodstrannchzvaddletypuItda1");
const QString T6 = QStringLiteral("T6SeznamneodstrannchzvaddletypuIItda1");
const QString T7 = QStringLiteral("T7SeznamneodstrannchzvaddletypuIIItda1");
const QString S1 = QStringLiteral("S1SeznamodstrannchzvadzaobdobItda1");
const QString S2 = QStringLiteral("S2SeznamodstrannchzvadzaobdobIItda1");
const QString S3 = QStringLiteral("S3SeznamodstrannchzvadzaobdobIIItda1");
const QString T1 = QStringLiteral("T1Tiskneodstrannchzvadokruh1");
const QString T2 = QStringLiteral("T2Silniceneodstrannzvadydlepoad1");
const QString T3 = QStringLiteral("T3Silniceneodstrannzvadydlepoadatypu1");
const QString T4 = QStringLiteral("T4Silnicevechnyzvadydlepoadatypu1");

} // namespace

// Every test goes through the fixture f. start loads the generated data with a user filter.
// f.scripts maps a form's class name to a lambda that plays the person in that dialog while it is
// open. f.recorder keeps each print, and f.opened lists the forms shown, in order. cleanup tears
// the commands down after every test function and data row.
class tst_ReportCommandsMenu : public QObject
{
    Q_OBJECT

    CommandFixture f;

    // Every test calls this first. The commands are registered on f.main only after startOnData
    // has run.
    void start(const QString &userFilter)
    {
        f.startOnData(userFilter);
        registerReportCommands(*f.main);
    }

    // The user's part of an SQL condition.
    static QString userSql(const QString &userFilter)
    {
        // Any non-empty filter yields the centre 02 clause, because every data row that has a user
        // filter uses "OS='02'". An empty filter adds nothing.
        return userFilter.isEmpty() ? QString() : QStringLiteral(" AND OS = '02'");
    }

private slots:
    // Runs after each data row as well, so scripts, prints and registered commands never carry
    // over to the next row.
    void cleanup() { f.tearDownCommands(); }

    // All ten items must exist, be enabled and carry their captions exactly, including the leading
    // spaces, the uneven inner spacing and the missing space in "S1-".
    void itemsAreTheirMenuEntries()
    {
        start({});
        const QStringList captions = {"  T1 - Tisk neodstraněných závad  - okruh",
                                      "  T2 - Silnice - neodstraněné závady dle pořadí",
                                      "  T3 - Silnice - neodstraněné závady dle pořadí a typu",
                                      "  T4 - Silnice - všechny závady dle pořadí a typu",
                                      "  T5 - Seznam neodstraněných závad dle typu -   I. třída",
                                      "  T6 - Seznam neodstraněných závad dle typu -  II. třída",
                                      "  T7 - Seznam neodstraněných závad dle typu - III. třída",
                                      "  S1- Seznam odstraněných závad za období -   I. třída",
                                      "  S2 - Seznam odstraněných závad za období -  II. třída",
                                      "  S3 - Seznam odstraněných závad za období - III. třída"};
        // The order matches captions index by index.
        const QStringList items = {T1, T2, T3, T4, T5, T6, T7, S1, S2, S3};
        for (int i = 0; i < items.size(); ++i) {
            QAction *item = f.main->menuItem(items[i]);
            QVERIFY2(item, qPrintable(items[i]));
            QCOMPARE(item->text(), captions[i]);
            QVERIFY2(item->isEnabled(), qPrintable(items[i]));
        }
    }

    // Each row gives the menu item, the road-class prefix, the types to tick, the user filter, the
    // expected title (tisk) and the expected condition text (nazev). "top" is resolved at run time
    // by topType.
    void roadClassByTypes_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QString>("userFilter");
        QTest::addColumn<QString>("tisk");
        QTest::addColumn<QString>("nazev");
        const QString t5 = QStringLiteral("T5 - Seznam neodstraněných závad na silnicích I. třídy: ");
        QTest::newRow("T5, no type ticked") << T5 << "I/" << QStringList() << "" << t5 << "";
        // "top": the type of the most defects the report could list, so that the data has some.
        QTest::newRow("T5, one type") << T5 << "I/" << QStringList{"top"} << "" << t5 << " AND (Druh='top')";
        // Two types are joined by OR in the printed condition, in code order.
        QTest::newRow("T5, two types, user filter") << T5 << "I/" << QStringList{"002", "005"} << "OS='02'"
                                                    << t5 << " AND (Druh='002' OR Druh='005')";
        QTest::newRow("T6, two types") << T6 << "II/" << QStringList{"001", "004"} << ""
                                       << "T6 - Seznam neodstraněných závad na silnicích II. třídy: "
                                       << " AND (Druh='001' OR Druh='004')";
        QTest::newRow("T7, no type, user filter")
            << T7 << "III/" << QStringList() << "OS='02'"
            << "T7 - Seznam neodstraněných závad na silnicích III. třídy: "
            << "";
    }

    void roadClassByTypes()
    {
        QFETCH(QString, item);
        QFETCH(QString, prefix);
        QFETCH(QStringList, ticked);
        QFETCH(QString, userFilter);
        QFETCH(QString, tisk);
        QFETCH(QString, nazev);
        start(userFilter);
        // The substr length follows the prefix, so the classes never mix. With "II/",
        // substr(SILNICE, 1, 3) is "III" for a class III road, which is not "II/". With "I/", a
        // class II road gives "II", which is not "I/".
        const QString base = QStringLiteral("ODSTRANENO = 0 AND substr(SILNICE, 1, %1) = '%2'")
                                 .arg(prefix.size())
                                 .arg(prefix) +
                             userSql(userFilter);
        // Must run before nazev is fixed up, because it turns "top" into a real code and sorts the
        // list the way the window and the condition order them.
        topType(ticked, base);
        // When the list is empty, value(0) is an empty string, but then nazev holds no "top" to
        // replace.
        nazev.replace(QLatin1String("top"), ticked.value(0));
        // The lambda captures ticked by reference, so it ticks the resolved, sorted codes.
        f.scripts[QStringLiteral("TDruhVForm")] = [&](QDialog &w) { tick(w, ticked); };
        QVERIFY(f.main->runCommand(item));
        // No message was shown to the person during the run.
        QCOMPARE(f.ui.texts(), QStringList());
        QCOMPARE(f.opened, QStringList{"TDruhVForm"});
        QCOMPARE(f.recorder.prints.size(), 1);
        const Printed &p = f.recorder.prints.first();
        QVERIFY(p.templateFile.endsWith(QLatin1String("Zavada-1Q.frf")));
        QCOMPARE(p.tisk, tisk);
        QCOMPARE(p.nazev, nazev);
        // The command leaves its condition in SelectionCondition on the main window, identical to
        // the printed one.
        QCOMPARE(f.main->SelectionCondition, nazev);
        // OR appears exactly when more than one type is ticked.
        QCOMPARE(p.nazev.contains(QLatin1String(" OR ")), ticked.size() > 1);
        // The expected set comes from the test's own SQL with IN instead of ORs, so the check does
        // not reuse the report's condition text.
        const QString where = QStringLiteral("ODSTRANENO = 0 AND substr(SILNICE, 1, %1) = '%2'")
                                  .arg(prefix.size())
                                  .arg(prefix) +
                              (ticked.isEmpty() ? QString() : QStringLiteral(" AND ") + inList(ticked)) +
                              userSql(userFilter);
        const QList<qlonglong> expected = f.defectsWhere(where);
        // An empty expected set would make the comparison below pass trivially, so the data must
        // hold matching defects.
        QVERIFY2(!expected.isEmpty(), "the generated data should hold such defects");
        QCOMPARE(p.defects, expected);
        // The ticks stay in the catalogue for the next run; the query is left as it was.
        QCOMPARE(f.count(QStringLiteral("Ciszav"), QStringLiteral("Vyber = 1")), ticked.size());
        QVERIFY(!f.data->ZavadyQuery.isActive());
        QVERIFY(!f.data->ZavadyQuery.isFiltered());
    }

    // What the person gets on paper: the titles and the count of the listed defects.
    void pdfShowsTitlesAndCount()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        start({});
        QTemporaryDir out;
        // The recorder writes the PDF into the temporary directory, which is removed when out goes
        // out of scope at the end of the test.
        f.recorder.pdfDir = out.path();
        f.scripts[QStringLiteral("TDruhVForm")] = [&](QDialog &w) { tick(w, {"002", "005"}); };
        QVERIFY(f.main->runCommand(T6));
        QCOMPARE(f.recorder.prints.size(), 1);
        const Printed &p = f.recorder.prints.first();
        QVERIFY(QFileInfo::exists(p.pdf));
        // simplified() collapses line breaks and runs of spaces from the text extraction, so
        // phrases broken across lines still match.
        const QString text = ReportFixture::pdfText(p.pdf).simplified();
        QVERIFY2(text.contains(QStringLiteral("T6 - Seznam neodstraněných závad na silnicích II. třídy:")),
                 qPrintable(text.left(400)));
        // The printed page shows the type condition text itself, not only the title.
        QVERIFY(text.contains(QStringLiteral("AND (Druh='002' OR Druh='005')")));
        // The total printed on the page must equal the number of defects the recorder captured.
        QVERIFY(text.contains(QStringLiteral("Celkem závad: %1").arg(p.defects.size())));
    }

    // Dates are given as typed, in d.M.yyyy. empty states whether the SQL must find no defect; in
    // the S3 row "from" is after "to", so no date can lie between them.
    void removedInPeriod_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("userFilter");
        QTest::addColumn<bool>("empty");
        QTest::newRow("S1, five years") << S1 << "I/"
                                        << "1.1.2018"
                                        << "31.12.2022"
                                        << "" << false;
        QTest::newRow("S2, five years, user filter") << S2 << "II/"
                                                     << "1.1.2018"
                                                     << "31.12.2022"
                                                     << "OS='02'" << false;
        QTest::newRow("S3, from after to") << S3 << "III/"
                                           << "1.1.2022"
                                           << "31.12.2018"
                                           << "" << true;
    }

    void removedInPeriod()
    {
        QFETCH(QString, item);
        QFETCH(QString, prefix);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, userFilter);
        QFETCH(bool, empty);
        start(userFilter);
        // The script runs while the period window is open. It types both dates and clicks
        // SpeedButton1 to print.
        f.scripts[QStringLiteral("TObdobiForm")] = [&](QDialog &w) {
            auto &period = static_cast<TObdobiForm &>(w);
            typeDate(period.DatumOd, from);
            // Enter moves on to the next field instead of closing the window.
            QTest::keyClick(period.DatumOd, Qt::Key_Return);
            // Checks that Enter moved the focus to DatumDo and left the window open.
            QCOMPARE(QApplication::focusWidget(), period.DatumDo);
            QVERIFY(period.isVisible());
            typeDate(period.DatumDo, to);
            click(period.SpeedButton1);
        };
        QVERIFY(f.main->runCommand(item));
        QCOMPARE(f.ui.texts(), QStringList());
        QCOMPARE(f.recorder.prints.size(), 1);
        const Printed &p = f.recorder.prints.first();
        // The condition holds the dates as typed, not in ISO form; for example " AND
        // (DATUM>='1.1.2018') AND (DATUM<='31.12.2022')".
        const QString condition = QStringLiteral(" AND (DATUM>='%1') AND (DATUM<='%2')").arg(from, to);
        QCOMPARE(p.nazev, condition);
        QCOMPARE(f.main->SelectionCondition, condition);
        // parseDate reads the d.M.yyyy text; its result is dereferenced, so every row here must
        // hold valid dates.
        const Formats formats;
        const QString where =
            QStringLiteral("ODSTRANENO = 1 AND substr(SILNICE, 1, %1) = '%2' AND DATUM >= ? AND DATUM <= ?")
                .arg(prefix.size())
                .arg(prefix) +
            userSql(userFilter);
        // DATUM is stored as ISO text, and periodOfOneDay parses it that way. ISO strings compare
        // in date order, so the bound parameters are converted to ISO as well.
        const QList<qlonglong> expected =
            f.defectsWhere(where, {formats.parseDate(from)->toString(Qt::ISODate),
                                   formats.parseDate(to)->toString(Qt::ISODate)});
        // Guards against both mistakes: an empty expected set where defects should exist, and
        // defects found for the reversed S3 period.
        QCOMPARE(expected.isEmpty(), empty);
        QCOMPARE(p.defects, expected);
        // The period is kept in PARAM for the next time.
        QCOMPARE(f.paramText(QStringLiteral("DatumPrOd")), formats.parseDate(from)->toString(Qt::ISODate));
        QCOMPARE(f.paramText(QStringLiteral("DatumPrDo")), formats.parseDate(to)->toString(Qt::ISODate));
    }

    // Both limits count: a period of one day lists the removed defects found that day.
    void periodOfOneDay()
    {
        start({});
        const QString day = f.value(QStringLiteral("SELECT DATUM FROM Zavady WHERE ODSTRANENO = 1 AND "
                                                   "substr(SILNICE, 1, 2) = 'I/' ORDER BY DATUM LIMIT 1"))
                                .toString();
        // Converts to the form the date field takes; for example, "2018-03-05" becomes "5.3.2018".
        const QString shown = QDate::fromString(day, Qt::ISODate).toString(QStringLiteral("d.M.yyyy"));
        f.scripts[QStringLiteral("TObdobiForm")] = [&](QDialog &w) {
            auto &period = static_cast<TObdobiForm &>(w);
            typeDate(period.DatumOd, shown);
            typeDate(period.DatumDo, shown);
            click(period.SpeedButton1);
        };
        QVERIFY(f.main->runCommand(S1));
        QCOMPARE(f.recorder.prints.size(), 1);
        // DATUM = ? is what both inclusive limits on the same day leave over.
        const QList<qlonglong> expected = f.defectsWhere(
            QStringLiteral("ODSTRANENO = 1 AND substr(SILNICE, 1, 2) = 'I/' AND DATUM = ?"), {day});
        QVERIFY(!expected.isEmpty());
        QCOMPARE(f.recorder.prints.first().defects, expected);
    }

    // An empty date is asked for in Czech and the window stays open; it prints once both are there.
    void emptyDateKeepsPeriodOpen()
    {
        start({});
        // Counts how often the script ran. A value of 1 shows that every retry happened inside one
        // showing of the window.
        int attempts = 0;
        f.scripts[QStringLiteral("TObdobiForm")] = [&](QDialog &w) {
            auto &period = static_cast<TObdobiForm &>(w);
            typeDate(period.DatumOd, QStringLiteral("1.1.2020"));
            // Typing an empty text only clears DatumDo, leaving the "to" date missing.
            typeDate(period.DatumDo, QString());
            click(period.SpeedButton1);
            ++attempts;
            QVERIFY(period.isVisible());
            QCOMPARE(f.ui.texts(), QStringList{"Zadejte obě data období: od data i do data."});
            // The message puts the focus back on the missing field.
            QCOMPARE(QApplication::focusWidget(), period.DatumDo);
            // The close box goes the same way.
            period.close();
            QVERIFY(period.isVisible());
            // 31.2 does not exist, so this value should be refused as a date rather than as an
            // empty field.
            typeDate(period.DatumDo, QStringLiteral("31.2.2020"));
            click(period.SpeedButton1);
            QVERIFY(period.isVisible());
            // This is index 2 because the click and the close each added the empty-date message
            // before.
            QCOMPARE(f.ui.texts().value(2), QStringLiteral("\"31.2.2020\" není platné datum."));
            QCOMPARE(f.recorder.prints.size(), 0);
            typeDate(period.DatumDo, QStringLiteral("31.12.2020"));
            click(period.SpeedButton1);
            // With both dates valid, the click prints and closes the window.
            QVERIFY(!period.isVisible());
        };
        QVERIFY(f.main->runCommand(S1));
        QCOMPARE(attempts, 1);
        QCOMPARE(f.recorder.prints.size(), 1);
        // The condition keeps the text that was typed last.
        QCOMPARE(f.recorder.prints.first().nazev,
                 QStringLiteral(" AND (DATUM>='1.1.2020') AND (DATUM<='31.12.2020')"));
    }

    void districtReport_data()
    {
        QTest::addColumn<QString>("userFilter");
        QTest::newRow("no user filter") << "";
        QTest::newRow("user filter") << "OS='02'";
    }

    // T1 lists the chosen district's defects not removed, within the user's record filter.
    void districtReport()
    {
        QFETCH(QString, userFilter);
        start(userFilter);
        // The district is taken from a not-removed defect of centre 02, so it has defects both
        // with and without the user filter.
        const QString district =
            f.value(QStringLiteral("SELECT OKRUH FROM Zavady WHERE OS = '02' AND ODSTRANENO = 0 LIMIT 1"))
                .toString();
        QVERIFY(!district.isEmpty());
        f.scripts[QStringLiteral("TTiskPForm")] = [&](QDialog &w) {
            auto &dialog = static_cast<TTiskPForm &>(w);
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Tisk neodstraněných závad na okruhu"));
            QVERIFY(dialog.BitBtn2->isVisible());
            // The district is typed into the lookup's line edit, and Tab moves the focus on so the
            // lookup takes the typed value before the print button is clicked.
            QLineEdit *edit = dialog.cxDBLookupComboBox1->lineEdit();
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, district);
            QTest::keyClick(edit, Qt::Key_Tab);
            click(dialog.BitBtn2);
            QVERIFY(!dialog.isVisible());
        };
        QVERIFY(f.main->runCommand(T1));
        QCOMPARE(f.ui.texts(), QStringList());
        QCOMPARE(f.recorder.prints.size(), 1);
        const Printed &p = f.recorder.prints.first();
        // The title ends with the chosen district.
        QCOMPARE(p.tisk, QStringLiteral("T1 - Seznam neodstraněných závad na okruhu: ") + district);
        // T1 prints no type or period condition.
        QCOMPARE(p.nazev, QString());
        const QList<qlonglong> expected =
            f.defectsWhere(QStringLiteral("ODSTRANENO = 0 AND OKRUH = ?") + userSql(userFilter), {district});
        QVERIFY(!expected.isEmpty());
        QCOMPARE(p.defects, expected);
        // The chosen district is kept in the PARAM field OkruhP.
        QCOMPARE(f.paramText(QStringLiteral("OkruhP")), district);
    }

    // No district chosen: the person is told, nothing prints, and "&Zavřít" leaves without printing and
    // keeps the previous titles.
    void districtEmptyAndClose()
    {
        start({});
        // Stores known titles in PARAM so the test can show that leaving without printing does not
        // overwrite them.
        writeTitles();
        f.scripts[QStringLiteral("TTiskPForm")] = [&](QDialog &w) {
            auto &dialog = static_cast<TTiskPForm &>(w);
            // BitBtn2 with no district chosen only shows the message.
            click(dialog.BitBtn2);
            QVERIFY(dialog.isVisible());
            QCOMPARE(f.ui.texts(), QStringList{"Vyberte okruh, jehož závady se mají vytisknout."});
            // BitBtn1 closes the dialog without printing.
            click(dialog.BitBtn1);
            QVERIFY(!dialog.isVisible());
        };
        QVERIFY(f.main->runCommand(T1));
        QCOMPARE(f.recorder.prints.size(), 0);
        QCOMPARE(f.paramText(QStringLiteral("Tisk")), QStringLiteral("předchozí"));
        QCOMPARE(f.paramText(QStringLiteral("Nazev")), QStringLiteral("nadpis"));
    }

    // The expected title prefix differs from the item name; for example, T2 prints "T1 - ...". The
    // road is appended at run time. removedToo marks T4, which also lists removed defects.
    void roadReports_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QString>("userFilter");
        QTest::addColumn<QString>("tisk");
        QTest::addColumn<bool>("removedToo");
        QTest::newRow("T2") << T2 << QStringList() << ""
                            << "T1 - Seznam neodstraněných závad na silnici: " << false;
        QTest::newRow("T2, user filter") << T2 << QStringList() << "OS='02'"
                                         << "T1 - Seznam neodstraněných závad na silnici: " << false;
        // "top" may resolve to "001", so roadReports removes the duplicate after topType.
        QTest::newRow("T3, two types") << T3 << QStringList{"top", "001"} << ""
                                       << "T2 - Seznam neodstraněných závad na silnici: " << false;
        QTest::newRow("T4, one type, user filter") << T4 << QStringList{"002"} << "OS='02'"
                                                   << "T3 - Seznam  závad na silnici: " << true;
        QTest::newRow("T4, no type") << T4 << QStringList() << ""
                                     << "T3 - Seznam  závad na silnici: " << true;
    }

    void roadReports()
    {
        QFETCH(QString, item);
        QFETCH(QStringList, ticked);
        QFETCH(QString, userFilter);
        QFETCH(QString, tisk);
        QFETCH(bool, removedToo);
        start(userFilter);
        // The road of the most defects of centre 02.
        const QString road =
            f.value(QStringLiteral("SELECT SILNICE FROM Zavady WHERE OS = '02' AND SILNICE "
                                   "IS NOT NULL GROUP BY SILNICE ORDER BY count(*) DESC LIMIT 1"))
                .toString();
        // The condition mirrors the report's own: the road, the user filter and, unless removed
        // defects count too, ODSTRANENO = 0.
        topType(ticked, QStringLiteral("SILNICE = '%1'").arg(road) + userSql(userFilter) +
                            (removedToo ? QString() : QStringLiteral(" AND ODSTRANENO = 0")));
        // topType has already sorted the list, so a duplicate code is adjacent; removing it keeps
        // one Druh term per code.
        ticked.removeDuplicates();
        // A period left from an S report is not a defect-type condition.
        f.main->SelectionCondition = QStringLiteral(" AND (DATUM>='1.1.2020') AND (DATUM<='31.12.2020')");
        QStringList listed;
        f.scripts[QStringLiteral("TTiskSForm")] = [&](QDialog &w) {
            auto &dialog = static_cast<TTiskSForm &>(w);
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Tisk neodstraněných závad na silnici"));
            QComboBox *roads = dialog.cxDBLookupComboBox1;
            // Records every entry of the road list before choosing, for the distinctness checks at
            // the end.
            for (int i = 0; i < roads->count(); ++i)
                listed << roads->itemText(i);
            roads->setFocus();
            const int at = roads->findText(road);
            // Index 0 is the empty choice, so a real road must come after it.
            QVERIFY(at > 0);
            // Home and then Down steps from the current entry to the road, the way a person uses
            // the keyboard.
            QTest::keyClick(roads, Qt::Key_Home);
            for (int i = roads->currentIndex(); i < at; ++i)
                QTest::keyClick(roads, Qt::Key_Down);
            QCOMPARE(roads->currentText(), road);
            // The choice moves the focus to the print, where Enter prints.
            QCOMPARE(QApplication::focusWidget(), dialog.BitBtn2);
            // Return on the focused print button starts the print.
            QTest::keyClick(dialog.BitBtn2, Qt::Key_Return);
            QCoreApplication::processEvents();
        };
        f.scripts[QStringLiteral("TDruhVForm")] = [&](QDialog &w) { tick(w, ticked); };
        QVERIFY(f.main->runCommand(item));
        QCOMPARE(f.ui.texts(), QStringList());
        // T3 and T4 open the type window after the road window; T2 does not open it.
        const bool types = item != T2;
        QCOMPARE(f.opened, types ? (QStringList{"TTiskSForm", "TDruhVForm"}) : (QStringList{"TTiskSForm"}));
        QCOMPARE(f.recorder.prints.size(), 1);
        const Printed &p = f.recorder.prints.first();
        QCOMPARE(p.tisk, tisk + road);
        QStringList quoted;
        for (const QString &c : ticked)
            quoted << QStringLiteral("Druh='%1'").arg(c);
        const QString selection = ticked.isEmpty()
                                      ? QString()
                                      : QStringLiteral(" AND (%1)").arg(quoted.join(QStringLiteral(" OR ")));
        // For T2 the printed condition is empty even though SelectionCondition held a period. The
        // others print only the ticked types, never the period left over.
        QCOMPARE(p.nazev, types ? selection : QString());
        QString where = QStringLiteral("SILNICE = ?");
        if (!removedToo)
            where += QStringLiteral(" AND ODSTRANENO = 0");
        if (!ticked.isEmpty())
            where += QStringLiteral(" AND ") + inList(ticked);
        where += userSql(userFilter);
        const QList<qlonglong> expected = f.defectsWhere(where, {road});
        QVERIFY(!expected.isEmpty());
        QCOMPARE(p.defects, expected);
        // Each designation of the sections once, after the empty choice.
        const QVariant distinct = f.value(QStringLiteral("SELECT count(DISTINCT Silnice) FROM Silnice"));
        // The extra entry is the empty choice at index 0.
        QCOMPARE(listed.size(), distinct.toInt() + 1);
        // A set of the entries has the same size as the list, so no road is listed twice.
        QCOMPARE(QSet<QString>(listed.begin(), listed.end()).size(), listed.size());
        // The chosen road is kept in the PARAM field SilniceP.
        QCOMPARE(f.paramText(QStringLiteral("SilniceP")), road);
    }

    // The road list drops ten rows, whatever the number of roads (not as tall as the screen).
    void roadListDropsTenRows()
    {
        start({});
        int roadsListed = 0;
        int rowsShown = 0;
        f.scripts[QStringLiteral("TTiskSForm")] = [&](QDialog &w) {
            QComboBox *roads = static_cast<TTiskSForm &>(w).cxDBLookupComboBox1;
            roadsListed = roads->count();
            roads->showPopup();
            QAbstractItemView *view = roads->view();
            QTRY_VERIFY(view->isVisible());
            // Row 1 is a real road, so its height is the height of a normal entry. Rows shown is
            // the viewport height divided by that height, rounded; for example, 200 / 20 = 10.
            const int row = view->visualRect(view->model()->index(1, 0)).height();
            QVERIFY(row > 0);
            rowsShown = qRound(double(view->viewport()->height()) / row);
            roads->hidePopup();
        };
        QVERIFY(f.main->runCommand(T2));
        // More than twelve roads ensures the popup is limited by its row count and not by a short
        // list.
        QVERIFY2(roadsListed > 12, qPrintable(QString::number(roadsListed)));
        QCOMPARE(rowsShown, 10);
    }

    void roadCloseAndEmpty()
    {
        start({});
        writeTitles();
        f.main->ListMode = QStringLiteral("1");
        f.scripts[QStringLiteral("TTiskSForm")] = [&](QDialog &w) {
            auto &dialog = static_cast<TTiskSForm &>(w);
            // The road list starts on the empty choice.
            QCOMPARE(dialog.cxDBLookupComboBox1->currentText(), QString());
            click(dialog.BitBtn2);
            // Printing with no road shows the Czech message instead of printing.
            QCOMPARE(f.ui.texts(), QStringList{"Vyberte silnici, jejíž závady se mají vytisknout."});
            click(dialog.BitBtn1);
            QVERIFY(!dialog.isVisible());
        };
        QVERIFY(f.main->runCommand(T3));
        // Leaving the road window ends the command before the type window of T3 opens.
        QCOMPARE(f.opened, QStringList{"TTiskSForm"});
        QCOMPARE(f.recorder.prints.size(), 0);
        QCOMPARE(f.paramText(QStringLiteral("Tisk")), QStringLiteral("předchozí"));
    }

private:
    // Puts in place of "top" the type of the most defects that pass the condition.
    void topType(QStringList &ticked, const QString &where)
    {
        // Ties in the count fall to the lowest DRUH code, so the choice is the same on every run.
        const QString top = f.value(QStringLiteral("SELECT DRUH FROM Zavady WHERE ") + where +
                                    QStringLiteral(" GROUP BY DRUH ORDER BY count(*) DESC, DRUH LIMIT 1"))
                                .toString();
        // The anchors replace only entries that are exactly "top".
        ticked.replaceInStrings(QRegularExpression(QStringLiteral("^top$")), top);
        // The selection window lists the types in code order, and so does the condition.
        ticked.sort();
    }

    // Edits the first PARAM record and posts it, so Tisk and Nazev hold known values before a
    // command runs.
    void writeTitles()
    {
        Table &param = f.data->ParamTable;
        param.first();
        param.edit();
        param.fieldByName(QStringLiteral("Tisk")).setAsString(QStringLiteral("předchozí"));
        param.fieldByName(QStringLiteral("Nazev")).setAsString(QStringLiteral("nadpis"));
        param.post();
    }
};

// QTEST_MAIN creates the application object that the widgets and dialogs need, then runs every
// private slot as a test.
QTEST_MAIN(tst_ReportCommandsMenu)
#include "tst_reportcommands_menu.moc"
