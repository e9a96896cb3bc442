#pragma once

#include "CatalogueWindow.h"

namespace lerk {

class TDataModule1;

// The catalogue of centres (OS): code and name, printed as report 1.
class TOSForm : public CatalogueWindow
{
    Q_OBJECT
public:
    TOSForm(TDataModule1 &dataModule, Ui &ui, TTiskFastForm *reports, QWidget *mainWindow = nullptr);
    ~TOSForm() override;
};

// The open window, while it is open.
extern TOSForm *OSForm;

} // namespace lerk
