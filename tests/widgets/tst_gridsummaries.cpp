// Footers, group footers, the header and the grid's menus as a person meets them: the summary texts
// against the same totals computed by SQL, the header's captions clear of the filter arrow, Shift+click
// sorting by several columns, and the menus of group footers and of the grouping box.

#include "Aggregate.h"
#include "DataGrid.h"
#include "Database.h"
#include "GridDelegate.h"
#include "GridFixture.h"
#include "GridFooter.h"
#include "GridHeader.h"
#include "GridTexts.h"
#include "GridView.h"
#include "GroupByBox.h"
#include "ScriptedUi.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolTip>

using namespace lerk;
using namespace lerk::test;

// Drives a real DataGrid over a small SQL table to check its summaries, header and menus. init
// gives each test function a fresh GridFixture holding the Souhrn table, and cleanup tears down
// the grid, then the table, then the fixture. Most tests call showGrid to open that table and show
// it, and several call groupTwoLevels to group it by OS, then OKRUH, with group footers.
// summaryText is checked alone and then against aggregates that SQL computes over the same rows,
// and menus are driven through chooseInMenu, which picks an action while the popup is open. The
// metatype declarations let SummaryKind and FieldType be QTest data columns.
Q_DECLARE_METATYPE(lerk::SummaryKind)
Q_DECLARE_METATYPE(lerk::FieldType)

namespace {

// Czech groups thousands with a no-break space.
QString cz(const char *text)
{
    // The test data writes an underscore where the separator goes, so cz("1_234") becomes "1",
    // U+00A0, "234" and compares equal to what the grid formats.
    return QString::fromUtf8(text).replace(QLatin1Char('_'), QChar(0x00A0));
}

// Opens the menu the callback asks for, chooses the action with the given text in it as a person does
// (highlight, Enter) and returns the menu's object name; empty when no menu opened.
QString chooseInMenu(const std::function<void()> &open, const QString &actionText, bool *chosen = nullptr)
{
    QString name;
    if (chosen)
        *chosen = false;
    // The timer is queued before open() runs. A menu shown with exec() spins its own event loop,
    // so the timer fires while the popup is up and can read it. The lambda captures name and
    // chosen by reference, so it must run before this function returns.
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        name = menu->objectName();
        // Only an enabled action with exactly this text is highlighted. When none matches, the
        // menu is closed unchosen and chosen stays false.
        for (QAction *a : menu->actions())
            if (a->text() == actionText && a->isEnabled())
                menu->setActiveAction(a);
        if (menu->activeAction()) {
            if (chosen)
                *chosen = true;
            // Return triggers the highlighted action the way a keyboard user would, rather than
            // calling trigger() directly.
            QTest::keyClick(menu, Qt::Key_Return);
        } else
            menu->close();
    });
    open();
    // A menu that did not open leaves the timer for later; let it run now.
    QCoreApplication::processEvents();
    return name;
}

// The grid's delegate, asked what text it paints into a cell.
class GridProbe : public GridDelegate
{
public:
    using GridDelegate::GridDelegate;
    // Makes the delegate's initStyleOption callable from the test. Afterwards option->text holds
    // the text the delegate would paint for the index, including any shortening to the option's
    // rect.
    void prepare(QStyleOptionViewItem *option, const QModelIndex &index) const
    {
        initStyleOption(option, index);
    }
};

void rightClick(QWidget *widget, const QPoint &pos)
{
    // A synthetic context-menu event with reason Mouse, delivered synchronously, so the widget's
    // context-menu handling runs without a real mouse press. The global position is derived from
    // the widget so popups open beside it.
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &event);
}

// Defects of two centres and their districts, with empty values in every summed column, values over a
// thousand, and a district left empty.
void createSummaryTable(Database &db)
{
    TableDef def;
    def.name = QStringLiteral("Souhrn");
    // OS and OKRUH are short binary-collated texts that serve as the two grouping levels. CISLO
    // numbers the rows and gives showGrid a stable order. KM, POCET and DATUM are the columns
    // summarised.
    def.fields = {FieldDef{QStringLiteral("OS"), FieldType::Text, 2, Collation::Binary},
                  FieldDef{QStringLiteral("OKRUH"), FieldType::Text, 4, Collation::Binary},
                  FieldDef{QStringLiteral("CISLO"), FieldType::Integer, 0},
                  FieldDef{QStringLiteral("KM"), FieldType::Number, 0},
                  FieldDef{QStringLiteral("POCET"), FieldType::Integer, 0},
                  FieldDef{QStringLiteral("DATUM"), FieldType::Date, 0}};
    db.createTable(def);
    const QVariant none;
    // Empty cells: KM in rows 2 and 8, POCET in rows 3 and 8, DATUM in rows 3 and 7, OKRUH in row
    // 5. The KM values total 1250.5 + 3.25 + 999.75 + 10 + 2000 + 0.5 = 4264, the figure
    // narrowColumnsKeepTheValue expects.
    insertRows(db, def.name,
               {QStringLiteral("OS"), QStringLiteral("OKRUH"), QStringLiteral("CISLO"), QStringLiteral("KM"),
                QStringLiteral("POCET"), QStringLiteral("DATUM")},
               {
                   {"01", "0101", 1, 1250.5, 1200, QDate(2008, 5, 3)},
                   {"01", "0101", 2, none, 7, QDate(2009, 1, 31)},
                   {"01", "0101", 3, 3.25, none, none},
                   {"01", "0102", 4, 999.75, 3, QDate(2007, 12, 1)},
                   {"01", none, 5, 10.0, 2, QDate(2010, 2, 2)},
                   {"02", "0201", 6, 2000.0, 5000, QDate(2011, 3, 4)},
                   {"02", "0201", 7, 0.5, 1, none},
                   {"02", "0202", 8, none, none, QDate(2006, 6, 6)},
               });
}

