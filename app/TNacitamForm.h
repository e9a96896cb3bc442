#pragma once

#include <QWidget>

class QProgressBar;

namespace lerk {

// The splash window shown while the program starts: picture, gauge from 1 to 5 and the version box.
class TNacitamForm : public QWidget
{
    Q_OBJECT
public:
    explicit TNacitamForm(QWidget *parent = nullptr);

    void setGauge(int value); // repaints at once: the event loop is not running yet
    int gauge() const;

private:
    QProgressBar *m_gauge;
};

} // namespace lerk
