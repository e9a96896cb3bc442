/*
 * Paints a strip of per-column summary texts under a header view, placing each cell at the
 * header's current section position and width so that the texts follow columns as they move,
 * resize and scroll. The constructor ties repaints to the header's signals, and setTexts and
 * setLeftMargin store their state and repaint. shownText and cellWidthFor repeat the painted
 * layout (bold font, 10 pixels of border and margin) so that callers can tell whether a text was
 * cut. The tooltip shows the whole text only when it was cut, and a right-click is mapped to a
 * section and passed on as menuRequested.
 */
#include "GridFooter.h"

#include "Aggregate.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace lerk {

GridFooter::GridFooter(QHeaderView *header, QWidget *parent) : QWidget(parent), m_header(header)
{
    setObjectName(QStringLiteral("gridFooter"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Each of these header changes can move or resize sections, so the footer's cells stay stale
    // until the footer repaints.
    auto repaint = [this] { update(); };
    connect(header, &QHeaderView::sectionResized, this, repaint);
    connect(header, &QHeaderView::sectionMoved, this, repaint);
    connect(header, &QHeaderView::geometriesChanged, this, repaint);
    connect(header, &QHeaderView::sectionCountChanged, this, repaint);
}

void GridFooter::setTexts(const QHash<int, QString> &textsBySection)
{
    m_texts = textsBySection;
    update();
}

void GridFooter::setLeftMargin(int margin)
{
    m_leftMargin = margin;
    update();
}

QSize GridFooter::sizeHint() const
{
    // The width of 100 is nominal. Height is one text line plus 10 pixels for the 2-pixel inset at
    // the top and bottom and the cell border.
    return QSize(100, fontMetrics().height() + 10);
}

int GridFooter::sectionAt(int x) const
{
    // Footer x is shifted by the margin into header coordinates. The result is -1 when x falls
    // outside every section, as QHeaderView::logicalIndexAt returns.
    return m_header->logicalIndexAt(x - m_leftMargin);
}

void GridFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window).darker(104));
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(rect().topLeft(), rect().topRight());
    p.setFont(textFont());
    // Only sections that have a text are drawn. The hash's order does not matter, because each
    // cell is placed by its own section position.
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it) {
        const int section = it.key();
        if (m_header->isSectionHidden(section))
            continue;
        // sectionViewportPosition already reflects horizontal scrolling and moved sections.
        const int x = m_leftMargin + m_header->sectionViewportPosition(section);
        // The cell is inset 1 pixel on each side and 2 pixels at the top and bottom. For example,
        // a section at x 100 that is 80 wide gives a cell at x 101 that is 78 wide.
        const QRect cell(x + 1, 2, m_header->sectionSize(section) - 2, height() - 4);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(cell.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::WindowText));
        // The text sits 4 pixels inside the cell on each side, so its width is the section size
        // minus 10: a section 80 wide gives 70, which shownText and cellWidthFor repeat.
        const QRect textRect = cell.adjusted(4, 0, -4, 0);
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignRight,
                   fitSummaryText(it.value(), p.fontMetrics(), textRect.width()));
    }
}

QFont GridFooter::textFont() const
{
    QFont f = font();
    f.setBold(true);
    return f;
}

QString GridFooter::shownText(int section) const
{
    // A hidden section is not painted, so it shows nothing.
    if (!m_texts.contains(section) || m_header->isSectionHidden(section))
        return {};
    // As paintEvent lays the cell out: 1 pixel of border, then 4 of margin on each side.
    return fitSummaryText(m_texts.value(section), QFontMetrics(textFont()),
                          m_header->sectionSize(section) - 10);
}

int GridFooter::cellWidthFor(const QString &text) const
{
    // This reverses the painted layout: the text's advance plus the 10 pixels of border and
    // margin, so a column this wide gives shownText the text's full width.
    return QFontMetrics(textFont()).horizontalAdvance(text) + 10;
}

bool GridFooter::event(QEvent *event)
{
    // A summary cut to fit its column is read whole in the tooltip.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int section = sectionAt(help->pos().x());
        const QString text = m_texts.value(section);
        // A tooltip appears only when the painted text differs from the stored one, that is, when
        // the text was cut or shortened.
        if (section >= 0 && !text.isEmpty() && shownText(section) != text)
            QToolTip::showText(help->globalPos(), text, this);
        else
            QToolTip::hideText();
        // The event is consumed in both branches, so the base class never shows a tooltip of its
        // own.
        return true;
    }
    return QWidget::event(event);
}

void GridFooter::contextMenuEvent(QContextMenuEvent *event)
{
    const int section = sectionAt(event->pos().x());
    // A click outside every section opens no menu.
    if (section >= 0)
        emit menuRequested(section, event->globalPos());
}

} // namespace lerk
