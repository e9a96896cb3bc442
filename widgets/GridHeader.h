#pragma once

#include <QHeaderView>
#include <QSet>

namespace lerk {

// Column headers of a DataGrid: a filter button in each section (marked while the column is filtered),
// a sort mark, and a section dragged out of the header becomes a drag the grouping box accepts.
class GridHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit GridHeader(QWidget *parent = nullptr);

    static QString mimeType() { return QStringLiteral("application/x-lerk-grid-column"); }
    // What a dragged section carries: its index and which header it comes from.
    static QByteArray dragData(const QHeaderView *header, int section);
    static int sectionOf(const QByteArray &data, const QHeaderView *header); // -1: another header's

    void setFilteredSections(const QSet<int> &sections);
    void setSortMarks(const QHash<int, bool> &descendingBySection);
    void setFilterButtonsShown(bool shown);
    QRect filterButtonRect(int logicalIndex) const;
    // Where a section's caption is painted, in viewport coordinates: inside the section's margins and
    // clear of the filter arrow and the sort mark, whatever the caption's alignment.
    QRect captionRect(int logicalIndex) const;
    // The caption as painted there, elided when it does not fit.
    QString shownCaption(int logicalIndex) const;
    // The keys held at the last click on a section (Shift adds a sort key instead of replacing the sort).
    Qt::KeyboardModifiers clickModifiers() const { return m_clickModifiers; }

signals:
    void filterButtonClicked(int logicalIndex, const QPoint &globalPos);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRect captionRect(const QRect &section, int logicalIndex) const;
    QString elided(const QString &caption, int width) const;

    QSet<int> m_filtered;
    QHash<int, bool> m_sort;
    bool m_buttons = true;
    int m_pressed = -1;
    QPoint m_pressPos;
    Qt::KeyboardModifiers m_clickModifiers;
};

} // namespace lerk
