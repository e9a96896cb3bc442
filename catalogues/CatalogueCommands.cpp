/*
 * Binds four command names of the main window to the catalogue windows, one window type each.
 * Choosing a command builds that window on the main window's data module and reports form. It then
 * hands the window to runModalWindow together with the global pointer for its type.
 */
#include "CatalogueCommands.h"

#include "ModalWindow.h"
#include "TCDruhForm.h"
#include "TOSForm.h"
#include "TOkruhForm.h"
#include "TSilniceForm.h"

#include <memory>

namespace lerk {

namespace {

// The windows of these commands all work on the data module.
template <typename Window> void openModal(THlavniForm &main, Window *&instance)
{
    TDataModule1 *dm = main.dataModule();
    // With no data module, no window is built and the command does nothing.
    if (!dm)
        return;
    runModalWindow(main, instance, std::make_unique<Window>(*dm, main.ui(), main.tiskFastForm(), &main));
}

} // namespace

void registerCatalogueWindows(THlavniForm &main)
{
    main.setCommandWindow(QStringLiteral("selnkstedisekOS1"), [&main] { openModal(main, OSForm); });
    main.setCommandWindow(QStringLiteral("selnktypzvad1"), [&main] { openModal(main, CDruhForm); });
    main.setCommandWindow(QStringLiteral("selnkokruh1"), [&main] { openModal(main, OkruhForm); });
    main.setCommandWindow(QStringLiteral("selnksilnicsek1"), [&main] { openModal(main, SilniceForm); });
}

} // namespace lerk
