/*
 * Implements the drop-down list of a column's filter: fixed choices are inserted at the top by
 * addChoice and counted in m_fixed, and values are appended after them by addValue. The list and
 * its delegate read m_fixed through a pointer, so the separator line and the typing search follow
 * choices added after construction. popup sizes the frame to its entries and places it on the
 * screen near the header. A click, Enter or hovering followed by a click reach choose, which
 * closes the frame once and then emits chosen with the entry's choice and stored value. sortValues
 * orders values before they are added.
 */
#include "FilterDropDown.h"

#include "Value.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

namespace lerk {

namespace {

// Every entry stores its Choice as an int under ChoiceRole; only value entries set ValueRole, so a
// fixed choice is emitted with an invalid QVariant.
constexpr int ChoiceRole = Qt::UserRole;
constexpr int ValueRole = Qt::UserRole + 1;

// A line under the last fixed choice sets the values apart.
class EntryDelegate : public QStyledItemDelegate
{
public:
    // fixed points at the drop-down's count of fixed choices, so choices added later are still
    // taken into account.
    EntryDelegate(QObject *parent, const int *fixed) : QStyledItemDelegate(parent), m_fixed(fixed) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        // With 4 fixed choices the line is drawn under row 3; with none no line is drawn.
        if (*m_fixed > 0 && index.row() == *m_fixed - 1) {
            painter->save();
            painter->setPen(option.palette.color(QPalette::Mid));
            painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
            painter->restore();
        }
    }

    // A little air between the rows, as a menu has.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        return {size.width() + 8, size.height() + 4};
    }

private:
    const int *m_fixed;
};

// Typing jumps to the first value starting with what was typed in quick succession; the fixed
// choices are looked at only when no value matches.
class EntryList : public QListWidget
{
public:
    EntryList(QWidget *parent, Collation collation, const int *fixed)
        : QListWidget(parent), m_collation(collation), m_fixed(fixed)
    {}

    // Keystrokes arriving within the application's keyboard input interval extend the typed text;
    // a longer pause starts a new search. With no match the selection stays where it was, and a
    // match is scrolled to the top.
    void keyboardSearch(const QString &search) override
    {
        if (search.isEmpty()) {
            m_typed.clear();
            return;
        }
        if (!m_typing.isValid() || m_typing.elapsed() > QApplication::keyboardInputInterval())
            m_typed.clear();
        m_typing.start();
        m_typed += search;
        const int row = find(m_typed);
        if (row < 0)
            return;
        setCurrentRow(row);
        scrollToItem(item(row), QAbstractItemView::PositionAtTop);
    }

private:
    // Value rows are searched first, by Value::findTyped with the list's collation over rows
    // offset by the fixed count; only when none matches are the fixed choices tried by a
    // case-insensitive prefix. Returns -1 when nothing matches.
    int find(const QString &typed) const
    {
        const int fixed = *m_fixed;
        const int found = Value::findTyped(
            count() - fixed, 0, [this, fixed](int r) { return item(fixed + r)->text(); }, typed, m_collation,
            false);
        if (found >= 0)
            return fixed + found;
        for (int r = 0; r < fixed; ++r)
            if (item(r)->text().startsWith(typed, Qt::CaseInsensitive))
                return r;
        return -1;
    }

    Collation m_collation;
    const int *m_fixed;
    QString m_typed;
    QElapsedTimer m_typing;
};

// True only for a non-empty text made of ASCII digits once outer spaces are trimmed.
bool isWholeNumber(const QString &text)
{
    const QString t = text.trimmed();
    return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Orders digit strings by the number they write, of any length: fewer significant digits first.
int compareWholeNumbers(const QString &a, const QString &b)
{
    // Strips leading zeros but keeps the last digit: "007" becomes "7", "000" becomes "0". Texts
    // are compared by length, then character by character, so "9" comes before "10" with no
    // numeric conversion and no overflow.
    auto significant = [](const QString &s) {
        const QString t = s.trimmed();
        qsizetype i = 0;
        while (i + 1 < t.size() && t[i] == u'0')
            ++i;
        return t.mid(i);
    };
    const QString x = significant(a), y = significant(b);
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    return x.compare(y);
}

} // namespace

// A Qt::Popup frame that deletes itself on close.
FilterDropDown::FilterDropDown(QWidget *parent, Collation collation)
    : QFrame(parent, Qt::Popup), m_list(new EntryList(this, collation, &m_fixed)), m_note(new QLabel(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    m_list->setObjectName(QStringLiteral("filterValues"));
    m_list->setFrameShape(QFrame::NoFrame);
    // Uniform item sizes let popup take row 0's height for every row.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setItemDelegate(new EntryDelegate(m_list, &m_fixed));
    // Mouse tracking makes entered fire while no button is held, so hovering can move the
    // selection.
    m_list->setMouseTracking(true);
    // Return and Escape are caught before the list handles them.
    m_list->installEventFilter(this);
    m_note->setObjectName(QStringLiteral("filterValuesNote"));
    m_note->setWordWrap(true);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setContentsMargins(4, 3, 4, 3);
    m_note->setAutoFillBackground(true);
    m_note->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_list);
    layout->addWidget(m_note);
    // Enter and a click choose; a double click arrives as a click first.
    connect(m_list, &QListWidget::clicked, this, [this](const QModelIndex &index) { choose(index.row()); });
    // Hovering moves the selection, as a menu does.
    connect(m_list, &QListWidget::entered, this,
            [this](const QModelIndex &index) { m_list->setCurrentRow(index.row()); });
    setFocusProxy(m_list);
}

