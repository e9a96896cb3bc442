#pragma once

#include <QString>
#include <functional>

namespace lerk {

class DataSet;
class Ui;

// The steps of a data window that need no widgets: what the print, the export and the close do to the
// window's dataset. The window supplies how a pending edit is stored (its grid posts and shows a refusal),
// so these never speak to the person themselves.
namespace DataWindowOps {

// Stores a pending edit: true when there was none or it was stored, false when it was refused.
using PostStep = std::function<bool()>;

// The file the export dialog proposes: baseName with the workbook's extension in dir.
QString exportProposal(const QString &dir, const QString &baseName);
// The chosen path ending in the extension: added when the person typed none or another, so that the
// file's name tells what it holds.
QString withExtension(const QString &path, const QString &extension);

// Stores the pending edit, runs the report and comes back to the record that was current before it.
// False (and no report) when the post is refused. A record gone meanwhile leaves the cursor where the
// report left it.
bool printKeepingRecord(DataSet &dataSet, const PostStep &post, const std::function<void()> &report);

// What closing a data window does to its table: store the pending edit, re-read the table and flush it.
// False when the post is refused: nothing else happens and the window stays open.
bool closeDataSet(DataSet &dataSet, const PostStep &post);

// Opens an exported file with the program the desktop associates with it. When there is none, the
// person is told where the file is, so that the export is not taken for lost.
void openExported(Ui &ui, const QString &path);

} // namespace DataWindowOps
} // namespace lerk
