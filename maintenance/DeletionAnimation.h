#pragma once

#include <QWidget>

class QTimer;

namespace lerk {

// The picture shown while data are being deleted: a sheet of paper flying from a folder into the bin.
class DeletionAnimation : public QWidget
{
    Q_OBJECT
public:
    explicit DeletionAnimation(QWidget *parent = nullptr);
    void play();
    void stop();
    bool isPlaying() const;
    QSize sizeHint() const override { return {260, 56}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *m_timer;
    int m_phase = 0;
};

} // namespace lerk
