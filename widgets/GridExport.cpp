/*
 * Entry point for exporting a grid: a one-use GridExporter does the work.
 */
#include "DataGrid.h"
#include "GridExporter.h"

namespace lerk {

bool DataGrid::exportTo(const QString &path, ExportFormat format)
{
    return GridExporter(*this).run(path, format);
}

} // namespace lerk
