/*
 * Converts field values between the forms the engine uses. Typed values come from user input or
 * other programs through toTyped, stored values go to SQLite through toStored and come back
 * through fromStored, and toText and toDisplay turn values into text. Every conversion reports a
 * value that cannot belong to the field type as nullopt and an empty value as a null QVariant, so
 * callers can tell the two apart. compare orders two values of a field, and sortKey encodes one
 * value as bytes following the same per-type rules, with nulls first. findTyped finds the row a
 * person reaches by typing the start of a text.
 */
#include "Value.h"

#include "CzechCollation.h"
#include "EngineError.h"
#include "TableDef.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace lerk::Value {

namespace {

// Stored times keep whole seconds: toStored drops milliseconds, while fromStored also reads ISO
// times that carry them.
const QString StoredTimeFormat = QStringLiteral("HH:mm:ss");
const QChar DecimalComma(u',');
const QChar GroupSpace(u'\u00a0'); // a thousands group never breaks across lines

// Numbers in files and statements: a comma is never a thousands separator ("1,000" is not 1000).
const QLocale &cLocale()
{
    // Built once on first use. With the C locale only '.' is a decimal point, and with group
    // separators rejected "1,000" fails to parse instead of reading as 1000.
    static const QLocale locale = [] {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        return c;
    }();
    return locale;
}

// Bool is in neither this list nor isFloating, so a bool value is treated as neither integral nor
// floating-point anywhere in this file.
bool isIntegral(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isFloating(const QVariant &v)
{
    return v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float;
}

bool isString(const QVariant &v)
{
    return v.metaType().id() == QMetaType::QString;
}

// A number as typed: a decimal comma or point. A text holding both is ambiguous (which one groups
// thousands?) and refused.
std::optional<double> parseNumber(QString text)
{
    // Example: "3,5" becomes "3.5" and then 3.5. "1.000,5" is refused because it holds both marks.
    // "1,000" becomes "1.000", which is 1.
    text = text.trimmed();
    if (text.isEmpty() || (text.contains(QLatin1Char(',')) && text.contains(QLatin1Char('.'))))
        return std::nullopt;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    // The isfinite check also refuses a text that parses to infinity or NaN.
    const double d = cLocale().toDouble(text, &ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// Short allows -32768..32767; Integer and AutoInc allow the qint32 range. So 40000 fails for Short
// but passes for Integer.
std::optional<qlonglong> inRange(qlonglong n, FieldType type)
{
    const qlonglong lo =
        type == FieldType::Short ? std::numeric_limits<qint16>::min() : std::numeric_limits<qint32>::min();
    const qlonglong hi =
        type == FieldType::Short ? std::numeric_limits<qint16>::max() : std::numeric_limits<qint32>::max();
    if (n < lo || n > hi)
        return std::nullopt;
    return n;
}

// 1e15 lies far above every checked range and below 2^53, so any double that passes is a whole
// number that the qlonglong cast represents exactly.
std::optional<qlonglong> wholeInRange(double d, FieldType type)
{
    // A fraction would be lost silently; the range check comes before the cast, which could overflow.
    if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 1e15)
        return std::nullopt;
    return inRange(qlonglong(d), type);
}

// An exact integer parse comes first so large values stay exact. The fallback takes "12,0" or
// "1e3" as 12 or 1000, and "12,5" is refused as fractional.
std::optional<qlonglong> parseInteger(const QString &text, FieldType type)
{
    bool ok = false;
    const qlonglong n = cLocale().toLongLong(text.trimmed(), &ok);
    if (ok)
        return inRange(n, type);
    if (const auto d = parseNumber(text))
        return wholeInRange(*d, type);
    return std::nullopt;
}

// Trimmed and case-insensitive, so "A", " ano " and "TRUE" are true. An empty or unknown text
// gives nullopt.
std::optional<bool> parseLogical(const QString &text)
{
    const QString t = text.trimmed();
    for (const char *yes : {"true", "ano", "t", "a", "1"})
        if (t.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
            return true;
    for (const char *no : {"false", "ne", "f", "n", "0"})
        if (t.compare(QLatin1String(no), Qt::CaseInsensitive) == 0)
            return false;
    return std::nullopt;
}

// Whole values below 1e15 are written without a point (3.0 gives "3"). Others get 15 significant
// digits in C notation, such as "0.1" or "1e+20".
QString numberText(double d)
{
    if (d == std::trunc(d) && std::fabs(d) < 1e15)
        return QString::number(qlonglong(d));
    return QString::number(d, 'g', 15);
}

// A separator goes before each digit that has a multiple of three digits from it to the end. For
// "1234567" (n = 7) it goes before i = 1 and i = 4, giving "1 234 567". The input must be digits
// only, with no sign.
QString groupThousands(const QString &digits)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += GroupSpace;
        out += digits[i];
    }
    return out;
}

// Code point order, which is SQLite's BINARY order of UTF-8 text. UTF-16 differs from it only where
// a surrogate meets a unit from U+E000 up.
int compareCodePoints(QStringView a, QStringView b)
{
    // fix maps surrogates D800–DFFF up to F800–FFFF and E000–FFFF down to D800–F7FF. Characters
    // beyond the BMP then sort after every BMP unit, as their UTF-8 bytes do. When one text is a
    // prefix of the other, the shorter one comes first.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y)
            continue;
        auto fix = [](char16_t u) { return u >= 0xD800 ? (u < 0xE000 ? u + 0x2000 : u - 0x800) : int(u); };
        return fix(x) < fix(y) ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Uses only operator<, so two values where neither is below the other, NaN included, count as
// equal.
template <typename T> int sign(const T &x, const T &y)
{
    return x < y ? -1 : (y < x ? 1 : 0);
}

// Accepts a QDate or ISO text. An unreadable text gives the smallest qint64, which sorts before
// every valid date.
qint64 dayOf(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toJulianDay();
    const QDate d = parseIsoDate(v.toString());
    return d.isValid() ? d.toJulianDay() : std::numeric_limits<qint64>::min();
}

// -1 for an unreadable time puts it before midnight; sortKey adds 1, so it encodes as 0.
int msecOf(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QTime)
        return v.toTime().msecsSinceStartOfDay();
    QTime t = QTime::fromString(v.toString(), StoredTimeFormat);
    return t.isValid() ? t.msecsSinceStartOfDay() : -1;
}

// Unreadable text counts as false; other types use QVariant's own bool conversion.
bool truthOf(const QVariant &v)
{
    if (isString(v))
        return parseLogical(v.toString()).value_or(false);
    return v.toBool();
}

// Most significant byte first, so comparing the bytes orders values as unsigned numbers: bits
// 0x0102 with 2 bytes gives 01 02.
void appendBigEndian(QByteArray &key, quint64 bits, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        key.append(char((bits >> (8 * i)) & 0xFF));
}

// Bytes that may hold zeros, made self-delimiting without changing their order: 00 becomes 00 FF,
// and 00 01 ends them (below any continuation).
void appendEscaped(QByteArray &key, const QByteArray &bytes)
{
    for (const char c : bytes) {
        key.append(c);
        if (c == '\0')
            key.append(char(0xFF));
    }
    // Example: "ab" ends 61 62 00 01 and sorts before "ab\0", which is 61 62 00 FF 00 01, and
    // before "abc", which is 61 62 63 00 01.
    key.append('\0');
    key.append('\1');
}

} // namespace

// Accepts exactly yyyy-MM-dd of 10 characters. digits gives -1 for any non-digit, and an
// impossible date such as 2021-02-30 makes QDate invalid, which callers check.
QDate parseIsoDate(QStringView s)
{
    if (s.size() != 10 || s[4] != QLatin1Char('-') || s[7] != QLatin1Char('-'))
        return {};
    auto digits = [&](int from, int count) {
        int v = 0;
        for (int i = from; i < from + count; ++i) {
            const int d = s[i].unicode() - '0';
            if (d < 0 || d > 9)
                return -1;
            v = v * 10 + d;
        }
        return v;
    };
    const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
    return y < 0 || m < 0 || d < 0 ? QDate() : QDate(y, m, d);
}

std::optional<QVariant> toTyped(const QVariant &v, FieldType type, const Formats &formats)
{
    // A null or empty input is a valid empty value, not a failure.
    if (!v.isValid() || v.isNull())
        return QVariant();
    const int id = v.metaType().id();
    if (isString(v)) {
        const QString text = v.toString();
        // An empty text is always null; a text of only spaces is null for every type but Text,
        // which keeps it as it is.
        if (text.isEmpty() || (type != FieldType::Text && text.trimmed().isEmpty()))
            return QVariant();
    }

    switch (type) {
    case FieldType::Text:
        if (id == QMetaType::QDate)
            return QVariant(formats.formatDate(v.toDate()));
        if (id == QMetaType::QTime)
            return QVariant(formats.formatTime(v.toTime()));
        if (id == QMetaType::Bool)
            return QVariant(v.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
        // An infinite number cannot become text and is refused; 2.0 becomes "2".
        if (isFloating(v))
            return std::isfinite(v.toDouble()) ? std::optional<QVariant>(numberText(v.toDouble()))
                                               : std::nullopt;
        return QVariant(v.toString());
    case FieldType::Short:
    case FieldType::Integer:
    case FieldType::AutoInc: {
        std::optional<qlonglong> n;
        // Text, integral and floating inputs are range-checked; bool, date and other types leave n
        // empty and are refused. The result is a qlonglong QVariant even for Short.
        if (isString(v))
            n = parseInteger(v.toString(), type);
        else if (isIntegral(v))
            n = id == QMetaType::ULongLong && v.toULongLong() > quint64(std::numeric_limits<qint64>::max())
                    ? std::nullopt
                    : inRange(v.toLongLong(), type);
        else if (isFloating(v))
            n = wholeInRange(v.toDouble(), type);
        if (!n)
            return std::nullopt;
        return QVariant(*n);
    }
    // Bool and other non-numeric types are refused; text goes through parseNumber, which accepts a
    // comma or a point.
    case FieldType::Number:
        if (isString(v)) {
            if (const auto d = parseNumber(v.toString()))
                return QVariant(*d);
            return std::nullopt;
        }
        if (isIntegral(v) || isFloating(v)) {
            const double d = v.toDouble();
            return std::isfinite(d) ? std::optional<QVariant>(d) : std::nullopt;
        }
        return std::nullopt;
    case FieldType::Logical:
        if (id == QMetaType::Bool)
            return QVariant(v.toBool());
        if (isString(v)) {
            if (const auto b = parseLogical(v.toString()))
                return QVariant(*b);
            return std::nullopt;
        }
        // Only 0 and 1 become logical values; 2 or 0.5 is refused.
        if ((isIntegral(v) || isFloating(v)) && (v.toDouble() == 0 || v.toDouble() == 1))
            return QVariant(v.toDouble() == 1);
        return std::nullopt;
    case FieldType::Date:
        // An invalid QDate or QDateTime becomes null, not a failure. A text Formats cannot read,
        // or any other type, is refused.
        if (id == QMetaType::QDate)
            return v.toDate().isValid() ? v : QVariant();
        if (id == QMetaType::QDateTime)
            return v.toDateTime().isValid() ? QVariant(v.toDateTime().date()) : QVariant();
        if (isString(v))
            if (const auto d = formats.parseDate(v.toString()))
                return QVariant(*d);
        return std::nullopt;
    case FieldType::Time:
        if (id == QMetaType::QTime)
            return v.toTime().isValid() ? v : QVariant();
        if (id == QMetaType::QDateTime)
            return v.toDateTime().isValid() ? QVariant(v.toDateTime().time()) : QVariant();
        if (isString(v))
            if (const auto t = formats.parseTime(v.toString()))
                return QVariant(*t);
        return std::nullopt;
    }
    return std::nullopt;
}

// Stored forms: logical as 1 or 0, date as ISO "2021-02-28", time as "HH:mm:ss". Other types are
// stored as toTyped returns them. A refusal or a null passes through unchanged.
std::optional<QVariant> toStored(const QVariant &input, FieldType type, const Formats &formats)
{
    const std::optional<QVariant> typed = toTyped(input, type, formats);
    if (!typed || typed->isNull())
        return typed;
    switch (type) {
    case FieldType::Logical:
        return QVariant(typed->toBool() ? 1 : 0);
    case FieldType::Date:
        return QVariant(typed->toDate().toString(Qt::ISODate));
    case FieldType::Time:
        return QVariant(typed->toTime().toString(StoredTimeFormat));
    default:
        return typed;
    }
}

// Reads what toStored wrote, without Formats. A locale text such as "28.2.2021" is refused here,
// and a caller can then try toTyped. An empty stored text reads back as null.
std::optional<QVariant> fromStored(const QVariant &v, FieldType type)
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    const int id = v.metaType().id();
    switch (type) {
    case FieldType::Text: {
        const QString s = v.toString();
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    case FieldType::Short:
    case FieldType::Integer:
    case FieldType::AutoInc: {
        // Out of the type's range is no value of the type, whoever wrote it.
        std::optional<qlonglong> n;
        if (isIntegral(v)) {
            n = inRange(v.toLongLong(), type);
        } else {
            bool ok = isFloating(v);
            const double d = ok ? v.toDouble() : cLocale().toDouble(v.toString(), &ok);
            if (ok)
                n = wholeInRange(d, type);
        }
        if (!n)
            return std::nullopt;
        return QVariant(*n);
    }
    case FieldType::Number: {
        if (isIntegral(v) || isFloating(v))
            return QVariant(v.toDouble());
        bool ok = false;
        const double d = cLocale().toDouble(v.toString(), &ok);
        if (ok && std::isfinite(d))
            return QVariant(d);
        return std::nullopt;
    }
    case FieldType::Logical: {
        if (id == QMetaType::Bool)
            return v;
        bool ok = false;
        // Accepts 0 or 1 as an integer, as the text "1", or as a double that is exactly 0.0 or
        // 1.0. The double check rejects 0.5, whose integer conversion would be 0.
        const qlonglong n = v.toLongLong(&ok);
        if (ok && (n == 0 || n == 1) && (!isFloating(v) || v.toDouble() == double(n)))
            return QVariant(n == 1);
        return std::nullopt;
    }
    case FieldType::Date: {
        if (id == QMetaType::QDate)
            return v.toDate().isValid() ? v : QVariant();
        const QDate d = parseIsoDate(v.toString());
        if (d.isValid())
            return QVariant(d);
        return std::nullopt;
    }
    case FieldType::Time: {
        if (id == QMetaType::QTime)
            return v.toTime().isValid() ? v : QVariant();
        const QString s = v.toString();
        // Tries the stored form first, then ISO with milliseconds such as "08:30:00.250".
        QTime t = QTime::fromString(s, StoredTimeFormat);
        if (!t.isValid())
            t = QTime::fromString(s, Qt::ISODateWithMs);
        if (t.isValid())
            return QVariant(t);
        return std::nullopt;
    }
    }
    return std::nullopt;
}

// Unlike toDisplay, logical values give "True"/"False" and numbers keep a decimal point, with up
// to 15 significant digits. Dates and times already held as text are returned unchanged.
QString toText(const QVariant &v, FieldType type, const Formats &formats)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (type) {
    case FieldType::Date:
        return v.metaType().id() == QMetaType::QDate ? formats.formatDate(v.toDate()) : v.toString();
    case FieldType::Time:
        return v.metaType().id() == QMetaType::QTime ? formats.formatTime(v.toTime()) : v.toString();
    case FieldType::Logical:
        return truthOf(v) ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Number:
        return isFloating(v) || isIntegral(v) ? QString::number(v.toDouble(), 'g', 15) : v.toString();
    default:
        return v.toString();
    }
}

QString toDisplay(const QVariant &v, FieldType type, const Formats &formats, const QString &displayFormat)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (type) {
    case FieldType::Date:
        if (!displayFormat.isEmpty() && v.metaType().id() == QMetaType::QDate)
            return v.toDate().toString(displayFormat);
        return toText(v, type, formats);
    case FieldType::Time:
        if (!displayFormat.isEmpty() && v.metaType().id() == QMetaType::QTime)
            return v.toTime().toString(displayFormat);
        return toText(v, type, formats);
    case FieldType::Logical:
        return truthOf(v) ? QStringLiteral("Ano") : QStringLiteral("Ne");
    case FieldType::Number:
    case FieldType::Short:
    case FieldType::Integer:
    case FieldType::AutoInc:
        if (!isFloating(v) && !isIntegral(v))
            return v.toString();
        if (!displayFormat.isEmpty())
            return formatNumber(v.toDouble(), displayFormat);
        return isIntegral(v) ? QString::number(v.toLongLong()) : plainNumber(v.toDouble());
    case FieldType::Text:
        break;
    }
    return v.toString();
}

