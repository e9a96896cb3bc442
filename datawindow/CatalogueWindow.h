#pragma once

#include "GridColumn.h"
#include "Row.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class QToolButton;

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
    };

    // mainWindow: the window whose bounds this one takes at creation (may be null). reports: the report
    // window; without one the print button does nothing.
    CatalogueWindow(DataSource &source, Ui &ui, TTiskFastForm *reports, const Settings &settings,
                    QWidget *mainWindow = nullptr);
    ~CatalogueWindow() override;

    DataSet *dataSet() const;
    const Settings &settings() const { return m_settings; }

    // Columns and the grid's order, applied when the table opens.
    void setColumns(const QList<GridColumn> &columns, const QList<SortKey> &order = {});

    // --- the window's steps (public so that other windows and tests run what a click runs)
    void FormCreate();
    void FormActivate();
    // Print: store the edit, run the report, return to the same record. False when nothing was printed.
    bool SpeedButton1Click();
    // Export to a workbook chosen in the save dialog, then open it. False when cancelled or failed.
    bool SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void DBNavigator1Click();
    // The close steps; false when the edit cannot be stored and the window must stay open.
    bool FormClose();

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

    // The export dialog's title, filter and the extension it ensures.
    static const QString ExportTitle;
    static const QString ExportFilter;

public slots:
    void done(int result) override;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    template <typename F> auto guarded(F &&f) -> decltype(f());
    bool postGrid();

    DataSource &m_source;
    Ui &m_ui;
    QPointer<TTiskFastForm> m_reports;
    Settings m_settings;
    QPointer<QWidget> m_mainWindow;
    QList<GridColumn> m_columns;
    QList<SortKey> m_order;
    bool m_viewApplied = false;
    bool m_closing = false;
};

} // namespace lerk
