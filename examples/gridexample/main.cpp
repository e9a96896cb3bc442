// A data window over the defects of a register, showing the grid kit at work: navigator, record counter,
// grouping, footers, filters, lookups, styles and the exports. The defects are those of a data directory
// (--dir), of the register an alias configuration names (--config, as lerk-tool uses it), or a generated
// sample in a temporary directory. Run with --screenshot FILE to write a picture of the window (after an
// optional --scene) and quit.

#include "DBNavigator.h"
#include "DBStatusLabel.h"
#include "DataGrid.h"
#include "Database.h"
#include "DefaultAliases.h"
#include "EngineError.h"
#include "ErrorText.h"
#include "ExampleData.h"
#include "GridFooter.h"
#include "GridHeader.h"
#include "GridTexts.h"
#include "GridView.h"
#include "GroupByBox.h"
#include "QtUi.h"
#include "Session.h"
#include "StyleRepository.h"
#include "Table.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace lerk;

namespace {

// An exception that escapes an event handler or a slot is shown as an error and the window goes on,
// instead of ending the program.
class GuardedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    // Set by run before any window opens; main also reads it when run throws.
    bool quiet = false; // a screenshot run only writes the message to the error output

    // Each event is delivered inside its own try, so a throwing handler loses only that event. The
    // false return reports the event as not handled.
    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const EngineError &e) {
            report(e.message());
        } catch (const std::exception &e) {
            report(unexpectedErrorText(e));
        } catch (...) {
            report(QStringLiteral("Neočekávaná chyba."));
        }
        return false;
    }

    // Always logs to the error output. The message is captured by value because the dialog opens
    // after this call has returned.
    void report(const QString &message) const
    {
        qCritical("%s", qUtf8Printable(message));
        if (quiet)
            return;
        // Shown once the event that failed has been left.
        QTimer::singleShot(0, [message] { QMessageBox::critical(nullptr, applicationTitle(), message); });
    }
};

struct ColumnChoice
{
    // A Latin-1 field name, turned into a QString in defectColumns.
    const char *field;
    QString caption;
    Qt::Alignment alignment;
};

// The overview's columns, those of them the register's defect table has.
QList<GridColumn> defectColumns(Table &zavady, Table *druh, Table *okruh)
{
    const Qt::Alignment centre = Qt::AlignHCenter;
    // The list order is the grid's column order. An empty caption or alignment is passed on as it
    // is.
    const QList<ColumnChoice> choices = {
        {"CISLO", QStringLiteral("Protokol"), centre},
        {"OS", {}, centre},
        {"DATUM", QStringLiteral("Datum"), centre},
        {"OKRUH", QStringLiteral("Okruh"), centre},
        {"SILNICE", QStringLiteral("Silnice"), {}},
        {"PORADI", QStringLiteral("Pořadí"), {}},
        {"KM", QStringLiteral("km"), {}},
        {"USEK", QStringLiteral("Úsek"), {}},
        {"DRUH", QStringLiteral("Druh"), {}},
        {"ZAVADA", QStringLiteral("Závada"), {}},
        {"ODSTRANENO", QStringLiteral("Odstraněno"), {}},
        {"DATUMO", QStringLiteral("Odstraněno dne"), {}},
        {"TERMINO", QStringLiteral("Termín od."), {}},
        {"IN", {}, {}},
    };
    QList<GridColumn> cs;
    for (const ColumnChoice &choice : choices) {
        const QString field = QString::fromLatin1(choice.field);
        // A field the table lacks is skipped silently, so a register of another shape still gets
        // the columns it has.
        if (!zavady.findField(field))
            continue;
        GridColumn c;
        c.field = field;
        c.caption = choice.caption;
        c.alignment = choice.alignment;
        // Columns with summaries are wide enough for the label beside the value.
        if (field == QLatin1String("CISLO")) {
            c.width = 110;
            c.footer = {SummaryKind::Count, QStringLiteral("###0")};
            c.groupFooter = {SummaryKind::Count, QStringLiteral("###0")};
        } else if (field == QLatin1String("KM")) {
            c.width = 150;
            c.footer = {SummaryKind::Sum, QStringLiteral("0.0")};
            c.groupFooter = {SummaryKind::Sum, QStringLiteral("0.0")};
        } else if (field == QLatin1String("PORADI")) {
            c.width = 120;
            c.footer = {SummaryKind::Average, QStringLiteral("###0")};
            c.groupFooter = {SummaryKind::Average, QStringLiteral("###0")};
        } else if (field == QLatin1String("DATUM")) {
            c.width = 130;
            c.footer = {SummaryKind::Max, {}};
            c.groupFooter = {SummaryKind::Max, {}};
        } else if (field == QLatin1String("DRUH") && druh) {
            c.lookup = LookupList{druh, field, {field, QStringLiteral("Popis")}, {60, 220}, 10, 300, false};
        } else if (field == QLatin1String("OKRUH") && okruh) {
            c.lookup = LookupList{
                okruh, field, {field, QStringLiteral("OS"), QStringLiteral("CESTMISTR")}, {60, 40, 160}, 10,
                0,     true};
        } else if (field == QLatin1String("IN")) {
            // The record number is the engine's own: hidden, and shown in aqua where it is shown.
            c.visible = false;
            c.readOnly = true;
            // The style is named here and looked up from the style repository by the grid.
            c.styleName = StyleRepository::Aqua;
        }
        cs << c;
    }
    return cs;
}

