/*
 * Binds four main-window command names to lambdas, each building a fresh window from the main
 * window's session and ui and passing it to runModalWindow together with that window class's
 * global pointer; the lambdas capture the main window by reference, so it must outlive the
 * commands.
 */
#include "UserCommands.h"

#include "ModalWindow.h"
#include "THeslaForm.h"
#include "TPodnikForm.h"
#include "TSitForm.h"
#include "TUzivatelForm.h"

#include <memory>

namespace lerk {

void registerUserWindows(THlavniForm &main)
{
    main.setCommandWindow(QStringLiteral("Nastavenuivatelhesla1"), [&main] {
        runModalWindow(main, HeslaForm, std::make_unique<THeslaForm>(main.session(), main.ui(), &main));
    });
    main.setCommandWindow(QStringLiteral("Pehleduivatelskchpstup1"), [&main] {
        runModalWindow(main, UzivatelForm, std::make_unique<TUzivatelForm>(main.session(), main.ui(), &main));
    });
    main.setCommandWindow(QStringLiteral("Sovnastaven1"), [&main] {
        // The network-settings and organisation windows need the data module; when dataModule()
        // returns null, the command does nothing.
        if (TDataModule1 *dm = main.dataModule())
            runModalWindow(main, SitForm, std::make_unique<TSitForm>(*dm, main.session(), main.ui(), &main));
    });
    main.setCommandWindow(QStringLiteral("Datavlastnorganizace1"), [&main] {
        if (TDataModule1 *dm = main.dataModule())
            runModalWindow(main, PodnikForm,
                           std::make_unique<TPodnikForm>(*dm, main.session(), main.ui(), &main));
    });
}

} // namespace lerk
