#pragma once

#include "ExchangeWindow.h"

class QLabel;
class QPushButton;

namespace lerk {

class LookupCombo;

// Export of one centre's protocols and defects into the transfer directory, for the superior
// installation. The centre is the workstation parameter OS, chosen in the list.
class TExportNForm : public ExchangeWindow
{
    Q_OBJECT
public:
    TExportNForm(TDataModule1 &dataModule, Ui &ui, QWidget *parent = nullptr);
    ~TExportNForm() override;

    void FormCreate();
    void cxDBLookupComboBox1Click();
    // The export run; false when it was refused or failed.
    bool BitBtn1Click();
    void FormClose() override;

    QLabel *Label2 = nullptr;
    LookupCombo *cxDBLookupComboBox1 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QPushButton *BitBtn2 = nullptr;

private:
    void postParam();
    void showCaption();
};

extern TExportNForm *ExportNForm;

} // namespace lerk
