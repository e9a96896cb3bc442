#pragma once

#include "ExchangeWindow.h"

#include <optional>

class QLabel;
class QPushButton;

namespace lerk {

class DataGrid;
struct ProtocolKey;

// Export of the one protocol chosen in the grid, with its defects, into the transfer directory.
class TExportNT1Form : public ExchangeWindow
{
    Q_OBJECT
public:
    TExportNT1Form(TDataModule1 &dataModule, Ui &ui, QWidget *parent = nullptr);
    ~TExportNT1Form() override;

    void FormCreate();
    void FormActivate();
    bool BitBtn1Click();
    void FormClose() override;

    // The key of the protocol table's current row; nullopt when it has none.
    std::optional<ProtocolKey> currentKey() const;

    QLabel *DBText1 = nullptr; // CISLO
    QLabel *DBText2 = nullptr; // OS
    QLabel *DBText3 = nullptr; // OS_Popis
    QLabel *DBText4 = nullptr; // DATUM
    QLabel *DBText5 = nullptr; // OKRUH
    DataGrid *cxGrid1 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QPushButton *BitBtn2 = nullptr;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showCurrent();
};

extern TExportNT1Form *ExportNT1Form;

} // namespace lerk
