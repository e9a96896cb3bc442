// The three defect overviews: what each shows for a user with and without a record filter, ticking a
// defect as removed, the print with and without the grid's own filter (its defects checked against SQL
// written here, its titles), and the defects table put back when the window closes.

#include "DBStatusLabel.h"
#include "DataGrid.h"
#include "GridFooter.h"
#include "GridView.h"
#include "GroupByBox.h"
#include "OverviewCommands.h"
#include "TPZavadyForm.h"
#include "reports/CommandFixture.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

using namespace lerk;
using namespace lerk::test;

namespace {

// Indexed by the mode number, so that `mode.toInt()` picks the command directly; entry 0 is empty
// and never run. For example, mode "2" runs "ZvadyNeodstrann1".
const char *const Items[] = {"", "ZvadyOdstrann1", "ZvadyNeodstrann1", "ZvadyCelkem1"};

// Builds the SQL condition that selects a mode's defects. Mode "1" gives removed defects and mode
// "2" gives not-removed ones. Any other mode, "3" included, gives a condition that is always true,
// so `userSql` can still be appended after it.
QString modeSql(const QString &mode)
{
    if (mode == QLatin1String("1"))
        return QStringLiteral("ODSTRANENO = 1");
    if (mode == QLatin1String("2"))
        return QStringLiteral("ODSTRANENO = 0");
    return QStringLiteral("1 = 1");
}

// Any non-empty user filter becomes the OS = '02' condition, which matches the only non-empty
// filter the data rows pass here. The leading " AND " lets it follow `modeSql` directly, and an
// empty filter adds nothing.
QString userSql(const QString &userFilter)
{
    return userFilter.isEmpty() ? QString() : QStringLiteral(" AND OS = '02'");
}

} // namespace

class tst_Overviews : public QObject
{
    Q_OBJECT

    CommandFixture f;

    // Generates 120 protocols for the user and starts the main window. The overview windows are
    // registered only after that, because registering needs `f.main`, and `runCommand` can open
    // TPZavadyForm only once they are registered.
    void start(const QString &userFilter)
    {
        f.startOnData(userFilter, 120);
        registerOverviewWindows(*f.main);
    }

    // `child` stops the run with `qFatal` if the window has no control of that name.
    static DataGrid *grid(QDialog &w) { return CommandFixture::child<DataGrid>(w, "cxGrid1"); }

private slots:
    // Clears the scripts, the recorded prints and the recorder's links, then tears the app down,
    // so each data row starts from fresh generated data.
    void cleanup() { f.tearDownCommands(); }

