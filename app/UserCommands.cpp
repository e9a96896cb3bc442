#include "UserCommands.h"

#include "THeslaForm.h"
#include "THlavniForm.h"
#include "TPodnikForm.h"
#include "TSitForm.h"
#include "TUzivatelForm.h"

#include <memory>

namespace lerk {

namespace {

// Keeps the global instance variable set exactly while the window lives, whatever ends the run.
template <typename Window>
void runWindow(THlavniForm &main, Window *&instance, std::unique_ptr<Window> window)
{
    instance = window.get();
    struct Reset
    {
        Window *&instance;
        ~Reset() { instance = nullptr; }
    } reset{instance};
    main.runModal(*window);
}

} // namespace

void registerUserWindows(THlavniForm &main)
{
    main.setCommandWindow(QStringLiteral("Nastavenuivatelhesla1"), [&main] {
        runWindow(main, HeslaForm, std::make_unique<THeslaForm>(main.session(), main.ui(), &main));
    });
    main.setCommandWindow(QStringLiteral("Pehleduivatelskchpstup1"), [&main] {
        runWindow(main, UzivatelForm, std::make_unique<TUzivatelForm>(main.session(), main.ui(), &main));
    });
    main.setCommandWindow(QStringLiteral("Sovnastaven1"), [&main] {
        if (TDataModule1 *dm = main.dataModule())
            runWindow(main, SitForm, std::make_unique<TSitForm>(*dm, main.session(), main.ui(), &main));
    });
    main.setCommandWindow(QStringLiteral("Datavlastnorganizace1"), [&main] {
        if (TDataModule1 *dm = main.dataModule())
            runWindow(main, PodnikForm, std::make_unique<TPodnikForm>(*dm, main.session(), main.ui(), &main));
    });
}

} // namespace lerk
