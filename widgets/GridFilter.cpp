/*
 * Turns a grid's column filters into the engine's filter tree and expression text, and into
 * readable wording for a person. GridFilter keeps one ColumnFilter per field, with field names
 * compared case-insensitively. Each ColumnFilter holds conditions joined by AND or OR and may be
 * negated. columnNode builds each condition with conditionNode and joins the results, and toFilter
 * ANDs all the columns together. conditionText and joinColumn build the matching wording. The
 * static helpers list the operators for a field type, count the values an operator takes, work out
 * date periods around a given today, and read or format typed values.
 */
#include "GridFilter.h"

#include "EngineError.h"
#include "FilterNode.h"
#include "GridTexts.h"

#include <QLocale>
#include <cmath>

namespace lerk {

namespace {

// dayOfWeek runs from 1 for Monday to 7 for Sunday: for a Sunday, addDays(1 - 7) goes back six
// days to Monday.
QDate mondayOf(const QDate &d)
{
    return d.addDays(1 - d.dayOfWeek());
}

// Throws EngineError InvalidValue naming the column's caption; [[noreturn]] lets callers use it
// without a return after it.
[[noreturn]] void missingValue(const ColumnFilter &c)
{
    throw EngineError(
        ErrorCode::InvalidValue,
        QStringLiteral("Filtr sloupce „%1“ nemá hodnotu, se kterou by porovnával.").arg(c.caption));
}

// A typed value of the column as a literal of the filter syntax. Dates and times are written as the
// filter syntax reads them: in the workstation's formats, in apostrophes.
FilterValue literal(const ColumnFilter &c, const QVariant &value, const Formats &formats)
{
    // A null value is accepted only in a text column, where it becomes an empty text; in any other
    // type it throws.
    if (value.isNull() && c.type != FieldType::Text)
        missingValue(c);
    switch (c.type) {
    case FieldType::Text:
        return filter::text(value.toString());
    case FieldType::Date:
        // An invalid date or time throws instead of giving an empty literal.
        if (!value.toDate().isValid())
            missingValue(c);
        return filter::text(formats.formatDate(value.toDate()));
    case FieldType::Time:
        if (!value.toTime().isValid())
            missingValue(c);
        return filter::text(formats.formatTime(value.toTime()));
    case FieldType::Logical:
        return filter::logical(value.toBool());
    case FieldType::Number: {
        const double d = value.toDouble();
        // Infinity or NaN throws, just like a missing value.
        if (!std::isfinite(d))
            missingValue(c);
        return filter::number(d);
    }
    // Any other type is written as an integer read with toLongLong.
    default:
        return filter::integer(value.toLongLong());
    }
}

bool isBlank(const ColumnFilter &c, const QVariant &value)
{
    // Null, or empty text in a text column. A 0 in an integer column is not blank.
    return value.isNull() || (c.type == FieldType::Text && value.toString().isEmpty());
}

// A text ending in * would be a prefix match in the engine's "=" and IN; LIKE takes it literally.
bool isStarText(const ColumnFilter &c, const QVariant &value)
{
    // For example, ab* is sent as an escaped LIKE pattern, so the star is matched as a star.
    return c.type == FieldType::Text && value.toString().endsWith(QLatin1Char('*'));
}

std::unique_ptr<const FilterNode> inNode(const ColumnFilter &c, const FilterCondition &f,
                                         const Formats &formats)
{
    // Star texts each become their own LIKE node and all other values share one IN node. In joins
    // them with OR: field IN ('a') OR field LIKE 'b*'. NotIn joins the negated parts with AND, so
    // a row must match none of them.
    const bool negated = f.op == FilterOperator::NotIn;
    std::vector<FilterValue> plain;
    std::vector<std::unique_ptr<const FilterNode>> starred;
    for (const QVariant &v : f.values) {
        if (isStarText(c, v))
            starred.push_back(filter::like(c.field, filter::likeEscaped(v.toString()), negated));
        else
            // '' in an IN list stands for an empty field, whatever the column's type.
            plain.push_back(isBlank(c, v) ? filter::text(QString()) : literal(c, v, formats));
    }
    // A list with no values throws rather than building an empty IN.
    if (plain.empty() && starred.empty())
        missingValue(c);
    std::vector<std::unique_ptr<const FilterNode>> parts;
    if (!plain.empty())
        parts.push_back(filter::in(c.field, std::move(plain), negated));
    for (auto &s : starred)
        parts.push_back(std::move(s));
    return negated ? filter::all(std::move(parts)) : filter::any(std::move(parts));
}

std::unique_ptr<const FilterNode> conditionNode(const ColumnFilter &c, const FilterCondition &f,
                                                const Formats &formats, const QDate &today)
{
    const QString &n = c.field;
    // lit throws through missingValue when the value is absent or not usable.
    auto lit = [&](const QVariant &v) { return literal(c, v, formats); };
    // The value passed through likeEscaped, before the code adds its own % wildcards.
    auto text = [&] { return filter::likeEscaped(f.value.toString()); };
    using O = FilterOperator;
    switch (f.op) {
    case O::Equal:
    case O::NotEqual: {
        const bool negated = f.op == O::NotEqual;
        // Equal on a blank value becomes IS NULL; NotEqual becomes its negation.
        if (isBlank(c, f.value))
            return filter::isNull(n, negated);
        if (isStarText(c, f.value))
            return filter::like(n, text(), negated);
        return filter::compare(n, negated ? FilterOp::NotEqual : FilterOp::Equal, lit(f.value));
    }
    case O::Less:
        return filter::compare(n, FilterOp::Less, lit(f.value));
    case O::LessEqual:
        return filter::compare(n, FilterOp::LessEqual, lit(f.value));
    case O::Greater:
        return filter::compare(n, FilterOp::Greater, lit(f.value));
    case O::GreaterEqual:
        return filter::compare(n, FilterOp::GreaterEqual, lit(f.value));
    case O::Like:
    case O::NotLike:
        // Like and NotLike use the person's pattern as written, without escaping.
        return filter::like(n, f.value.toString(), f.op == O::NotLike);
    case O::Between:
    case O::NotBetween:
        return filter::between(n, lit(f.value), lit(f.value2), f.op == O::NotBetween);
    case O::In:
    case O::NotIn:
        return inNode(c, f, formats);
    case O::Blank:
    case O::NotBlank:
        return filter::isNull(n, f.op == O::NotBlank);
    case O::BeginsWith:
    case O::NotBeginsWith:
        // For a value ab: BeginsWith gives ab%, EndsWith gives %ab and Contains gives %ab%.
        return filter::like(n, text() + QLatin1Char('%'), f.op == O::NotBeginsWith);
    case O::EndsWith:
    case O::NotEndsWith:
        return filter::like(n, QLatin1Char('%') + text(), f.op == O::NotEndsWith);
    case O::Contains:
    case O::NotContains:
        return filter::like(n, QLatin1Char('%') + text() + QLatin1Char('%'), f.op == O::NotContains);
    // Only the date periods get past the switch.
    default:
        break;
    }
    const auto [from, to] = GridFilter::period(f.op, today);
    auto date = [&](const QDate &d) { return filter::text(formats.formatDate(d)); };
    // The open periods end at today, which belongs to neither; written as "before today" and "after today".
    if (!from.isValid())
        return filter::compare(n, FilterOp::Less, date(to.addDays(1)));
    if (!to.isValid())
        return filter::compare(n, FilterOp::Greater, date(from.addDays(-1)));
    if (from == to)
        return filter::compare(n, FilterOp::Equal, date(from));
    // Both ends are inclusive days: ThisWeek on a Wednesday runs from the Monday two days before
    // to the Sunday four days after.
    return filter::between(n, date(from), date(to));
}

QString conditionText(const ColumnFilter &c, const FilterCondition &f, const Formats &formats)
{
    const QString op = GridFilter::operatorWords(f.op);
    auto value = [&](const QVariant &v) { return GridFilter::formatValue(v, c.type, formats); };
    // valueCount picks the form: 0 gives caption and words, 2 joins the two values with And, -1
    // lists the values in parentheses, and 1 adds a single value.
    switch (GridFilter::valueCount(f.op)) {
    case 0:
        return c.caption + QLatin1Char(' ') + op;
    case 2:
        return c.caption + QLatin1Char(' ') + op + QLatin1Char(' ') + value(f.value) + QLatin1Char(' ') +
               GridTexts::And + QLatin1Char(' ') + value(f.value2);
    case -1: {
        QStringList items;
        for (const QVariant &v : f.values)
            items << value(v);
        return c.caption + QLatin1Char(' ') + op + QStringLiteral(" (") + items.join(QStringLiteral(", ")) +
               QLatin1Char(')');
    }
    default:
        // A blank Equal or NotEqual is worded as IsBlank or IsNotBlank, which matches the IS NULL
        // test conditionNode builds.
        if ((f.op == FilterOperator::Equal || f.op == FilterOperator::NotEqual) &&
            (f.value.isNull() || (c.type == FieldType::Text && f.value.toString().isEmpty())))
            return c.caption + QLatin1Char(' ') +
                   (f.op == FilterOperator::Equal ? GridTexts::IsBlank : GridTexts::IsNotBlank);
        return c.caption + QLatin1Char(' ') + op + QLatin1Char(' ') + value(f.value);
    }
}

template <typename Fn>
QString joinColumn(const ColumnFilter &c, const QString &andWord, const QString &orWord,
                   const QString &notWord, Fn each)
{
    QStringList parts;
    for (const FilterCondition &f : c.conditions)
        parts << each(f);
    QString out = parts.join(c.orJoin ? orWord : andWord);
    // Parentheses go around more than one condition, or around a negated one: two OR conditions
    // give (a or b), and a negated single condition gives not (a).
    if (parts.size() > 1 || c.negated)
        out = QLatin1Char('(') + out + QLatin1Char(')');
    if (c.negated)
        out = notWord + out;
    return out;
}

} // namespace

// The pointer points into m_columns, so any setColumn or removeColumn call can invalidate it.
const ColumnFilter *GridFilter::column(const QString &field) const
{
    for (const ColumnFilter &c : m_columns)
        if (c.field.compare(field, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// An existing filter for the field is replaced, or removed when the new filter has no conditions;
// a new field with conditions is appended; a new field without conditions is ignored.
void GridFilter::setColumn(const ColumnFilter &filter)
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].field.compare(filter.field, Qt::CaseInsensitive) == 0) {
            if (filter.conditions.isEmpty())
                m_columns.removeAt(i);
            else
                m_columns[i] = filter;
            return;
        }
    }
    if (!filter.conditions.isEmpty())
        m_columns << filter;
}

