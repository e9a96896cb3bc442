// The list a column's filter button drops: its entries and their order, the note of a cut list, the
// keys a person uses on it, where it appears, and what the grid shows after a choice.

#include "DataGrid.h"
#include "FilterDialog.h"
#include "FilterDropDown.h"
#include "FilterPanel.h"
#include "GridFixture.h"
#include "GridHeader.h"
#include "GridTexts.h"
#include "GridView.h"
#include "ScriptedUi.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace lerk;
using namespace lerk::test;

namespace {

// The four entries the list shows ahead of any value, compared exactly (the second one ends with a
// blank); their count is why firstValueRow() is expected to be 4 and why the cut list holds 4 +
// ValueLimit rows.
const QStringList FixedTexts{"(Vše)", "Upravit ... ", "je prázdné", "není prázdné"};

// The sample defects 101..106 and a few more whose values show the orders: numbers and protocol
// numbers 2, 10, 100; dates across a year; names the Czech way ("ch" after "h").
void addOrderRows(Database &db)
{
    // Adds defects 201..203, whose values sort differently as text and as numbers or dates: CISLO
    // "2", "10", "100" read as text would come out "10", "100", "2"; DATUM spans 31.12.2007 to
    // 3.5.2009; "chodník" must follow "hrana".
    insertRows(db, QStringLiteral("Zavady"),
               {QStringLiteral("IN"), QStringLiteral("CISLO"), QStringLiteral("DATUM"),
                QStringLiteral("PORADI"), QStringLiteral("KM"), QStringLiteral("ZAVADA")},
               {
                   {201, "2", QDate(2008, 5, 10), 10, 10.0, "chodník"},
                   {202, "100", QDate(2009, 5, 3), 100, 100.0, "hrana"},
                   {203, "10", QDate(2007, 12, 31), 2, 2.5, "cesta"},
               });
}

// Types text key by key, letters outside ASCII included (QTest::keyClicks takes ASCII only).
void type(QWidget *widget, const QString &text)
{
    // A key code and the character's own text are sent separately, so the widget sees the real
    // letter even when no Qt key exists for it.
    for (const QChar ch : text) {
        // Qt numbers its Latin-1 keys by the uppercase code point: 'v' gives 0x56, Qt::Key_V; 'ý'
        // gives 'Ý', 0xDD, Qt::Key_Yacute; 'č' gives 'Č', 0x10C, which is past Latin-1 and so
        // becomes Key_unknown.
        const char16_t upper = ch.toUpper().unicode();
        const auto key = upper < 0x100 ? Qt::Key(upper) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Press, widget, key, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, QString(ch), Qt::NoModifier);
    }
}

} // namespace

// Each test function, and each data row, gets a fresh fixture from init() and has its grid, table
// and fixture released by cleanup().
class tst_FilterDropDown : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void sortValues_data();
    void sortValues();
    void entriesInOrder_data();
    void entriesInOrder();
    void cutNote_data();
    void cutNote();
    void keys_data();
    void keys();
    void clickApplies();
    void customEntryOpensTheDialog();
    void placedUnderTheHeaderOnScreen_data();
    void placedUnderTheHeaderOnScreen();
    void missingColumnIsReported();

private:
    void show(bool orderRows = true);
    FilterDropDown *open(const QString &field);
    QList<int> shownDefects() const;

    std::unique_ptr<GridFixture> m_fx;
    std::unique_ptr<Table> m_table;
    std::unique_ptr<DataGrid> m_grid;
    ScriptedUi m_ui;
};

void tst_FilterDropDown::init()
{
    m_fx = std::make_unique<GridFixture>();
    // Recorded calls from an earlier test are dropped, so checks of m_ui.calls and m_ui.texts()
    // see only what this test raised.
    m_ui.clear();
}

void tst_FilterDropDown::cleanup()
{
    // Released in reverse order of creation: the grid was handed the table's raw pointer, and the
    // table was opened from the fixture.
    m_grid.reset();
    m_table.reset();
    m_fx.reset();
}

