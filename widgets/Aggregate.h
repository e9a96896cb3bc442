#pragma once

#include "DataSetSummary.h"
#include "FieldType.h"
#include "GridColumn.h"

#include <QVariant>

namespace lerk {

// The engine's totals of one column, read as the summary a footer shows.
struct Aggregate : Totals
{
    Aggregate() = default;
    Aggregate(const Totals &totals) : Totals(totals) {}
    // The summary as a value of the field's type (dates as QDate), null when there is none.
    QVariant value(SummaryKind kind, FieldType type) const;
};

// A summary as the footer shows it, through a display format such as "###0" or "#,##0.00".
QString formatSummary(const QVariant &value, SummaryKind kind, FieldType type, const QString &format);

} // namespace lerk
