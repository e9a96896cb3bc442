/*
 * Runs "Přepočet" for the whole sections table. Pending-edit and read-only checks come first, then
 * the rewrite on the database side.
 */
#include "RoadDesignations.h"

#include "EngineError.h"
#include "RoadDesignationUpdate.h"
#include "TDataModule1.h"
#include "Ui.h"

namespace lerk::RoadDesignations {

int recomputeAll(TDataModule1 &dm, Ui &ui, const std::function<bool()> &postSections)
{
    Table &silnice = dm.SilniceTable;
    BusyScope busy(ui);
    if (silnice.isActive() && silnice.isEditing() && !postSections())
        return -1;
    // A read-only user's first edit would be refused; with no section there is nothing to edit.
    if (!silnice.canModify() && (!silnice.isActive() || !silnice.isEmpty()))
        throw EngineError(ErrorCode::ReadOnly,
                          QStringLiteral("Tabulka %1 je otevřena jen pro čtení; změny nejsou povoleny.")
                              .arg(silnice.tableName()));
    // The rewrite is given the database, not the table, so an open table is re-read and flushed
    // afterwards to show the new values; its count is what the function returns.
    const int changed = storeRoadDesignations(silnice.database());
    if (silnice.isActive()) {
        silnice.refresh();
        silnice.flushBuffers();
    }
    ui.beep();
    return changed;
}

} // namespace lerk::RoadDesignations
