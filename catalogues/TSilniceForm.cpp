/*
 * The sections window over SilniceSource. Its toolbar gets the "Přepočet" button, whose click runs
 * RoadDesignations::recomputeAll with the navigator detached. Its close stores the pending edit
 * and leaves the table on its first section before the base class closes it.
 */
#include "TSilniceForm.h"

#include "CatalogueParts.h"
#include "DBNavigator.h"
#include "DataGrid.h"
#include "RoadDesignations.h"
#include "TDataModule1.h"

#include <QPushButton>

namespace lerk {

TSilniceForm *SilniceForm = nullptr;

namespace {

using catalogue::column;

CatalogueWindow::Settings windowSettings()
{
    CatalogueWindow::Settings s;
    s.objectName = QStringLiteral("TSilniceForm");
    s.caption = QStringLiteral("Číselník silnic - úseků");
    s.helpContext = 4110;
    s.hint = QStringLiteral("Číselní sillnic - úseků");
    s.newItemInfo = QStringLiteral("Nový záznam - úsek");
    s.reportNumber = 3;
    s.exportName = QStringLiteral("Číselník silnic - úseků");
    s.treeButtons = true;
    s.groupByBox = true;
    return s;
}

} // namespace

TSilniceForm::TSilniceForm(TDataModule1 &dataModule, Ui &ui, TTiskFastForm *reports, QWidget *mainWindow)
    : CatalogueWindow(dataModule.SilniceSource, ui, reports, windowSettings(), mainWindow), m_dm(dataModule)
{
    SpeedButton5 = catalogue::addToolbarButton(*this, "SpeedButton5", QStringLiteral("&Přepočet"),
                                               QStringLiteral("Přepočet čísla silnice"));
    connect(SpeedButton5, &QPushButton::clicked, this,
            [this] { guarded([this] { return SpeedButton5Click(); }); });

    // OKRUH is picked from a 500-wide drop-down over OkruhTable that shows OKRUH, OS, CESTMISTR,
    // DELKA, POCTYDEN and PRICTI.
    GridColumn okruh = column("OKRUH", Qt::AlignCenter);
    okruh.editor = EditorKind::Lookup;
    okruh.lookup.source = &dataModule.OkruhTable;
    okruh.lookup.keyField = QStringLiteral("OKRUH");
    okruh.lookup.listFields = {QStringLiteral("OKRUH"),     QStringLiteral("OS"),
                               QStringLiteral("CESTMISTR"), QStringLiteral("DELKA"),
                               QStringLiteral("POCTYDEN"),  QStringLiteral("PRICTI")};
    okruh.lookup.dropDownWidth = 500;
    GridColumn popis = column("POPIS");
    popis.caption = QStringLiteral("Popis úseku - silnice");
    // Silnicee is hidden and Silnice is read-only: in this grid the stored designation is not
    // typed in but written by Přepočet.
    GridColumn calculated = column("Silnicee", Qt::AlignCenter);
    calculated.visible = false;
    GridColumn stored = column("Silnice", Qt::AlignCenter);
    stored.readOnly = true;
    setColumns({okruh, column("TRIDA", Qt::AlignCenter),
                column("SILNICE1", Qt::AlignRight | Qt::AlignVCenter), column("PORADI", Qt::AlignCenter),
                popis, calculated, stored},
               {SortKey{QStringLiteral("OKRUH")}, SortKey{QStringLiteral("PORADI")}});
}

TSilniceForm::~TSilniceForm() = default;

bool TSilniceForm::FormClose()
{
    DataSet *ds = dataSet();
    if (ds && ds->isActive()) {
        if (ds->isEditing() && !panel()->postGrid())
            return false;
        try {
            ds->first();
        } catch (const std::exception &) {
            // Only where the cursor rests; the close itself re-reads the table and says what fails.
        }
    }
    return CatalogueWindow::FormClose();
}

int TSilniceForm::SpeedButton5Click()
{
    // The navigator is off the table while every row is rewritten, so no click lands in the middle.
    DBNavigator1->setDataSet(nullptr);
    // Reattach puts the navigator back in its destructor, so it returns to the table whether
    // recomputeAll returns or throws. The data set is read before the recomputation starts.
    struct Reattach
    {
        DBNavigator *navigator;
        DataSet *dataSet;
        ~Reattach() { navigator->setDataSet(dataSet); }
    } reattach{DBNavigator1, dataSet()};
    // postGrid stores a pending section edit; the result, -1 or the count of changed sections, is
    // returned unchanged.
    return RoadDesignations::recomputeAll(m_dm, ui(), [this] { return panel()->postGrid(); });
}

} // namespace lerk
