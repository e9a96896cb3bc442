/*
 * Small steps the data windows share: proposing and completing an export file name, printing
 * without losing the current record, closing a dataset, and opening an exported file. Each
 * PostStep callback stores a pending edit and returns false when it cannot, which stops the step.
 */
#include "DataWindowOps.h"

#include "DataSet.h"
#include "EngineError.h"
#include "Table.h"
#include "Ui.h"

#include <QDir>
#include <QFileInfo>

namespace lerk::DataWindowOps {

QString exportProposal(const QString &dir, const QString &baseName)
{
    return QDir(dir).filePath(baseName + QStringLiteral(".xlsx"));
}

QString withExtension(const QString &path, const QString &extension)
{
    // Completes a path only when needed: "a.XLSX" with "xlsx" stays as it is, "a" becomes
    // "a.xlsx"; an empty path (a cancelled dialog) stays empty.
    if (path.isEmpty() || QFileInfo(path).suffix().compare(extension, Qt::CaseInsensitive) == 0)
        return path;
    return path + QLatin1Char('.') + extension;
}

bool printKeepingRecord(DataSet &dataSet, const PostStep &post, const std::function<void()> &report)
{
    if (dataSet.isEditing() && !post())
        return false;
    // A bookmark is taken only where there is a record; otherwise there is nothing to return to.
    const bool active = dataSet.isActive() && !dataSet.isEmpty();
    const DataSet::Bookmark mark = active ? dataSet.bookmark() : DataSet::Bookmark();
    report();
    // The report may close the dataset or change its records, so the return happens only when the
    // dataset is still open and the mark still holds.
    if (active && dataSet.isActive() && dataSet.bookmarkValid(mark)) {
        try {
            dataSet.gotoBookmark(mark);
        } catch (const EngineError &) {
            // Another workstation deleted the record while the preview was open: nothing to return to.
        }
    }
    return true;
}

bool closeDataSet(DataSet &dataSet, const PostStep &post)
{
    if (!dataSet.isActive())
        return true;
    if (dataSet.isEditing() && !post())
        return false;
    dataSet.refresh();
    // Only a Table has buffers to flush; other datasets are just refreshed.
    if (auto *table = qobject_cast<Table *>(&dataSet))
        table->flushBuffers();
    return true;
}

void openExported(Ui &ui, const QString &path)
{
    // The file is already written, so a failure to open it is only reported.
    if (!ui.openFile(path))
        ui.information(QStringLiteral("Soubor %1 je uložen, ale žádný program jej neumí otevřít.")
                           .arg(QDir::toNativeSeparators(path)));
}

} // namespace lerk::DataWindowOps