// Example: -1234.5 with "#,##0.00". whole is "#,##0", decimals 2, grouping on, minDigits 1; text
// "1234.50" gives intPart "1234" and fraction "50", which become "1 234,50" and then "-1 234,50".
// Every character after the '.' counts as a decimal place.
QString formatNumber(double value, const QString &format)
{
    if (!std::isfinite(value))
        return {};
    const int point = int(format.indexOf(QLatin1Char('.')));
    const QString whole = point < 0 ? format : format.left(point);
    const int decimals = point < 0 ? 0 : int(format.size() - point - 1);
    const bool grouping = whole.contains(QLatin1Char(','));
    const int minDigits = int(whole.count(QLatin1Char('0')));

    QString text = QString::number(std::fabs(value), 'f', decimals);
    // The minus sign is kept only when a nonzero digit survives rounding, so -0.001 with "0.00"
    // shows "0,00".
    const bool negative = value < 0 && std::any_of(text.cbegin(), text.cend(), [](QChar c) {
                              return c >= QLatin1Char('1') && c <= QLatin1Char('9');
                          });
    QString intPart = text.section(QLatin1Char('.'), 0, 0);
    const QString fraction = decimals > 0 ? text.section(QLatin1Char('.'), 1, 1) : QString();
    while (intPart.size() < minDigits)
        intPart.prepend(QLatin1Char('0'));
    if (minDigits == 0 && intPart == QLatin1String("0") && decimals > 0)
        intPart.clear(); // "#.00" writes ",50" as the pattern asks
    if (grouping)
        intPart = groupThousands(intPart);
    QString out = intPart;
    if (decimals > 0)
        out += DecimalComma + fraction;
    return negative ? QStringLiteral("-") + out : out;
}

