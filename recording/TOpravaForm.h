#pragma once

#include <QDialog>
#include <QPointer>

class QPushButton;

namespace lerk {

class DBNavigator;
class DBStatusLabel;
class DataGrid;
class TDataModule1;
class Ui;

// The repair window of stored protocol data: every protocol above and every defect below, not linked,
// so that either can be corrected cell by cell, key fields included; empty key cells stand out. The
// window adds no rule of its own: the data module's rules apply, and the counts are left to the recount
// of the entry window.
class TOpravaForm : public QDialog
{
    Q_OBJECT
public:
    TOpravaForm(TDataModule1 &dataModule, Ui &ui, QWidget *mainWindow = nullptr);
    ~TOpravaForm() override;

    void FormCreate();
    void FormActivate();
    // The close steps; false when an edit cannot be stored and the window must stay open.
    bool FormClose();

    // Whether a cell of a highlighted key column is drawn in the highlight style: when it is empty.
    static bool highlighted(const QVariant &value);

    // --- controls, by their names
    QWidget *Panel1 = nullptr;
    DBNavigator *DBNavigator1 = nullptr;
    DBStatusLabel *DBStatusLabel1 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    DataGrid *cxGrid2 = nullptr; // protocols
    QWidget *Panel2 = nullptr;
    DBNavigator *DBNavigator2 = nullptr;
    DBStatusLabel *DBStatusLabel2 = nullptr;
    DataGrid *cxGrid1 = nullptr; // defects

public slots:
    void done(int result) override;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    template <typename F> auto guarded(F &&f) -> decltype(f());
    void setUpColumns();

    TDataModule1 &m_dm;
    Ui &m_ui;
    QPointer<QWidget> m_mainWindow;
    bool m_closing = false;
};

// The open window, while it is open.
extern TOpravaForm *OpravaForm;

} // namespace lerk