// Maps a summary kind to the SQL aggregate that computes the same value. A %1 in the result stands
// for the quoted field and is filled in by footersMatchSql. count(*) counts rows whether or not
// the cell is empty, matching the footer's count.
QString sqlFunction(SummaryKind kind)
{
    switch (kind) {
    case SummaryKind::Count:
        return QStringLiteral("count(*)");
    case SummaryKind::Sum:
        return QStringLiteral("total(%1)"); // an empty group sums to 0, as the footer shows it
    case SummaryKind::Average:
        return QStringLiteral("avg(%1)");
    case SummaryKind::Min:
        return QStringLiteral("min(%1)");
    case SummaryKind::Max:
        return QStringLiteral("max(%1)");
    // None has no aggregate. The empty string is returned only to keep the switch total, since no
    // footersMatchSql row uses None.
    case SummaryKind::None:
        break;
    }
    return {};
}

// A value read back from SQL as the grid's field type has it.
QVariant typed(const QVariant &v, SummaryKind kind, FieldType type)
{
    // SQL hands counts back as integers, but the footers format counts, sums and averages from
    // doubles. Converting keeps summaryText on the same path for both sides. A null, such as the
    // average of a group with no values, stays an invalid QVariant.
    if (v.isNull() || kind == SummaryKind::Count || kind == SummaryKind::Sum || kind == SummaryKind::Average)
        return v.isNull() ? QVariant() : QVariant(v.toDouble());
    // SQL returns stored dates as ISO text, so min and max of a date are parsed back into QDate
    // before formatting. Other min and max values pass through unchanged.
    if (type == FieldType::Date)
        return QDate::fromString(v.toString(), Qt::ISODate);
    return v;
}

QString groupKey(const QVariant &a, const QVariant &b = {}, bool inner = false)
{
    // A null grouping value gets a fixed placeholder so the empty district has a key of its own.
    // For example, OS "01" with OKRUH null keys as "01|<prázdné>". Inner keys join the parent's
    // value and their own with '|', so the same district text under two centres cannot collide.
    auto text = [](const QVariant &v) { return v.isNull() ? QStringLiteral("<prázdné>") : v.toString(); };
    return inner ? text(a) + QLatin1Char('|') + text(b) : text(a);
}

} // namespace

// Each private slot is a QtTest test function, run once per row of its _data slot when it has one,
// with init before it and cleanup after it.
class tst_GridSummaries : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void summaryTexts_data();
    void summaryTexts();
    void summariesFollowWorkstationFormats_data();
    void summariesFollowWorkstationFormats();
    void footersMatchSql_data();
    void footersMatchSql();
    void nestedFooterLevelsLookDifferent();
    void narrowColumnsKeepTheValue_data();
    void narrowColumnsKeepTheValue();
    void captionsClearOfFilterArrow_data();
    void captionsClearOfFilterArrow();
    void captionNotPaintedUnderArrow();
    void shiftClickAddsSortKeys_data();
    void shiftClickAddsSortKeys();
    void summaryMenus_data();
    void summaryMenus();
    void groupBoxMenu_data();
    void groupBoxMenu();
    void noMenuOnDataRows();

private:
    void showGrid(const QString &table, const QString &order);
    void groupTwoLevels();
    int footerRow(int level) const;

    // Owned per test function. The grid is handed raw pointers to m_table and m_ui, so it must go
    // before either of them.
    std::unique_ptr<GridFixture> m_fx;
    std::unique_ptr<Table> m_table;
    std::unique_ptr<DataGrid> m_grid;
    // Reset in init to a default-constructed ScriptedUi, so nothing set on it by one test function
    // reaches the next.
    ScriptedUi m_ui;
};

void tst_GridSummaries::init()
{
    // A new fixture per test function means a new database holding only the Souhrn table as
    // createSummaryTable writes it.
    m_fx = std::make_unique<GridFixture>();
    createSummaryTable(m_fx->deva());
    m_ui = ScriptedUi();
}

void tst_GridSummaries::cleanup()
{
    // The reverse of construction. The grid still points at the table, and the table was opened
    // from the fixture, so destroying the fixture or table first would leave the grid with a
    // dangling dataset.
    m_grid.reset();
    m_table.reset();
    m_fx.reset();
}

void tst_GridSummaries::showGrid(const QString &table, const QString &order)
{
    // The order string is passed to the fixture as the dataset's initial order. Callers pass
    // CISLO, so rows start in insertion order.
    m_table = m_fx->open(table, order);
    m_grid = std::make_unique<DataGrid>();
    m_grid->setUi(&m_ui);
    m_grid->setDataSet(m_table.get());
    // A fixed, roomy size keeps every column of Souhrn on screen, so visualRect and section
    // positions used by the tests fall inside the viewport.
    m_grid->resize(1000, 600);
    m_grid->show();
    QApplication::setActiveWindow(m_grid.get());
    // Until the window is exposed, geometry and grabbed images are not final. Rects, pixel colours
    // and grabs read later depend on this wait.
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
}

