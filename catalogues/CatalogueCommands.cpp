#include "CatalogueCommands.h"

#include "TCDruhForm.h"
#include "THlavniForm.h"
#include "TOSForm.h"
#include "TOkruhForm.h"
#include "TSilniceForm.h"

#include <memory>

namespace lerk {

namespace {

// Keeps the global instance variable set exactly while the window lives, whatever ends the run.
template <typename Window> void openModal(THlavniForm &main, Window *&instance)
{
    TDataModule1 *dm = main.dataModule();
    if (!dm)
        return;
    auto window = std::make_unique<Window>(*dm, main.ui(), main.tiskFastForm(), &main);
    instance = window.get();
    struct Reset
    {
        Window *&instance;
        ~Reset() { instance = nullptr; }
    } reset{instance};
    main.runModal(*window);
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