void FilterDropDown::addChoice(Choice choice, const QString &text)
{
    auto *item = new QListWidgetItem(text);
    item->setData(ChoiceRole, int(choice));
    // Inserting at m_fixed keeps the fixed choices in call order, ahead of any values, even values
    // added earlier.
    m_list->insertItem(m_fixed++, item);
}

void FilterDropDown::addValue(const QString &text, const QVariant &value)
{
    auto *item = new QListWidgetItem(text, m_list);
    item->setData(ChoiceRole, int(Choice::Value));
    item->setData(ValueRole, value);
}

// A row out of range is ignored; the bold font here is why popup measures widths in bold.
void FilterDropDown::markCurrent(int row)
{
    QListWidgetItem *item = m_list->item(row);
    if (!item)
        return;
    QFont bold = m_list->font();
    bold.setBold(true);
    item->setFont(bold);
    m_list->setCurrentRow(row);
}

void FilterDropDown::setNote(const QString &note)
{
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
}

QStringList FilterDropDown::texts() const
{
    QStringList out;
    for (int r = 0; r < m_list->count(); ++r)
        out << m_list->item(r)->text();
    return out;
}

void FilterDropDown::popup(const QRect &anchor)
{
    const QScreen *screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect avail = screen->availableGeometry();

    // Falls back to the font height so that an empty list still has a row height.
    const int rowHeight = std::max(m_list->sizeHintForRow(0), fontMetrics().height());
    // For example, 0 entries still give 1 row, and 30 entries give 18 rows and a scroll bar.
    const int rows = std::clamp(m_list->count(), 1, VisibleRows);
    const bool scrolls = m_list->count() > rows;
    QFont bold = m_list->font();
    bold.setBold(true);
    const QFontMetrics fm(bold); // the marked entry is bold
    int widest = 0;
    for (int r = 0; r < m_list->count(); ++r)
        widest = std::max(widest, fm.horizontalAdvance(m_list->item(r)->text()));
    // The frame's width plus the layout's 1-pixel margin, on both sides.
    const int frame = 2 * (frameWidth() + 1);
    const int scrollBar = scrolls ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list) : 0;
    // Room for the item's own margins and the focus frame on both sides.
    const int padding = 4 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_list) + 12;
    // The widest allowed is 60 average characters or the anchor's width, whichever is larger,
    // capped at the screen width. For example, a 100-pixel entry with 40 pixels of extras against
    // a 200-pixel anchor is widened to 200.
    const int most = std::min(avail.width(), std::max(anchor.width(), 60 * fontMetrics().averageCharWidth()));
    const int width = std::clamp(widest + padding + scrollBar + frame, std::min(anchor.width(), most), most);

    m_list->setFixedSize(width - frame, rows * rowHeight + 2);
    int height = m_list->height() + frame;
    // heightForWidth fits the word-wrapped note to the popup's final width.
    if (!m_note->isHidden()) // the popup itself is not shown yet
        height += m_note->heightForWidth(width - frame);
    if (height > avail.height()) {
        // A screen too low for the list: fewer rows, never off the screen.
        const int fit = std::max(1, (avail.height() - (height - m_list->height())) / rowHeight);
        m_list->setFixedHeight(fit * rowHeight + 2);
        height -= (rows - fit) * rowHeight;
    }
    // Placed under the anchor and moved left if it runs past the right edge, but never past the
    // left edge. If it runs past the bottom it goes above the anchor when there is room there,
    // otherwise it is aligned to the screen's bottom; it never goes past the top.
    QPoint at(anchor.left(), anchor.bottom() + 1);
    if (at.x() + width > avail.right() + 1)
        at.setX(avail.right() + 1 - width);
    at.setX(std::max(at.x(), avail.left()));
    if (at.y() + height > avail.bottom() + 1)
        at.setY(anchor.top() - height >= avail.top() ? anchor.top() - height : avail.bottom() + 1 - height);
    at.setY(std::max(at.y(), avail.top()));
    setGeometry(QRect(at, QSize(width, height)));
    show();
    m_list->setFocus();
    // The current entry is centred only after show, when the list has its final size.
    if (QListWidgetItem *current = m_list->currentItem())
        m_list->scrollToItem(current, QAbstractItemView::PositionAtCenter);
}

void FilterDropDown::sortValues(QVariantList &values, FieldType type, Collation collation)
{
    // Number order applies only to text columns where every value is a whole number; an empty list
    // never takes it.
    const bool numbers = type == FieldType::Text && !values.isEmpty() &&
                         std::all_of(values.begin(), values.end(),
                                     [](const QVariant &v) { return isWholeNumber(v.toString()); });
    // stable_sort keeps values that compare equal in the order they came in.
    std::stable_sort(values.begin(), values.end(), [&](const QVariant &a, const QVariant &b) {
        if (numbers) {
            // "7" and "007" write one number; their texts still tell them apart.
            if (const int n = compareWholeNumbers(a.toString(), b.toString()))
                return n < 0;
        }
        return Value::compare(a, b, type, collation) < 0;
    });
}

// Enter with no current row passes -1, which choose ignores because there is no item at that row.
bool FilterDropDown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            choose(m_list->currentRow());
            return true;
        case Qt::Key_Escape:
            close();
            return true;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// Escape also closes when the key reaches the frame itself rather than the list.
void FilterDropDown::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

void FilterDropDown::choose(int row)
{
    const QListWidgetItem *item = m_list->item(row);
    // m_done makes choose act only once, so a second click or an Enter after closing emits
    // nothing.
    if (!item || m_done)
        return;
    m_done = true;
    const auto choice = Choice(item->data(ChoiceRole).toInt());
    const QVariant value = item->data(ValueRole);
    // Closed first: whatever the choice starts (a dialog, a new filter) finds the list gone. The
    // deletion itself waits for the event loop.
    close();
    emit chosen(choice, value);
}

} // namespace lerk