void tst_GridSummaries::groupTwoLevels()
{
    m_grid->setGroupByBoxVisible(true);
    m_grid->setGroupFootersVisible(true);
    // The first call makes OS level 0 and the second makes OKRUH level 1, the levels footerRow and
    // footersMatchSql look for.
    m_grid->groupBy(QStringLiteral("OS"));
    m_grid->groupBy(QStringLiteral("OKRUH"));
    // Expanding every group puts all group footer and data rows into the model, so scanning
    // rowCount() reaches each of them.
    m_grid->expandAll();
    QCoreApplication::processEvents();
}

// Returns the first group footer row whose group node sits at the given level, or -1 if no such
// row exists. With the two-level grouping, level 0 is a centre's footer and level 1 a district's.
int tst_GridSummaries::footerRow(int level) const
{
    DataSetModel *model = m_grid->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->rowKind(r) != DataSetModel::RowKind::GroupFooter)
            continue;
        // The footer row carries its group's node index in GroupNodeRole. The layout turns that
        // index into the node, whose level tells outer from inner.
        const int node = model->data(model->index(r, 0), DataSetModel::GroupNodeRole).toInt();
        if (model->layout().node(node).level == level)
            return r;
    }
    return -1;
}

void tst_GridSummaries::summaryTexts_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<SummaryKind>("kind");
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");

    using K = SummaryKind;
    using T = FieldType;
    // The rows pin the formatting rules. A count is always grouped, and it ignores the column's
    // format. A sum with no format keeps its significant decimals and drops binary noise, as 0.1 +
    // 0.2 shows. An average shows at least two decimals, or more when the format asks. A min or
    // max reads as the column's own values would. An empty average and the None kind both give an
    // empty text.
    QTest::newRow("count grouped whatever the format")
        << QVariant(qint64(1234)) << K::Count << T::Text << "###0" << cz("Počet: 1_234");
    QTest::newRow("count of nothing")
        << QVariant(qint64(0)) << K::Count << T::Integer << "" << cz("Počet: 0");
    QTest::newRow("count ignores decimals of the format")
        << QVariant(qint64(1234567)) << K::Count << T::Number << "0.00" << cz("Počet: 1_234_567");
    QTest::newRow("sum without format keeps its decimals")
        << QVariant(12345.6) << K::Sum << T::Number << "" << cz("Součet: 12_345,6");
    QTest::newRow("sum without format drops float noise")
        << QVariant(0.1 + 0.2) << K::Sum << T::Number << "" << cz("Součet: 0,3");
    QTest::newRow("sum of whole numbers")
        << QVariant(2000.0) << K::Sum << T::Number << "" << cz("Součet: 2_000");
    QTest::newRow("sum through an integer format")
        << QVariant(12345.6) << K::Sum << T::Number << "###0" << cz("Součet: 12_346");
    QTest::newRow("sum through a decimal format")
        << QVariant(1234567.0) << K::Sum << T::Integer << "0.00" << cz("Součet: 1_234_567,00");
    QTest::newRow("negative sum") << QVariant(-1234.5) << K::Sum << T::Number << "0.0"
                                  << cz("Součet: -1_234,5");
    QTest::newRow("average keeps decimals under an integer format")
        << QVariant(20.35) << K::Average << T::Integer << "###0" << cz("Průměr: 20,35");
    QTest::newRow("whole average still has decimals")
        << QVariant(20.0) << K::Average << T::Integer << "" << cz("Průměr: 20,00");
    QTest::newRow("average with more decimals asked")
        << QVariant(1.23456) << K::Average << T::Number << "0.000" << cz("Průměr: 1,235");
    QTest::newRow("large average grouped")
        << QVariant(1234.5) << K::Average << T::Number << "0.0" << cz("Průměr: 1_234,50");
    QTest::newRow("min date") << QVariant(QDate(2008, 5, 3)) << K::Min << T::Date << ""
                              << cz("Min: 3.5.2008");
    QTest::newRow("max date through a format")
        << QVariant(QDate(2008, 5, 4)) << K::Max << T::Date << "dd.MM.yyyy" << cz("Max: 04.05.2008");
    QTest::newRow("min number reads like the column")
        << QVariant(12345.5) << K::Min << T::Number << "" << cz("Min: 12345,5");
    QTest::newRow("max number grouped where the format asks")
        << QVariant(12345.5) << K::Max << T::Number << "#,##0.00" << cz("Max: 12_345,50");
    QTest::newRow("max of a mark") << QVariant(true) << K::Max << T::Logical << "" << cz("Max: ano");
    QTest::newRow("min text") << QVariant(QStringLiteral("Brno")) << K::Min << T::Text << ""
                              << cz("Min: Brno");
    QTest::newRow("average of no values") << QVariant() << K::Average << T::Number << "0.00" << QString();
    QTest::newRow("no summary") << QVariant(5.0) << K::None << T::Number << "" << QString();
}

void tst_GridSummaries::summaryTexts()
{
    QFETCH(QVariant, value);
    QFETCH(SummaryKind, kind);
    QFETCH(FieldType, type);
    QFETCH(QString, format);
    QFETCH(QString, text);
    // Default-constructed Formats stands for a workstation with the default date and time formats,
    // so only the column format varies here.
    QCOMPARE(summaryText(value, kind, type, format, Formats()), text);
}

