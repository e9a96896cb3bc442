// The smaller controls of the data windows: navigator, record counter, folder box, lookup combo, and the
// real Ui's cursor, minimise rule and the window its boxes belong to.

#include "DBNavigator.h"
#include "DBStatusLabel.h"
#include "DataGrid.h"
#include "DirectoryEdit.h"
#include "FilterDialog.h"
#include "GridFixture.h"
#include "LookupBox.h"
#include "LookupCombo.h"
#include "QtUi.h"
#include "ScriptedUi.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace lerk;
using namespace lerk::test;

// Each private slot is one test that QTest runs in declaration order. A slot ending in _data fills
// the rows that its namesake reads with QFETCH, and the namesake runs once per row.
class tst_Controls : public QObject
{
    Q_OBJECT
private slots:
    void navigatorHints();
    void navigatorButtons_data();
    void navigatorButtons();
    void statusLabel();
    void directoryEdit();
    void lookupCombo_data();
    void lookupCombo();
    void busyCursorNests();
    void minimiseMinimisesEverything();
    void dialogsFitAndHaveNoMinMax_data();
    void dialogsFitAndHaveNoMinMax();
    void lookupListFitsItsRows();
    void lookupListShowsItsRows_data();
    void lookupListShowsItsRows();
    void boxesBelongToTheWindowWorkedIn_data();
    void boxesBelongToTheWindowWorkedIn();
};

// Only the navigator is built, with no data set and no Ui, so this checks nothing but the buttons'
// own setup.
void tst_Controls::navigatorHints()
{
    DBNavigator nav;
    QStringList hints;
    // The loop turns each int from 0 to ButtonCount - 1 into a Button. The expected list is
    // therefore in the order of the Button values: First, Prior, Next, Last, Insert, Delete, Edit,
    // Post, Cancel and Refresh.
    for (int i = 0; i < DBNavigator::ButtonCount; ++i)
        hints << nav.button(DBNavigator::Button(i))->toolTip();
    QCOMPARE(hints, (QStringList{"První záznam", "Předchozí záznam", "Následující záznam", "Poslední záznam",
                                 "Nový záznam", "Smazat záznam", "Editace záznamu", "Uložit změny",
                                 "Zrušit změny ", "Osvežit data"}));
    // The set replaces the shown buttons rather than adding to them, so Next, which is not in it,
    // ends up hidden.
    nav.setVisibleButtons({DBNavigator::First, DBNavigator::Last});
    // isVisibleTo asks about visibility relative to the navigator. It gives an answer even though
    // the navigator itself is never shown.
    QVERIFY(!nav.button(DBNavigator::Next)->isVisibleTo(&nav));
    QVERIFY(nav.button(DBNavigator::Last)->isVisibleTo(&nav));
}

// The fixture's Zavady table holds six records. A delete that goes through leaves 5 and a refused
// one leaves 6.
void tst_Controls::navigatorButtons_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("afterDelete");
    // Without confirmation no question is asked, so the queued answer is never used and its value
    // does not matter.
    QTest::newRow("deletes without asking") << false << false << 5;
    QTest::newRow("asks, yes") << true << true << 5;
    QTest::newRow("asks, no") << true << false << 6;
}

