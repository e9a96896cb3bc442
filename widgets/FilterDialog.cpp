/*
 * Builds the dialog for one column's custom filter: up to two conditions, each an operator combo
 * box with one or two value editors, joined by AND or OR and optionally negated. The constructor
 * fills both rows from the given ColumnFilter, turning stored values back into text with the
 * Formats, and updateRow shows or hides the editors the chosen operator needs. condition parses
 * one row back into a FilterCondition. result gathers the rows into a copy of the original filter,
 * and accept keeps the dialog open while validationError reports a value that does not parse.
 */
#include "FilterDialog.h"

#include "GridTexts.h"
#include "QtUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace lerk {

FilterDialog::FilterDialog(const ColumnFilter &filter, const Formats &formats, QWidget *parent)
    : QDialog(parent), m_filter(filter), m_formats(formats)
{
    setObjectName(QStringLiteral("filterDialog"));
    setWindowTitle(GridTexts::FilterDialogTitle);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(GridTexts::FilterDialogPrompt.arg(filter.caption), this));
    m_not = new QCheckBox(GridTexts::Not, this);
    m_not->setObjectName(QStringLiteral("notBox"));
    m_not->setChecked(filter.negated);
    layout->addWidget(m_not);
    auto *grid = new QGridLayout;
    layout->addLayout(grid);
    // Both rows offer the same operators, chosen by the column's field type.
    const QList<FilterOperator> ops = GridFilter::operatorsFor(filter.type);
    // Every editor holds a whole date and time value, also when "mezi" shows two in a row.
    const QString widest =
        formats.formatDate(QDate(2028, 12, 28)) + QLatin1Char(' ') + formats.formatTime(QTime(23, 59, 59));
    // Row 0 always holds a condition; row 1 starts with a blank item whose data -1 means there is
    // no second condition.
    for (int r = 0; r < 2; ++r) {
        RowWidgets &w = m_rows[r];
        w.op = new QComboBox(this);
        w.op->setObjectName(QStringLiteral("operator%1").arg(r + 1));
        if (r == 1)
            w.op->addItem(QString(), -1); // no second condition
        for (FilterOperator op : ops)
            w.op->addItem(GridFilter::operatorText(op), int(op));
        w.value = new QLineEdit(this);
        w.value->setObjectName(QStringLiteral("value%1").arg(r + 1));
        w.value2 = new QLineEdit(this);
        w.value2->setObjectName(QStringLiteral("secondValue%1").arg(r + 1));
        for (QLineEdit *edit : {w.value, w.value2})
            // The text, the line edit's inner margins and its frame.
            edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(widest) + 12 +
                                  2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit));
        // Row 0 goes to grid row 0 and row 1 to grid row 3, which leaves grid row 1 for the AND/OR
        // buttons added below.
        grid->addWidget(w.op, r * 2 + (r ? 1 : 0), 0);
        grid->addWidget(w.value, r * 2 + (r ? 1 : 0), 1);
        grid->addWidget(w.value2, r * 2 + (r ? 1 : 0), 2);
        // Conditions past the second are not shown. A row with no stored condition selects index
        // 0: the first operator for row 0, the blank "no condition" item for row 1.
        if (r < filter.conditions.size()) {
            const FilterCondition &c = filter.conditions[r];
            w.op->setCurrentIndex(w.op->findData(int(c.op)));
            // A value count of -1 marks a list operator; its values are joined with "; ", and
            // condition() splits them again on ';'.
            if (GridFilter::valueCount(c.op) == -1) {
                QStringList items;
                for (const QVariant &v : c.values)
                    items << (filter.type == FieldType::Text
                                  ? v.toString()
                                  : GridFilter::formatValue(v, filter.type, formats));
                w.value->setText(items.join(QStringLiteral("; ")));
            } else {
                // A null value leaves the editor empty, which condition() reads back as "empty"
                // for = and <>.
                if (!c.value.isNull())
                    w.value->setText(filter.type == FieldType::Text
                                         ? c.value.toString()
                                         : GridFilter::formatValue(c.value, filter.type, formats));
                if (!c.value2.isNull())
                    w.value2->setText(filter.type == FieldType::Text
                                          ? c.value2.toString()
                                          : GridFilter::formatValue(c.value2, filter.type, formats));
            }
        } else {
            w.op->setCurrentIndex(0);
        }
        // Connected only after the initial index is set, so updateRow is run once, explicitly,
        // with the row's final operator.
        connect(w.op, &QComboBox::currentIndexChanged, this, [this, r] { updateRow(r); });
        updateRow(r);
    }
    auto *joins = new QHBoxLayout;
    m_and = new QRadioButton(GridTexts::And, this);
    m_and->setObjectName(QStringLiteral("andButton"));
    m_or = new QRadioButton(GridTexts::Or, this);
    m_or->setObjectName(QStringLiteral("orButton"));
    (filter.orJoin ? m_or : m_and)->setChecked(true);
    joins->addWidget(m_and);
    joins->addWidget(m_or);
    joins->addStretch();
    // The join buttons sit between the two conditions and span all three columns.
    grid->addLayout(joins, 1, 0, 1, 3);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(GridTexts::Ok);
    buttons->button(QDialogButtonBox::Cancel)->setText(GridTexts::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &FilterDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FilterDialog::reject);
    layout->addWidget(buttons);
    fitDialog(*this);
}