void tst_GridSummaries::summariesFollowWorkstationFormats_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    // With longTime set to "HH.mm", 07:05:09 reads as "07.05": the seconds are not shown. In the
    // third row the column's own format wins over the workstation's short date.
    QTest::newRow("date") << QVariant(QDate(2008, 5, 3)) << FieldType::Date << "" << cz("Min: 2008-05-03");
    QTest::newRow("time") << QVariant(QTime(7, 5, 9)) << FieldType::Time << "" << cz("Min: 07.05");
    QTest::newRow("the column's own format first")
        << QVariant(QDate(2008, 5, 3)) << FieldType::Date << "d.M.yy" << cz("Min: 3.5.08");
}

// A workstation whose short date and long time formats are not the defaults reads its summaries in them.
void tst_GridSummaries::summariesFollowWorkstationFormats()
{
    QFETCH(QVariant, value);
    QFETCH(FieldType, type);
    QFETCH(QString, format);
    QFETCH(QString, text);
    Formats formats;
    formats.shortDate = QStringLiteral("yyyy-MM-dd");
    formats.longTime = QStringLiteral("HH.mm");
    QCOMPARE(summaryText(value, SummaryKind::Min, type, format, formats), text);
}

void tst_GridSummaries::footersMatchSql_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<SummaryKind>("kind");
    QTest::addColumn<QString>("format");

    QTest::newRow("count of rows, empty cells included") << "KM" << SummaryKind::Count << "";
    QTest::newRow("sum of numbers with empty cells") << "KM" << SummaryKind::Sum << "0.00";
    QTest::newRow("sum of integers") << "POCET" << SummaryKind::Sum << "";
    QTest::newRow("average over values only") << "KM" << SummaryKind::Average << "";
    QTest::newRow("average of integers") << "POCET" << SummaryKind::Average << "###0";
    QTest::newRow("min number") << "KM" << SummaryKind::Min << "";
    QTest::newRow("max number") << "POCET" << SummaryKind::Max << "#,##0";
    QTest::newRow("min date") << "DATUM" << SummaryKind::Min << "";
    QTest::newRow("max date") << "DATUM" << SummaryKind::Max << "";
}

void tst_GridSummaries::footersMatchSql()
{
    QFETCH(QString, field);
    QFETCH(SummaryKind, kind);
    QFETCH(QString, format);
    showGrid(QStringLiteral("Souhrn"), QStringLiteral("CISLO"));
    // columnOf gives -1 for a field the grid has no column for, and every later call would then
    // address a wrong column.
    const int c = m_grid->columnOf(field);
    QVERIFY(c >= 0);
    const FieldType type = m_table->fieldByName(field).type();
    m_grid->setFooterVisible(true);
    // The grand footer and the group footers get the same summary, and groupTwoLevels runs after
    // both are set, so every footer row built by the grouping already carries it.
    m_grid->setFooterSummary(c, Summary{kind, format});
    m_grid->setGroupFooterSummary(c, Summary{kind, format});
    groupTwoLevels();

    Database &db = m_fx->deva();
    QString aggregate = sqlFunction(kind);
    if (aggregate.contains(QLatin1String("%1")))
        aggregate = aggregate.arg(quoteIdentifier(field));
    // The grand footer's figure is the aggregate over the whole table. It goes through typed and
    // summaryText exactly as a footer value would, so only the values can differ, not the
    // formatting.
    QSqlQuery all = db.exec(QStringLiteral("SELECT %1 FROM \"Souhrn\"").arg(aggregate));
    QVERIFY(all.next());
    const QString expectedFooter =
        summaryText(typed(all.value(0), kind, type), kind, type, format, Formats());
    // Guards the comparisons below: if the summary came out empty, an empty footer would pass them
    // trivially.
    QVERIFY(!expectedFooter.isEmpty());
    QCOMPARE(m_grid->footerText(c), expectedFooter);
    // The grid's footerText and the footer widget's own text must agree, so both the model side
    // and the painted bar are checked.
    QCOMPARE(m_grid->footer()->text(c), expectedFooter);

    // Each group footer against the same statement grouped by its levels.
    QHash<QString, QString> expected;
    // SQL's GROUP BY puts all nulls of a column into one group, just as the grid puts the empty
    // district into one group, so both sides produce the same set of keys.
    QSqlQuery outer =
        db.exec(QStringLiteral("SELECT \"OS\", %1 FROM \"Souhrn\" GROUP BY \"OS\"").arg(aggregate));
    while (outer.next())
        expected.insert(groupKey(outer.value(0)),
                        summaryText(typed(outer.value(1), kind, type), kind, type, format, Formats()));
    QSqlQuery inner =
        db.exec(QStringLiteral("SELECT \"OS\", \"OKRUH\", %1 FROM \"Souhrn\" GROUP BY \"OS\", \"OKRUH\"")
                    .arg(aggregate));
    while (inner.next())
        expected.insert(groupKey(inner.value(0), inner.value(1), true),
                        summaryText(typed(inner.value(2), kind, type), kind, type, format, Formats()));

    DataSetModel *model = m_grid->model();
    const GroupLayout &layout = model->layout();
    QSet<QString> seen;
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->rowKind(r) != DataSetModel::RowKind::GroupFooter)
            continue;
        const int node = model->data(model->index(r, c), DataSetModel::GroupNodeRole).toInt();
        const GroupLayout::Node &n = layout.node(node);
        // An outer footer is keyed by its centre alone. An inner one is keyed by its parent's key
        // and its own, built the same way as the SQL keys above.
        const QString key = n.level == 0 ? groupKey(n.key) : groupKey(layout.node(n.parent).key, n.key, true);
        QVERIFY2(expected.contains(key), qPrintable(key));
        QCOMPARE(model->data(model->index(r, c)).toString(), expected.value(key));
        seen.insert(key);
    }
    // Every group of both levels has its footer: 2 centres, 5 districts (one of them empty).
    QCOMPARE(seen.size(), expected.size());
    // Since every seen key is also in expected, equal sizes mean each SQL group has exactly one
    // footer row and none is missing.
    QCOMPARE(seen.size(), 7);
}

