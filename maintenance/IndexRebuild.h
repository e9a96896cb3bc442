#pragma once

#include <QString>

namespace lerk {

class TDataModule1;
class Ui;

// "Indexace souborů": the rebuild tool PDXRBLD of the service directory, run while the program holds no
// table open.
namespace IndexRebuild {

// The tool inside the service directory.
QString toolPath(const QString &serviceDir);

// Closes the module's tables, starts the tool without arguments and waits for it to end (the program
// keeps repainting meanwhile, input is held back), opens the tables again and beeps. A tool that is
// missing or cannot start is passed over without a message. Returns whether the tool ran.
bool run(TDataModule1 &dm, Ui &ui, const QString &serviceDir);

} // namespace IndexRebuild

} // namespace lerk
