#pragma once

#include "ExchangeWindow.h"

class QLabel;
class QPushButton;

namespace lerk {

// Import of one protocol (or each protocol the transfer files hold) with its whole list of defects.
class TImportT1Form : public ExchangeWindow
{
    Q_OBJECT
public:
    TImportT1Form(TDataModule1 &dataModule, Ui &ui, QWidget *parent = nullptr);
    ~TImportT1Form() override;

    bool BitBtn1Click();

    QLabel *Label2 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QPushButton *BitBtn2 = nullptr;
};

extern TImportT1Form *ImportT1Form;

} // namespace lerk
