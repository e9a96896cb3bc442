#include "MaintenanceCommands.h"

#include "IndexRebuild.h"
#include "TArchivaceObnovaForm.h"
#include "TDataModule1.h"
#include "THlavniForm.h"
#include "TMazaniForm.h"
#include "TSERVISForm.h"

#include <QCoreApplication>
#include <memory>

namespace lerk {

TArchivaceObnovaForm *ArchivaceObnovaForm = nullptr;
TMazaniForm *MazaniForm = nullptr;
TSERVISForm *SERVISForm = nullptr;

namespace {

// Keeps the global instance variable set exactly while the window lives, whatever ends the run.
template <typename Window> void openModal(THlavniForm &main, Window *&instance, QWidget *boundsFrom)
{
    TDataModule1 *dm = main.dataModule();
    if (!dm)
        return;
    auto window = std::make_unique<Window>(*dm, main.ui(), boundsFrom);
    instance = window.get();
    struct Reset
    {
        Window *&instance;
        ~Reset() { instance = nullptr; }
    } reset{instance};
    main.runModal(*window);
}

} // namespace

void registerMaintenanceWindows(THlavniForm &main, const QString &programDir)
{
    main.setCommandWindow(QStringLiteral("Archivaceaobnovadat1"),
                          [&main] { openModal(main, ArchivaceObnovaForm, &main); });
    main.setCommandWindow(QStringLiteral("Mazndatovchsoubor1"),
                          [&main] { openModal(main, MazaniForm, &main); });
    // Centred on the screen rather than over the main window; parented for modality only.
    main.setCommandWindow(QStringLiteral("MazndatzaOS1"), [&main] { openModal(main, SERVISForm, &main); });
    main.setCommandWindow(QStringLiteral("Indexacesoubor1"), [&main, programDir] {
        if (TDataModule1 *dm = main.dataModule())
            IndexRebuild::run(*dm, main.ui(),
                              programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir);
    });
}

} // namespace lerk
