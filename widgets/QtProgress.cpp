#include "QtProgress.h"

#include "GridTexts.h"
#include "QtUi.h"

#include <QApplication>
#include <limits>

namespace lerk {

namespace {

// The bar counts in thousandths: a dialog's range is an int, the work may count further.
constexpr int Scale = 1000;

} // namespace

QtProgress::QtProgress(QWidget *parent, const QString &title, qint64 total)
    : m_dialog(new QProgressDialog(parent)), m_total(std::max<qint64>(total, 1))
{
    m_dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    m_dialog->setObjectName(QStringLiteral("ProgressDialog"));
    m_dialog->setWindowTitle(applicationTitle());
    m_dialog->setLabelText(title);
    m_dialog->setCancelButtonText(GridTexts::Cancel);
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    // The dialog's own timing shows it early when its estimate says the work is long; it shows here
    // only once the work has lasted.
    m_dialog->setMinimumDuration(std::numeric_limits<int>::max());
    m_dialog->setRange(0, Scale);
    m_dialog->setValue(0);
    m_clock.start();
}

QtProgress::~QtProgress()
{
    if (m_cursor)
        QApplication::restoreOverrideCursor();
    delete m_dialog;
}

bool QtProgress::advance(qint64 done)
{
    if (!m_dialog)
        return false;
    if (!m_cursor && m_clock.elapsed() >= ShowAfterMs) {
        m_dialog->show();
        // The busy cursor stays, with an arrow that tells the button can be clicked.
        QApplication::setOverrideCursor(Qt::BusyCursor);
        m_cursor = true;
    }
    m_dialog->setValue(int(std::clamp<qint64>(done, 0, m_total) * Scale / m_total));
    // Shown, it lets the program repaint and handles what the person did meanwhile: a click on the
    // button among it.
    if (m_cursor)
        QCoreApplication::processEvents();
    return !m_dialog->wasCanceled();
}

} // namespace lerk
