#pragma once

#include <QString>

namespace lerk {

class TArchivaceObnovaForm;
class THlavniForm;
class TMazaniForm;
class TSERVISForm;

// The global instance variables: set exactly while the window is open.
extern TArchivaceObnovaForm *ArchivaceObnovaForm;
extern TMazaniForm *MazaniForm;
extern TSERVISForm *SERVISForm;

// Gives the main window's items "Archivace a obnova dat", "Indexace souborů", "Mazání datových souborů."
// and "Mazání dat za OS" their actions (the gates are the main window's). serviceDir: where PDXRBLD is
// looked for; empty: the program's own service directory (ResourceDirs).
void registerMaintenanceWindows(THlavniForm &main, const QString &serviceDir = {});

} // namespace lerk
