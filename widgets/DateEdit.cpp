/*
 * A line edit for dates in the short date format of a Formats object, with a trailing drop-down
 * action that opens a calendar popup. Text is formatted and parsed through Formats, so date()
 * gives an invalid QDate for text that does not parse, while isValidText accepts empty or parsable
 * text. For purely numeric formats a validator limits typing to digits and the format's
 * separators. The popup is built on first use and reused, and picking a date writes it back and
 * returns focus to the edit.
 */
#include "DateEdit.h"

#include "Clock.h"

#include <QAction>
#include <QCalendarWidget>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace lerk {

DateEdit::DateEdit(const Formats &formats, QWidget *parent) : QLineEdit(parent), m_formats(formats)
{
    setObjectName(QStringLiteral("dateEdit"));
    QAction *drop = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    drop->setObjectName(QStringLiteral("calendarButton"));
    drop->setToolTip(QStringLiteral("Kalendář"));
    connect(drop, &QAction::triggered, this, &DateEdit::showCalendar);
    // A numeric format takes only what can become a date: digits and the format's separators, three parts
    // at most. A format with day or month names, or with quoted text, is typed as written.
    static const QRegularExpression numericFormat(QStringLiteral("^[dMy]+([^A-Za-z'\\d]+[dMy]+)*$"));
    const QString &format = m_formats.shortDate;
    // Only runs of d, M and y split by non-letter, non-digit, non-quote characters qualify;
    // formats with names return without a validator.
    if (!numericFormat.match(format).hasMatch() || format.contains(QLatin1String("ddd")) ||
        format.contains(QLatin1String("MMM")))
        return;
    // Each distinct non-letter is collected once: dd.MM.yyyy gives "." and d/M-yy gives "/-".
    QString separators;
    for (const QChar c : format)
        if (!c.isLetter() && !separators.contains(c))
            separators += c;
    if (separators.isEmpty())
        separators = QStringLiteral(".");
    // One or more separators may sit between up to three parts of at most four digits each, and
    // every part may be empty, so partly typed dates are still accepted while typing.
    const QString sep = QLatin1Char('[') + QRegularExpression::escape(separators) + QStringLiteral("]+");
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{0,4}(%1\\d{0,4}(%1\\d{0,4})?)?").arg(sep)), this));
    // The limit is at least 10, or the formatted length of a two-digit-day, two-digit-month date
    // if that is longer.
    setMaxLength(std::max(10, int(m_formats.formatDate(QDate(2000, 12, 28)).size())));
}

void DateEdit::setDate(const QDate &date)
{
    setText(date.isValid() ? m_formats.formatDate(date) : QString());
}

QDate DateEdit::date() const
{
    const auto d = m_formats.parseDate(text());
    return d ? *d : QDate();
}

bool DateEdit::isValidText() const
{
    return text().trimmed().isEmpty() || m_formats.parseDate(text()).has_value();
}

QCalendarWidget *DateEdit::calendar() const
{
    return m_calendar;
}

void DateEdit::showCalendar()
{
    if (!m_popup) {
        m_popup = new QWidget(this, Qt::Popup);
        auto *layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(1, 1, 1, 1);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setObjectName(QStringLiteral("calendar"));
        m_calendar->setFirstDayOfWeek(Qt::Monday);
        m_calendar->setLocale(QLocale(QLocale::Czech, QLocale::CzechRepublic));
        layout->addWidget(m_calendar);
        connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate &d) {
            setDate(d);
            m_popup->hide();
            setFocus();
        });
        connect(m_calendar, &QCalendarWidget::clicked, this, [this](const QDate &d) {
            setDate(d);
            m_popup->hide();
            setFocus();
        });
    }
    // The calendar opens on the typed date, or on today when the text does not parse.
    const QDate d = date();
    m_calendar->setSelectedDate(d.isValid() ? d : Clock::today());
    m_popup->adjustSize();
    // The popup is a top-level window, so it is placed just below the edit in global coordinates.
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
    m_calendar->setFocus();
}

} // namespace lerk
