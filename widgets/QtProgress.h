#pragma once

#include "Ui.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>

class QWidget;

namespace lerk {

// The program's progress: a modal dialog with a bar and "Zrušit" that shows itself only when the work
// lasts longer than half a second. While it shows, each advance lets the program repaint and the
// person cancel.
class QtProgress : public Progress
{
public:
    static constexpr int ShowAfterMs = 500;

    QtProgress(QWidget *parent, const QString &title, qint64 total);
    ~QtProgress() override;
    QtProgress(const QtProgress &) = delete;
    QtProgress &operator=(const QtProgress &) = delete;

    bool advance(qint64 done) override;

    QProgressDialog *dialog() const { return m_dialog; }

private:
    QPointer<QProgressDialog> m_dialog;
    qint64 m_total;
    QElapsedTimer m_clock;
    bool m_cursor = false;
};

} // namespace lerk
