#pragma once

#include <QDialog>

class QPushButton;

namespace lerk {

class DirectoryEdit;
class Session;
class TDataModule1;
class Ui;

// Network settings: the shared data directory (alias DevaReru) and the workstation's local directory
// (alias LerkLO), written to the alias configuration for the next start of the program.
class TSitForm : public QDialog
{
    Q_OBJECT
public:
    TSitForm(TDataModule1 &dataModule, Session &session, Ui &ui, QWidget *parent = nullptr);
    ~TSitForm() override;

    // --- the window's steps
    // Puts the directories of both aliases, as the configuration holds them now, into the boxes.
    void FormActivate();
    // "&Nastavit": checks and writes both directories, with the messages and the restart message.
    void Button1Click();

    // --- controls
    DirectoryEdit *DirectoryEdit1 = nullptr; // shared
    DirectoryEdit *DirectoryEdit2 = nullptr; // local: chosen only through its folder dialog
    QPushButton *Button1 = nullptr;          // "&Nastavit"
    QPushButton *BitBtn1 = nullptr;          // "&Zavřít"

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDataModule1 &m_dm;
    Session &m_session;
    Ui &m_ui;
    bool m_activated = false;
};

// The open window, while it is open.
extern TSitForm *SitForm;

} // namespace lerk
