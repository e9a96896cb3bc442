#pragma once

#include "ExchangeWindow.h"

class QLabel;
class QPushButton;

namespace lerk {

// Import of a centre's protocols and defects from the transfer directory: everything the installation
// held for that centre is replaced.
class TImportForm : public ExchangeWindow
{
    Q_OBJECT
public:
    TImportForm(TDataModule1 &dataModule, Ui &ui, QWidget *parent = nullptr);
    ~TImportForm() override;

    // The import run; false when it was refused or failed.
    bool BitBtn1Click();

    QLabel *Label2 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QPushButton *BitBtn2 = nullptr;
};

extern TImportForm *ImportForm;

} // namespace lerk
