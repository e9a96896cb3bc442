#pragma once

namespace lerk {

class THlavniForm;

// Gives the main window's items "Zápis závad do protokolu" (and its toolbar button) and "Oprava dat -
// protokolu" their windows: each choice creates the window, shows it modally and frees it when it closes.
void registerRecordingWindows(THlavniForm &main);

} // namespace lerk
