#pragma once

#include "StepDialog.h"

#include <QPointer>

class QComboBox;
class QPushButton;
class QTabWidget;

namespace lerk {

class DBNavigator;
class DBStatusLabel;
class DataGrid;
class Query;
class Session;
class Table;
class Ui;

// The access log (Uzivatel) for everyone to see: every login with its logout, newest first, as a list
// and grouped by user; a user chosen in the list above shows only that user's logins. The window reads
// through table components of its own; rows can be deleted, not changed.
class TUzivatelForm : public StepDialog
{
    Q_OBJECT
public:
    // mainWindow: the window whose bounds this one takes at creation (may be null).
    TUzivatelForm(Session &session, Ui &ui, QWidget *mainWindow = nullptr);
    ~TUzivatelForm() override;

    Table &UzivatelTable;
    Query &Query1; // the distinct user names of the log

    // --- the window's steps
    void FormCreate();
    void FormActivate() override;
    // The user choice changed: a name filters the log to that user's logins, an empty choice shows all.
    void RxDBLookupCombo1Change();
    bool FormClose() override;

    // The text of the user choice when no user is chosen.
    static const QString EmptyChoiceText;

    // --- controls
    QWidget *Panel1 = nullptr;
    DBStatusLabel *DBStatusLabel1 = nullptr;
    DBNavigator *DBNavigator1 = nullptr;
    QComboBox *RxDBLookupCombo1 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QTabWidget *cxGrid1 = nullptr;
    DataGrid *cxGrid1DBTableView1 = nullptr; // tab "Seznam"
    DataGrid *cxGrid1DBTableView2 = nullptr; // tab "dle jména", grouped by user

    // The grid of the tab shown; only it is bound to the table, so that its own sort, filter and
    // grouping are what the table shows.
    DataGrid *currentGrid() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillNames();
    void showTab(int index);

    Ui &m_ui;
    QPointer<QWidget> m_mainWindow;
    bool m_activated = false;
    bool m_filling = false;
};

// The open window, while it is open.
extern TUzivatelForm *UzivatelForm;

} // namespace lerk