// A count of 0 comes from the blank item (data -1) or from an operator that takes no value, and
// disables the first editor; the second editor is shown only for two-value operators such as
// "mezi".
void FilterDialog::updateRow(int row)
{
    RowWidgets &w = m_rows[row];
    const int op = w.op->currentData().toInt();
    const int count = op < 0 ? 0 : GridFilter::valueCount(FilterOperator(op));
    w.value->setEnabled(count != 0);
    w.value2->setVisible(count == 2);
    w.value->setPlaceholderText(count == -1 ? GridTexts::FilterInHint : QString());
    // A date column shows the short date pattern as a hint, except for list operators, which keep
    // the list hint.
    if (m_filter.type == FieldType::Date && count != -1)
        w.value->setPlaceholderText(m_formats.shortDate);
    w.value2->setPlaceholderText(m_filter.type == FieldType::Date ? m_formats.shortDate : QString());
}

// Returns nullopt both for "no condition" and for a value that does not parse; only the second
// case writes to error, and only when error is still empty, so the first failing message across
// both rows is the one kept.
std::optional<FilterCondition> FilterDialog::condition(int row, QString *error) const
{
    const RowWidgets &w = m_rows[row];
    const int opValue = w.op->currentData().toInt();
    if (opValue < 0)
        return std::nullopt;
    FilterCondition c;
    c.op = FilterOperator(opValue);
    // An empty value of a number, date or logical column means "empty" to = and <>; to the other
    // operators it means nothing, and is refused rather than read as 0 or as no condition.
    const bool blankAllowed = c.op == FilterOperator::Equal || c.op == FilterOperator::NotEqual;
    // A blank text column is not read as null; its blank text goes to parseValue like any other
    // text.
    auto read = [&](const QString &text, QVariant *out) {
        if (text.trimmed().isEmpty() && m_filter.type != FieldType::Text && blankAllowed) {
            *out = QVariant();
            return true;
        }
        const auto v = GridFilter::parseValue(text, m_filter.type, m_formats);
        if (!v) {
            if (error && error->isEmpty())
                *error = GridTexts::InvalidFilterValue.arg(text, m_filter.caption);
            return false;
        }
        *out = *v;
        return true;
    };
    switch (GridFilter::valueCount(c.op)) {
    case 0:
        return c;
    case 2:
        if (!read(w.value->text(), &c.value) || !read(w.value2->text(), &c.value2))
            return std::nullopt;
        return c;
    case -1:
        // SkipEmptyParts drops pieces like the middle of "1;;2"; a piece of only spaces is skipped
        // for non-text columns on the next line. Text pieces are trimmed before reading.
        for (const QString &part : w.value->text().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (m_filter.type != FieldType::Text && part.trimmed().isEmpty())
                continue; // "1; ;2"
            QVariant v;
            if (!read(m_filter.type == FieldType::Text ? part.trimmed() : part, &v))
                return std::nullopt;
            c.values << v;
        }
        // A list operator with no values gives no condition and no error, so result() leaves it
        // out and validation lets it pass.
        if (c.values.isEmpty())
            return std::nullopt;
        return c;
    default:
        if (!read(w.value->text(), &c.value))
            return std::nullopt;
        return c;
    }
}

// Starts from a copy of the original so its other fields carry over; a row that does not parse is
// left out, which is why accept checks validationError first.
ColumnFilter FilterDialog::result() const
{
    ColumnFilter out = m_filter;
    out.conditions.clear();
    for (int r = 0; r < 2; ++r)
        if (auto c = condition(r, nullptr))
            out.conditions << *c;
    out.orJoin = m_or->isChecked();
    out.negated = m_not->isChecked();
    return out;
}

QString FilterDialog::validationError() const
{
    QString error;
    for (int r = 0; r < 2; ++r)
        condition(r, &error);
    return error;
}

// On an invalid value the warning is shown and the dialog stays open with its input untouched.
void FilterDialog::accept()
{
    const QString error = validationError();
    if (!error.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), error, QMessageBox::Ok, this);
        box.button(QMessageBox::Ok)->setText(GridTexts::Ok);
        fitDialog(box);
        box.exec();
        return;
    }
    QDialog::accept();
}

} // namespace lerk
