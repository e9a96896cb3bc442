#pragma once

#include "HelpWindow.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QDialog;
class QLabel;
class QMenu;
class QToolButton;

namespace lerk {

class ReportPreviewer;
class Session;
class StatusPanels;
class TDataModule1;
class TTiskFastForm;
class Ui;

// The main window: labels, status panels, menu and toolbar, the start of work at its first activation
// (report window, data module, login, access level) and the exit that writes the logout time. It owns
// the data module and the report window for the whole run. The windows of the commands are registered
// through setCommandWindow; a command without a window stays in the menu, disabled.
class THlavniForm : public QMainWindow
{
    Q_OBJECT
public:
    THlavniForm(Session &session, Ui &ui, QWidget *parent = nullptr);
    ~THlavniForm() override;

    // --- fields other windows read and write
    bool LoggedIn = false;
    bool Started = false;
    QString UserFilter;
    QString ListMode;
    QString SelectionCondition;

    Session &session() const { return m_session; }
    Ui &ui() const { return m_ui; }
    TDataModule1 *dataModule() const { return m_dm; }
    TTiskFastForm *tiskFastForm() const { return m_tisk; }
    // The key of this run's login; the exit writes the logout time on the record with it.
    QString loginKey() const { return m_loginKey; }

    void FormActivate();
    void StartWork();
    void ShowPaths();
    static QString LocalIpAddress();
    // Label2 from Podnik: at the start of work and whenever the organisation window closes.
    void ShowOrganisation();

    // How modal windows run (the login, the about boxes). Default: application-modal exec(). Tests put a
    // runner that drives the window and returns its result.
    using ModalRunner = std::function<int(QDialog &)>;
    void setModalRunner(ModalRunner runner) { m_runModal = std::move(runner); }
    int runModal(QDialog &dialog);

    // The window of a menu command (by the item's object name, e.g. "Zpiszvaddoprotokolu1"). Registering
    // enables the item; the command's own steps (gate, list mode, filter) run before the window opens.
    void setCommandWindow(const QString &itemName, std::function<void()> open);
    // Runs a menu command as choosing its item does; false when the item is disabled.
    bool runCommand(const QString &itemName);
    QAction *menuItem(const QString &itemName) const;

    // The report window's previewer; the program shows the preview window, tests record.
    void setReportPreviewer(ReportPreviewer *previewer) { m_previewer = previewer; }
    void setHelpDirectory(const QString &dir) { m_helpDir = dir; }
    // The help window, once help has been asked for (and while its window lives).
    HelpWindow *helpWindow() const { return m_help; }
    QString helpDirectory() const { return m_helpDir; }
    StatusPanels *statusPanels() const { return m_status; }

    // The object name a menu item gets from its caption: its ASCII letters and digits and a number that
    // makes it unique.
    static QString itemNameFor(const QString &caption, QHash<QString, int> &used);

signals:
    void started(); // the start of work has ended with an accepted login

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Command
    {
        QAction *action = nullptr;
        int helpContext = 0;
        std::function<bool()> before; // gate and shared state; false stops the command
        std::function<void()> builtIn;
        std::function<void()> window;
    };

    void createLabels();
    void createMenu();
    void createToolBar();
    QMenu *addMenu(const QString &caption, const QString &hint, int helpContext);
    QAction *addItem(QMenu *menu, const QString &caption, const QString &hint, int helpContext,
                     std::function<bool()> before = {}, std::function<void()> builtIn = {});
    void updateItem(const QString &itemName);
    // The help page of a context in the help window; pressedIn: where F1 was pressed, if it was.
    void showHelp(int context, QWidget *pressedIn = nullptr);
    void exitSequence();

    Session &m_session;
    Ui &m_ui;
    TDataModule1 *m_dm = nullptr;
    TTiskFastForm *m_tisk = nullptr;
    ReportPreviewer *m_previewer = nullptr;
    std::unique_ptr<ReportPreviewer> m_ownPreviewer;
    ModalRunner m_runModal;
    QHash<QString, Command> m_commands;
    QHash<QString, int> m_usedNames;
    QHash<QString, QToolButton *> m_toolButtons; // by item name, for the enabled state
    QList<QPair<QToolButton *, QString>> m_buttons;
    StatusPanels *m_status = nullptr;
    QString m_loginKey;
    QString m_helpDir;
    QPointer<HelpWindow> m_help;
    bool m_activating = false;
    bool m_exited = false;
};

} // namespace lerk