void tst_Controls::navigatorButtons()
{
    QFETCH(bool, confirm);
    QFETCH(bool, answer);
    QFETCH(int, afterDelete);
    GridFixture fx;
    // The table is opened ordered by IN, so row 5 is the record with the highest IN.
    auto table = fx.open(QStringLiteral("Zavady"), QStringLiteral("IN"));
    ScriptedUi ui;
    DBNavigator nav;
    nav.setUi(&ui);
    nav.setConfirmDelete(confirm);
    nav.setDataSet(table.get());
    QSignalSpy clicked(&nav, &DBNavigator::clicked);
    // After setDataSet the cursor sits on the first record in Browse. That disables First, since
    // it cannot move, and Post, since there is nothing to store.
    QVERIFY(!nav.button(DBNavigator::First)->isEnabled());
    QVERIFY(!nav.button(DBNavigator::Post)->isEnabled());

    // Last moves to row 5, the sixth and final record, so Next is disabled there.
    nav.button(DBNavigator::Last)->click();
    QCOMPARE(table->currentRow(), 5);
    QVERIFY(!nav.button(DBNavigator::Next)->isEnabled());
    nav.button(DBNavigator::Prior)->click();
    QCOMPARE(table->currentRow(), 4);
    // Edit puts the table into Edit state, which enables Post. Cancel brings it back to Browse
    // without storing anything.
    nav.button(DBNavigator::Edit)->click();
    QCOMPARE(table->state(), DataSetState::Edit);
    QVERIFY(nav.button(DBNavigator::Post)->isEnabled());
    nav.button(DBNavigator::Cancel)->click();
    QCOMPARE(table->state(), DataSetState::Browse);
    nav.button(DBNavigator::Insert)->click();
    QCOMPARE(table->state(), DataSetState::Insert);
    nav.button(DBNavigator::Cancel)->click();
    // Six clicks so far: Last, Prior, Edit, Cancel, Insert and Cancel. The spy records one signal
    // per click, with the Button as its first argument.
    QCOMPARE(clicked.count(), 6);
    QCOMPARE(clicked.last().at(0).value<DBNavigator::Button>(), DBNavigator::Cancel);

    // The answer is queued before the click, because the scripted Ui takes the answer to a
    // question from this queue at the moment it is asked.
    ui.answers.enqueue(answer);
    nav.button(DBNavigator::Delete)->click();
    // With confirm on and a no answer, the record stays and the count is still 6. In both other
    // rows the count drops to 5.
    QCOMPARE(table->recordCount(), afterDelete);
    // The question text is recorded only when the navigator asks one. Without confirmation the
    // list stays empty.
    QCOMPARE(ui.texts(QStringLiteral("question")), confirm ? QStringList{"Smazat záznam ?"} : QStringList());

    // A refused action reaches the person through the Ui.
    nav.button(DBNavigator::Edit)->click();
    // The new IN is 101, or 102 when the cursor is on row 0. The checks below expect this post to
    // be refused with exactly one error message.
    table->fieldByName(QStringLiteral("IN")).setValue(101 + (table->currentRow() == 0 ? 1 : 0));
    nav.button(DBNavigator::Post)->click();
    QCOMPARE(ui.texts(QStringLiteral("error")).size(), 1);
    // A refused post leaves the record in Edit, so the typed values are kept and can still be
    // corrected.
    QCOMPARE(table->state(), DataSetState::Edit);
}

// The label follows the data set by itself. Every step below changes only the table, and the
// label's text is read straight after.
void tst_Controls::statusLabel()
{
    GridFixture fx;
    auto table = fx.open(QStringLiteral("Zavady"), QStringLiteral("IN"));
    DBStatusLabel label;
    label.setDataSet(table.get());
    QCOMPARE(label.text(), QStringLiteral("1 / 6"));
    QCOMPARE(label.toolTip(), QStringLiteral("Aktuální věta / Počet vět (záznamů)"));
    table->next();
    QCOMPARE(label.text(), QStringLiteral("2 / 6"));
    // While a record is being inserted the current position shows as "*". The count stays 6 until
    // the record is stored.
    table->insert();
    QCOMPARE(label.text(), QStringLiteral("* / 6"));
    table->cancel();
    // The filter takes effect once setFiltered(true) is called. Only the two records of district
    // 0201 remain, so the label reads 1 / 2.
    table->setFilter(QStringLiteral("OKRUH='0201'"));
    table->setFiltered(true);
    QCOMPARE(label.text(), QStringLiteral("1 / 2"));
    // A closed data set has no position or count, so the label's text becomes an empty string.
    table->close();
    QCOMPARE(label.text(), QString());
}