void tst_FilterDropDown::show(bool orderRows)
{
    // Without the order rows only the sample defects 101..106 exist, which the keys test counts on
    // for its row positions and shown lists.
    if (orderRows)
        addOrderRows(m_fx->deva());
    m_table = m_fx->open(QStringLiteral("Zavady"), QStringLiteral("IN"));
    m_grid = std::make_unique<DataGrid>();
    // Messages the grid raises are recorded in m_ui, where missingColumnIsReported reads the
    // "error" texts and keys checks that none came.
    m_grid->setUi(&m_ui);
    m_grid->setDataSet(m_table.get());
    m_grid->setColumnsFromFields();
    m_grid->resize(760, 400);
    // The grid starts at the top-left of the free screen area, so the placement test knows where
    // the header lies before it moves the window.
    m_grid->move(QApplication::primaryScreen()->availableGeometry().topLeft());
    m_grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
}

// Opens the list as a person does: a click on the column's filter button.
FilterDropDown *tst_FilterDropDown::open(const QString &field)
{
    const int c = m_grid->columnOf(field);
    GridHeader *header = m_grid->header();
    // The column is scrolled into view first; otherwise its filter button could lie outside the
    // header viewport and the click would miss it.
    static_cast<QAbstractItemView *>(m_grid->view())->scrollTo(m_grid->model()->index(0, c));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->filterButtonRect(c).center());
    // Null when no list opened; the callers check this before using it.
    return m_grid->findChild<FilterDropDown *>(QStringLiteral("filterList"));
}

QList<int> tst_FilterDropDown::shownDefects() const
{
    QList<int> shown;
    const int in = m_table->fieldByName(QStringLiteral("IN")).index();
    // Reads IN from every record left after filtering, in record order, so a comparison checks
    // both which defects remain and their order.
    for (int r = 0; r < m_table->recordCount(); ++r)
        shown << m_table->valueAt(r, in).toInt();
    return shown;
}

// "leading zeros": "007" and "7" are both 7 and keep that order, "09" (9) comes before "10";
// "longer than a long": 24 digits are beyond a 64-bit integer yet still sort after "99"; "czech":
// "č" follows "c" and "ch" follows "h".
void tst_FilterDropDown::sortValues_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("collation");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QVariantList>("sorted");
    const int czech = int(Collation::Czech), binary = int(Collation::Binary);
    QTest::newRow("integers") << int(FieldType::Integer) << binary << QVariantList{100, 2, 10}
                              << QVariantList{2, 10, 100};
    QTest::newRow("numbers") << int(FieldType::Number) << binary << QVariantList{10.5, -1.0, 2.25}
                             << QVariantList{-1.0, 2.25, 10.5};
    QTest::newRow("dates") << int(FieldType::Date) << binary
                           << QVariantList{QDate(2008, 5, 10), QDate(2009, 1, 3), QDate(2008, 5, 3)}
                           << QVariantList{QDate(2008, 5, 3), QDate(2008, 5, 10), QDate(2009, 1, 3)};
    QTest::newRow("protocol numbers")
        << int(FieldType::Text) << binary << QVariantList{"100", "2", "10"} << QVariantList{"2", "10", "100"};
    QTest::newRow("leading zeros") << int(FieldType::Text) << binary << QVariantList{"10", "7", "007", "09"}
                                   << QVariantList{"007", "7", "09", "10"};
    QTest::newRow("longer than a long")
        << int(FieldType::Text) << binary << QVariantList{"123456789012345678901234", "99"}
        << QVariantList{"99", "123456789012345678901234"};
    // One code that is no number keeps the codes' own order.
    QTest::newRow("codes") << int(FieldType::Text) << binary << QVariantList{"2", "10", "I/3"}
                           << QVariantList{"10", "2", "I/3"};
    QTest::newRow("czech") << int(FieldType::Text) << czech
                           << QVariantList{"chodník", "hrana", "cesta", "čára"}
                           << QVariantList{"cesta", "čára", "hrana", "chodník"};
}

void tst_FilterDropDown::sortValues()
{
    QFETCH(int, type);
    QFETCH(int, collation);
    QFETCH(QVariantList, values);
    QFETCH(QVariantList, sorted);
    // Sorts the list in place; type and collation travel through the data table as ints and are
    // cast back here.
    FilterDropDown::sortValues(values, FieldType(type), Collation(collation));
    QCOMPARE(values, sorted);
}