// Removal goes through setColumn as a filter with no conditions.
void GridFilter::removeColumn(const QString &field)
{
    ColumnFilter none;
    none.field = field;
    setColumn(none);
}

std::unique_ptr<const FilterNode> GridFilter::columnNode(const ColumnFilter &column, const Formats &formats,
                                                         const QDate &today)
{
    std::vector<std::unique_ptr<const FilterNode>> parts;
    for (const FilterCondition &f : column.conditions)
        parts.push_back(conditionNode(column, f, formats, today));
    std::unique_ptr<const FilterNode> joined =
        column.orJoin ? filter::any(std::move(parts)) : filter::all(std::move(parts));
    // A null join is returned as it is, not negated.
    if (joined && column.negated)
        return filter::negate(std::move(joined));
    return joined;
}

QString GridFilter::columnExpression(const ColumnFilter &column, const Formats &formats, const QDate &today)
{
    return FilterExpr::fromTree(columnNode(column, formats, today)).toText();
}

QString GridFilter::columnText(const ColumnFilter &column, const Formats &formats)
{
    const QString space = QStringLiteral(" ");
    return joinColumn(column, space + GridTexts::And + space, space + GridTexts::Or + space,
                      GridTexts::Not + space,
                      [&](const FilterCondition &f) { return conditionText(column, f, formats); });
}

