#pragma once

#include "CatalogueWindow.h"

namespace lerk {

class TDataModule1;

// The catalogue of defect types: code, description, the persistent selection flag of the reports and a
// hidden note; printed as report 4.
class TCDruhForm : public CatalogueWindow
{
    Q_OBJECT
public:
    TCDruhForm(TDataModule1 &dataModule, Ui &ui, TTiskFastForm *reports, QWidget *mainWindow = nullptr);
    ~TCDruhForm() override;
};

// The open window, while it is open.
extern TCDruhForm *CDruhForm;

} // namespace lerk
