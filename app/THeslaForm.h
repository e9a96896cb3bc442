#pragma once

#include "StepDialog.h"

#include <QPointer>

class QPushButton;

namespace lerk {

class DBNavigator;
class DataGrid;
class Session;
class Table;
class Ui;

// The users table (Hesla): names, passwords, access levels and data filters, edited in place by an
// administrator through a table component of the window's own. A change counts from the next login.
class THeslaForm : public StepDialog
{
    Q_OBJECT
public:
    // mainWindow: the window whose bounds this one takes at creation (may be null).
    THeslaForm(Session &session, Ui &ui, QWidget *mainWindow = nullptr);
    ~THeslaForm() override;

    Table &HeslaTable;

    // --- the window's steps
    void FormCreate();
    void FormActivate() override;
    // Stores a pending edit, re-reads and flushes the table; false when the edit is refused and the
    // window stays open.
    bool FormClose() override;

    // --- controls
    QWidget *Panel1 = nullptr; // navigator and close button
    DBNavigator *DBNavigator1 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    DataGrid *cxGrid1 = nullptr;
    QWidget *Panel2 = nullptr; // the meaning of the access levels

private:
    Ui &m_ui;
    QPointer<QWidget> m_mainWindow;
    bool m_viewApplied = false;
};

// The open window, while it is open.
extern THeslaForm *HeslaForm;

} // namespace lerk