// A code table for a lookup list, open; null when the register lacks it or one of its fields.
std::unique_ptr<Table> openLookup(Session &session, const QString &table, const QString &order,
                                  const QStringList &fields)
{
    try {
        if (!session.database(DataAlias).hasTable(table))
            return {};
        // The Table is constructed only after hasTable, so a missing code table returns null
        // without raising an engine error.
        auto t = std::make_unique<Table>(session, DataAlias, table);
        // The order is set before open, and every wanted field is checked afterwards. Returning
        // early destroys the table that was just opened.
        t->setIndexFieldNames(order);
        t->open();
        for (const QString &f : fields)
            if (!t->findField(f))
                return {};
        return t;
    } catch (const EngineError &e) {
        qWarning("%s", qUtf8Printable(e.message()));
        return {};
    }
}

// Opens the first outer group and its smallest inner group, and brings their footers, one under the
// other, into sight.
void openNestedGroups(DataGrid &grid)
{
    const GroupLayout &layout = grid.model()->layout();
    if (layout.topNodes().isEmpty())
        return;
    // Only the first outer group is opened.
    const int top = layout.topNodes().first();
    grid.setGroupExpanded(top, true);
    const QList<int> children = layout.node(top).children;
    if (children.isEmpty())
        return;
    // Picks the inner group with the fewest rows; on a tie, min_element keeps the first.
    const int smallest = *std::min_element(children.begin(), children.end(), [&](int a, int b) {
        return layout.node(a).rows < layout.node(b).rows;
    });
    grid.setGroupExpanded(smallest, true);
    DataSetModel *model = grid.model();
    // Scans from the last row upward for the footer row that carries the outer group's node.
    // Scrolling that row to the bottom of the view brings the footer rows above it into sight.
    for (int r = model->rowCount() - 1; r >= 0; --r) {
        if (model->rowKind(r) == DataSetModel::RowKind::GroupFooter &&
            model->data(model->index(r, 0), DataSetModel::GroupNodeRole).toInt() == top) {
            grid.view()->scrollTo(model->index(r, grid.firstVisibleColumn()),
                                  QAbstractItemView::PositionAtBottom);
            break;
        }
    }
}

