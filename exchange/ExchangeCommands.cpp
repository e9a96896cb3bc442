/*
 * Registers the dBase reader with the session, using the code page remembered on this workstation
 * as its fallback. It then binds five command names of the main window to lambdas that open their
 * windows through openModal. Each lambda captures main by reference, so the main window must
 * outlive the commands it holds.
 */
#include "ExchangeCommands.h"

#include "DbaseReader.h"
#include "DosImport.h"
#include "ModalWindow.h"
#include "Session.h"
#include "TDOSForm.h"
#include "TExportNForm.h"
#include "TExportNT1Form.h"
#include "TImportForm.h"
#include "TImportT1Form.h"

#include <memory>

namespace lerk {

namespace {

// The windows of these commands all work on the data module.
template <typename Window> void openModal(THlavniForm &main, Window *&instance)
{
    // Without a data module no window is built, and the command does nothing.
    TDataModule1 *dm = main.dataModule();
    if (!dm)
        return;
    // Each window gets the data module, the main window's Ui and the main window as parent. The
    // instance pointer is passed by reference, so runModalWindow works on the caller's own
    // variable.
    runModalWindow(main, instance, std::make_unique<Window>(*dm, main.ui(), &main));
}

} // namespace

void registerExchangeWindows(THlavniForm &main)
{
    // The fallback code page is read from the workstation's remembered choice at the moment of
    // registration.
    registerDbaseReader(main.session().readers(), DosImport::rememberedCodePage(main.session()));
    main.setCommandWindow(QStringLiteral("ExportzvaddonadzenulohyWINOS1"),
                          [&main] { openModal(main, ExportNForm); });
    main.setCommandWindow(QStringLiteral("ImportzvadzpodzenlohyWINOS1"),
                          [&main] { openModal(main, ImportForm); });
    main.setCommandWindow(QStringLiteral("ExportzvaddonadzenulohyWINProtokol1"),
                          [&main] { openModal(main, ExportNT1Form); });
    main.setCommandWindow(QStringLiteral("ImportzvadzpodzenlohyWINProtokol1"),
                          [&main] { openModal(main, ImportT1Form); });
    main.setCommandWindow(QStringLiteral("ImportdatzDOSverzeLERKvechnadata1"),
                          [&main] { openModal(main, DOSForm); });
}

} // namespace lerk
