/*
 * A horizontal header view that paints its own caption, filter arrow and sort mark in each
 * section, and turns a press dragged clearly above or below the header into a drag-and-drop that
 * carries the section. The setters store the filtered sections, the sort directions and whether
 * buttons are shown, then repaint the viewport. captionRect is the one layout rule shared by
 * painting and by shownCaption, and it keeps the right edge free for the arrow and the mark. The
 * mouse handlers remember the pressed section and the press point, so that a drag-out can end the
 * base class's section move. They also record the modifiers before the base class emits
 * sectionClicked.
 */
#include "GridHeader.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

namespace lerk {

GridHeader::GridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsMovable(true);
    setSectionsClickable(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A 24-pixel minimum leaves a section a little room beside the 16-pixel filter button.
    setMinimumSectionSize(24);
}

QByteArray GridHeader::dragData(const QHeaderView *header, int section)
{
    // The data has the form "section:header", where the header part is the header object's address
    // as a decimal number, so the data only matches the header it came from while the program
    // runs.
    return QByteArray::number(section) + ':' + QByteArray::number(quintptr(header));
}

int GridHeader::sectionOf(const QByteArray &data, const QHeaderView *header)
{
    const QList<QByteArray> parts = data.split(':');
    // Data from another header, malformed data, or a non-number before the colon all give -1.
    if (parts.size() != 2 || parts[1] != QByteArray::number(quintptr(header)))
        return -1;
    bool ok = false;
    const int section = parts[0].toInt(&ok);
    return ok ? section : -1;
}

void GridHeader::setFilteredSections(const QSet<int> &sections)
{
    m_filtered = sections;
    viewport()->update();
}

void GridHeader::setSortMarks(const QHash<int, bool> &descendingBySection)
{
    m_sort = descendingBySection;
    viewport()->update();
}

void GridHeader::setFilterButtonsShown(bool shown)
{
    m_buttons = shown;
    viewport()->update();
}

namespace {
// Widths kept free at a section's right edge: the filter arrow's, and the sort mark's left of it.
constexpr int ButtonWidth = 16;
// The sort mark takes 12 pixels left of the filter button whenever the section is sorted.
constexpr int SortMarkWidth = 12;
// Free pixels kept between the caption's right edge and the reserved area.
constexpr int Gap = 3;
} // namespace

QRect GridHeader::filterButtonRect(int logicalIndex) const
{
    if (!m_buttons || logicalIndex < 0)
        return {};
    const int x = sectionViewportPosition(logicalIndex);
    const int w = sectionSize(logicalIndex);
    // The hit area is the rightmost 16 pixels of the section less 2, at full height. An index of
    // -1 gives an empty rectangle, which contains no point.
    return QRect(x + w - ButtonWidth, 0, ButtonWidth - 2, height());
}

QRect GridHeader::captionRect(int logicalIndex) const
{
    // Sections that are out of range or hidden have no caption area.
    if (logicalIndex < 0 || logicalIndex >= count() || isSectionHidden(logicalIndex))
        return {};
    return captionRect(QRect(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex), height()),
                       logicalIndex);
}

QRect GridHeader::captionRect(const QRect &section, int logicalIndex) const
{
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = section;
    // The style is told there is no sort indicator, so it reserves no room for one; paintSection
    // draws its own mark.
    opt.sortIndicator = QStyleOptionHeader::None;
    const QRect inner = style()->subElementRect(QStyle::SE_HeaderLabel, &opt, this);
    // With buttons shown and the section sorted, 16 + 12 = 28 pixels are reserved.
    const int reserved = (m_buttons ? ButtonWidth : 0) + (m_sort.contains(logicalIndex) ? SortMarkWidth : 0);
    // The arrow and the mark are drawn at the right edge for every alignment, so the caption always
    // ends left of them.
    QRect r = inner;
    if (reserved > 0)
        r.setRight(std::min(inner.right(), section.right() - reserved - Gap));
    const Qt::Alignment align = Qt::Alignment(
        model() ? model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole).toInt() : 0);
    if ((align & Qt::AlignHCenter) && reserved > 0) {
        // A centred caption stays centred on its section while it fits between equal margins.
        const QRect even = inner.adjusted(inner.right() - r.right(), 0, -(inner.right() - r.right()), 0);
        const QString caption =
            model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString()
                    : QString();
        // A caption too wide for the even margins falls back to r, which only has its right side
        // cut.
        if (even.width() >= fontMetrics().horizontalAdvance(caption))
            return even;
    }
    // A negative width is collapsed to zero at the same left edge, so callers never get a negative
    // width.
    return r.width() > 0 ? r : QRect(r.topLeft(), QSize(0, r.height()));
}

QString GridHeader::elided(const QString &caption, int width) const
{
    // A negative width is treated as 0, which yields an empty or fully elided text.
    return fontMetrics().elidedText(caption, Qt::ElideRight, std::max(0, width));
}

