/*
 * Builds the filters and titles of the defect-list reports. Each filter is assembled as a tree of
 * nodes from the FilterNode helpers: fixed conditions on "Odstraneno", "Silnice", "Okruh" and
 * "Druh", copies of already parsed expressions, and the parsed user filter. The helpers joined or
 * filter::any combine them into one FilterExpr. The type and period conditions go the other way:
 * they are written out as text with a leading " AND ", and selectionFilter later strips that
 * prefix and parses the text back into a filter.
 */
#include "ReportFilters.h"

#include "FilterNode.h"

#include <vector>

namespace lerk::ReportFilters {

namespace {

using Node = std::unique_ptr<const FilterNode>;
using Parts = std::vector<Node>;

// A filter without a root yields a null node rather than a copy, so an empty filter adds no
// condition node of its own.
Node copyOf(const FilterExpr &filter)
{
    return filter.root() ? filter::copyOf(*filter.root()) : nullptr;
}

// field = value, matching the value exactly. A text ending in * would be a prefix match in the filter
// language; such a value is compared as the range from itself to itself, which is equality again.
Node exactly(const QString &field, const QString &value)
{
    if (value.endsWith(QLatin1Char('*')))
        return filter::between(field, filter::text(value), filter::text(value));
    return filter::compare(field, FilterOp::Equal, filter::text(value));
}

// Compares the "Odstraneno" field with a logical literal, not with text, so the engine compares it
// as a boolean.
Node removedIs(bool removed)
{
    return filter::compare(QStringLiteral("Odstraneno"), FilterOp::Equal, filter::logical(removed));
}

// The user's text is parsed on its own before joining, so its operators stay inside its own
// subtree.
Node userPart(const QString &userFilter)
{
    return copyOf(FilterExpr::parse(userFilter));
}

// Some parts can be null: the mode condition for any mode other than "1" or "2", or a copy of a
// filter without a root. They are handed to filter::all as they are.
FilterExpr joined(Parts parts)
{
    return FilterExpr::fromTree(filter::all(std::move(parts)));
}

// The mode's condition of the overviews: removed, not removed, or none.
Node modeCondition(const QString &listMode)
{
    if (listMode == QLatin1String("1"))
        return removedIs(true);
    if (listMode == QLatin1String("2"))
        return removedIs(false);
    return nullptr;
}

// Gives the road number prefix of each class; any value outside the three cases gives an empty
// prefix.
QString classPrefix(RoadClass roadClass)
{
    switch (roadClass) {
    case RoadClass::I:
        return QStringLiteral("I/");
    case RoadClass::II:
        return QStringLiteral("II/");
    case RoadClass::III:
        return QStringLiteral("III/");
    }
    return {};
}

} // namespace

// Each code becomes an exact comparison on "Druh", and the codes are alternatives joined by
// filter::any. No codes gives an empty string, which adds no condition when appended to another
// condition.
QString typeCondition(const QStringList &codes)
{
    if (codes.isEmpty())
        return {};
    Parts parts;
    for (const QString &code : codes)
        parts.push_back(exactly(QStringLiteral("Druh"), code));
    const FilterExpr any = FilterExpr::fromTree(filter::any(std::move(parts)));
    // The leading " AND " is the form selectionFilter expects and removes again.
    return QStringLiteral(" AND (") + any.toText() + QLatin1Char(')');
}

QString periodCondition(const QDate &from, const QDate &to, const Formats &formats)
{
    // Each limit is its own one-comparison tree, so the formatted date is quoted by the engine
    // when the tree is written as text.
    const auto limit = [&](FilterOp op, const QDate &date) {
        return FilterExpr::fromTree(
                   filter::compare(QStringLiteral("DATUM"), op, filter::text(formats.formatDate(date))))
            .toText();
    };
    return QStringLiteral(" AND (") + limit(FilterOp::GreaterEqual, from) + QStringLiteral(") AND (") +
           limit(FilterOp::LessEqual, to) + QLatin1Char(')');
}

FilterExpr selectionFilter(const QString &condition)
{
    // For example, " AND (Druh='01')" trims to "AND (Druh='01')" and then loses its first four
    // characters, leaving "(Druh='01')". An empty condition is parsed as empty text.
    QString text = condition.trimmed();
    if (text.startsWith(QLatin1String("AND "), Qt::CaseInsensitive))
        text = text.mid(4);
    return FilterExpr::parse(text);
}

FilterExpr overviewTableFilter(const QString &listMode, const QString &userFilter)
{
    Parts parts;
    parts.push_back(modeCondition(listMode));
    parts.push_back(userPart(userFilter));
    return joined(std::move(parts));
}

FilterExpr overviewPrintFilter(const QString &listMode, const FilterExpr &gridFilter,
                               const QString &userFilter)
{
    Parts parts;
    parts.push_back(modeCondition(listMode));
    // The grid's filter is copied, because the caller still owns it.
    parts.push_back(copyOf(gridFilter));
    parts.push_back(userPart(userFilter));
    return joined(std::move(parts));
}

// Mode "3" and any unknown mode get the S3 title.
QString overviewTitle(const QString &listMode)
{
    if (listMode == QLatin1String("1"))
        return QStringLiteral("S1 - Seznam odstraněných závad");
    if (listMode == QLatin1String("2"))
        return QStringLiteral("S2 - Seznam neodstraněných závad");
    return QStringLiteral("S3 - Seznam závad");
}

QString overviewFilterLine(const QString &readableGridFilter)
{
    return QStringLiteral("Filtr: ") + readableGridFilter;
}

FilterExpr roadClassFilter(bool removed, RoadClass roadClass, const QString &selection,
                           const QString &userFilter)
{
    Parts parts;
    parts.push_back(removedIs(removed));
    // The prefix match: "I/" excludes "II/" and "III/".
    parts.push_back(filter::compare(QStringLiteral("Silnice"), FilterOp::Equal,
                                    filter::text(classPrefix(roadClass) + QLatin1Char('*'))));
    // The selection text comes from typeCondition or periodCondition and is reparsed here as a
    // whole condition.
    parts.push_back(copyOf(selectionFilter(selection)));
    parts.push_back(userPart(userFilter));
    return joined(std::move(parts));
}

QString roadClassTitle(bool removed, RoadClass roadClass)
{
    static const char *const classes[] = {"I", "II", "III"};
    // The enum values start at 1, so II gives index 1. For example, II gives "S2" when removed and
    // "T6" when not removed.
    const int i = int(roadClass) - 1;
    if (removed)
        return QStringLiteral("S%1 - Seznam odstraněných závad na silnicích %2. třídy: ")
            .arg(i + 1)
            .arg(QLatin1String(classes[i]));
    return QStringLiteral("T%1 - Seznam neodstraněných závad na silnicích %2. třídy: ")
        .arg(i + 5)
        .arg(QLatin1String(classes[i]));
}

FilterExpr districtFilter(const QString &district, const QString &userFilter)
{
    Parts parts;
    parts.push_back(removedIs(false));
    parts.push_back(exactly(QStringLiteral("Okruh"), district));
    parts.push_back(userPart(userFilter));
    return joined(std::move(parts));
}

QString districtTitle(const QString &district)
{
    return QStringLiteral("T1 - Seznam neodstraněných závad na okruhu: ") + district;
}

bool roadReportSelectsTypes(const QString &listMode)
{
    // Modes "2" and "3" restrict by the ticked types. The same test decides in roadFilter whether
    // the selection part is added.
    return listMode == QLatin1String("2") || listMode == QLatin1String("3");
}

FilterExpr roadFilter(const QString &listMode, const QString &road, const QString &selection,
                      const QString &userFilter)
{
    Parts parts;
    // Only mode "3" lists removed and not removed defects together.
    if (listMode != QLatin1String("3"))
        parts.push_back(removedIs(false));
    parts.push_back(exactly(QStringLiteral("Silnice"), road));
    if (roadReportSelectsTypes(listMode))
        parts.push_back(copyOf(selectionFilter(selection)));
    parts.push_back(userPart(userFilter));
    return joined(std::move(parts));
}

QString roadTitle(const QString &listMode, const QString &road)
{
    // Mode "1" and any unknown mode fall through to the T1 title.
    if (listMode == QLatin1String("2"))
        return QStringLiteral("T2 - Seznam neodstraněných závad na silnici: ") + road;
    if (listMode == QLatin1String("3"))
        return QStringLiteral("T3 - Seznam  závad na silnici: ") + road;
    return QStringLiteral("T1 - Seznam neodstraněných závad na silnici: ") + road;
}

} // namespace lerk::ReportFilters