void tst_Controls::directoryEdit()
{
    QTemporaryDir dir;
    // The scripted Ui stands in for the folder chooser. Each browse takes one path from ui.paths,
    // and an empty queue acts as a cancelled chooser.
    ScriptedUi ui;
    DirectoryEdit edit;
    edit.setUi(&ui);
    edit.setDialogTitle(QStringLiteral("Vyberte adresář pro export"));
    QSignalSpy changed(&edit, &DirectoryEdit::changed);

    ui.paths.enqueue(dir.path());
    edit.browseButton()->click();
    // The chosen path is shown with native separators. On Windows, for example, forward slashes
    // come back as backslashes.
    QCOMPARE(edit.text(), QDir::toNativeSeparators(dir.path()));
    // The first call recorded by the Ui is of kind "directory", so the edit asked for a folder and
    // not for a file.
    QCOMPARE(ui.calls.value(0).kind, QStringLiteral("directory"));
    QCOMPARE(changed.count(), 1);
    // The paths queue is now empty, so the second browse is cancelled and neither the text nor the
    // changed count moves.
    edit.browseButton()->click(); // cancelled: nothing changes
    QCOMPARE(edit.text(), QDir::toNativeSeparators(dir.path()));

    // A dropped folder is taken; a dropped file is not.
    QDir(dir.path()).mkdir(QStringLiteral("prenos"));
    QFile file(dir.filePath(QStringLiteral("a.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Sends a drag-enter and only goes on to a drop when the edit accepted the enter. The return
    // value says whether the enter was accepted.
    auto drop = [&](const QString &path) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&edit, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropEvent(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&edit, &dropEvent);
        return true;
    };
    // The file is refused at drag-enter, so no drop event is sent at all.
    QVERIFY(!drop(file.fileName()));
    QVERIFY(drop(dir.filePath(QStringLiteral("prenos"))));
    QCOMPARE(edit.text(), QDir::toNativeSeparators(dir.filePath(QStringLiteral("prenos"))));
    // Two changes in total: the first browse and the folder drop.
    QCOMPARE(changed.count(), 2);
}

void tst_Controls::lookupCombo_data()
{
    QTest::addColumn<bool>("freeText");
    QTest::addColumn<QString>("typed");
    // The second row types "02 " with a trailing space and still stores "02".
    QTest::addColumn<QString>("stored"); // empty: refused, the value stays
    QTest::newRow("code of the list") << false << "02"
                                      << "02";
    QTest::newRow("code, other case") << false << "02 "
                                      << "02";
    // Without free text a code that is not in the list is refused. The field keeps its old value
    // "01".
    QTest::newRow("not in list, refused") << false << "99"
                                          << "";
    QTest::newRow("not in list, free text") << true << "99"
                                            << "99";
}

void tst_Controls::lookupCombo()
{
    QFETCH(bool, freeText);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    GridFixture fx;
    auto protokol = fx.open(QStringLiteral("Protokol"), QStringLiteral("CISLO"));
    auto os = fx.open(QStringLiteral("Os"), QStringLiteral("OS"));
    LookupCombo combo;
    // The 10 is the number of rows an open list asks to show, as lookupListShowsItsRows checks.
    // The last value switches free text on and off for each data row.
    combo.setLookup(LookupList{os.get(),
                               QStringLiteral("OS"),
                               {QStringLiteral("OS"), QStringLiteral("STREDISKO")},
                               {40, 120},
                               10,
                               0,
                               freeText});
    combo.setDataField(protokol.get(), QStringLiteral("OS"));
    // The Os table has two records, 01 and 02. Its two list fields give a 2 x 2 model, and row 1,
    // column 1 is the name of centre 02.
    QCOMPARE(combo.model()->rowCount(), 2);
    QCOMPARE(combo.model()->columnCount(), 2);
    QCOMPARE(combo.model()->index(1, 1).data().toString(), QStringLiteral("Brno"));
    QCOMPARE(combo.currentText(), QStringLiteral("01")); // protocol 12 of centre 01

    combo.lineEdit()->setText(typed);
    // commit returns whether the typed text was accepted. Once accepted, the value is written into
    // the protocol's OS field, which puts Protokol in Edit, while a refusal leaves it in Browse.
    const bool ok = combo.commit();
    QCOMPARE(ok, !stored.isEmpty());
    QCOMPARE(protokol->fieldByName(QStringLiteral("OS")).asString(),
             stored.isEmpty() ? QStringLiteral("01") : stored);
    QCOMPARE(protokol->state(), stored.isEmpty() ? DataSetState::Browse : DataSetState::Edit);
    // After a refusal the combo shows the field's value again, not the text that was typed.
    if (stored.isEmpty())
        QCOMPARE(combo.currentText(), QStringLiteral("01"));
}

// setBusy counts nesting levels. Two starts need two ends before the wait cursor goes.
void tst_Controls::busyCursorNests()
{
    QtUi ui;
    ui.setBusy(true);
    ui.setBusy(true);
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    ui.setBusy(false);
    // One end out of two leaves one level open, so the override cursor is still set.
    QVERIFY(QApplication::overrideCursor());
    ui.setBusy(false);
    QVERIFY(!QApplication::overrideCursor());
    // The count does not go below zero. A later start therefore still shows the cursor at once, as
    // the BusyScope below shows.
    ui.setBusy(false); // one end too many does no harm
    QVERIFY(!QApplication::overrideCursor());
    {
        // BusyScope starts busy when it is constructed and ends it when it leaves the block.
        BusyScope scope(ui);
        QVERIFY(QApplication::overrideCursor());
    }
    QVERIFY(!QApplication::overrideCursor());
}

void tst_Controls::minimiseMinimisesEverything()
{
    QWidget main;
    QWidget dataWindow;
    main.show();
    dataWindow.show();
    // The object is created with dataWindow as its parent, so Qt deletes it together with the
    // window.
    new MinimizeWholeApplication(&dataWindow);
    dataWindow.showMinimized();
    // QTRY_VERIFY polls because the change of window state reaches the main window through events,
    // not within the showMinimized call.
    QTRY_VERIFY(main.isMinimized());
}

void tst_Controls::dialogsFitAndHaveNoMinMax_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("title");
    // The message boxes take the application display name as their title. All titles are long on
    // purpose, so the check on the title's width has something to measure.
    const QString app =
        QStringLiteral("Lerk – evidence závad na silnicích II. a III. třídy, středisko Jihlava");
    QTest::newRow("information") << "information" << app;
    QTest::newRow("error") << "error" << app;
    QTest::newRow("question") << "question" << app;
    QTest::newRow("input box") << "input"
                               << "Zadejte heslo pro přístup do evidence závad celého střediska";
    QTest::newRow("folder chooser") << "folder"
                                    << "Vyberte adresář, do kterého se uloží záloha dat";
    QTest::newRow("save chooser") << "save"
                                  << "Uložit export tabulky závad do souboru";
    QTest::newRow("custom filter") << "custom"
                                   << "Vlastní filtr";
    QTest::newRow("field chooser") << "fields"
                                   << "Upravit";
}

// Every dialog of the kit: a title and a close button only, the whole title readable, the contents
// at least at their minimum size.
void tst_Controls::dialogsFitAndHaveNoMinMax()
{
    QFETCH(QString, dialog);
    QFETCH(QString, title);
    // Set before any box is shown so the boxes pick it up, and cleared after the call so later
    // tests see no name.
    QApplication::setApplicationDisplayName(
        QStringLiteral("Lerk – evidence závad na silnicích II. a III. třídy, středisko Jihlava"));
    QTemporaryDir dir;
    GridFixture fx;
    auto zavady = fx.open(QStringLiteral("Zavady"), QStringLiteral("IN"));
    DataGrid grid;
    grid.setDataSet(zavady.get());
    grid.setColumnsFromFields();

    Qt::WindowFlags flags;
    QSize size, minimum;
    QString shownTitle;
    QTimer answer;
    // Polls every 10 ms, because each dialog call below blocks in its own event loop until the
    // dialog ends. Until a visible modal dialog exists the slot just returns and waits for the
    // next tick.
    connect(&answer, &QTimer::timeout, this, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        // Stopping at the first dialog found means only that dialog's flags, size and title are
        // recorded.
        answer.stop();
        flags = d->windowFlags();
        size = d->size();
        minimum = d->minimumSizeHint();
        shownTitle = d->windowTitle();
        // Rejecting the dialog ends the blocking call, so the test goes on with the values
        // captured.
        d->done(QDialog::Rejected);
    });
    // Started before the call, so the timer ticks from inside the dialog's event loop.
    answer.start(10);
    QtUi ui;
    if (dialog == QLatin1String("information"))
        ui.information(QStringLiteral("Hotovo."));
    else if (dialog == QLatin1String("error"))
        ui.error(QStringLiteral("Chyba."));
    else if (dialog == QLatin1String("question"))
        ui.question(QStringLiteral("Smazat?"));
    else if (dialog == QLatin1String("input"))
        ui.inputBox(title, QStringLiteral("Heslo:"), QString(), true);
    else if (dialog == QLatin1String("folder")) {
        DirectoryEdit edit; // without a Ui of its own it uses the real chooser
        edit.setDialogTitle(title);
        edit.setStartFolder(dir.path());
        // browse blocks in the real folder chooser until the timer rejects it.
        edit.browse();
    } else if (dialog == QLatin1String("save"))
        ui.chooseSaveFile(title, dir.path(), QStringLiteral("Excel (*.xlsx)"));
    else if (dialog == QLatin1String("custom"))
        grid.showCustomFilter(grid.columnOf(QStringLiteral("DATUM")));
    else
        grid.showFieldChooser();
    QApplication::setApplicationDisplayName(QString());
    // size keeps its empty default when the timer never found a dialog, and this fails the test
    // with a clear message.
    QVERIFY2(!size.isEmpty(), "no dialog was shown");

    QCOMPARE(shownTitle, title);
    QVERIFY(flags & Qt::CustomizeWindowHint); // without it the window manager adds its own buttons
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QFont bold = QApplication::font();
    bold.setBold(true);
    // The title, the window icon and the close button.
    const int titleWidth = QFontMetrics(bold).horizontalAdvance(title) + 64;
    QVERIFY2(size.width() >= titleWidth,
             qPrintable(QStringLiteral("%1 < %2").arg(size.width()).arg(titleWidth)));
    QVERIFY(size.width() >= minimum.width());
    QVERIFY(size.height() >= minimum.height());
}

