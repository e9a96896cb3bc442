#pragma once

#include "Formats.h"
#include "LockKeys.h"

#include <QObject>
#include <functional>

class QLabel;
class QStatusBar;
class QTimer;

namespace lerk {

// The main window's eight status panels: the hint, the three lock keys, date, time, the user picture
// and the program's file. Date, time and lock keys are brought up to date every half second.
class StatusPanels : public QObject
{
    Q_OBJECT
public:
    explicit StatusPanels(QStatusBar *bar);

    QLabel *panel(int index) const { return m_panels.value(index); }
    // Panel 0: " » " followed by the long part of the hint (after "|" when there is one).
    void showHint(const QString &hint);
    void setProgramPath(const QString &path);
    void setFormats(const Formats &formats);
    void tick();

    // Where the lock-key state comes from; tests put their own.
    std::function<LockKeys()> readLockKeys = &LockKeys::read;

private:
    QList<QLabel *> m_panels;
    QTimer *m_timer;
    Formats m_formats;
};

} // namespace lerk
