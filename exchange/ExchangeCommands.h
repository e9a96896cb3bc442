#pragma once

namespace lerk {

class THlavniForm;

// Gives the items of the menu "Export/Import" their windows (each created by its command, shown
// modally, freed when it closes) and lets the engine read the DOS version's dBase files.
void registerExchangeWindows(THlavniForm &main);

} // namespace lerk
