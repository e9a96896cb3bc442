#pragma once

#include "ExchangeWindow.h"

namespace lerk {

// Import of one protocol (or each protocol the transfer files hold) with its whole list of defects.
class TImportT1Form : public ImportWindow
{
    Q_OBJECT
public:
    TImportT1Form(TDataModule1 &dataModule, Ui &ui, QWidget *parent = nullptr);
    ~TImportT1Form() override;

protected:
    bool runImport(ExchangeOps &ops, QString &dir, const ExchangeOps::Gauge &gauge) override;
};

extern TImportT1Form *ImportT1Form;

} // namespace lerk
