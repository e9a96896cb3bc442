#pragma once

#include "DataGrid.h"

#include <QList>
#include <QPointer>
#include <QString>

namespace lerk {

class Field;
class Progress;

// Export of a whole grid to a file: every row in the grid's order, every group expanded, the visible
// columns in their on-screen order with their captions.
//
// A person sees the busy cursor and, when the work lasts, a progress they can cancel. The file is
// written under a temporary name beside the target and put in place only when complete, so a cancelled
// or failed export leaves no file and an existing file at the path as it was. The export ends with a
// message that names the file, or with one that names the file and why it could not be written.
class GridExporter
{
public:
    // Rows between two reports of progress: often enough for a cancel to act at once, seldom enough to
    // cost nothing.
    static constexpr int ProgressStep = 2048;

    explicit GridExporter(DataGrid &grid);

    // Returns whether the file was written. Throws nothing.
    bool run(const QString &path, DataGrid::ExportFormat format);

private:
    struct Column
    {
        int modelColumn = -1;
        Field *field = nullptr;
        int index = -1; // of the field in a row
        QString caption;
        QString name;
        bool plainText = false; // a text shown as it is stored
    };

    bool write(const QString &path, DataGrid::ExportFormat format);
    bool writeXlsx(const QString &path);
    bool writeText(const QString &path, DataGrid::ExportFormat format);
    // Calls dataRow(datasetRow) or groupLine(level, text) for every line in the grid's order.
    template <typename DataFn, typename GroupFn> void walk(DataFn dataRow, GroupFn groupLine);
    void rowDone();

    DataGrid &m_grid;
    QPointer<DataSet> m_dataSet;
    QList<Column> m_columns;
    Progress *m_progress = nullptr;
    quint64 m_generation = 0;
    qint64 m_done = 0;
};

} // namespace lerk
