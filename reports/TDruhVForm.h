#pragma once

#include <QDialog>

class QPushButton;

namespace lerk {

class DBNavigator;
class DBStatusLabel;
class DataGrid;
class TDataModule1;
class Ui;

// The defect-type selection window of the reports T3 to T7: the person ticks Vyber of the defect types
// to report, in the shared catalogue itself, and closes the window; closing is the confirmation. The
// ticks stay for the next run and for every workstation.
class TDruhVForm : public QDialog
{
    Q_OBJECT
public:
    TDruhVForm(TDataModule1 &dataModule, Ui &ui, QWidget *parent = nullptr);
    ~TDruhVForm() override;

    void FormActivate();
    // The closing steps: store a pending tick, re-read, and build the condition from every ticked type.
    // False when the pending edit cannot be stored: the window stays open.
    bool FormClose();
    // " AND (Druh='01' OR Druh='05')", empty when nothing is ticked; set by a successful close.
    QString selectionCondition() const { return m_condition; }

    QWidget *Panel1 = nullptr;
    DBStatusLabel *DBStatusLabel1 = nullptr;
    DBNavigator *DBNavigator1 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    DataGrid *cxGrid1 = nullptr;

public slots:
    void done(int result) override;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool buildCondition();

    TDataModule1 &m_dm;
    Ui &m_ui;
    QString m_condition;
    bool m_closing = false;
};

} // namespace lerk