    // Six rows: each of the three modes, without and then with the OS='02' user filter, each
    // paired with the window title it expects.
    void variants_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("userFilter");
        QTest::addColumn<QString>("caption");
        QTest::newRow("removed") << "1"
                                 << ""
                                 << "Přehled závad - odstraněných";
        QTest::newRow("removed, user filter") << "1"
                                              << "OS='02'"
                                              << "Přehled závad - odstraněných";
        QTest::newRow("not removed") << "2"
                                     << ""
                                     << "Přehled závad - neodstraněných";
        QTest::newRow("not removed, user filter") << "2"
                                                  << "OS='02'"
                                                  << "Přehled závad - neodstraněných";
        QTest::newRow("all") << "3"
                             << ""
                             << "Přehled závad - všech";
        QTest::newRow("all, user filter") << "3"
                                          << "OS='02'"
                                          << "Přehled závad - všech";
    }

    // The window shows the variant's defects within the user's filter, counted in its footer and status;
    // afterwards the defects table is as it was before.
    void variants()
    {
        QFETCH(QString, mode);
        QFETCH(QString, userFilter);
        QFETCH(QString, caption);
        start(userFilter);
        Table &defects = f.data->ZavadyTable;
        // The table must be open and unfiltered before the command, so the closing checks show
        // that it was put back rather than left unchanged.
        QVERIFY(defects.isActive());
        QVERIFY(!defects.isFiltered());
        // Counted by SQL written here. Mode "2" with a user filter, for example, counts rows
        // matching "ODSTRANENO = 0 AND OS = '02'".
        const int expected = f.count(QStringLiteral("Zavady"), modeSql(mode) + userSql(userFilter));
        QVERIFY(expected > 0);
        bool checked = false;
        // The modal runner calls this script while the window with this object name is shown, so
        // every check below runs on the open window.
        f.scripts[QStringLiteral("TPZavadyForm")] = [&](QDialog &w) {
            QCOMPARE(w.windowTitle(), caption);
            QCOMPARE(PZavadyForm, &w);
            QCOMPARE(f.main->ListMode, mode);
            const QRect main = f.main->geometry();
            // The window covers the main window's rectangle, 30 pixels shorter.
            QCOMPARE(w.geometry(), QRect(main.left(), main.top(), main.width(), main.height() - 30));
            DataGrid *g = grid(w);
            QCOMPARE(g->dataSet(), &defects);
            QCOMPARE(defects.recordCount(), expected);
            // The status label reads current record / total, with the first record current.
            QCOMPARE(CommandFixture::child<DBStatusLabel>(w, "DBStatusLabel1")->text(),
                     QStringLiteral("1 / %1").arg(expected));
            // "Počet: 1 081": the count as the grid writes numbers.
            const auto footerCount = [g] {
                // Every non-digit is removed, so a footer such as "Počet: 1 081" compares as
                // "1081".
                QString digits = g->footerText(g->columnOf(QStringLiteral("CISLO")));
                digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
                return digits;
            };
            // Retried until it matches, because the footer may be updated only after pending
            // events run.
            QTRY_COMPARE(footerCount(), QString::number(expected));
            QVERIFY(g->isGroupByBoxVisible());
            QVERIFY(g->isFooterVisible());
            QCOMPARE(g->newItemRowText(), QStringLiteral("Nová záznam - závada"));
            QCOMPARE(CommandFixture::child<QToolButton>(w, "SpeedButton1")->toolTip(),
                     QStringLiteral("Tisk závad"));
            QVERIFY(CommandFixture::child<QToolButton>(w, "SpeedButton3")->isVisible());
            QStringList shown;
            for (int c = 0; c < g->columnCount(); ++c)
                if (g->isColumnVisible(c))
                    shown << g->column(c).field;
            QCOMPARE(shown, (QStringList{"CISLO", "OS", "DATUM", "OKRUH", "Silnicee", "PORADI", "KM", "USEK",
                                         "DRUH", "ZAVADA", "ODSTRANENO", "DATUMO", "TERMINO", "CAS", "Dnu",
                                         "Mesic", "Rok"}));
            for (const char *key : {"CISLO", "OS", "DATUM", "OKRUH"})
                QVERIFY2(g->column(g->columnOf(QString::fromLatin1(key))).readOnly, key);
            // Every shown row belongs to the variant and the user's centre, in protocol order (the
            // removed defects come through their own index; they must keep the table's order).
            const QStringList shownFields{"CISLO", "OS", "OKRUH", "PORADI", "DRUH", "ZAVADA", "USEK"};
            // The key is quoted because IN is an SQL keyword; the ORDER BY gives the order the
            // grid is expected to keep.
            QSqlQuery inOrder = f.db().exec(
                QStringLiteral("SELECT %1 FROM Zavady WHERE %2%3 ORDER BY CISLO, OS, DATUM, OKRUH, \"IN\"")
                    .arg(shownFields.join(QLatin1Char(',')), modeSql(mode), userSql(userFilter)));
            // At most 30 rows are compared; `std::min` also covers variants with fewer rows.
            for (int r = 0; r < std::min(expected, 30); ++r) {
                defects.goToRow(r);
                QVERIFY(inOrder.next());
                for (int k = 0; k < shownFields.size(); ++k)
                    QCOMPARE(defects.fieldByName(shownFields[k]).asString(), inOrder.value(k).toString());
                // Mode "3" mixes removed and not-removed defects, so only modes 1 and 2 fix the
                // flag.
                if (mode != QLatin1String("3"))
                    QCOMPARE(defects.fieldByName(QStringLiteral("ODSTRANENO")).asBoolean(),
                             mode == QLatin1String("1"));
                if (!userFilter.isEmpty())
                    QCOMPARE(defects.fieldByName(QStringLiteral("OS")).asString(), QStringLiteral("02"));
            }
            // Set before the window closes, so the check after `runCommand` proves the script ran
            // to its end.
            checked = true;
            QTest::mouseClick(CommandFixture::child<QPushButton>(w, "BitBtn1"), Qt::LeftButton);
        };
        QVERIFY(f.main->runCommand(QString::fromLatin1(Items[mode.toInt()])));
        QVERIFY(checked);
        // No message was shown to the user at any point.
        QCOMPARE(f.ui.texts(), QStringList());
        QCOMPARE(PZavadyForm, nullptr);
        // After closing, the table is open, unfiltered, has an empty filter and holds every defect
        // again.
        QVERIFY(defects.isActive());
        QVERIFY(!defects.isFiltered());
        QCOMPARE(defects.filter(), QString());
        QCOMPARE(defects.recordCount(), f.count(QStringLiteral("Zavady")));
    }

    // Ticking Odstraněno in the not-removed overview sets the date of removal to the patrol's date and
    // stores the defect as removed when the window closes.
    void tickingRemoved()
    {
        start({});
        // The IN values of the not-removed defects before the window opens, kept to find which one
        // changed.
        const QList<qlonglong> before = f.defectsWhere(QStringLiteral("ODSTRANENO = 0"));
        f.scripts[QStringLiteral("TPZavadyForm")] = [&](QDialog &w) {
            DataGrid *g = grid(w);
            GridView *view = g->view();
            view->setFocus();
            const QModelIndex index = g->model()->index(2, g->columnOf(QStringLiteral("ODSTRANENO")));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                              view->visualRect(index).center());
            // Lets the click reach the grid before the field is read.
            QCoreApplication::processEvents();
            DataSet *ds = g->dataSet();
            // If the click only focused the cell without ticking it, a space on the focused widget
            // ticks the box.
            if (!ds->fieldByName(QStringLiteral("ODSTRANENO")).asBoolean())
                QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_Space,
                                    QStringLiteral(" "), Qt::NoModifier);
            QCoreApplication::processEvents();
            QVERIFY(ds->fieldByName(QStringLiteral("ODSTRANENO")).asBoolean());
            // The change is still unposted here; the close below is what stores it.
            QCOMPARE(ds->state(), DataSetState::Edit);
            QCOMPARE(ds->fieldByName(QStringLiteral("DATUMO")).value(),
                     ds->fieldByName(QStringLiteral("DATUM")).value());
            QTest::mouseClick(CommandFixture::child<QPushButton>(w, "BitBtn1"), Qt::LeftButton);
        };
        QVERIFY(f.main->runCommand(QStringLiteral("ZvadyNeodstrann1")));
        QCOMPARE(f.ui.texts(), QStringList());
        const QList<qlonglong> after = f.defectsWhere(QStringLiteral("ODSTRANENO = 0"));
        // Exactly one defect has left the not-removed set.
        QCOMPARE(after.size(), before.size() - 1);
        QList<qlonglong> gone;
        for (qlonglong in : before)
            if (!after.contains(in))
                gone << in;
        QCOMPARE(gone.size(), 1);
        // That defect is stored as removed with its removal date equal to its date, its IN bound
        // to the "?".
        QCOMPARE(f.count(QStringLiteral("Zavady"),
                         QStringLiteral("\"IN\" = ? AND ODSTRANENO = 1 AND DATUMO = DATUM"), {gone.first()}),
                 1);
    }

    // Twelve rows: three modes × grid filter off/on × user filter off/on, named like "mode 2, grid
    // filter, user filter". `titles[0]` is empty so that `m` indexes it the same way `Items` is
    // indexed.
    void print_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("userFilter");
        QTest::addColumn<bool>("gridFilter");
        QTest::addColumn<QString>("tisk");
        const char *titles[] = {"", "S1 - Seznam odstraněných závad", "S2 - Seznam neodstraněných závad",
                                "S3 - Seznam závad"};
        for (int m = 1; m <= 3; ++m)
            for (bool gridFilter : {false, true})
                for (const char *user : {"", "OS='02'"})
                    QTest::newRow(qPrintable(QStringLiteral("mode %1%2%3")
                                                 .arg(m)
                                                 .arg(gridFilter ? ", grid filter" : "")
                                                 .arg(*user ? ", user filter" : "")))
                        << QString::number(m) << QString::fromLatin1(user) << gridFilter
                        << QString::fromUtf8(titles[m]);
    }

    // The print lists the variant's defects that pass the grid's filter, within the user's filter; the
    // overview keeps showing what it showed.
    void print()
    {
        QFETCH(QString, mode);
        QFETCH(QString, userFilter);
        QFETCH(bool, gridFilter);
        QFETCH(QString, tisk);
        start(userFilter);
        // Takes the most frequent defect type, so the grid filter is likely to leave rows to
        // print.
        const QString type =
            f.value(QStringLiteral("SELECT DRUH FROM Zavady GROUP BY DRUH ORDER BY count(*) DESC LIMIT 1"))
                .toString();
        // Stays empty when no grid filter is set, so the expected title is then just "Filtr: ".
        QString readable;
        int shownBefore = -1;
        f.scripts[QStringLiteral("TPZavadyForm")] = [&](QDialog &w) {
            DataGrid *g = grid(w);
            if (gridFilter) {
                // Filters the DRUH column to rows equal to that type.
                ColumnFilter c = g->columnFilterFor(g->columnOf(QStringLiteral("DRUH")));
                c.conditions = {FilterCondition{FilterOperator::Equal, type, {}, {}}};
                g->setColumnFilter(c);
                readable = g->filterText();
                // The operator's words once, without the symbol the list of operators shows beside them.
                QCOMPARE(readable, QStringLiteral("Druh rovná se '%1'").arg(type));
            }
            DataSet *ds = g->dataSet();
            shownBefore = ds->recordCount();
            // The table's filter and count are saved so the checks after the print button can show
            // the overview is unchanged.
            const QString tableFilter = ds->filter();
            QTest::mouseClick(CommandFixture::child<QToolButton>(w, "SpeedButton1"), Qt::LeftButton);
            QCOMPARE(ds->filter(), tableFilter);
            // The table counts as filtered unless its filter text is empty.
            QVERIFY(ds->isFiltered() || tableFilter.isEmpty());
            QCOMPARE(ds->recordCount(), shownBefore);
            QTest::mouseClick(CommandFixture::child<QPushButton>(w, "BitBtn1"), Qt::LeftButton);
        };
        QVERIFY(f.main->runCommand(QString::fromLatin1(Items[mode.toInt()])));
        QCOMPARE(f.ui.texts(), QStringList());
        // One click of the print button yields exactly one recorded report.
        QCOMPARE(f.recorder.prints.size(), 1);
        const Printed &p = f.recorder.prints.first();
        QVERIFY(p.templateFile.endsWith(QLatin1String("Zavada-1Q.frf")));
        QCOMPARE(p.tisk, tisk);
        QCOMPARE(p.nazev, QStringLiteral("Filtr: ") + readable);
        // The expected IN values, built from the mode, the optional `DRUH = ?` bound to `type`,
        // and the user filter. They come ascending, as the recorder sorts them.
        const QList<qlonglong> expected = f.defectsWhere(
            modeSql(mode) + (gridFilter ? QStringLiteral(" AND DRUH = ?") : QString()) + userSql(userFilter),
            gridFilter ? QVariantList{type} : QVariantList{});
        QVERIFY(!expected.isEmpty());
        QCOMPARE(p.defects, expected);
        // With a grid filter, the print has exactly as many defects as the grid showed.
        if (gridFilter)
            QCOMPARE(expected.size(), shownBefore);
        // The print query is closed again once the print is done.
        QVERIFY(!f.data->ZavadyQuery.isActive());
    }

    // A user filter the engine cannot read stops the opening with the engine's message; nothing changes.
    void unreadableUserFilter()
    {
        // `runCommand` still returns true, but no window is opened, one error message is shown,
        // and the defects table stays open and unfiltered.
        start(QStringLiteral("OS='02') OR (OS<>'02'"));
        QVERIFY(f.main->runCommand(QStringLiteral("ZvadyCelkem1")));
        QCOMPARE(f.opened, QStringList());
        QCOMPARE(f.ui.texts(QStringLiteral("error")).size(), 1);
        QVERIFY(f.data->ZavadyTable.isActive());
        QVERIFY(!f.data->ZavadyTable.isFiltered());
    }
};

// Creates the application object and runs every private slot in turn, each data row as its own
// case.
QTEST_MAIN(tst_Overviews)
#include "tst_overviews.moc"
