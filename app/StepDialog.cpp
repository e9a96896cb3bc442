/*
 * Ties StepDialog's window steps to Qt events: activation and showing both run FormActivate
 * through guardedStep. done asks FormClose first, with m_closing blocking a nested close, and Esc
 * is consumed without closing.
 */
#include "StepDialog.h"

#include <QEvent>
#include <QKeyEvent>

namespace lerk {

StepDialog::StepDialog(Ui &ui, QWidget *parent) : QDialog(parent), m_stepUi(ui) {}

void StepDialog::done(int result)
{
    // A nested done() while FormClose or the close itself runs is ignored, as is a refusal from
    // FormClose.
    if (m_closing || !FormClose())
        return;
    m_closing = true;
    QDialog::done(result);
    m_closing = false;
}

bool StepDialog::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        guardedStep(m_stepUi, [this] { FormActivate(); });
    return QDialog::event(event);
}

void StepDialog::showEvent(QShowEvent *event)
{
    guardedStep(m_stepUi, [this] { FormActivate(); });
    QDialog::showEvent(event);
}

void StepDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace lerk
