#pragma once

#include <QString>

namespace lerk {

class THlavniForm;

// Gives the items "Závady  Odstraněné ", "Závady  Neodstraněné " and "Závady  Celkem" (and with them the
// three toolbar buttons of the main window) their overview window.
void registerOverviewWindows(THlavniForm &main);

// Opens the overview of a variant as its item does: ListMode set, the defects table filtered to the
// variant and the user's record filter, the window shown modally; afterwards the table is put back as
// it was (filter, filtering, open or closed).
void openOverview(THlavniForm &main, const QString &listMode);

} // namespace lerk