// No grouping: 1234.5 gives "1234,5" and 3.0 gives "3".
QString plainNumber(double d)
{
    if (!std::isfinite(d))
        return {};
    QString s = numberText(d);
    s.replace(QLatin1Char('.'), DecimalComma);
    return s;
}

// Only builds the error; the caller throws it. A field name is included in the message when one is
// given.
EngineError invalid(const QVariant &input, const QString &fieldName, FieldType type)
{
    if (fieldName.isEmpty())
        return EngineError(ErrorCode::InvalidValue,
                           QStringLiteral("Hodnota \"%1\" není platná hodnota typu %2.")
                               .arg(input.toString(), fieldTypeCzechName(type)));
    return EngineError(ErrorCode::InvalidValue,
                       QStringLiteral("Hodnota \"%1\" není platná hodnota pole %2 (%3).")
                           .arg(input.toString(), fieldName, fieldTypeCzechName(type)));
}

int compare(const QVariant &a, const QVariant &b, FieldType type, Collation collation)
{
    // Two nulls are equal, and a null sorts before any value.
    const bool aNull = !a.isValid() || a.isNull(), bNull = !b.isValid() || b.isNull();
    if (aNull || bNull)
        return aNull == bNull ? 0 : (aNull ? -1 : 1);
    switch (type) {
    case FieldType::Text: {
        const QString x = a.toString(), y = b.toString();
        return collation == Collation::Czech ? CzechCollation::compare(x, y) : compareCodePoints(x, y);
    }
    case FieldType::Short:
    case FieldType::Integer:
    case FieldType::AutoInc:
        // Exact when both values are integral; otherwise both go through double, so the text "12"
        // and the integer 12 compare equal.
        if (isIntegral(a) && isIntegral(b))
            return sign(a.toLongLong(), b.toLongLong());
        return sign(a.toDouble(), b.toDouble());
    case FieldType::Number:
        return sign(a.toDouble(), b.toDouble());
    case FieldType::Logical:
        return sign(int(truthOf(a)), int(truthOf(b)));
    case FieldType::Date:
        // dayOf and msecOf accept both typed values and their stored text, so a QDate and
        // "2021-02-28" compare as the same day.
        return sign(dayOf(a), dayOf(b));
    case FieldType::Time:
        return sign(msecOf(a), msecOf(b));
    }
    return 0;
}

