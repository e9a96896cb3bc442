#pragma once

#include "DataSetSummary.h"
#include "FieldType.h"
#include "Formats.h"
#include "GridColumn.h"

#include <QVariant>

class QFontMetrics;

namespace lerk {

// The engine's totals of one column, read as the summary a footer shows. Count is the number of rows
// (a footer counts records, empty cells included); Average divides the sum by the rows that hold a
// value, so empty cells neither count nor pull it towards zero.
struct Aggregate : Totals
{
    Aggregate() = default;
    Aggregate(const Totals &totals) : Totals(totals) {}
    // The summary as a value of the field's type (dates as QDate), null when there is none.
    QVariant value(SummaryKind kind, FieldType type) const;
};

// A summary's value through a display format such as "###0" or "#,##0.00", without its label. Counts,
// sums and averages are always grouped by thousands the Czech way; an average keeps at least two
// decimals whatever the format; min and max read like the column's values (dates and times without a
// format in the workstation's formats).
QString formatSummary(const QVariant &value, SummaryKind kind, FieldType type, const QString &format,
                      const Formats &formats);

// The short Czech word a footer puts before a summary of this kind; empty for None.
QString summaryLabel(SummaryKind kind);

// What a footer or group-footer cell shows: "Součet: 12 345,6"; empty when there is no value. Dates and
// times are written in the workstation's formats; counts and sums need none.
QString summaryText(const QVariant &value, SummaryKind kind, FieldType type, const QString &format,
                    const Formats &formats = Formats());

// A summary text as it fits a cell of the given width: whole while it fits, else the value without its
// label (the number is what a narrow column must still show), else the value cut with "…".
QString fitSummaryText(const QString &text, const QFontMetrics &metrics, int width);

} // namespace lerk
