#pragma once

#include "CatalogueWindow.h"

class QPushButton;

namespace lerk {

class TDataModule1;

// The sections of every district in one grid, printed as report 3, with "Přepočet", which makes the
// stored designation of every section what its class and road number give.
class TSilniceForm : public CatalogueWindow
{
    Q_OBJECT
public:
    TSilniceForm(TDataModule1 &dataModule, Ui &ui, TTiskFastForm *reports, QWidget *mainWindow = nullptr);
    ~TSilniceForm() override;

    // Stores the pending edit first (a refusal keeps the window open), then leaves the table on its first
    // section, re-read and flushed.
    bool FormClose() override;
    // The recomputation; the number of sections changed, -1 when it did not run.
    int SpeedButton5Click();

    QPushButton *SpeedButton5 = nullptr;

private:
    TDataModule1 &m_dm;
};

// The open window, while it is open.
extern TSilniceForm *SilniceForm;

} // namespace lerk
