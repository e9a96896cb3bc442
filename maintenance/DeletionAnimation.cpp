/*
 * Plays a small animation. A 40 ms timer advances a phase through 24 frames, wrapping back to 0,
 * and repaints on each tick. paintEvent draws a folder icon and a bin icon 220 px apart around the
 * centre and a smaller file icon between them, placed by the phase. play always restarts from
 * frame 0.
 */
#include "DeletionAnimation.h"

#include <QPainter>
#include <QStyle>
#include <QTimer>

namespace lerk {

namespace {
constexpr int Frames = 24;
}

DeletionAnimation::DeletionAnimation(QWidget *parent) : QWidget(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(40);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_phase = (m_phase + 1) % Frames;
        update();
    });
}

void DeletionAnimation::play()
{
    m_phase = 0;
    m_timer->start();
}

void DeletionAnimation::stop()
{
    m_timer->stop();
}

bool DeletionAnimation::isPlaying() const
{
    return m_timer->isActive();
}

void DeletionAnimation::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int icon = 32;
    const int y = (height() - icon) / 2;
    const int left = width() / 2 - 110;
    const int right = width() / 2 + 110 - icon;
    p.drawPixmap(left, y, style()->standardIcon(QStyle::SP_DirOpenIcon).pixmap(icon, icon));
    p.drawPixmap(right, y, style()->standardIcon(QStyle::SP_TrashIcon).pixmap(icon, icon));
    // The sheet rises and falls on its way from the folder to the bin.
    const double t = double(m_phase) / (Frames - 1);
    const int x = left + int(t * (right - left));
    // The arc is a parabola that is zero at both ends and peaks at t = 0.5 with y - 2. At the
    // hinted height of 56, y is 12, so the sheet rises 10 px and its top reaches 2 px from the
    // widget's top.
    const int arc = int(4.0 * t * (1.0 - t) * (y - 2));
    p.drawPixmap(x, y - arc, style()->standardIcon(QStyle::SP_FileIcon).pixmap(icon * 3 / 4, icon * 3 / 4));
}

} // namespace lerk
