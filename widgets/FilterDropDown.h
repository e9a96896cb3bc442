#pragma once

#include "FieldType.h"

#include <QFrame>
#include <QVariant>

class QLabel;
class QListWidget;

namespace lerk {

// The list a column's filter button drops under its header: the fixed choices first ("(Vše)", the
// custom filter, blank, not blank), then the column's values. A click or Enter chooses and closes,
// Esc closes without a choice, typing jumps to the first value that starts with the typed text.
// The list scrolls; a note under it tells when the column has more values than the list holds.
class FilterDropDown : public QFrame
{
    Q_OBJECT
public:
    enum class Choice { All, Custom, Blank, NotBlank, Value };

    // The most values read for one list: enough for every day of many years, few enough to open
    // at once over a large table.
    static constexpr int ValueLimit = 5000;
    // Rows visible at most before the list scrolls.
    static constexpr int VisibleRows = 18;

    // collation: how typed text is matched against the values' texts.
    explicit FilterDropDown(QWidget *parent, Collation collation = Collation::Czech);

    void addChoice(Choice choice, const QString &text);
    void addValue(const QString &text, const QVariant &value);
    // Marks and selects the entry now in force; row as counted over every entry.
    void markCurrent(int row);
    // Shown under the list when not empty.
    void setNote(const QString &note);

    // Shows the list under anchor (the header section, in global coordinates), as wide as its widest
    // entry within reason, and kept on the screen.
    void popup(const QRect &anchor);

    QListWidget *list() const { return m_list; }
    QLabel *note() const { return m_note; }
    QStringList texts() const;
    int firstValueRow() const { return m_fixed; }

    // Sorts values of one field for the list: by Value::compare, except that a text column holding
    // only whole numbers (protocol numbers are text codes) reads them by number, 2 before 10.
    static void sortValues(QVariantList &values, FieldType type, Collation collation);

signals:
    // Emitted after the list has closed.
    void chosen(lerk::FilterDropDown::Choice choice, const QVariant &value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void choose(int row);

    QListWidget *m_list;
    QLabel *m_note;
    int m_fixed = 0;
    bool m_done = false;
};

} // namespace lerk
