#pragma once

#include <QWidget>

class QHeaderView;

namespace lerk {

// The footer row of a grid: one summary text per column, kept under its column as columns move,
// resize and scroll.
class GridFooter : public QWidget
{
    Q_OBJECT
public:
    GridFooter(QHeaderView *header, QWidget *parent = nullptr);

    void setTexts(const QHash<int, QString> &textsBySection);
    QString text(int section) const { return m_texts.value(section); }
    // The text as painted under its column: without its label, or cut, when the column is too narrow.
    QString shownText(int section) const;
    // The width a column needs to show a text whole in its footer cell.
    int cellWidthFor(const QString &text) const;
    void setLeftMargin(int margin);
    int sectionAt(int x) const;

    QSize sizeHint() const override;

signals:
    void menuRequested(int section, const QPoint &globalPos);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QFont textFont() const;

    QHeaderView *m_header;
    QHash<int, QString> m_texts;
    int m_leftMargin = 0;
};

} // namespace lerk