QByteArray sortKey(const QVariant &v, FieldType type, Collation collation)
{
    QByteArray key;
    // The 00 or 01 lead byte puts nulls before every value, as compare does.
    if (!v.isValid() || v.isNull()) {
        key.append('\0');
        return key;
    }
    key.append('\1');
    switch (type) {
    case FieldType::Text: {
        const QString s = v.toString();
        appendEscaped(key, collation == Collation::Czech ? CzechCollation::sortKey(s) : s.toUtf8());
        break;
    }
    case FieldType::Short:
    case FieldType::Integer:
    case FieldType::AutoInc:
        if (isIntegral(v)) {
            // Flipping the sign bit orders two's complement as unsigned: -1 becomes 7FFF…FF and 0
            // becomes 8000…00.
            appendBigEndian(key, quint64(v.toLongLong()) ^ (quint64(1) << 63), 8);
            break;
        }
        [[fallthrough]];
    case FieldType::Number: {
        // IEEE 754 bits ordered as unsigned: negative numbers flipped whole, positive ones by sign.
        const double d = v.toDouble() == 0 ? 0.0 : v.toDouble(); // -0 sorts with 0
        quint64 bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        // Example: 1.0 has bits 3FF0… and becomes BFF0…; -1.0 has bits BFF0… and, inverted,
        // becomes 400F…, which sorts below.
        bits = (bits >> 63) ? ~bits : bits | (quint64(1) << 63);
        appendBigEndian(key, bits, 8);
        break;
    }
    case FieldType::Logical:
        key.append(truthOf(v) ? '\1' : '\0');
        break;
    case FieldType::Date:
        // An unreadable date's smallest qint64 becomes 0 after the flip, below every valid day.
        appendBigEndian(key, quint64(dayOf(v)) ^ (quint64(1) << 63), 8);
        break;
    case FieldType::Time:
        appendBigEndian(key, quint64(quint32(msecOf(v) + 1)), 4);
        break;
    }
    return key;
}

