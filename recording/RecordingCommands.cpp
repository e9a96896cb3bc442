#include "RecordingCommands.h"

#include "TDataModule1.h"
#include "THlavniForm.h"
#include "TOpravaForm.h"
#include "TZavadyForm.h"

#include <memory>

namespace lerk {

namespace {

// Keeps the global instance variable set exactly while the window lives, whatever ends the run.
template <typename Window>
void runWindow(THlavniForm &main, std::unique_ptr<Window> window, Window *&instance)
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

void registerRecordingWindows(THlavniForm &main)
{
    // The item's own step (the user's record filter on the protocols) runs before this.
    main.setCommandWindow(QStringLiteral("Zpiszvaddoprotokolu1"), [&main] {
        TDataModule1 *dm = main.dataModule();
        if (!dm)
            return;
        runWindow(main, std::make_unique<TZavadyForm>(*dm, main.ui(), main.tiskFastForm(), &main),
                  ZavadyForm);
    });
    main.setCommandWindow(QStringLiteral("Opravadatprotokolu1"), [&main] {
        TDataModule1 *dm = main.dataModule();
        if (!dm)
            return;
        runWindow(main, std::make_unique<TOpravaForm>(*dm, main.ui(), &main), OpravaForm);
    });
}

} // namespace lerk
