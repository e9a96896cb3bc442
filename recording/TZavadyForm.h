#pragma once

#include "Field.h"
#include "FilterExpr.h"
#include "Row.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

namespace lerk {

class DBNavigator;
class DBStatusLabel;
class DataGrid;
class TDataModule1;
class TTiskFastForm;
class Ui;

// The window in which patrol protocols and their defects are written: the protocols above, the
// defects of the current protocol below, both typed into directly. It keeps PZ and PN of a protocol
// current when the person leaves its defects, saves and re-reads both tables periodically so that
// workstations see each other's work, prints the list of protocols or one protocol, and exports either
// grid. Field rules come from the data module; the window adds its own steps only.
class TZavadyForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int SaveInterval = 240000; // milliseconds between the periodic saves

    // mainWindow: the window whose bounds this one takes (may be null). reports: the report window;
    // without one the print buttons do nothing. saveInterval: the periodic save's period.
    TZavadyForm(TDataModule1 &dataModule, Ui &ui, TTiskFastForm *reports, QWidget *mainWindow = nullptr,
                int saveInterval = SaveInterval);
    ~TZavadyForm() override;

    // --- the window's steps (public so that tests run what an event runs)
    void FormCreate();
    void cxGrid1Exit();
    void cxGrid2Enter();
    void cxGrid2Exit();
    void Timer1Timer();
    void SpeedButton15Click();
    bool SpeedButton1Click();
    bool SpeedButton9Click();  // portrait
    bool SpeedButton13Click(); // landscape
    bool SpeedButton2Click();
    bool SpeedButton10Click();
    void DBNavigator2Click();
    // The close steps; false when an edit cannot be stored and the window must stay open.
    bool FormClose();

    // --- controls, by their names
    QWidget *Panel1 = nullptr;
    DBNavigator *DBNavigator1 = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    DBStatusLabel *DBStatusLabel1 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QToolButton *SpeedButton3 = nullptr;
    QToolButton *SpeedButton4 = nullptr;
    QLabel *Label1 = nullptr;
    QToolButton *SpeedButton15 = nullptr;
    DataGrid *cxGrid1 = nullptr;

    QWidget *Panel2 = nullptr;
    DBNavigator *DBNavigator2 = nullptr;
    QToolButton *SpeedButton9 = nullptr;
    QToolButton *SpeedButton13 = nullptr;
    QToolButton *SpeedButton10 = nullptr;
    DBStatusLabel *DBStatusLabel3 = nullptr;
    QToolButton *SpeedButton11 = nullptr;
    QToolButton *SpeedButton12 = nullptr;
    QLabel *Label2 = nullptr;
    DataGrid *cxGrid2 = nullptr;

    QTimer *Timer1 = nullptr;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    template <typename F> auto guarded(F &&f) -> decltype(f());
    void buildControls();
    bool focusStaysInWindow() const;
    bool storeProtocolBeforeDefects();
    void setUpColumns();
    void installKeyChecks();
    void removeKeyChecks();
    // Commits the open cell and posts the grid's record; false when refused (the person was told).
    bool postDefects();
    bool postProtocols();
    bool printProtocol(int report);
    bool exportGrid(DataGrid *grid, const QString &name);
    void restoreViews();

    TDataModule1 &m_dm;
    Ui &m_ui;
    QPointer<TTiskFastForm> m_reports;
    QPointer<QWidget> m_mainWindow;
    struct SavedCheck
    {
        QString field;
        std::function<void(Field &, QVariant &)> handler;
    };
    QList<SavedCheck> m_savedChecks;
    bool m_checksInstalled = false;
    std::pair<FilterExpr, QList<SortKey>> m_protocolView, m_defectView;
    bool m_viewsSaved = false;
    bool m_linked = false;
    bool m_closing = false;
    bool m_closed = false;
    int m_busy = 0;                          // a step is running: the timer's tick waits for the next one
    bool m_protocolPostedOnEntering = false; // until the focus change that entered the defects is over
    bool m_protocolRefusedOnEntering = false;
    bool m_firstShow = true;
};

// The open window, while it is open.
extern TZavadyForm *ZavadyForm;

} // namespace lerk