void tst_FilterDropDown::entriesInOrder_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("values"); // as the list shows them, after the fixed entries
    QTest::newRow("integer") << "PORADI" << QStringList{"1", "2", "3", "10", "100"};
    // CISLO is text yet lists in numeric order; DATUM lists by date, so "10.5.2008" comes after
    // "4.5.2008" although it would come first as text.
    QTest::newRow("protocol number") << "CISLO" << QStringList{"2", "10", "12", "13", "100"};
    QTest::newRow("date") << "DATUM"
                          << QStringList{"31.12.2007", "3.5.2008", "4.5.2008", "10.5.2008", "3.5.2009"};
    QTest::newRow("czech text") << "ZAVADA" << QStringList{"cesta",  "hrana",   "chodník", "it's",
                                                           "propad", "trhlina", "výmol",   "výtluk"};
}

void tst_FilterDropDown::entriesInOrder()
{
    QFETCH(QString, field);
    QFETCH(QStringList, values);
    show();
    FilterDropDown *drop = open(field);
    QVERIFY(drop);
    QVERIFY(drop->isVisible());
    // The list opens as the application's active popup, not as an ordinary window.
    QCOMPARE(QApplication::activePopupWidget(), drop);
    QCOMPARE(drop->texts(), FixedTexts + values);
    QCOMPARE(drop->firstValueRow(), 4);
    QVERIFY(!drop->note()->isVisible());
    // Nothing filtered yet: "(Vše)" is the entry in force.
    QCOMPARE(drop->list()->currentRow(), 0);
    QVERIFY(drop->list()->currentItem()->font().bold());
    drop->close();
}

void tst_FilterDropDown::cutNote_data()
{
    QTest::addColumn<int>("distinct");
    // Exactly ValueLimit distinct values must show no note; one more must cut the list and show
    // it.
    QTest::newRow("all fit") << FilterDropDown::ValueLimit;
    QTest::newRow("one too many") << FilterDropDown::ValueLimit + 1;
}

void tst_FilterDropDown::cutNote()
{
    QFETCH(int, distinct);
    // The sample rows hold PORADI 1..3; the rest count on from 4.
    QList<QVariantList> rows;
    // With the sample's PORADI 1..3, values 4..distinct make exactly `distinct` different values;
    // for ValueLimit + 1 the list keeps 1..ValueLimit and drops the largest, so the last text is
    // ValueLimit.
    for (int v = distinct; v >= 4; --v) // stored out of order, listed in order
        rows << QVariantList{1000 + v, v};
    insertRows(m_fx->deva(), QStringLiteral("Zavady"), {QStringLiteral("IN"), QStringLiteral("PORADI")},
               rows);
    show(false);
    FilterDropDown *drop = open(QStringLiteral("PORADI"));
    QVERIFY(drop);
    const bool cut = distinct > FilterDropDown::ValueLimit;
    QCOMPARE(drop->list()->count(), 4 + FilterDropDown::ValueLimit);
    QCOMPARE(drop->texts().last(), QString::number(FilterDropDown::ValueLimit)); // the first values are kept
    QCOMPARE(drop->note()->isVisible(), cut);
    if (cut) {
        // Compared character for character: the thousands separator is a no-break space (U+00A0)
        // and the quotes are Czech ones.
        QCOMPARE(drop->note()->text(),
                 QStringLiteral(
                     "Zobrazeno jen prvních 5\u00a0000 hodnot. Další hodnoty vyberete přes „Upravit ...“."));
        // The note sits under the list, inside the popup.
        QVERIFY(drop->note()->geometry().top() >= drop->list()->geometry().bottom());
        QVERIFY(drop->rect().contains(drop->note()->geometry()));
    }
    drop->close();
}

