#pragma once

#include "ExchangeWindow.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace lerk {

// The takeover of the DOS version's data: all six dBase files at once, or one group of them.
class TDOSForm : public ExchangeWindow
{
    Q_OBJECT
public:
    TDOSForm(TDataModule1 &dataModule, Ui &ui, QWidget *parent = nullptr);
    ~TDOSForm() override;

    bool BitBtn1Click(); // centres
    bool BitBtn2Click(); // defect types
    bool BitBtn3Click(); // districts and road sections
    bool BitBtn6Click(); // protocols and defects
    bool BitBtn4Click(); // everything
    void FormClose() override;

    QPushButton *BitBtn5 = nullptr; // "&Zavřít" in the top panel
    QPushButton *BitBtn4 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;
    QPushButton *BitBtn3 = nullptr;
    QPushButton *BitBtn6 = nullptr;
    // The code page of files whose header names none, and which files those are in the directory.
    QComboBox *ComboBoxKodovani = nullptr;
    QLabel *LabelKodovani = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool runGroup(int group);
    void codePageChosen();
    void showFilesWithoutCodePage();
};

extern TDOSForm *DOSForm;

} // namespace lerk
