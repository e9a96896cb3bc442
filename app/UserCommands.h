#pragma once

namespace lerk {

class THlavniForm;

// Gives the main window's items "&Nastavení  uživatelů - hesla", "&Přehled uživatelských přístupů",
// "Síťová nastavení" and "  Data vlastní organizace" their windows (the toolbar buttons and labels that
// run the same items follow): each choice creates the window, shows it modally and frees it when it
// closes. The level-3 gates stay the main window's.
void registerUserWindows(THlavniForm &main);

} // namespace lerk