// Only text fields use their stored collation; every other type compares in Binary.
Collation collationOf(const FieldDef &field)
{
    return field.type == FieldType::Text ? field.collation : Collation::Binary;
}

namespace {

// The first levels a Czech text may start with when a person has typed this much. A typed "c" at the
// end may be the start of "ch", a letter of its own: without the second prefix, typing "chodník" would
// find nothing at its first letter.
QList<QByteArray> typedPrefixes(const QString &typed)
{
    QList<QByteArray> prefixes{CzechCollation::primaryKey(typed)};
    // CaseInsensitive also catches a capital "C" typed at the start of "Ch".
    if (typed.endsWith(QLatin1Char('c'), Qt::CaseInsensitive))
        prefixes << CzechCollation::primaryKey(typed + QLatin1Char('h'));
    return prefixes;
}

bool startsWithAny(const QByteArray &key, const QList<QByteArray> &prefixes)
{
    return std::any_of(prefixes.cbegin(), prefixes.cend(),
                       [&](const QByteArray &p) { return key.startsWith(p); });
}

} // namespace

// Czech texts are matched on their CzechCollation primary keys. Binary texts match with case
// ignored, which is wider than the case-sensitive binary search in findTyped.
bool startsWithTyped(const QString &text, const QString &typed, Collation collation)
{
    if (collation == Collation::Czech)
        return startsWithAny(CzechCollation::primaryKey(text), typedPrefixes(typed));
    return text.startsWith(typed, Qt::CaseInsensitive);
}