void tst_FilterDropDown::keys_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("preset");     // a value filtered on beforehand; empty: none
    QTest::addColumn<QStringList>("keys");   // key names, or text to type
    QTest::addColumn<QString>("at");         // the entry current before the last key
    QTest::addColumn<QString>("expression"); // the grid's filter afterwards
    QTest::addColumn<QList<int>>("shown");

    // The six sample defects, all shown while no filter is set.
    const QList<int> all{101, 102, 103, 104, 105, 106};
    QTest::newRow("type and Enter") << "ZAVADA"
                                    << "" << QStringList{"vým", "Enter"} << "výmol"
                                    << "ZAVADA='výmol'" << QList<int>{104};
    // "VYT" reaches "výtluk": typing matches regardless of case and accents.
    QTest::newRow("typed without accents") << "ZAVADA"
                                           << "" << QStringList{"VYT", "Enter"} << "výtluk"
                                           << "ZAVADA='výtluk'" << QList<int>{101, 105};
    QTest::newRow("typed a number") << "PORADI"
                                    << "" << QStringList{"3", "Enter"} << "3"
                                    << "PORADI=3" << QList<int>{103};
    QTest::newRow("typed a date") << "DATUM"
                                  << "" << QStringList{"4.", "Enter"} << "4.5.2008"
                                  << "DATUM='4.5.2008'" << QList<int>{104, 105, 106};
    // Down moves from "(Vše)" to "Upravit ... "; "qqq" matches no entry so the current row stays
    // there, and Esc closes with no filter set.
    QTest::newRow("nothing matches: stays") << "ZAVADA"
                                            << "" << QStringList{"Down", "qqq", "Esc"} << "Upravit ... "
                                            << "" << all;
    // Rows 0 to 3 are the fixed entries; five Downs reach row 5, Up returns to row 4, the first
    // value "it's", whose apostrophe is doubled in the expression.
    QTest::newRow("arrows") << "ZAVADA"
                            << "" << QStringList{"Down", "Down", "Down", "Down", "Down", "Up", "Enter"}
                            << "it's"
                            << "ZAVADA='it''s'" << QList<int>{106};
    QTest::newRow("end") << "ZAVADA"
                         << "" << QStringList{"End", "Enter"} << "výtluk"
                         << "ZAVADA='výtluk'" << QList<int>{101, 105};
    // Two Downs land on "je prázdné" (row 2), which becomes IS NULL; three Downs land on "není
    // prázdné", which becomes IS NOT NULL.
    QTest::newRow("blank") << "DATUMO"
                           << "" << QStringList{"Down", "Down", "Enter"} << "je prázdné"
                           << "DATUMO IS NULL" << QList<int>{101, 103, 104, 105, 106};
    QTest::newRow("not blank") << "DATUMO"
                               << "" << QStringList{"Down", "Down", "Down", "Enter"} << "není prázdné"
                               << "DATUMO IS NOT NULL" << QList<int>{102};
    QTest::newRow("Esc changes nothing") << "ZAVADA"
                                         << "" << QStringList{"vým", "Esc"} << "výmol"
                                         << "" << all;
    // Home only moves the current row to "(Vše)"; Esc closes without applying it, so the earlier
    // filter stays.
    QTest::newRow("Esc keeps a filter") << "ZAVADA"
                                        << "výmol" << QStringList{"Home", "Esc"} << "(Vše)"
                                        << "ZAVADA='výmol'" << QList<int>{104};
    QTest::newRow("the marked value") << "ZAVADA"
                                      << "výmol" << QStringList{"Enter"} << "výmol"
                                      << "ZAVADA='výmol'" << QList<int>{104};
    QTest::newRow("all removes the filter") << "ZAVADA"
                                            << "výmol" << QStringList{"Home", "Enter"} << "(Vše)"
                                            << "" << all;
}

