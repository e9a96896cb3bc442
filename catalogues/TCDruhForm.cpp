/*
 * The defect-type catalogue window: a CatalogueWindow over CDruhSource, built from the settings
 * below with four columns and sorted by DRUH.
 */
#include "TCDruhForm.h"

#include "TDataModule1.h"

namespace lerk {

TCDruhForm *CDruhForm = nullptr;

namespace {

// The fixed texts and numbers the base window is built with for this catalogue.
CatalogueWindow::Settings windowSettings()
{
    CatalogueWindow::Settings s;
    s.objectName = QStringLiteral("TCDruhForm");
    s.caption = QStringLiteral("Číselník druhu závad");
    s.helpContext = 5810;
    s.hint = QStringLiteral("Číselník druhu závad");
    s.newItemInfo = QStringLiteral("Nový záznam - druh závady");
    s.reportNumber = 4;
    s.exportName = QStringLiteral("Číselník druhu závad");
    return s;
}

} // namespace

TCDruhForm::TCDruhForm(TDataModule1 &dataModule, Ui &ui, TTiskFastForm *reports, QWidget *mainWindow)
    : CatalogueWindow(dataModule.CDruhSource, ui, reports, windowSettings(), mainWindow)
{
    // Columns in grid order: DRUH centred, Popis under its own caption, Vyber as a check box, and
    // Poznamka kept but hidden. Everything else keeps the GridColumn defaults.
    GridColumn druh;
    druh.field = QStringLiteral("DRUH");
    druh.alignment = Qt::AlignCenter;
    GridColumn popis;
    popis.field = QStringLiteral("Popis");
    popis.caption = QStringLiteral("Popis druhu závady");
    GridColumn vyber;
    vyber.field = QStringLiteral("Vyber");
    vyber.editor = EditorKind::CheckBox;
    GridColumn poznamka;
    poznamka.field = QStringLiteral("Poznamka");
    poznamka.visible = false;
    setColumns({druh, popis, vyber, poznamka}, {SortKey{QStringLiteral("DRUH")}});
}

TCDruhForm::~TCDruhForm() = default;

} // namespace lerk
