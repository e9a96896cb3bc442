/*
 * Binds four main-window command names to actions. Three open a modal window built on the data
 * module through runModalWindow, which is handed the matching global instance pointer. The fourth
 * runs the index rebuild. Every action does nothing while the main window has no data module.
 */
#include "MaintenanceCommands.h"

#include "IndexRebuild.h"
#include "ModalWindow.h"
#include "ResourceDirs.h"
#include "TArchivaceObnovaForm.h"
#include "TDataModule1.h"
#include "TMazaniForm.h"
#include "TSERVISForm.h"

#include <memory>

namespace lerk {

TArchivaceObnovaForm *ArchivaceObnovaForm = nullptr;
TMazaniForm *MazaniForm = nullptr;
TSERVISForm *SERVISForm = nullptr;

namespace {

// The windows of these commands all work on the data module.
template <typename Window> void openModal(THlavniForm &main, Window *&instance, QWidget *boundsFrom)
{
    TDataModule1 *dm = main.dataModule();
    if (!dm)
        return;
    // The window gets the data module, the main window's Ui and the widget passed as boundsFrom.
    runModalWindow(main, instance, std::make_unique<Window>(*dm, main.ui(), boundsFrom));
}

} // namespace

void registerMaintenanceWindows(THlavniForm &main, const QString &serviceDir)
{
    main.setCommandWindow(QStringLiteral("Archivaceaobnovadat1"),
                          [&main] { openModal(main, ArchivaceObnovaForm, &main); });
    main.setCommandWindow(QStringLiteral("Mazndatovchsoubor1"),
                          [&main] { openModal(main, MazaniForm, &main); });
    // Centred on the screen rather than over the main window; parented for modality only.
    main.setCommandWindow(QStringLiteral("MazndatzaOS1"), [&main] { openModal(main, SERVISForm, &main); });
    // serviceDir is captured by value because the action runs long after this function returns;
    // main is captured by reference and so must outlive the registered actions. An empty
    // serviceDir is resolved to the program's service directory at each run.
    main.setCommandWindow(QStringLiteral("Indexacesoubor1"), [&main, serviceDir] {
        if (TDataModule1 *dm = main.dataModule())
            IndexRebuild::run(*dm, main.ui(),
                              serviceDir.isEmpty() ? ResourceDirs::directory(ResourceDirs::Kind::Service)
                                                   : serviceDir);
    });
}

} // namespace lerk
