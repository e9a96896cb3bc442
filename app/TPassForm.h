#pragma once

#include "Login.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace lerk {

class Session;
class Table;
class Ui;

// The login window: a user of Hesla and the password. It reads and writes through its own three table
// components; an accepted login is written by Login::recordLogin and handed to the main window through
// loggedIn() and record().
class TPassForm : public QDialog
{
    Q_OBJECT
public:
    TPassForm(Session &session, Ui &ui, QWidget *parent = nullptr);
    ~TPassForm() override;

    Table &HeslaTable;
    Table &ParamTable;
    Table &UzivatelTable;

    QComboBox *DBLookupComboBox1;
    QLineEdit *Password;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

    bool loggedIn() const { return m_loggedIn; }
    const Login::Record &record() const { return m_record; }

    void OKBtnClick();
    void CancelBtnClick();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormActivate();
    void DBLookupComboBox1Click(int index);

    Session &m_session;
    Ui &m_ui;
    bool m_opened = false;
    bool m_loggedIn = false;
    Login::Record m_record;
};

} // namespace lerk