void tst_FilterDropDown::keys()
{
    QFETCH(QString, field);
    QFETCH(QString, preset);
    QFETCH(QStringList, keys);
    QFETCH(QString, at);
    QFETCH(QString, expression);
    QFETCH(QList<int>, shown);
    show(false);
    const int c = m_grid->columnOf(field);
    if (!preset.isEmpty()) {
        // The column's filter is copied, given one Equal condition on the preset value and set
        // back before the list opens.
        ColumnFilter f = m_grid->columnFilterFor(c);
        f.conditions = {FilterCondition{FilterOperator::Equal, preset, {}, {}}};
        m_grid->setColumnFilter(f);
    }
    QPointer<FilterDropDown> drop = open(field);
    QVERIFY(drop);
    if (!preset.isEmpty()) {
        QCOMPARE(drop->list()->currentItem()->text(), preset);
        QVERIFY(drop->list()->currentItem()->font().bold());
    }
    QWidget *list = drop->list();
    // Keys are sent to the list, so it must hold focus as soon as it opens.
    QCOMPARE(QApplication::focusWidget(), list);
    const QHash<QString, Qt::Key> named{{"Down", Qt::Key_Down},    {"Up", Qt::Key_Up},
                                        {"Home", Qt::Key_Home},    {"End", Qt::Key_End},
                                        {"Enter", Qt::Key_Return}, {"Esc", Qt::Key_Escape}};
    for (int i = 0; i < keys.size(); ++i) {
        // `at` is checked just before the final key, the one that closes the list.
        if (i == keys.size() - 1)
            QCOMPARE(drop->list()->currentItem()->text(), at);
        if (named.contains(keys[i]))
            QTest::keyClick(list, named[keys[i]]);
        else
            type(list, keys[i]);
    }
    // The QPointer turns null once the popup is deleted; every row ends with Enter or Esc, either
    // of which must close it.
    QTRY_VERIFY(!drop);
    QCOMPARE(m_grid->filterExpression(), expression);
    QCOMPARE(shownDefects(), shown);
    QCOMPARE(m_grid->model()->rowCount(), shown.size());
    // Neither Enter nor Esc may raise any message or dialog; on failure the recorded texts are
    // printed.
    QVERIFY2(m_ui.calls.isEmpty(), qPrintable(m_ui.texts().join(QLatin1Char('\n'))));
}

void tst_FilterDropDown::clickApplies()
{
    show();
    QPointer<FilterDropDown> drop = open(QStringLiteral("CISLO"));
    QVERIFY(drop);
    QListWidget *list = drop->list();
    const int row = drop->texts().indexOf(QStringLiteral("13"));
    // indexOf gives -1 when "13" is absent, and 0 would be "(Vše)"; either fails here.
    QVERIFY(row > 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    QTRY_VERIFY(!drop);
    // CISLO is a text column, so its value is quoted, unlike PORADI=3 in the keys test.
    QCOMPARE(m_grid->filterExpression(), QStringLiteral("CISLO='13'"));
    QCOMPARE(shownDefects(), (QList<int>{105, 106}));
    // After a value is chosen the grid's filter panel shows the filter in force.
    QVERIFY(m_grid->filterPanel()->isVisible());
}

void tst_FilterDropDown::customEntryOpensTheDialog()
{
    show(false);
    QPointer<FilterDropDown> drop = open(QStringLiteral("KM"));
    QVERIFY(drop);
    QString title;
    // The dialog runs its own loop; it is answered from there.
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<FilterDialog *>(QApplication::activeModalWidget());
        // Ticks before the dialog exists do nothing; the first tick that finds it stops the timer,
        // so it is answered once.
        if (!dialog)
            return;
        answer.stop();
        title = dialog->windowTitle();
        dialog->operatorBox(0)->setCurrentIndex(
            dialog->operatorBox(0)->findData(int(FilterOperator::Greater)));
        // The value is typed with a decimal comma, yet the expression must carry 3.5 with a dot.
        QTest::keyClicks(dialog->valueEdit(0), QStringLiteral("3,5"));
        dialog->accept();
    });
    answer.start(10);
    QTest::keyClick(drop->list(), Qt::Key_Down);
    QTest::keyClick(drop->list(), Qt::Key_Return);
    QTRY_VERIFY(!drop);
    // Retried, since the filter may be set only after the dialog's loop has returned.
    QTRY_COMPARE(m_grid->filterExpression(), QStringLiteral("KM>3.5"));
    QCOMPARE(title, QStringLiteral("Vlastní filtr"));
    QCOMPARE(shownDefects(), (QList<int>{104, 106}));
}

void tst_FilterDropDown::placedUnderTheHeaderOnScreen_data()
{
    QTest::addColumn<QString>("edge"); // the screen edge the header is placed at
    // An empty edge keeps the grid at the top-left where show() put it.
    QTest::newRow("room below") << "";
    QTest::newRow("at the screen's right edge") << "right";
    QTest::newRow("at the screen's bottom edge") << "bottom";
}

