#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace lerk {

class DBEdit;
class Session;
class TDataModule1;
class THlavniForm;
class Ui;

// The organisation's own record (Podnik): name, IČO, DIČ and address, edited in the data module's
// PodnikTable. The name is read-only until the service password has been typed, once per run; closing
// stores the record and shows the name on the main window.
class TPodnikForm : public QDialog
{
    Q_OBJECT
public:
    // main: the window whose name label is set on closing (may be null).
    TPodnikForm(TDataModule1 &dataModule, Session &session, Ui &ui, THlavniForm *main = nullptr);
    ~TPodnikForm() override;

    // --- the window's steps
    // Entering the name box: asks for the password; the service password makes the name writable for
    // the rest of the run.
    void DBEdit1Enter();
    // Stores a pending edit and re-reads the table; false when the record cannot be stored and the
    // window stays open.
    bool FormCloseQuery();
    void FormClose();

    // --- controls
    DBEdit *DBEdit1 = nullptr; // Podnik
    DBEdit *DBEdit2 = nullptr; // ICO
    DBEdit *DBEdit3 = nullptr; // DIC
    DBEdit *DBEdit4 = nullptr; // Adresa
    QPushButton *BitBtn1 = nullptr;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TDataModule1 &m_dm;
    Session &m_session;
    Ui &m_ui;
    THlavniForm *m_main;
    bool m_closing = false;
    bool m_asking = false;
};

// The open window, while it is open.
extern TPodnikForm *PodnikForm;

} // namespace lerk