// A lookup list without widths of its own shows every column whole, and the list is as wide as them.
void tst_Controls::lookupListFitsItsRows()
{
    GridFixture fx;
    // A third centre with the longest name. The list has to widen its name column to fit that
    // name.
    insertRows(fx.deva(), QStringLiteral("Os"), {QStringLiteral("OS"), QStringLiteral("STREDISKO")},
               {{"03", "Údržba silnic Třebíč"}});
    auto os = fx.open(QStringLiteral("Os"), QStringLiteral("OS"));
    LookupBox box;
    // The widths list is empty, so the list sizes its columns from their contents.
    box.setLookup(LookupList{os.get(),
                             QStringLiteral("OS"),
                             {QStringLiteral("OS"), QStringLiteral("STREDISKO")},
                             {},
                             10,
                             0,
                             false});
    // The box is only 80 px wide, so a popup no wider than the box could not show the names whole.
    box.resize(80, box.sizeHint().height());
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.showPopup();
    // A list with more than one column is expected to show in a tree view. If the view is anything
    // else, the cast gives null and the next check fails.
    auto *view = qobject_cast<QTreeView *>(box.view());
    QVERIFY(view);
    const QString longest = QStringLiteral("Údržba silnic Třebíč");
    QVERIFY2(view->columnWidth(1) >= view->fontMetrics().horizontalAdvance(longest),
             qPrintable(QString::number(view->columnWidth(1))));
    // The popup becomes visible through events, hence the polling. The viewport may be at most 2
    // px narrower than the two columns together.
    QTRY_VERIFY(view->isVisible());
    QVERIFY(view->viewport()->width() >= view->columnWidth(0) + view->columnWidth(1) - 2);
    box.hidePopup();
}

