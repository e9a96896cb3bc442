#pragma once

#include "EngineError.h"
#include "Ui.h"

#include <QDialog>
#include <exception>

namespace lerk {

// Runs a step of a window; what it throws is shown, never passed on to Qt. False when it threw.
template <typename F> bool guardedStep(Ui &ui, F &&f)
{
    try {
        f();
        return true;
    } catch (const EngineError &e) {
        if (!e.isSilent())
            ui.error(e.message());
    } catch (const std::exception &e) {
        ui.error(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

// A data window of the program's own whose steps follow the window's life: every activation runs
// FormActivate, closing runs FormClose first and the window stays open when it refuses, and Esc is left
// to the grid (it drops a cell's or a row's changes) so that the window closes only with its button or
// the title bar.
class StepDialog : public QDialog
{
    Q_OBJECT
public:
    virtual void FormActivate() {}
    // False when a pending edit is refused and the window stays open.
    virtual bool FormClose() { return true; }

public slots:
    void done(int result) override;

protected:
    StepDialog(Ui &ui, QWidget *parent);

    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Ui &m_stepUi;
    // done() again from within the closing step (a message box's own loop) must not close twice.
    bool m_closing = false;
};

} // namespace lerk