QString GridHeader::shownCaption(int logicalIndex) const
{
    if (!model() || logicalIndex < 0 || logicalIndex >= count())
        return {};
    return elided(model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString(),
                  captionRect(logicalIndex).width());
}

void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    painter->save();
    QStyleOptionHeaderV2 opt;
    initStyleOption(&opt);
    initStyleOptionForIndex(&opt, logicalIndex);
    opt.rect = rect;
    // Without a sort indicator, the style draws none in the section; the mark is painted further
    // down.
    opt.sortIndicator = QStyleOptionHeader::None;
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    // The caption is laid out here rather than by the style, which would run it under the arrow.
    QStyleOptionHeaderV2 label = opt;
    label.rect = captionRect(rect, logicalIndex);
    label.text = elided(model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString(),
                        label.rect.width());
    // The text is already elided to the rectangle's width, so the style must not elide it again.
    label.textElideMode = Qt::ElideNone;
    painter->setFont(font());
    style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
    painter->restore();

    // A second save and restore keeps the antialiasing hint away from anything painted after this
    // section.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    int right = rect.right() - 2;
    if (m_buttons) {
        // The downward triangle is 9×6 pixels, vertically centred, and ends 5 pixels from the
        // section's right edge.
        const QRect b(rect.right() - 14, rect.center().y() - 3, 9, 6);
        QPainterPath arrow;
        arrow.moveTo(b.topLeft());
        arrow.lineTo(b.topRight());
        arrow.lineTo(b.center().x(), b.bottom());
        arrow.closeSubpath();
        // The arrow is blue while the column is filtered and grey otherwise.
        painter->fillPath(arrow, m_filtered.contains(logicalIndex) ? QColor(0x1F, 0x5F, 0xC8)
                                                                   : QColor(0x80, 0x80, 0x80));
        // The sort mark moves left past the button's 16 pixels.
        right -= ButtonWidth;
    }
    if (m_sort.contains(logicalIndex)) {
        const bool desc = m_sort.value(logicalIndex);
        // For a section ending at x 99 with buttons shown, right is 97 - 16 = 81, so the mark
        // spans x 72 to 79.
        const QRect s(right - 9, rect.center().y() - 3, 8, 6);
        QPainterPath mark;
        // A descending sort points down and an ascending sort points up.
        if (desc) {
            mark.moveTo(s.topLeft());
            mark.lineTo(s.topRight());
            mark.lineTo(s.center().x(), s.bottom());
        } else {
            mark.moveTo(s.bottomLeft());
            mark.lineTo(s.bottomRight());
            mark.lineTo(s.center().x(), s.top());
        }
        mark.closeSubpath();
        painter->fillPath(mark, QColor(0x30, 0x30, 0x30));
    }
    painter->restore();
}

void GridHeader::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int section = logicalIndexAt(pos);
    // A left press on the arrow is consumed here and never reaches the base class, so it neither
    // starts a section move nor clicks the section. The position handed on is the section's
    // bottom-left corner.
    if (event->button() == Qt::LeftButton && filterButtonRect(section).contains(pos)) {
        emit filterButtonClicked(section, mapToGlobal(QPoint(sectionViewportPosition(section), height())));
        return;
    }
    // Only a left press can later become a drag-out. The press point is kept so that the base
    // class's move can be ended where it began.
    m_pressed = event->button() == Qt::LeftButton ? section : -1;
    m_pressPos = pos;
    QHeaderView::mousePressEvent(event);
}

void GridHeader::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Leaving the header upwards or downwards by a clear distance means "put this column somewhere":
    // the grouping box above takes it.
    if (m_pressed >= 0 && (event->buttons() & Qt::LeftButton) && (pos.y() < -8 || pos.y() > height() + 8)) {
        const int section = m_pressed;
        // The press is cleared first, so that further moves during this press cannot start a
        // second drag.
        m_pressed = -1;
        // End the header's own section move where it began, so that no column moves.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(m_pressPos), mapToGlobal(QPointF(m_pressPos)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QHeaderView::mouseReleaseEvent(&release);
        auto *mime = new QMimeData;
        // The drop target reads the data back with sectionOf against this same header; data from
        // another header gives -1.
        mime->setData(mimeType(), dragData(this, section));
        auto *drag = new QDrag(this);
        drag->setMimeData(mime);
        const QRect r(sectionViewportPosition(section), 0, sectionSize(section), height());
        // The drag image is the section as it currently looks in the viewport.
        drag->setPixmap(viewport()->grab(r));
        // The move that started the drag never reaches the base class, which has already been told
        // of a release.
        drag->exec(Qt::MoveAction);
        return;
    }
    QHeaderView::mouseMoveEvent(event);
}

void GridHeader::mouseReleaseEvent(QMouseEvent *event)
{
    // A release ends any tracked press, so a later move cannot start a drag without a new press.
    m_pressed = -1;
    // sectionClicked is emitted from inside the base class's handler, which reads this.
    m_clickModifiers = event->modifiers();
    QHeaderView::mouseReleaseEvent(event);
}

} // namespace lerk