void tst_GridSummaries::nestedFooterLevelsLookDifferent()
{
    showGrid(QStringLiteral("Souhrn"), QStringLiteral("CISLO"));
    const int km = m_grid->columnOf(QStringLiteral("KM"));
    // Only group footers get a summary here, with no grand footer, so the rows compared are footer
    // rows inside the view.
    m_grid->setGroupFooterSummary(km, Summary{SummaryKind::Sum, {}});
    groupTwoLevels();
    DataSetModel *model = m_grid->model();
    const int outer = footerRow(0);
    const int inner = footerRow(1);
    QVERIFY(outer >= 0 && inner >= 0);
    const QColor outerShade = model->data(model->index(outer, km), Qt::BackgroundRole).value<QColor>();
    const QColor innerShade = model->data(model->index(inner, km), Qt::BackgroundRole).value<QColor>();
    // rowOfDataSetRow maps the first record of the dataset to its row in the grouped view, giving
    // an ordinary data row to compare against.
    const QColor dataShade =
        model->data(model->index(model->rowOfDataSetRow(0), km), Qt::BackgroundRole).value<QColor>();
    QVERIFY(outerShade.isValid() && innerShade.isValid());
    QVERIFY(outerShade != innerShade);
    QVERIFY(innerShade != dataShade);
    // Further out is darker: the centre's total closes below its districts'.
    QVERIFY(outerShade.lightness() < innerShade.lightness());

    // What is painted: the two footer rows differ on screen too.
    const QImage shot = m_grid->view()->viewport()->grab().toImage();
    auto pixel = [&](int row) {
        const QRect cell = m_grid->view()->visualRect(model->index(row, km));
        // The sample is taken two pixels inside the cell's top-left corner, so it lands on the
        // cell's background rather than on a grid line at its edge.
        return shot.pixelColor(cell.left() + 2, cell.top() + 2);
    };
    QCOMPARE(pixel(outer).rgb(), outerShade.rgb());
    QCOMPARE(pixel(inner).rgb(), innerShade.rgb());
}

void tst_GridSummaries::narrowColumnsKeepTheValue_data()
{
    QTest::addColumn<int>("width");
    // "value" means the label "Součet: " is dropped and only the figure stays. "cut" means even
    // the figure is shortened, ending with an ellipsis.
    QTest::addColumn<QString>("shown"); // "label": the whole text, "value": without the label, "cut"

    QTest::newRow("wide: label and value") << 200 << "label";
    QTest::newRow("narrow: the value alone") << 70 << "value";
    QTest::newRow("too narrow for the value") << 30 << "cut";
}

void tst_GridSummaries::narrowColumnsKeepTheValue()
{
    QFETCH(int, width);
    QFETCH(QString, shown);
    showGrid(QStringLiteral("Souhrn"), QStringLiteral("CISLO"));
    const int c = m_grid->columnOf(QStringLiteral("KM"));
    m_grid->setFooterVisible(true);
    m_grid->setFooterSummary(c, Summary{SummaryKind::Sum, QStringLiteral("0.00")});
    m_grid->setGroupFooterSummary(c, Summary{SummaryKind::Sum, QStringLiteral("0.00")});
    groupTwoLevels();
    m_grid->setColumnWidth(c, width);
    QCoreApplication::processEvents();

    const QString full = m_grid->footerText(c);
    QCOMPARE(full, cz("Součet: 4_264,00"));
    const QString value = cz("4_264,00");
    const QString footer = m_grid->footer()->shownText(c);
    // The group footer cell as the view paints it: the delegate's own text for the cell.
    const int row = footerRow(0);
    const QModelIndex cell = m_grid->model()->index(row, c);
    QStyleOptionViewItem option;
    option.initFrom(m_grid->view()->viewport());
    option.widget = m_grid->view();
    option.rect = m_grid->view()->visualRect(cell);
    option.font = m_grid->view()->font();
    // The cell's rect may come out up to two pixels narrower than the width set. Anything outside
    // that range means the column width did not take effect.
    QVERIFY(option.rect.width() > width - 3 && option.rect.width() <= width);
    GridProbe probe(m_grid->model());
    probe.prepare(&option, cell);
    const QString group = option.text;
    // The model always returns the full text with its label. Shortening happens only in what the
    // delegate and footer paint.
    QVERIFY(m_grid->model()->data(cell).toString().startsWith(QStringLiteral("Součet: ")));

    // A footer cut to fit is read whole by hovering over it.
    GridFooter *bar = m_grid->footer();
    int x = 0;
    // Scans for the footer's first pixel under the column, since its offset depends on what sits
    // left of the first column. The hover goes three pixels into that section.
    while (x < bar->width() && bar->sectionAt(x) != c)
        ++x;
    QHelpEvent hover(QEvent::ToolTip, QPoint(x + 3, bar->height() / 2),
                     bar->mapToGlobal(QPoint(x + 3, bar->height() / 2)));
    QApplication::sendEvent(bar, &hover);
    // A footer shown whole has no tooltip. Once it is shortened, hovering shows the full text,
    // label included.
    QCOMPARE(QToolTip::text(), shown == QLatin1String("label") ? QString() : full);
    QToolTip::hideText();

    for (const QString &text : {footer, group}) {
        if (shown == QLatin1String("label"))
            QCOMPARE(text, text == footer ? full : m_grid->model()->data(cell).toString());
        else if (shown == QLatin1String("value"))
            QCOMPARE(text, text == footer ? value : m_grid->model()->data(cell).toString().mid(8));
        else
            QVERIFY2(text.endsWith(QChar(0x2026)) && !text.startsWith(QLatin1Char('S')), qPrintable(text));
    }
}

