#pragma once

#include "GridColumn.h"
#include "GridPanel.h"
#include "Row.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace lerk {

class DBNavigator;
class DBStatusLabel;
class DataGrid;
class DataSet;
class DataSource;
class TTiskFastForm;
class Ui;

// The modal window that edits one table of the data module in place: a toolbar (navigator, print,
// export, record counter, expand and collapse, close) above a grid with a new-item row. The catalogues
// and the overview windows are this window with their caption, columns, report and export name; the
// table stays open and keeps its records when the window goes.
class CatalogueWindow : public QDialog
{
    Q_OBJECT
public:
    struct Settings
    {
        QString objectName;       // the window class's name, e.g. "TOSForm"
        QString caption;          // window title
        int helpContext = 0;      // topic of F1
        QString hint;             // tooltip of the toolbar and the grid
        QString newItemInfo;      // text of the new-item row
        int reportNumber = 0;     // RunReport's number of the print button
        QString exportName;       // proposed file name of the export, without extension
        bool treeButtons = false; // expand/collapse shown (grouped grids)
        bool groupByBox = false;  // the grouping box above the grid shown
        QString label;            // caption at the head of the toolbar; none when empty
        QString gridHint;         // tooltip of the grid when it differs from the toolbar's
    };

    // mainWindow: the window whose bounds this one takes at creation (may be null). reports: the report
    // window; without one the print button does nothing.
    CatalogueWindow(DataSource &source, Ui &ui, TTiskFastForm *reports, const Settings &settings,
                    QWidget *mainWindow = nullptr);
    ~CatalogueWindow() override;

    DataSet *dataSet() const;
    const Settings &settings() const { return m_settings; }
    // The toolbar and grid of the window's table.
    GridPanel *panel() const { return m_panel; }

    // Columns and the grid's order, applied when the table opens.
    void setColumns(const QList<GridColumn> &columns, const QList<SortKey> &order = {});

    // --- the window's steps (public so that other windows and tests run what a click runs)
    void FormCreate();
    virtual void FormActivate();
    // Print: store the edit, run the report, return to the same record. False when nothing was printed.
    bool SpeedButton1Click();
    // Export to a workbook chosen in the save dialog, then open it. False when cancelled or failed.
    bool SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void DBNavigator1Click();
    // The close steps; false when the edit cannot be stored and the window must stay open.
    virtual bool FormClose();

    // --- controls, by their names
    QWidget *Panel1 = nullptr;
    DBNavigator *DBNavigator1 = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    DBStatusLabel *DBStatusLabel1 = nullptr;
    QToolButton *SpeedButton3 = nullptr;
    QToolButton *SpeedButton4 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    DataGrid *cxGrid1 = nullptr;

    // The export dialog's title and filter.
    static const QString ExportTitle;
    static const QString ExportFilter;

public slots:
    void done(int result) override;

protected:
    // The window's column of widgets: the table's toolbar and grid; a window adds more below.
    QVBoxLayout *windowLayout() const { return m_layout; }
    Ui &ui() const { return m_ui; }
    TTiskFastForm *reports() const;
    // Runs a step for a slot: an error is shown, never thrown on.
    template <typename F> auto guarded(F &&f) -> decltype(f());

    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    DataSource &m_source;
    Ui &m_ui;
    QPointer<TTiskFastForm> m_reports;
    Settings m_settings;
    QPointer<QWidget> m_mainWindow;
    GridPanel *m_panel = nullptr;
    QVBoxLayout *m_layout = nullptr;
    bool m_closing = false;
    bool m_focusGiven = false;
};

template <typename F> auto CatalogueWindow::guarded(F &&f) -> decltype(f())
{
    return m_panel->guarded(std::forward<F>(f));
}

} // namespace lerk
