#pragma once

namespace lerk {

class THlavniForm;

// Gives the main window's items "Číselník středisek - OS", "Číselník okruhů", "Číselník silnic - úseků"
// and "Číselník typů závad" their windows: each choice creates the window, shows it modally and frees it
// when it closes.
void registerCatalogueWindows(THlavniForm &main);

} // namespace lerk
