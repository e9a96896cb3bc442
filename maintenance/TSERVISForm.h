#pragma once

#include <QDialog>

class QPushButton;

namespace lerk {

class LookupCombo;
class TDataModule1;
class Ui;

// "Servis": deletes the protocols and defects of the centre chosen in the workstation's parameters.
class TSERVISForm : public QDialog
{
    Q_OBJECT
public:
    TSERVISForm(TDataModule1 &dm, Ui &ui, QWidget *parent = nullptr);
    ~TSERVISForm() override;

    // --- the window's steps (public so that tests run what a click runs)
    // Stores the chosen centre and deletes its data; returns the rows deleted, -1 when refused.
    int cxButton1Click();

    // --- controls, by their names
    LookupCombo *cxDBLookupComboBox1 = nullptr;
    QPushButton *cxButton1 = nullptr;
    QPushButton *BitBtn1 = nullptr;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool storeChoice();

    TDataModule1 &m_dm;
    Ui &m_ui;
};

} // namespace lerk
