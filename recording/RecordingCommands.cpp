#include "RecordingCommands.h"

#include "ModalWindow.h"
#include "TDataModule1.h"
#include "TOpravaForm.h"
#include "TZavadyForm.h"

#include <memory>

namespace lerk {

void registerRecordingWindows(THlavniForm &main)
{
    // The item's own step (the user's record filter on the protocols) runs before this.
    main.setCommandWindow(QStringLiteral("Zpiszvaddoprotokolu1"), [&main] {
        TDataModule1 *dm = main.dataModule();
        if (!dm)
            return;
        runModalWindow(main, ZavadyForm,
                       std::make_unique<TZavadyForm>(*dm, main.ui(), main.tiskFastForm(), &main));
    });
    main.setCommandWindow(QStringLiteral("Opravadatprotokolu1"), [&main] {
        TDataModule1 *dm = main.dataModule();
        if (!dm)
            return;
        runModalWindow(main, OpravaForm, std::make_unique<TOpravaForm>(*dm, main.ui(), &main));
    });
}

} // namespace lerk
