#pragma once

#include "Ui.h"

#include <QObject>
#include <QPointer>

class QDialog;
class QFileDialog;
class QWidget;

namespace lerk {

// The program's Ui: real message boxes, input box, choosers, cursor and shell "open".
class QtUi : public Ui
{
public:
    // parent: the window the boxes are centred on while no other window is worked in (the main
    // window); may change while the program runs.
    explicit QtUi(QWidget *parent = nullptr);

    void setParentWidget(QWidget *parent) { m_parent = parent; }
    QWidget *parentWidget() const { return m_parent; }

    void information(const QString &text) override;
    void warning(const QString &text) override;
    void error(const QString &text) override;
    bool question(const QString &text) override;
    std::optional<QString> inputBox(const QString &caption, const QString &prompt, const QString &defaultText,
                                    bool hidden = false) override;
    QString chooseDirectory(const QString &title, const QString &startDir) override;
    QString chooseOpenFile(const QString &title, const QString &dir, const QString &filter) override;
    QString chooseSaveFile(const QString &title, const QString &dir, const QString &filter) override;
    void beep() override;
    void setBusy(bool busy) override;
    bool openFile(const QString &path) override;

    // Shows a window modally; returns its result code.
    int runModal(QDialog &dialog);

    int busyDepth() const { return m_busyDepth; }

    // Progress of long work (exports): a modal dialog that can be cancelled, shown after half a second.
    std::unique_ptr<Progress> startProgress(const QString &title, qint64 total) override;

private:
    QString runFileDialog(QFileDialog &dialog);

    QPointer<QWidget> m_parent;
    int m_busyDepth = 0;
};

// The window a new box or dialog belongs to: the window being worked in. That is the active window
// when the top modal window lets it take input (the modal window itself, or a window of its own such
// as the help), else the top modal window; without either, fallback. A box parented elsewhere (the main
// window under a modal window) would bring its parent in front of the window being worked in.
QWidget *dialogParent(QWidget *fallback);

// The window title every box of the program carries.
QString applicationTitle();

// The window flags of the kit's dialogs and boxes: a title and a close button, no minimise and no
// maximise (the window manager's defaults would add both).
Qt::WindowFlags dialogFlags();
// Gives a dialog those flags and a size that shows its contents and its whole title. Call it once the
// dialog's contents and title are set; boxes that size themselves (QMessageBox) get a width floor.
void fitDialog(QDialog &dialog);

// Loads Qt's own Czech texts (the standard dialogs' buttons, the calendar) into the application.
// Returns false when the translation files are not installed; the program then runs with Qt's
// English texts in its standard dialogs only.
bool installCzechTranslations();

// A data window's minimise minimises the whole program: install on each data window.
class MinimizeWholeApplication : public QObject
{
    Q_OBJECT
public:
    explicit MinimizeWholeApplication(QWidget *window);

    // What "the whole program" is: every top-level window that is shown. Tests replace it.
    static void minimizeApplication();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace lerk
