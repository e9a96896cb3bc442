/*
 * Parses and formats dates and times with the configured short-date and long-time patterns, always
 * in the Czech locale. Parsing falls back step by step: Czech names, Qt's English names, ISO
 * dates, then a two-digit-year form of the pattern.
 */
#include "Formats.h"

#include "Value.h"

#include <QLocale>

namespace lerk {

namespace {

const QLocale &czech()
{
    // Built once on first use and shared by every call.
    static const QLocale locale(QLocale::Czech, QLocale::CzechRepublic);
    return locale;
}

// A date in a pattern: Czech names first, then Qt's English ones, which older versions wrote.
QDate dateFromText(const QString &text, const QString &pattern)
{
    const QDate d = czech().toDate(text, pattern);
    return d.isValid() ? d : QDate::fromString(text, pattern);
}

} // namespace

std::optional<QDate> Formats::parseDate(const QString &text) const
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    QDate d = dateFromText(t, shortDate);
    if (!d.isValid())
        d = Value::parseIsoDate(t);
    // Two-digit years are read in the current century window, as a person writing "3.5.08" means.
    if (!d.isValid() && shortDate.contains(QLatin1String("yyyy"))) {
        QString shortYear = shortDate;
        shortYear.replace(QLatin1String("yyyy"), QLatin1String("yy"));
        d = dateFromText(t, shortYear);
        // Qt reads a two-digit year in 1900–1999. So "3.5.08" gives 1908, which moves to 2008,
        // while "3.5.75" stays 1975.
        if (d.isValid() && d.year() < 1950)
            d = d.addYears(100);
    }
    if (!d.isValid())
        return std::nullopt;
    return d;
}

std::optional<QTime> Formats::parseTime(const QString &text) const
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // The configured pattern is tried first, then fixed forms that accept seconds or leave them
    // out; the first valid result wins.
    for (const QString &f :
         {longTime, QStringLiteral("HH:mm:ss"), QStringLiteral("H:mm"), QStringLiteral("HH:mm")}) {
        QTime time = czech().toTime(t, f);
        if (!time.isValid())
            time = QTime::fromString(t, f);
        if (time.isValid())
            return time;
    }
    return std::nullopt;
}

QString Formats::formatDate(const QDate &date) const
{
    return date.isValid() ? czech().toString(date, shortDate) : QString();
}

QString Formats::formatTime(const QTime &time) const
{
    return time.isValid() ? czech().toString(time, longTime) : QString();
}

} // namespace lerk