// Columns are ANDed in list order, so a row must pass every column's filter.
FilterExpr GridFilter::toFilter(const Formats &formats, const QDate &today) const
{
    std::vector<std::unique_ptr<const FilterNode>> parts;
    for (const ColumnFilter &c : m_columns)
        parts.push_back(columnNode(c, formats, today));
    return FilterExpr::fromTree(filter::all(std::move(parts)));
}

QString GridFilter::expression(const Formats &formats, const QDate &today) const
{
    return toFilter(formats, today).toText();
}

QString GridFilter::text(const Formats &formats) const
{
    QStringList parts;
    for (const ColumnFilter &c : m_columns)
        parts << columnText(c, formats);
    // Column texts are joined with the And word, just as toFilter joins their nodes.
    return parts.join(QLatin1Char(' ') + GridTexts::And + QLatin1Char(' '));
}

QString GridFilter::operatorWords(FilterOperator op)
{
    QString words = operatorText(op);
    // Drops the trailing '=', '<', '>' and spaces from the operator text, so a text ending in "
    // >=" loses those three characters.
    while (!words.isEmpty() && QStringLiteral("=<> ").contains(words.back()))
        words.chop(1);
    return words;
}

QString GridFilter::operatorText(FilterOperator op)
{
    using namespace GridTexts;
    switch (op) {
    case FilterOperator::Equal:
        return OpEqual;
    case FilterOperator::NotEqual:
        return OpNotEqual;
    case FilterOperator::Less:
        return OpLess;
    case FilterOperator::LessEqual:
        return OpLessEqual;
    case FilterOperator::Greater:
        return OpGreater;
    case FilterOperator::GreaterEqual:
        return OpGreaterEqual;
    case FilterOperator::Like:
        return OpLike;
    case FilterOperator::NotLike:
        return OpNotLike;
    case FilterOperator::Between:
        return OpBetween;
    case FilterOperator::NotBetween:
        return OpNotBetween;
    case FilterOperator::In:
        return OpIn;
    case FilterOperator::NotIn:
        return OpNotIn;
    case FilterOperator::Blank:
        return IsBlank;
    case FilterOperator::NotBlank:
        return IsNotBlank;
    case FilterOperator::BeginsWith:
        return GridTexts::BeginsWith;
    case FilterOperator::NotBeginsWith:
        return GridTexts::NotBeginsWith;
    case FilterOperator::EndsWith:
        return GridTexts::EndsWith;
    case FilterOperator::NotEndsWith:
        return GridTexts::NotEndsWith;
    case FilterOperator::Contains:
        return GridTexts::Contains;
    case FilterOperator::NotContains:
        return GridTexts::NotContains;
    case FilterOperator::Yesterday:
        return DateYesterday;
    case FilterOperator::Today:
        return DateToday;
    case FilterOperator::Tomorrow:
        return DateTomorrow;
    case FilterOperator::ThisWeek:
        return DateThisWeek;
    case FilterOperator::ThisMonth:
        return DateThisMonth;
    case FilterOperator::ThisYear:
        return DateThisYear;
    case FilterOperator::Last7Days:
        return DateLast7Days;
    case FilterOperator::LastWeek:
        return DateLastWeek;
    case FilterOperator::Last14Days:
        return DateLast14Days;
    case FilterOperator::LastTwoWeeks:
        return DateLastTwoWeeks;
    case FilterOperator::Last30Days:
        return DateLast30Days;
    case FilterOperator::LastMonth:
        return DateLastMonth;
    case FilterOperator::LastYear:
        return DateLastYear;
    case FilterOperator::Past:
        return DatePast;
    case FilterOperator::Next7Days:
        return DateNext7Days;
    case FilterOperator::NextWeek:
        return DateNextWeek;
    case FilterOperator::Next14Days:
        return DateNext14Days;
    case FilterOperator::NextTwoWeeks:
        return DateNextTwoWeeks;
    case FilterOperator::Next30Days:
        return DateNext30Days;
    case FilterOperator::NextMonth:
        return DateNextMonth;
    case FilterOperator::NextYear:
        return DateNextYear;
    case FilterOperator::Future:
        return DateFuture;
    }
    // Reached only for a value outside the enum's listed operators.
    return {};
}

