#pragma once

#include <functional>

namespace lerk {

class TDataModule1;
class Ui;

// "Přepočet" of the roads window: the stored designation Silnice of every section made equal to what its
// class and road number give.
namespace RoadDesignations {

// Stores the pending edit of SilniceTable (through postSections, which shows a refusal itself), writes
// every designation in one transaction, re-reads and flushes the table and beeps. The hourglass shows
// meanwhile. A read-only table with sections is refused as the engine refuses an edit; a failure
// changes no section and gives no beep. Returns the number of sections whose designation changed, or -1
// when nothing ran. Errors are thrown to the caller, after the hourglass is gone.
int recomputeAll(TDataModule1 &dm, Ui &ui, const std::function<bool()> &postSections);

} // namespace RoadDesignations
} // namespace lerk
