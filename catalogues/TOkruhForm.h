#pragma once

#include "CatalogueWindow.h"

class QPushButton;

namespace lerk {

class TDataModule1;

// The districts with the sections of the current district: the districts' toolbar and grid above (report
// 2, and "Harmonogram", the patrol schedule, report 5), the sections' below (report 6). While the
// window is open the sections table follows the current district, and a section appended below takes its
// code; closing the window removes that link, so that every other window sees all sections again.
class TOkruhForm : public CatalogueWindow
{
    Q_OBJECT
public:
    TOkruhForm(TDataModule1 &dataModule, Ui &ui, TTiskFastForm *reports, QWidget *mainWindow = nullptr);
    ~TOkruhForm() override;

    // The sections' toolbar and grid.
    GridPanel *sectionsPanel() const { return m_sections; }

    void FormActivate() override;
    // Stores both tables' pending edits (a refusal keeps the window open and the link in place), then
    // unlinks the sections and re-reads and flushes both tables.
    bool FormClose() override;
    // The schedule of the current district; false when no report ran.
    bool SpeedButton5Click();
    bool SpeedButton6Click();
    bool SpeedButton7Click();

    // --- the sections' controls, by their names
    QWidget *Panel2 = nullptr;
    DBNavigator *DBNavigator2 = nullptr;
    QToolButton *SpeedButton6 = nullptr;
    QToolButton *SpeedButton7 = nullptr;
    DBStatusLabel *DBStatusLabel2 = nullptr;
    QToolButton *SpeedButton8 = nullptr;
    QToolButton *SpeedButton9 = nullptr;
    DataGrid *cxGrid2 = nullptr;
    QPushButton *SpeedButton5 = nullptr;

private:
    void unlinkSections() noexcept;

    TDataModule1 &m_dm;
    GridPanel *m_sections = nullptr;
};

// The open window, while it is open.
extern TOkruhForm *OkruhForm;

} // namespace lerk