QList<FilterOperator> GridFilter::operatorsFor(FieldType type)
{
    using O = FilterOperator;
    // Logical gets Equal, NotEqual, Blank and NotBlank only. Text adds Like, Between, In and the
    // begins/ends/contains operators. Date adds every period.
    QList<O> ops = {O::Equal, O::NotEqual, O::Less, O::LessEqual, O::Greater, O::GreaterEqual};
    if (type == FieldType::Logical)
        ops = {O::Equal, O::NotEqual};
    if (type == FieldType::Text)
        ops << O::Like << O::NotLike;
    if (type != FieldType::Logical)
        ops << O::Between << O::NotBetween << O::In << O::NotIn;
    ops << O::Blank << O::NotBlank;
    if (type == FieldType::Text)
        ops << O::BeginsWith << O::NotBeginsWith << O::EndsWith << O::NotEndsWith << O::Contains
            << O::NotContains;
    if (type == FieldType::Date) {
        // Expects the periods to lie in one unbroken run of enum values from Yesterday to Future.
        for (int p = int(O::Yesterday); p <= int(O::Future); ++p)
            ops << O(p);
    }
    return ops;
}

int GridFilter::valueCount(FilterOperator op)
{
    switch (op) {
    case FilterOperator::Between:
    case FilterOperator::NotBetween:
        return 2;
    case FilterOperator::In:
    case FilterOperator::NotIn:
        // -1 means a list of values, read from f.values instead of f.value.
        return -1;
    case FilterOperator::Blank:
    case FilterOperator::NotBlank:
        return 0;
    default:
        return isDatePeriod(op) ? 0 : 1;
    }
}

