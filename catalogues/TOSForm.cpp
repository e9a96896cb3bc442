/*
 * The centre catalogue window: a CatalogueWindow over OSSource with a code and a name column,
 * sorted by OS.
 */
#include "TOSForm.h"

#include "TDataModule1.h"

namespace lerk {

TOSForm *OSForm = nullptr;

namespace {

CatalogueWindow::Settings windowSettings()
{
    CatalogueWindow::Settings s;
    s.objectName = QStringLiteral("TOSForm");
    s.caption = QStringLiteral("Číselník středisek - OS");
    s.helpContext = 3910;
    s.hint = QStringLiteral("Číselní středisek OS");
    s.newItemInfo = QStringLiteral("Nový záznam - středisko");
    s.reportNumber = 1;
    s.exportName = QStringLiteral("OS");
    return s;
}

} // namespace

TOSForm::TOSForm(TDataModule1 &dataModule, Ui &ui, TTiskFastForm *reports, QWidget *mainWindow)
    : CatalogueWindow(dataModule.OSSource, ui, reports, windowSettings(), mainWindow)
{
    GridColumn os;
    os.field = QStringLiteral("OS");
    os.alignment = Qt::AlignCenter;
    GridColumn name;
    name.field = QStringLiteral("STREDISKO");
    setColumns({os, name}, {SortKey{QStringLiteral("OS")}});
    // An open table is moved to its first row, so the window starts there rather than on the row
    // the shared table was last left on.
    if (dataModule.OSTable.isActive())
        dataModule.OSTable.first();
}

TOSForm::~TOSForm() = default;

} // namespace lerk
