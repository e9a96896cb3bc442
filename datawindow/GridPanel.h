#pragma once

#include "GridColumn.h"
#include "Row.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <type_traits>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace lerk {

class DBNavigator;
class DBStatusLabel;
class DataGrid;
class DataSet;
class DataSource;
class TTiskFastForm;
class Ui;

// One toolbar above one grid, both on one table of the data module: navigator, print, export, record
// counter, expand and collapse, then whatever the window adds. A data window is one of these (the
// catalogues) or several stacked (a master with its details); each pair prints, exports and closes its
// own table.
class GridPanel : public QWidget
{
    Q_OBJECT
public:
    // The object names of the controls: a window with two pairs numbers the second pair on.
    struct Names
    {
        QString toolbar = QStringLiteral("Panel1");
        QString navigator = QStringLiteral("DBNavigator1");
        QString print = QStringLiteral("SpeedButton1");
        QString exportButton = QStringLiteral("SpeedButton2");
        QString status = QStringLiteral("DBStatusLabel1");
        QString expand = QStringLiteral("SpeedButton3");
        QString collapse = QStringLiteral("SpeedButton4");
        QString grid = QStringLiteral("cxGrid1");
    };

    struct Settings
    {
        Names names;
        QString label;            // caption at the head of the toolbar ("Okruhy"); none when empty
        QString hint;             // tooltip of the toolbar
        QString gridHint;         // tooltip of the grid; the toolbar's when empty
        QString newItemInfo;      // text of the new-item row
        int reportNumber = 0;     // RunReport's number of the print button
        QString exportName;       // proposed file name of the export, without extension
        bool treeButtons = false; // expand/collapse shown (grouped grids)
        bool groupByBox = false;  // the grouping box above the grid shown
    };

    GridPanel(DataSource &source, Ui &ui, TTiskFastForm *reports, const Settings &settings,
              QWidget *parent = nullptr);
    ~GridPanel() override;

    DataSet *dataSet() const;
    DataSource &source() const { return m_source; }
    const Settings &settings() const { return m_settings; }

    // Columns and the grid's order, applied when the table opens (activate).
    void setColumns(const QList<GridColumn> &columns, const QList<SortKey> &order = {});
    // A control placed after the collapse button, or at the far end (after the stretch).
    void addToolbarWidget(QWidget *widget);
    void addTrailingWidget(QWidget *widget);

    // --- the steps of the pair (thrown engine errors go to the caller)
    // Opens the table when it is closed and applies the grid's order once.
    void activate();
    // Stores what the grid holds: a cell's editor and the pending record. False when refused.
    bool postGrid();
    // Print: store the edit, run the report, return to the same record. False when nothing was printed.
    bool print();
    // Export to a workbook chosen in the save dialog, then open it. False when cancelled or failed.
    bool exportGrid();
    // The same for any grid of a data window, proposing baseName; post stores what the grid holds.
    static bool exportGrid(Ui &ui, DataGrid &grid, const QString &baseName,
                           const std::function<bool()> &post);
    void expandAll();
    void collapseAll();
    void focusGrid();
    // Store the edit, re-read and flush the table; false when the edit is refused.
    bool closeTable();

    // Runs a step for a slot: an error is shown, never thrown on.
    template <typename F> auto guarded(F &&f) -> decltype(f());

    // --- controls
    QWidget *Toolbar = nullptr;
    QLabel *Label = nullptr; // null without a label
    DBNavigator *Navigator = nullptr;
    QToolButton *PrintButton = nullptr;
    QToolButton *ExportButton = nullptr;
    DBStatusLabel *StatusLabel = nullptr;
    QToolButton *ExpandButton = nullptr;
    QToolButton *CollapseButton = nullptr;
    DataGrid *Grid = nullptr;

    static const QString ExportTitle;
    static const QString ExportFilter;

    // A tool button of the data windows' toolbars.
    static QToolButton *toolButton(QWidget *parent, const QString &name, const QString &hint,
                                   int standardIcon);

private:
    void showError(const std::exception &e);

    DataSource &m_source;
    Ui &m_ui;
    QPointer<TTiskFastForm> m_reports;
    Settings m_settings;
    QHBoxLayout *m_bar = nullptr;
    int m_stretchAt = 0;
    QList<GridColumn> m_columns;
    QList<SortKey> m_order;
    bool m_viewApplied = false;
};

template <typename F> auto GridPanel::guarded(F &&f) -> decltype(f())
{
    try {
        return f();
    } catch (const std::exception &e) {
        showError(e);
    }
    if constexpr (!std::is_void_v<decltype(f())>)
        return {};
}

} // namespace lerk