bool GridFilter::isDatePeriod(FilterOperator op)
{
    // Expects every operator from Yesterday on to be a date period.
    return int(op) >= int(FilterOperator::Yesterday);
}

std::pair<QDate, QDate> GridFilter::period(FilterOperator op, const QDate &t)
{
    // Returns closed ranges of days. An invalid QDate stands for an open end, which conditionNode
    // turns into a "before" or "after" test.
    const QDate monday = mondayOf(t);
    const QDate month(t.year(), t.month(), 1);
    const QDate year(t.year(), 1, 1);
    using O = FilterOperator;
    switch (op) {
    case O::Yesterday:
        return {t.addDays(-1), t.addDays(-1)};
    case O::Today:
        return {t, t};
    case O::Tomorrow:
        return {t.addDays(1), t.addDays(1)};
    case O::ThisWeek:
        return {monday, monday.addDays(6)};
    case O::ThisMonth:
        return {month, month.addMonths(1).addDays(-1)};
    case O::ThisYear:
        return {year, year.addYears(1).addDays(-1)};
    case O::Last7Days:
        // Today is left out: the seven days before it.
        return {t.addDays(-7), t.addDays(-1)};
    case O::LastWeek:
        // The Monday to Sunday of the previous week.
        return {monday.addDays(-7), monday.addDays(-1)};
    case O::Last14Days:
        return {t.addDays(-14), t.addDays(-1)};
    case O::LastTwoWeeks:
        // The two full weeks before this week's Monday.
        return {monday.addDays(-14), monday.addDays(-1)};
    case O::Last30Days:
        return {t.addDays(-30), t.addDays(-1)};
    case O::LastMonth:
        // month.addDays(-1) is the last day of the previous month.
        return {month.addMonths(-1), month.addDays(-1)};
    case O::LastYear:
        return {year.addYears(-1), year.addDays(-1)};
    case O::Past:
        return {QDate(), t.addDays(-1)};
    case O::Next7Days:
        return {t.addDays(1), t.addDays(7)};
    case O::NextWeek:
        // The Monday to Sunday of the next week.
        return {monday.addDays(7), monday.addDays(13)};
    case O::Next14Days:
        return {t.addDays(1), t.addDays(14)};
    case O::NextTwoWeeks:
        // Days 7 to 20 after this week's Monday: the next two full weeks.
        return {monday.addDays(7), monday.addDays(20)};
    case O::Next30Days:
        return {t.addDays(1), t.addDays(30)};
    case O::NextMonth:
        return {month.addMonths(1), month.addMonths(2).addDays(-1)};
    case O::NextYear:
        return {year.addYears(1), year.addYears(2).addDays(-1)};
    case O::Future:
        return {t.addDays(1), QDate()};
    default:
        return {};
    }
}