void tst_FilterDropDown::placedUnderTheHeaderOnScreen()
{
    QFETCH(QString, edge);
    // Forty days of defects: more entries than the list shows at once.
    QList<QVariantList> rows;
    for (int i = 0; i < 40; ++i)
        rows << QVariantList{300 + i, QDate(2010, 1, 1).addDays(i * 7)};
    insertRows(m_fx->deva(), QStringLiteral("Zavady"), {QStringLiteral("IN"), QStringLiteral("DATUM")}, rows);
    show(false);
    const QRect avail = QApplication::primaryScreen()->availableGeometry();
    const int c = m_grid->columnOf(QStringLiteral("DATUM"));
    GridHeader *header = m_grid->header();
    if (edge == QLatin1String("right")) // the window reaches past the right edge, the column near it
        m_grid->move(avail.right() - header->sectionViewportPosition(c) - 40, avail.top());
    if (edge == QLatin1String("bottom")) // the header a little above the bottom edge
        m_grid->move(avail.left(), avail.bottom() - header->mapTo(m_grid.get(), QPoint(0, 0)).y() - 60);
    // Gives the move time to take effect before the header's screen position is used.
    QTest::qWait(20);
    FilterDropDown *drop = open(QStringLiteral("DATUM"));
    QVERIFY(drop);
    // frameGeometry includes the window frame, so the popup's whole outer rectangle must lie
    // within the free screen area.
    const QRect popup = drop->frameGeometry();
    QVERIFY2(avail.contains(popup), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                   .arg(popup.x())
                                                   .arg(popup.y())
                                                   .arg(popup.width())
                                                   .arg(popup.height())));
    // The global point at the section's left edge and the header viewport's bottom; the popup's
    // top-left is expected there, within 2 px vertically.
    const QPoint sectionBottomLeft = header->viewport()->mapToGlobal(
        QPoint(header->sectionViewportPosition(c), header->viewport()->height()));
    if (edge == QLatin1String("bottom")) // above the header instead
        QVERIFY(popup.bottom() < header->mapToGlobal(QPoint(0, 0)).y());
    else
        QVERIFY(qAbs(popup.top() - sectionBottomLeft.y()) <= 2);
    if (edge != QLatin1String("right"))
        QCOMPARE(popup.left(), sectionBottomLeft.x());

    // 15 to 20 rows show; the rest scroll.
    QListWidget *list = drop->list();
    const int rowHeight = list->visualItemRect(list->item(0)).height();
    // Integer division counts whole rows only: a 340 px viewport with 18 px rows shows 18.
    const int visible = list->viewport()->height() / rowHeight;
    QVERIFY2(visible >= 15 && visible <= 20, qPrintable(QString::number(visible)));
    QVERIFY(list->verticalScrollBar()->isVisible());
    // Wide enough for its widest entry.
    int widest = 0;
    // The fixed entries count too, as they are part of texts().
    for (const QString &t : drop->texts())
        widest = std::max(widest, list->fontMetrics().horizontalAdvance(t));
    QVERIFY2(list->viewport()->width() >= widest, qPrintable(QString::number(list->viewport()->width())));
    drop->close();
}

// A column gone from the table under the grid (another workstation changed it): the list is not
// opened and the person reads the engine's message; nothing crashes.
void tst_FilterDropDown::missingColumnIsReported()
{
    show(false);
    // The column is dropped from the table after the grid has built its columns, so columnOf still
    // finds KM and its filter button is still there to click.
    m_fx->deva().exec(QStringLiteral("ALTER TABLE Zavady DROP COLUMN KM"));
    QTest::mouseClick(m_grid->header()->viewport(), Qt::LeftButton, {},
                      m_grid->header()->filterButtonRect(m_grid->columnOf(QStringLiteral("KM"))).center());
    QVERIFY(!m_grid->findChild<FilterDropDown *>());
    QVERIFY(!m_ui.texts(QStringLiteral("error")).isEmpty());
    // value(0) is safe to call here because the check before already required at least one error
    // text.
    QVERIFY2(m_ui.texts(QStringLiteral("error")).value(0).contains(QStringLiteral("KM")),
             qPrintable(m_ui.texts().join(QLatin1Char('\n'))));
}

// Runs the private slots in declaration order, calling init() before and cleanup() after each one
// and each of its data rows.
QTEST_MAIN(tst_FilterDropDown)
#include "tst_filterdropdown.moc"