// Builds everything in one pass: options, the session and its aliases, the data, the tables, then
// the window. It then either hands over to the event loop or, with --screenshot, stages the chosen
// scene on timers and ends once the picture is saved.
int run(GuardedApplication &app)
{
    QApplication::setApplicationDisplayName(QStringLiteral("Lerk - ukázka mřížky"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    installCzechTranslations();

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("rows"), QStringLiteral("Přibližný počet závad vygenerované ukázky."),
                      QStringLiteral("n"), QStringLiteral("5000")});
    parser.addOption({QStringLiteral("dir"),
                      QStringLiteral("Datový adresář evidence; bez evidence se do něj vygeneruje ukázka."),
                      QStringLiteral("dir")});
    parser.addOption({QStringLiteral("config"),
                      QStringLiteral("Adresář konfigurace aliasů (jako u lerk-tool); ukáže evidenci aliasu "
                                     "DevaReru."),
                      QStringLiteral("dir")});
    parser.addOption({QStringLiteral("screenshot"), QStringLiteral("Uloží obrázek okna a skončí."),
                      QStringLiteral("file")});
    parser.addOption(
        {QStringLiteral("scene"),
         QStringLiteral("group, groups, filter, last, edit, menu, filtermenu, filterdate, dialog, chooser, "
                        "groupmenu, boxmenu, export"),
         QStringLiteral("name")});
    parser.process(app);
    const QString shot = parser.value(QStringLiteral("screenshot"));
    // Set straight after parsing, so every error from here on, whether in run or in slots, stays
    // off the screen during a screenshot run.
    app.quiet = !shot.isEmpty();
    // Returns 1 so run can end with it as its exit code. No dialog is shown when a screenshot was
    // asked for.
    auto fail = [&](const QString &message) {
        qCritical("%s", qUtf8Printable(message));
        if (shot.isEmpty())
            QMessageBox::critical(nullptr, applicationTitle(), message);
        return 1;
    };

    // The alias configuration is lerk-tool's when one is named; otherwise one of our own, out of the way.
    QTemporaryDir temp;
    const bool configured = parser.isSet(QStringLiteral("config"));
    // The temporary directory lives until run returns and is removed together with everything
    // generated in it. The export scene also writes its workbook there, even with --config.
    Session session(configured ? parser.value(QStringLiteral("config"))
                               : temp.filePath(QStringLiteral("config")));
    // Without --config, two SQLite aliases are registered: the data alias at --dir or the
    // temporary data folder, and the local alias in the temporary folder. Both folders are created
    // first.
    if (!configured) {
        const QString dir = parser.isSet(QStringLiteral("dir")) ? parser.value(QStringLiteral("dir"))
                                                                : temp.filePath(QStringLiteral("data"));
        QDir().mkpath(dir);
        QDir().mkpath(temp.filePath(QStringLiteral("local")));
        session.aliases().add(DataAlias, QStringLiteral("SQLITE"), {QStringLiteral("PATH=") + dir});
        session.aliases().add(LocalAlias, QStringLiteral("SQLITE"),
                              {QStringLiteral("PATH=") + temp.filePath(QStringLiteral("local"))});
    }
    QElapsedTimer clock;
    clock.start();
    // Generation is allowed only without --config, so a register named by a configuration is never
    // written to. A --rows value that is not a number reads as 0, which still gives one protocol.
    if (const QString missing =
            prepareExampleData(session, parser.value(QStringLiteral("rows")).toInt(), !configured);
        !missing.isEmpty())
        return fail(missing);
    qInfo("data ready in %lld ms", clock.restart());

    // Either lookup may come back null; defectColumns then leaves that column without a list.
    std::unique_ptr<Table> druh = openLookup(session, QStringLiteral("Ciszav"), QStringLiteral("DRUH"),
                                             {QStringLiteral("DRUH"), QStringLiteral("Popis")});
    std::unique_ptr<Table> okruh =
        openLookup(session, QStringLiteral("Okruh"), QStringLiteral("OKRUH"),
                   {QStringLiteral("OKRUH"), QStringLiteral("OS"), QStringLiteral("CESTMISTR")});
    // Declared after the session and the lookups, so it is destroyed before them. The window,
    // declared later still, is destroyed first, before anything its widgets point at.
    Table zavady(session, DataAlias, QStringLiteral("Zavady"));
    try {
        // Ordered by the record number, which every register has: no named index is assumed.
        zavady.open();
        if (zavady.findField(QStringLiteral("IN")))
            zavady.setIndexFieldNames(QStringLiteral("IN"));
    } catch (const EngineError &e) {
        return fail(e.message());
    }
    // Each timing is taken with restart, so every log line covers only its own step.
    qInfo("table opened in %lld ms", clock.restart());

    // The window's child widgets and the cell-style callback refer to zavady and the lookup
    // tables. Declaring it here makes it go away before they do.
    QWidget window;
    window.setObjectName(QStringLiteral("TPZavadyForm"));
    window.setWindowTitle(QStringLiteral("Přehled závad - všech"));
    QtUi ui(&window);
    auto *layout = new QVBoxLayout(&window);
    auto *toolbar = new QHBoxLayout;
    auto *navigator = new DBNavigator(&window);
    navigator->setObjectName(QStringLiteral("DBNavigator1"));
    navigator->setUi(&ui);
    auto *status = new DBStatusLabel(&window);
    status->setObjectName(QStringLiteral("DBStatusLabel1"));
    // Each button is added to the toolbar the moment it is made, so the order of these calls is
    // the toolbar's order: navigator, export, counter, expand, collapse, stretch, close.
    auto button = [&](const QString &name, const QString &text, const QString &hint) {
        auto *b = new QToolButton(&window);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(hint);
        toolbar->addWidget(b);
        return b;
    };
    toolbar->addWidget(navigator);
    QToolButton *exportButton =
        button(QStringLiteral("SpeedButton2"), QStringLiteral("Excel"), QStringLiteral("Převod   do Excelu"));
    toolbar->addWidget(status);
    QToolButton *expand = button(QStringLiteral("SpeedButton3"), QStringLiteral("+"),
                                 QStringLiteral("Rozbalení stromové struktury"));
    QToolButton *collapse = button(QStringLiteral("SpeedButton4"), QStringLiteral("−"),
                                   QStringLiteral("Stažení stromové struktury"));
    toolbar->addStretch();
    QToolButton *close =
        button(QStringLiteral("BitBtn1"), QStringLiteral("&Zavřít"), QStringLiteral("Zavřít formulář"));
    layout->addLayout(toolbar);

    auto *grid = new DataGrid(&window);
    grid->setObjectName(QStringLiteral("cxGrid1"));
    grid->setUi(&ui);
    grid->setOddRowStyle(StyleRepository::ZelenoCerna);
    // Columns are set before the data set is attached. Lookups get null tables when their code
    // tables are absent.
    grid->setColumns(defectColumns(zavady, druh.get(), okruh.get()));
    grid->setGroupByBoxVisible(true);
    grid->setFooterVisible(true);
    grid->setConfirmDelete(true);
    layout->addWidget(grid, 1);

    grid->setDataSet(&zavady);
    grid->setNewItemRow(true, QStringLiteral("Nový záznam - závada"));
    // kmColumn and kmIndex are captured by value and zavady by reference; the reference stays
    // valid because the grid is destroyed first.
    const int kmColumn = grid->columnOf(QStringLiteral("KM"));
    const StyleRepository styles;
    const CellStyle longDefect = styles.style(StyleRepository::CxStyle61);
    if (Field *km = zavady.findField(QStringLiteral("KM"))) {
        const int kmIndex = km->index();
        grid->setCellStyleCallback([&zavady, kmColumn, kmIndex, longDefect](int row, int column) {
            // Defects longer than 39 km stand out.
            if (column == kmColumn && zavady.valueAt(row, kmIndex).toDouble() >= 39.0)
                return longDefect;
            return CellStyle();
        });
    }
    navigator->setDataSet(&zavady);
    status->setDataSet(&zavady);
    // A click on the navigator moves the record and hands the keyboard back to the grid.
    QObject::connect(navigator, &DBNavigator::clicked, grid, [grid] { grid->setFocus(); });
    QObject::connect(expand, &QToolButton::clicked, grid, &DataGrid::expandAll);
    QObject::connect(collapse, &QToolButton::clicked, grid, &DataGrid::collapseAll);
    QObject::connect(close, &QToolButton::clicked, &window, &QWidget::close);
    // An empty path means the chooser was cancelled. The file opens only when exportTo reports
    // success, with the format chosen from the path.
    QObject::connect(exportButton, &QToolButton::clicked, grid, [&] {
        const QString path = ui.chooseSaveFile(
            QStringLiteral("Uložit jako - export"), QDir::home().filePath(QStringLiteral("Závady.xlsx")),
            QStringLiteral("Sešit Excelu (*.xlsx);;CSV (*.csv);;HTML (*.html);;XML (*.xml);;Text (*.txt)"));
        if (!path.isEmpty() && grid->exportTo(path, DataGrid::formatForPath(path)))
            ui.openFile(path);
    });
    new MinimizeWholeApplication(&window);

    window.resize(1366, 768 - 30);
    window.show();
    // Processing pending events first lets the window lay itself out and paint, so the logged time
    // includes showing it.
    QApplication::processEvents();
    qInfo("grid shown in %lld ms over %d rows", clock.elapsed(), zavady.recordCount());
    grid->setFocus();

    // An interactive run ends here; everything below only stages a screenshot.
    if (shot.isEmpty())
        return app.exec();

    // An unknown or absent scene matches nothing below and falls through to the plain picture at
    // the end. Each scene also checks for the columns it needs.
    const QString scene = parser.value(QStringLiteral("scene"));
    auto has = [&](const char *field) { return grid->columnOf(QString::fromLatin1(field)) >= 0; };
    clock.restart();
    // Groups by OKRUH, collapses everything, and lets the model settle. It then expands the group
    // node found at model row 3.
    if ((scene == QLatin1String("group") || scene == QLatin1String("menu")) && has("OKRUH")) {
        grid->groupBy(QStringLiteral("OKRUH"));
        qInfo("grouped in %lld ms", clock.restart());
        grid->setGroupFootersVisible(true);
        grid->collapseAll();
        QApplication::processEvents();
        grid->setGroupExpanded(
            grid->model()->data(grid->model()->index(3, 0), DataSetModel::GroupNodeRole).toInt(), true);
    }
    if ((scene == QLatin1String("groups") || scene == QLatin1String("groupmenu") ||
         scene == QLatin1String("boxmenu")) &&
        has("OS") && has("OKRUH")) {
        // Two levels, their footers one under the other, and a sort of two keys in the header.
        grid->groupBy(QStringLiteral("OS"));
        grid->groupBy(QStringLiteral("OKRUH"));
        if (has("DATUM") && has("KM"))
            grid->setSortKeys({SortKey{QStringLiteral("DATUM"), true}, SortKey{QStringLiteral("KM"), false}});
        qInfo("grouped in %lld ms", clock.restart());
        grid->setGroupFootersVisible(true);
        grid->collapseAll();
        QApplication::processEvents();
        openNestedGroups(*grid);
        QApplication::processEvents();
    }
    if (scene == QLatin1String("filter") && has("ZAVADA") && has("DATUM")) {
        // Each filter is built by taking the column's current filter and replacing its conditions:
        // Contains on the defect text, Between on the date. The log then shows the record count
        // with both in place.
        ColumnFilter f = grid->columnFilterFor(grid->columnOf(QStringLiteral("ZAVADA")));
        f.conditions = {FilterCondition{FilterOperator::Contains, QStringLiteral("výtluk"), {}, {}}};
        grid->setColumnFilter(f);
        ColumnFilter d = grid->columnFilterFor(grid->columnOf(QStringLiteral("DATUM")));
        d.conditions = {FilterCondition{FilterOperator::Between, QDate(2021, 1, 1), QDate(2021, 12, 31), {}}};
        grid->setColumnFilter(d);
        qInfo("filtered in %lld ms to %d rows", clock.restart(), zavady.recordCount());
    }
    if (scene == QLatin1String("last")) {
        // Moves the current record to the last row and lets the grid follow it before the time is
        // logged.
        zavady.last();
        QApplication::processEvents();
        qInfo("last row shown in %lld ms", clock.restart());
    }
    // Starts editing row 0 on CISLO and writes two values through the fields, so the record shows
    // as modified. It then opens the editor of the DRUH cell, which has a list when Ciszav was
    // found.
    if (scene == QLatin1String("edit") && has("CISLO") && has("DATUM") && has("DRUH")) {
        grid->setCurrentCell(0, grid->columnOf(QStringLiteral("CISLO")));
        grid->beginEdit(grid->model()->index(0, grid->columnOf(QStringLiteral("CISLO"))));
        zavady.fieldByName(QStringLiteral("CISLO")).setValue(QStringLiteral("777"));
        zavady.fieldByName(QStringLiteral("DATUM")).setValue(QDate(2024, 3, 14));
        grid->setCurrentCell(0, grid->columnOf(QStringLiteral("DRUH")));
        static_cast<QAbstractItemView *>(grid->view())
            ->edit(grid->model()->index(0, grid->columnOf(QStringLiteral("DRUH"))));
    }
    if (scene == QLatin1String("export")) {
        // The export's progress is photographed over the window while it runs; the closing message
        // is answered. The workbook goes to the temporary folder.
        grid->groupBy(QStringLiteral("OKRUH"));
        // Fires only if exportTo keeps the event loop running while it works. The modal dialog on
        // top is painted into the window's picture at its own position.
        QTimer::singleShot(1500, &app, [&] {
            QPixmap pm = window.grab();
            if (QWidget *dialog = QApplication::activeModalWidget()) {
                QPainter p(&pm);
                p.drawPixmap(window.mapFromGlobal(dialog->mapToGlobal(QPoint(0, 0))), dialog->grab());
            }
            pm.save(shot);
        });
        auto *answer = new QTimer(&app);
        // Every 100 ms, any modal dialog other than the progress dialog is logged by its label
        // text and accepted, so a closing message cannot stop the run.
        QObject::connect(answer, &QTimer::timeout, &app, [] {
            if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                box && box->objectName() != QLatin1String("ProgressDialog")) {
                qInfo("%s", qPrintable(box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))->text()));
                box->accept();
            }
        });
        answer->start(100);
        clock.restart();
        const bool written =
            grid->exportTo(temp.filePath(QStringLiteral("Závady.xlsx")), DataGrid::ExportFormat::Xlsx);
        qInfo("exported %d rows in %lld ms: %s, current record %d", zavady.recordCount(), clock.elapsed(),
              written ? "ok" : "failed", zavady.recNo());
        // Returns without entering the event loop once exportTo has finished; the record number is
        // logged to show where the export left the data set.
        return 0;
    }
    if (scene == QLatin1String("menu") || scene == QLatin1String("filtermenu") ||
        scene == QLatin1String("filterdate") || scene == QLatin1String("dialog") ||
        scene == QLatin1String("chooser") || scene == QLatin1String("groupmenu") ||
        scene == QLatin1String("boxmenu")) {
        // The popup or dialog runs its own loop; it is photographed over the window and closed.
        QTimer::singleShot(50, &app, [&] {
            // The date column is the default target; when the grid lacks DATUM, column 0 is used.
            const int c = std::max(0, grid->columnOf(QStringLiteral("DATUM")));
            if (scene == QLatin1String("menu")) {
                grid->showColumnMenu(c, grid->mapToGlobal(QPoint(300, 60)));
            } else if (scene == QLatin1String("filtermenu")) {
                grid->showFilterMenu(std::max(0, grid->columnOf(QStringLiteral("OKRUH"))),
                                     grid->mapToGlobal(QPoint(320, 60)));
            } else if (scene == QLatin1String("filterdate")) {
                clock.restart();
                grid->showFilterMenu(
                    c, grid->header()->mapToGlobal(
                           QPoint(grid->header()->sectionViewportPosition(c), grid->header()->height())));
                qInfo("filter list of %s opened in %lld ms", "DATUM", clock.restart());
            } else if (scene == QLatin1String("dialog")) {
                grid->showCustomFilter(c);
            } else if (scene == QLatin1String("groupmenu")) {
                // On the first group footer, as a right click there opens it.
                for (int r = 0; r < grid->model()->rowCount(); ++r) {
                    if (grid->model()->rowKind(r) != DataSetModel::RowKind::GroupFooter)
                        continue;
                    // KM falls back to column 0 the same way. The menu opens at the centre of the
                    // first footer row's cell in that column.
                    const int km = std::max(0, grid->columnOf(QStringLiteral("KM")));
                    const QRect cell = grid->view()->visualRect(grid->model()->index(r, km));
                    grid->showGroupSummaryMenu(km, grid->view()->viewport()->mapToGlobal(cell.center()));
                    break;
                }
            } else if (scene == QLatin1String("boxmenu")) {
                grid->showGroupBoxMenu(grid->groupByBox()->mapToGlobal(QPoint(200, 20)));
            } else {
                grid->showFieldChooser();
            }
        });
        // By 400 ms, the popup or dialog opened at 50 ms is running its own loop, so this timer
        // fires inside it. The popup is painted over the window and closed, then the application
        // is told to quit.
        QTimer::singleShot(400, &app, [&] {
            QWidget *popup = QApplication::activePopupWidget();
            if (!popup)
                popup = QApplication::activeModalWidget();
            QPixmap pm = window.grab();
            if (popup) {
                QPainter p(&pm);
                p.drawPixmap(window.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
                p.end();
                popup->close();
            }
            pm.save(shot);
            QApplication::quit();
        });
        return app.exec();
    }
    // A plain scene waits 200 ms for painting to settle before the window is grabbed.
    QTimer::singleShot(200, &app, [&] {
        window.grab().save(shot);
        QApplication::quit();
    });
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    // Constructed here so that run and the catch below share its quiet flag.
    GuardedApplication app(argc, argv);
    // What the window's own start throws is told as what a slot throws later, and ends the run.
    QString message;
    try {
        return run(app);
    } catch (const EngineError &e) {
        message = e.message();
    } catch (const std::exception &e) {
        message = unexpectedErrorText(e);
    }
    // Only engine errors and standard exceptions are caught here. The message goes to the error
    // output and, outside screenshot runs, to a dialog as well.
    qCritical("%s", qUtf8Printable(message));
    if (!app.quiet)
        QMessageBox::critical(nullptr, applicationTitle(), message);
    return 1;
}