std::optional<QVariant> GridFilter::parseValue(const QString &input, FieldType type, const Formats &formats)
{
    // Every type except text reads the trimmed input; text keeps its spaces, because they take
    // part in a comparison.
    const QString text = input.trimmed();
    switch (type) {
    case FieldType::Text:
        return QVariant(input);
    case FieldType::Date:
        if (auto d = formats.parseDate(text))
            return QVariant(*d);
        return std::nullopt;
    case FieldType::Time:
        if (auto t = formats.parseTime(text))
            return QVariant(*t);
        return std::nullopt;
    case FieldType::Logical: {
        // Also accepts true/false, 1/0 and a/n, compared in lower case.
        const QString l = text.toLower();
        if (l == GridTexts::Yes || l == QStringLiteral("true") || l == QStringLiteral("1") ||
            l == QStringLiteral("a"))
            return QVariant(true);
        if (l == GridTexts::No || l == QStringLiteral("false") || l == QStringLiteral("0") ||
            l == QStringLiteral("n"))
            return QVariant(false);
        return std::nullopt;
    }
    case FieldType::Number: {
        bool ok = false;
        // Read with a Czech decimal comma first ("1,5" gives 1.5); a text the Czech reading
        // refuses is tried again in the C locale, with a point.
        double d = QLocale(QLocale::Czech).toDouble(text, &ok);
        if (!ok)
            d = QLocale::c().toDouble(text, &ok);
        // "inf" and "nan" read as numbers but compare with nothing a field holds.
        return ok && std::isfinite(d) ? std::optional<QVariant>(d) : std::nullopt;
    }
    default: {
        bool ok = false;
        // Any other type is read as a base-10 integer; text that does not fit a qlonglong is
        // refused.
        const qlonglong v = text.toLongLong(&ok);
        return ok ? std::optional<QVariant>(v) : std::nullopt;
    }
    }
}

QString GridFilter::formatValue(const QVariant &value, FieldType type, const Formats &formats)
{
    switch (type) {
    case FieldType::Text:
        // Text values are shown in apostrophes, so empty text shows as ''.
        return QLatin1Char('\'') + value.toString() + QLatin1Char('\'');
    case FieldType::Date:
        return formats.formatDate(value.toDate());
    case FieldType::Time:
        return formats.formatTime(value.toTime());
    case FieldType::Logical:
        return value.toBool() ? GridTexts::Yes : GridTexts::No;
    case FieldType::Number:
        // Up to 15 significant digits with a Czech decimal comma: 2.5 shows as 2,5.
        return QLocale(QLocale::Czech).toString(value.toDouble(), 'g', 15);
    default:
        return QString::number(value.toLongLong());
    }
}

} // namespace lerk