void tst_GridSummaries::captionsClearOfFilterArrow_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("sorted");
    QTest::addColumn<bool>("elided");

    const int left = Qt::AlignLeft, right = Qt::AlignRight, centre = Qt::AlignHCenter;
    QTest::newRow("km right") << "km" << right << 60 << false << false;
    QTest::newRow("km right, sorted") << "km" << right << 70 << true << false;
    QTest::newRow("IN right, narrow") << "IN" << right << 44 << false << false;
    QTest::newRow("centred") << "Okruh" << centre << 90 << false << false;
    QTest::newRow("centred, sorted") << "Okruh" << centre << 110 << true << false;
    QTest::newRow("left") << "Silnice" << left << 80 << false << false;
    QTest::newRow("long caption right") << "Odstraněno dne" << right << 60 << false << true;
    QTest::newRow("long caption centred and sorted") << "Odstraněno dne" << centre << 70 << true << true;
}

void tst_GridSummaries::captionsClearOfFilterArrow()
{
    QFETCH(QString, caption);
    QFETCH(int, alignment);
    QFETCH(int, width);
    QFETCH(bool, sorted);
    QFETCH(bool, elided);
    showGrid(QStringLiteral("Souhrn"), QStringLiteral("CISLO"));
    const int c = m_grid->columnOf(QStringLiteral("KM"));
    // Columns are edited as a copy and put back through setColumns, so the header and model
    // rebuild from the changed caption and alignment.
    QList<GridColumn> columns = m_grid->model()->columns();
    columns[c].caption = caption;
    columns[c].alignment = Qt::Alignment(alignment);
    m_grid->setColumns(columns);
    m_grid->setColumnWidth(c, width);
    if (sorted)
        m_grid->setSortKeys({SortKey{QStringLiteral("KM"), false}});
    QCoreApplication::processEvents();

    GridHeader *header = m_grid->header();
    const QRect text = header->captionRect(c);
    const QRect arrow = header->filterButtonRect(c);
    // The section's rect in viewport coordinates: the caption's rect must lie inside it.
    const QRect section(header->sectionViewportPosition(c), 0, header->sectionSize(c), header->height());
    QVERIFY(!arrow.isEmpty());
    QVERIFY(section.contains(text));
    QVERIFY2(text.right() < arrow.left(),
             qPrintable(QStringLiteral("%1 %2").arg(text.right()).arg(arrow.left())));
    // More than ten pixels must remain between the caption's end and the arrow, so the sort mark
    // has room and the caption does not overlap it.
    if (sorted) // the sort mark sits left of the arrow; the caption ends before it
        QVERIFY(text.right() < arrow.left() - 10);
    const QString shown = header->shownCaption(c);
    // The caption actually shown, whether whole or shortened, must fit the width the header gives
    // it.
    QVERIFY(header->fontMetrics().horizontalAdvance(shown) <= text.width());
    if (elided) {
        QVERIFY(shown != caption);
        QVERIFY(shown.endsWith(QChar(0x2026)));
    } else {
        QCOMPARE(shown, caption);
    }
    if (alignment == Qt::AlignHCenter && !elided)
        QCOMPARE(text.center().x(), section.center().x());
}

void tst_GridSummaries::captionNotPaintedUnderArrow()
{
    showGrid(QStringLiteral("Souhrn"), QStringLiteral("CISLO"));
    const int c = m_grid->columnOf(QStringLiteral("KM"));
    auto arrowArea = [&](const QString &caption) {
        QList<GridColumn> columns = m_grid->model()->columns();
        columns[c].caption = caption;
        columns[c].alignment = Qt::AlignRight;
        m_grid->setColumns(columns);
        m_grid->setColumnWidth(c, 70);
        QCoreApplication::processEvents();
        GridHeader *header = m_grid->header();
        // Only the pixels of the filter button's rect are kept, so any caption drawn over the
        // arrow would change this image.
        return header->viewport()->grab().toImage().copy(header->filterButtonRect(c));
    };
    // The arrow's strip looks the same whatever the caption beside it says.
    const QImage blank = arrowArea(QStringLiteral(" "));
    QCOMPARE(arrowArea(QStringLiteral("km")), blank);
    QCOMPARE(arrowArea(QStringLiteral("WWWWWWWWWWWW")), blank);
}

