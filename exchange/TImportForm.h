#pragma once

#include "ExchangeWindow.h"

namespace lerk {

// Import of a centre's protocols and defects from the transfer directory: everything the installation
// held for that centre is replaced.
class TImportForm : public ImportWindow
{
    Q_OBJECT
public:
    TImportForm(TDataModule1 &dataModule, Ui &ui, QWidget *parent = nullptr);
    ~TImportForm() override;

protected:
    bool runImport(ExchangeOps &ops, QString &dir, const ExchangeOps::Gauge &gauge) override;
};

extern TImportForm *ImportForm;

} // namespace lerk