// Returns the row index or -1. sortedByColumn promises that textAt follows the column's order in
// this collation, since the binary search relies on it. If that search finds nothing, a linear
// walk runs from start, wrapping around, for at most walkLimit rows. Example: count 10, start 8,
// walkLimit 5 checks rows 8, 9, 0, 1 and 2.
int findTyped(int count, int start, const std::function<QString(int)> &textAt, const QString &typed,
              Collation collation, bool sortedByColumn, int walkLimit)
{
    if (count <= 0 || typed.isEmpty())
        return -1;
    if (sortedByColumn) {
        // The first row not below the typed text in the column's order; a matching row can only be there.
        auto lowerBound = [&](const std::function<bool(const QString &)> &below) {
            int lo = 0, hi = count;
            while (lo < hi) {
                const int mid = lo + (hi - lo) / 2;
                if (below(textAt(mid)))
                    lo = mid + 1;
                else
                    hi = mid;
            }
            return lo;
        };
        if (collation == Collation::Czech) {
            // "c" before "ch": the alphabet has them in this order.
            for (const QByteArray &prefix : typedPrefixes(typed)) {
                const int at =
                    lowerBound([&](const QString &t) { return CzechCollation::primaryKey(t) < prefix; });
                // Rows with the prefix follow one another from the lower bound, so checking that
                // one row is enough.
                if (at < count && CzechCollation::primaryKey(textAt(at)).startsWith(prefix))
                    return at;
            }
        } else {
            // Codes are mostly written in capitals: the typed case first, then capitals.
            for (const QString &variant : {typed, typed.toUpper()}) {
                const int at =
                    lowerBound([&](const QString &t) { return compareCodePoints(t, variant) < 0; });
                // This check is case-sensitive: typed "ab" finds "ABC" only through the upper-case
                // variant.
                if (at < count && textAt(at).startsWith(variant))
                    return at;
            }
        }
    }
    // A start below 0 or past the end becomes the first or last row; count is positive at this
    // point.
    start = std::clamp(start, 0, count - 1);
    for (int i = 0; i < count && i < walkLimit; ++i) {
        const int row = (start + i) % count;
        if (startsWithTyped(textAt(row), typed, collation))
            return row;
    }
    return -1;
}

} // namespace lerk::Value