void tst_GridSummaries::shiftClickAddsSortKeys_data()
{
    QTest::addColumn<QStringList>("clicks"); // field, "+field" for Shift+click
    QTest::addColumn<QString>("order");      // the dataset's order afterwards, "-" before a descending key

    // "Shift on the first key keeps the rest": Shift-clicking OS again reverses OS while KM stays
    // the second key. A plain click after a Shift-click throws away all keys and sorts by that
    // column alone.
    QTest::newRow("plain click sorts") << QStringList{"KM"} << "KM";
    QTest::newRow("plain click again turns round") << QStringList{"KM", "KM"} << "-KM";
    QTest::newRow("Shift adds a key") << QStringList{"OS", "+KM"} << "OS;KM";
    QTest::newRow("Shift adds a third key") << QStringList{"OS", "+KM", "+DATUM"} << "OS;KM;DATUM";
    QTest::newRow("Shift on a key turns it round") << QStringList{"OS", "+KM", "+KM"} << "OS;-KM";
    QTest::newRow("Shift on the first key keeps the rest") << QStringList{"OS", "+KM", "+OS"} << "-OS;KM";
    QTest::newRow("Shift on an unsorted grid") << QStringList{"+DATUM"} << "DATUM";
    QTest::newRow("plain click replaces the keys") << QStringList{"OS", "+KM", "POCET"} << "POCET";
}

void tst_GridSummaries::shiftClickAddsSortKeys()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, order);
    showGrid(QStringLiteral("Souhrn"), QStringLiteral("CISLO"));
    GridHeader *header = m_grid->header();
    for (QString click : clicks) {
        const bool shift = click.startsWith(QLatin1Char('+'));
        if (shift)
            click.remove(0, 1);
        const int c = m_grid->columnOf(click);
        QVERIFY(c >= 0);
        // On the caption, away from the filter arrow.
        const QPoint at(header->sectionViewportPosition(c) + 8, header->height() / 2);
        QVERIFY(!header->filterButtonRect(c).contains(at));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::NoModifier, at);
        QCoreApplication::processEvents();
    }
    QStringList keys;
    for (const SortKey &k : m_table->viewOrder())
        keys << (k.descending ? QStringLiteral("-") : QString()) + k.field.toUpper();
    QCOMPARE(keys.join(QLatin1Char(';')), order);
    // The grid's sort keys and the dataset's view order must be the same list, so the header marks
    // and the rows agree.
    QCOMPARE(m_grid->sortKeys(), m_table->viewOrder());

    // The rows shown follow: the first key's values never go against its direction.
    const SortKey first = m_table->viewOrder().first();
    const int fc = m_grid->columnOf(first.field);
    QVariant previous;
    // Empty cells are skipped and previous keeps the last non-empty value, so rows are checked
    // only in the first key's direction. For example, with "-KM" each KM value must not compare
    // Less than the one before it.
    for (int row = 0; row < m_table->recordCount(); ++row) {
        const QVariant v = m_grid->model()->valueAt(row, fc);
        if (!previous.isNull() && !v.isNull()) {
            const QPartialOrdering o = QVariant::compare(previous, v);
            const bool inOrder =
                first.descending ? o != QPartialOrdering::Less : o != QPartialOrdering::Greater;
            QVERIFY2(inOrder, qPrintable(QStringLiteral("row %1").arg(row)));
        }
        if (!v.isNull())
            previous = v;
    }
}

void tst_GridSummaries::summaryMenus_data()
{
    QTest::addColumn<bool>("groupFooter");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("action");
    QTest::addColumn<SummaryKind>("kind");
    QTest::addColumn<QString>("label");

    // Each of the six actions is tried on both the grand footer and a group footer, giving twelve
    // rows. The field varies so that date and integer columns are also summarised through the
    // menu.
    for (const bool group : {false, true}) {
        const char *where = group ? "group footer" : "footer";
        QTest::addRow("%s: count", where)
            << group << "KM" << GridTexts::SummaryCount << SummaryKind::Count << "Počet: ";
        QTest::addRow("%s: sum", where)
            << group << "KM" << GridTexts::SummarySum << SummaryKind::Sum << "Součet: ";
        QTest::addRow("%s: average", where)
            << group << "POCET" << GridTexts::SummaryAverage << SummaryKind::Average << "Průměr: ";
        QTest::addRow("%s: min", where)
            << group << "DATUM" << GridTexts::SummaryMin << SummaryKind::Min << "Min: ";
        QTest::addRow("%s: max", where)
            << group << "KM" << GridTexts::SummaryMax << SummaryKind::Max << "Max: ";
        QTest::addRow("%s: none", where)
            << group << "KM" << GridTexts::SummaryNone << SummaryKind::None << "";
    }
}