void tst_Controls::lookupListShowsItsRows_data()
{
    // The expected number of shown rows is the smaller of the centre count and the 10 rows the
    // list asks for. With 25 centres, 10 rows show; with 3, all 3 show.
    QTest::addColumn<bool>("keyFirst"); // else the key is a later list column (the export's centres)
    QTest::addColumn<int>("centres");
    QTest::addColumn<int>("shown");
    QTest::newRow("key first, more centres than rows") << true << 25 << 10;
    QTest::newRow("key first, fewer") << true << 3 << 3;
    QTest::newRow("name first, more centres than rows") << false << 25 << 10;
    QTest::newRow("name first, fewer") << false << 3 << 3;
}

// An open lookup list is as high as its rows: as many as it asks for, fewer when it has fewer.
void tst_Controls::lookupListShowsItsRows()
{
    QFETCH(bool, keyFirst);
    QFETCH(int, centres);
    QFETCH(int, shown);
    GridFixture fx;
    QList<QVariantList> rows;
    // Codes start at 03 because the fixture already holds 01 and 02. arg pads to two digits, so 3
    // becomes "03" and 25 stays "25".
    for (int i = 3; i <= centres; ++i)
        rows << QVariantList{QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')),
                             QStringLiteral("Středisko %1").arg(i)};
    insertRows(fx.deva(), QStringLiteral("Os"), {QStringLiteral("OS"), QStringLiteral("STREDISKO")}, rows);
    auto os = fx.open(QStringLiteral("Os"), QStringLiteral("OS"));
    // The inserted rows plus the two from the fixture make exactly the number of centres asked
    // for. For 25 that is 23 inserted plus 2.
    QCOMPARE(os->recordCount(), centres);
    QWidget window;
    // The box sits in a window, and the window is shown before the popup is opened.
    auto *box = new LookupBox(&window);
    const QStringList fields = keyFirst ? QStringList{QStringLiteral("OS"), QStringLiteral("STREDISKO")}
                                        : QStringList{QStringLiteral("STREDISKO"), QStringLiteral("OS")};
    box->setLookup(LookupList{os.get(), QStringLiteral("OS"), fields, {}, 10, 0, false});
    box->setGeometry(10, 10, 200, box->sizeHint().height());
    window.resize(400, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    box->showPopup();
    QAbstractItemView *view = box->view();
    QTRY_VERIFY(view->isVisible());
    // One row's height, read from the cell in row 0, column 1 of the popup's model. With row 0
    // existing, a height of zero would mean no rows are laid out.
    const int row = view->visualRect(view->model()->index(0, 1)).height();
    QVERIFY(row > 0);
    const int height = view->viewport()->height();
    // The viewport may differ from the exact row total by less than half a row. For 10 rows of 20
    // px, for example, anything from 191 to 209 px passes.
    QVERIFY2(std::abs(height - shown * row) < row / 2,
             qPrintable(QStringLiteral("%1 px for %2 rows of %3 px").arg(height).arg(shown).arg(row)));
    box->hidePopup();
}

void tst_Controls::boxesBelongToTheWindowWorkedIn_data()
{
    QTest::addColumn<QString>("kind");
    // Each row is named after its kind, and the kind is also the row's only value.
    for (const char *kind :
         {"information", "warning", "error", "question", "input", "save", "open", "folder", "window"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// While a modal window is worked in, every box, chooser and window the Ui shows belongs to it: one
// over the main window would bring the main window in front of the window worked in.
void tst_Controls::boxesBelongToTheWindowWorkedIn()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QWidget main;
    main.resize(400, 300);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // The Ui is given the main window, yet the checks below expect every box to belong to the
    // modal window instead.
    QtUi ui(&main);
    QDialog window(&main); // a command's window, opened modally over the main window
    window.setWindowModality(Qt::ApplicationModal);

    QWidget *parentOfBox = nullptr;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // The command window is itself the active modal widget until a box opens over it, so it is
        // skipped.
        if (!box || box == &window || !box->isVisible())
            return;
        answer.stop();
        parentOfBox = box->parentWidget();
        box->done(QDialog::Rejected);
    });
    // A zero-delay shot with the window as context. It runs only once window.exec() below has
    // started its event loop, so every box opens while the window is modal.
    QTimer::singleShot(0, &window, [&] {
        answer.start(10);
        if (kind == QLatin1String("information"))
            ui.information(QStringLiteral("Hotovo."));
        else if (kind == QLatin1String("warning"))
            ui.warning(QStringLiteral("Pozor."));
        else if (kind == QLatin1String("error"))
            ui.error(QStringLiteral("Chyba."));
        else if (kind == QLatin1String("question"))
            ui.question(QStringLiteral("Smazat?"));
        else if (kind == QLatin1String("input"))
            ui.inputBox(QStringLiteral("Zadejte heslo"), QStringLiteral("Heslo"), QString());
        else if (kind == QLatin1String("save"))
            ui.chooseSaveFile(QStringLiteral("Uložit"), dir.path(), QStringLiteral("Excel (*.xlsx)"));
        else if (kind == QLatin1String("open"))
            ui.chooseOpenFile(QStringLiteral("Otevřít"), dir.path(), QString());
        else if (kind == QLatin1String("folder"))
            ui.chooseDirectory(QStringLiteral("Adresář"), dir.path());
        else {
            QDialog next; // a window the modal window opens in its turn
            // A window opened with runModal is the "window" kind and must take the modal window as
            // its parent as well.
            ui.runModal(next);
        }
        // Accepting ends window.exec(), so the check on the captured parent can run.
        window.accept();
    });
    window.exec();
    QCOMPARE(parentOfBox, &window);
}

QTEST_MAIN(tst_Controls)
#include "tst_controls.moc"
