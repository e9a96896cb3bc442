#pragma once

#include "EngineError.h"
#include "Table.h"
#include "Ui.h"

namespace lerk {

// Posts the edit the table has pending (none: nothing to do). A refusal (a duplicate key, a record
// another workstation holds) goes to the person and returns false, so that the caller's step, which
// would otherwise act on the unsaved values, stops.
inline bool postPendingEdit(Table &table, Ui &ui)
{
    if (!table.isEditing())
        return true;
    try {
        table.post();
        return true;
    } catch (const EngineError &e) {
        if (!e.isSilent())
            ui.error(e.message());
    }
    return false;
}

} // namespace lerk