void tst_GridSummaries::summaryMenus()
{
    QFETCH(bool, groupFooter);
    QFETCH(QString, field);
    QFETCH(QString, action);
    QFETCH(SummaryKind, kind);
    QFETCH(QString, label);
    showGrid(QStringLiteral("Souhrn"), QStringLiteral("CISLO"));
    const int c = m_grid->columnOf(field);
    // Something other than the kind chosen is there before, so that the choice shows.
    const Summary before{kind == SummaryKind::Count ? SummaryKind::Max : SummaryKind::Count, {}};
    m_grid->setFooterVisible(true);
    m_grid->setFooterSummary(c, before);
    m_grid->setGroupFooterSummary(c, before);
    groupTwoLevels();

    QString menu;
    if (groupFooter) {
        // The right-click lands in the middle of the first district footer's cell, inside the grid
        // view.
        const int row = footerRow(1);
        QVERIFY(row >= 0);
        const QRect cell = m_grid->view()->visualRect(m_grid->model()->index(row, c));
        menu = chooseInMenu([&] { rightClick(m_grid->view()->viewport(), cell.center()); }, action);
        QCOMPARE(menu, QStringLiteral("groupSummaryMenu"));
        QCOMPARE(m_grid->column(c).groupFooter.kind, kind);
        // Choosing in one footer's menu must leave the other footer's summary as it was.
        QCOMPARE(m_grid->column(c).footer.kind, before.kind); // the other footer is left alone
    } else {
        GridFooter *footer = m_grid->footer();
        // Under the column, wherever the row indicator puts it.
        int first = -1, last = -1;
        // The footer's section for the column is found pixel by pixel, and the click goes to the
        // middle of its span.
        for (int x = 0; x < footer->width(); ++x) {
            if (footer->sectionAt(x) == c) {
                first = first < 0 ? x : first;
                last = x;
            }
        }
        QVERIFY(first >= 0);
        const QPoint target((first + last) / 2, footer->height() / 2);
        menu = chooseInMenu([&] { rightClick(footer, target); }, action);
        QCOMPARE(menu, QStringLiteral("summaryMenu"));
        QCOMPARE(m_grid->column(c).footer.kind, kind);
        QCOMPARE(m_grid->column(c).groupFooter.kind, before.kind);
    }
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    // What the cell shows now.
    const int row = footerRow(1);
    // Whatever was chosen, the first district footer row is read for the group case and the footer
    // widget's text for the grand one. An empty label means None must leave the cell empty.
    const QString shown = groupFooter ? m_grid->model()->data(m_grid->model()->index(row, c)).toString()
                                      : m_grid->footer()->text(c);
    if (label.isEmpty())
        QVERIFY(shown.isEmpty());
    else
        QVERIFY2(shown.startsWith(label), qPrintable(shown));
}

void tst_GridSummaries::groupBoxMenu_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("groups");
    QTest::addColumn<bool>("dataRowsShown");

    // With grouping cleared, all 8 records are data rows again. Collapsing hides every data row,
    // and expanding shows all 8, while both keep the two levels.
    QTest::newRow("clear grouping") << GridTexts::ClearGrouping << 0 << true;
    QTest::newRow("collapse all") << GridTexts::CollapseAll << 2 << false;
    QTest::newRow("expand all") << GridTexts::ExpandAll << 2 << true;
}

void tst_GridSummaries::groupBoxMenu()
{
    QFETCH(QString, action);
    QFETCH(int, groups);
    QFETCH(bool, dataRowsShown);
    showGrid(QStringLiteral("Souhrn"), QStringLiteral("CISLO"));
    groupTwoLevels();
    // Half open, so that both "expand" and "collapse" change something.
    m_grid->collapseAll();
    // With one centre open and the other closed, both Expand all and Collapse all change what is
    // shown, so neither passes by doing nothing.
    m_grid->setGroupExpanded(m_grid->model()->layout().topNodes().first(), true);
    QCoreApplication::processEvents();

    GroupByBox *box = m_grid->groupByBox();
    const QString menu =
        chooseInMenu([&] { rightClick(box, QPoint(box->width() - 5, box->height() / 2)); }, action);
    QCOMPARE(menu, QStringLiteral("groupBoxMenu"));
    QCOMPARE(m_grid->groupKeys().size(), groups);
    QCOMPARE(m_grid->groupByBox()->captions().size(), groups);
    DataSetModel *model = m_grid->model();
    int dataRows = 0;
    // Only rows of kind Data are counted. Group headers and footers are left out.
    for (int r = 0; r < model->rowCount(); ++r)
        dataRows += model->rowKind(r) == DataSetModel::RowKind::Data;
    QCOMPARE(dataRows, dataRowsShown ? m_table->recordCount() : 0);
}

void tst_GridSummaries::noMenuOnDataRows()
{
    showGrid(QStringLiteral("Souhrn"), QStringLiteral("CISLO"));
    groupTwoLevels();
    DataSetModel *model = m_grid->model();
    // After expandAll, the first record has a visible data row in the grouped view, and the
    // right-click goes to its KM cell.
    const int dataRow = model->rowOfDataSetRow(0);
    QCOMPARE(model->rowKind(dataRow), DataSetModel::RowKind::Data);
    const QRect cell =
        m_grid->view()->visualRect(model->index(dataRow, m_grid->columnOf(QStringLiteral("KM"))));
    // An empty name means no popup opened at all on a data row.
    QCOMPARE(
        chooseInMenu([&] { rightClick(m_grid->view()->viewport(), cell.center()); }, GridTexts::SummarySum),
        QString());
    // No summary was set in this test, so the group footer kind is still None. A menu that had
    // chosen Sum anyway would show here.
    QCOMPARE(m_grid->column(m_grid->columnOf(QStringLiteral("KM"))).groupFooter.kind, SummaryKind::None);

    // Without groups, the grouping box's menu offers nothing that would act.
    m_grid->setGroupFields({});
    GroupByBox *box = m_grid->groupByBox();
    for (const QString &action : {GridTexts::ClearGrouping, GridTexts::ExpandAll, GridTexts::CollapseAll}) {
        // chosen starts as true, so only chooseInMenu setting it to false passes the check. The
        // menu must still open, but each of its actions is disabled, so it is closed without a
        // choice.
        bool chosen = true;
        QCOMPARE(chooseInMenu([&] { rightClick(box, QPoint(10, box->height() / 2)); }, action, &chosen),
                 QStringLiteral("groupBoxMenu"));
        QVERIFY2(!chosen, qPrintable(action));
    }
}

// Creates the QApplication the widgets need and runs every test function of tst_GridSummaries in
// turn.
QTEST_MAIN(tst_GridSummaries)
#include "tst_gridsummaries.moc"
