#pragma once

#include "DataDeletion.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class QTabBar;
class QToolButton;

namespace lerk {

class DBNavigator;
class DBStatusLabel;
class DataGrid;
class DeletionAnimation;
class TDataModule1;
class Table;
class Ui;

// "Mazání dat - celý soubor": one tab per table; the grid browses and edits the tab's table, "Sma&zat"
// empties it (with what depends on it). Pressing the button is the confirmation.
class TMazaniForm : public QDialog
{
    Q_OBJECT
public:
    TMazaniForm(TDataModule1 &dm, Ui &ui, QWidget *mainWindow = nullptr);
    ~TMazaniForm() override;

    static const QString AccessLogText;
    // How long the animation plays before the deletion; the window keeps answering meanwhile.
    static int pauseMs;

    DataDeletion::Tab currentTab() const;
    Table &currentTable() const;

    // --- the window's steps (public so that tests run what a click runs)
    void FormCreate();
    void TabControl1Change();
    // Returns the rows deleted; -1 when nothing ran (refused, or the access log).
    int SpeedButton1Click();

    // --- controls, by their names
    QWidget *Panel1 = nullptr;
    DBNavigator *DBNavigator1 = nullptr;
    DBStatusLabel *DBStatusLabel1 = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QTabBar *TabControl1 = nullptr;
    QLabel *Label1 = nullptr; // what the access-log tab says
    DataGrid *RxDBGrid1 = nullptr;
    DeletionAnimation *Animate1 = nullptr;

public slots:
    void done(int result) override;

private:
    bool postCurrent();

    TDataModule1 &m_dm;
    Ui &m_ui;
    QPointer<QWidget> m_mainWindow;
    bool m_deleting = false;
};

} // namespace lerk
