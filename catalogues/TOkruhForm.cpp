/*
 * Builds the districts window. The base CatalogueWindow shows OkruhSource, a "Harmonogram" button
 * is added to its toolbar, and a second GridPanel over SilniceSource goes below. From the
 * constructor on, the sections table is a detail of the districts. FormClose, or the destructor
 * when no close came, removes that link through unlinkSections. The lower panel's controls are
 * copied into the public members named after them, and SpeedButton6Click and SpeedButton7Click
 * forward to that panel.
 */
#include "TOkruhForm.h"

#include "CatalogueParts.h"
#include "DataGrid.h"
#include "DistrictSchedule.h"
#include "TDataModule1.h"
#include "TTiskFastForm.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace lerk {

TOkruhForm *OkruhForm = nullptr;

namespace {

using catalogue::column;

CatalogueWindow::Settings windowSettings()
{
    CatalogueWindow::Settings s;
    s.objectName = QStringLiteral("TOkruhForm");
    s.caption = QStringLiteral("Číselník okruhů");
    s.helpContext = 4010;
    s.hint = QStringLiteral("Číselní okruhů");
    s.label = QStringLiteral("Okruhy");
    s.newItemInfo = QStringLiteral("Nový záznam - okruh");
    s.reportNumber = 2;
    s.exportName = QStringLiteral("Číselník okruhů");
    s.treeButtons = true;
    s.groupByBox = true;
    return s;
}

// Settings of the lower panel; the names become the object names of its controls, matching the
// members they are copied into.
GridPanel::Settings sectionSettings()
{
    GridPanel::Settings s;
    s.names.toolbar = QStringLiteral("Panel2");
    s.names.navigator = QStringLiteral("DBNavigator2");
    s.names.print = QStringLiteral("SpeedButton6");
    s.names.exportButton = QStringLiteral("SpeedButton7");
    s.names.status = QStringLiteral("DBStatusLabel2");
    s.names.expand = QStringLiteral("SpeedButton8");
    s.names.collapse = QStringLiteral("SpeedButton9");
    s.names.grid = QStringLiteral("cxGrid2");
    s.label = QStringLiteral("Úseky");
    s.hint = QStringLiteral("Číselník úseků okruhu");
    s.newItemInfo = QStringLiteral("Nový záznam - závada");
    s.reportNumber = 6;
    s.exportName = QStringLiteral("Číselník silnic okruhu");
    s.treeButtons = true;
    s.groupByBox = true;
    return s;
}

} // namespace

TOkruhForm::TOkruhForm(TDataModule1 &dataModule, Ui &ui, TTiskFastForm *reports, QWidget *mainWindow)
    : CatalogueWindow(dataModule.OkruhSource, ui, reports, windowSettings(), mainWindow), m_dm(dataModule)
{
    SpeedButton5 = catalogue::addToolbarButton(*this, "SpeedButton5", QStringLiteral("Harmonogram"),
                                               QStringLiteral("Tisk harmonogramu prohlídek okruhu"));
    connect(SpeedButton5, &QPushButton::clicked, this,
            [this] { guarded([this] { return SpeedButton5Click(); }); });

    // OS is chosen from a drop-down over OSTable that is keyed by OS, lists code and name, and
    // shows ten rows at a time.
    GridColumn os = column("OS", Qt::AlignCenter);
    os.editor = EditorKind::Lookup;
    os.lookup.source = &dataModule.OSTable;
    os.lookup.keyField = QStringLiteral("OS");
    os.lookup.listFields = {QStringLiteral("OS"), QStringLiteral("STREDISKO")};
    os.lookup.rows = 10;
    os.lookup.dropDownWidth = 200;
    // OS_Popis is shown under the caption Středisko; P is kept as a hidden column.
    GridColumn name = column("OS_Popis");
    name.caption = QStringLiteral("Středisko");
    GridColumn p = column("P");
    p.visible = false;
    // Grid order of the district columns; rows sort by OKRUH, then OS.
    setColumns({column("OKRUH", Qt::AlignCenter), os, name, column("POCTYDEN", Qt::AlignCenter),
                column("PRICTI", Qt::AlignCenter), column("CESTMISTR"), column("DELKA"), p},
               {SortKey{QStringLiteral("OKRUH")}, SortKey{QStringLiteral("OS")}});

    // The sections follow the current district from now until the window closes. Linked before their
    // grid is made, so that the grid opens on the district's first section with the new-item row above.
    dataModule.SilniceTable.setMasterSource(dataModule.OkruhSource.dataSet(), QStringLiteral("Okruh"));

    // Built after the link above, with its own settings, so the sections grid gets its own
    // toolbar, navigator, print and export.
    m_sections = new GridPanel(dataModule.SilniceSource, ui, reports, sectionSettings(), this);
    m_sections->setObjectName(QStringLiteral("GridPanel2"));
    // These members are pointers to the panel's controls, not separate widgets.
    Panel2 = m_sections->Toolbar;
    DBNavigator2 = m_sections->Navigator;
    SpeedButton6 = m_sections->PrintButton;
    SpeedButton7 = m_sections->ExportButton;
    DBStatusLabel2 = m_sections->StatusLabel;
    SpeedButton8 = m_sections->ExpandButton;
    SpeedButton9 = m_sections->CollapseButton;
    cxGrid2 = m_sections->Grid;
    // OKRUH stays in the sections grid but hidden, since every row shown carries the current
    // district's code; rows sort by PORADI.
    GridColumn okruh = column("OKRUH", Qt::AlignCenter);
    okruh.visible = false;
    m_sections->setColumns({okruh, column("PORADI", Qt::AlignCenter), column("TRIDA", Qt::AlignCenter),
                            column("SILNICE1", Qt::AlignRight | Qt::AlignVCenter), column("POPIS"),
                            column("Silnice")},
                           {SortKey{QStringLiteral("PORADI")}});
    // Stretch factor 1 lets the sections grid take the space left under the districts.
    windowLayout()->addWidget(m_sections, 1);
}

TOkruhForm::~TOkruhForm()
{
    // A window that goes without its close (the program ending) leaves no link behind either.
    unlinkSections();
}

// Unlinks only while a master is set, so a second call (the destructor after FormClose) does
// nothing. The catch keeps the noexcept promise, so the destructor cannot throw.
void TOkruhForm::unlinkSections() noexcept
{
    try {
        if (m_dm.SilniceTable.masterSource())
            m_dm.SilniceTable.setMasterSource(nullptr, QString());
    } catch (...) {
        // Unlinking re-reads the sections; a failure there is shown when they are next read.
    }
}

void TOkruhForm::FormActivate()
{
    CatalogueWindow::FormActivate();
    m_sections->activate();
}

bool TOkruhForm::FormClose()
{
    // Both edits are stored while the link still holds, so a refused section stays where it was typed.
    for (GridPanel *p : {m_sections, panel()}) {
        DataSet *ds = p->dataSet();
        // A refused post returns false at once, leaving both tables open and still linked.
        if (ds && ds->isActive() && ds->isEditing() && !p->postGrid())
            return false;
    }
    unlinkSections();
    // Both closes run before their results are combined, so a failing district close still closes
    // the sections.
    const bool districts = panel()->closeTable();
    const bool sections = m_sections->closeTable();
    return districts && sections;
}

bool TOkruhForm::SpeedButton5Click()
{
    // postGrid of the district panel stores a pending district edit. Report 5 is run only when the
    // window has a reports object. DistrictSchedule::print decides from the district's POCTYDEN
    // and PRICTI whether that point is reached.
    return DistrictSchedule::print(
        m_dm, ui(), [this] { return panel()->postGrid(); },
        [this] {
            if (reports())
                reports()->RunReport(5);
        });
}

// The sections' print and export act on the lower panel, not on the districts.
bool TOkruhForm::SpeedButton6Click()
{
    return m_sections->print();
}

bool TOkruhForm::SpeedButton7Click()
{
    return m_sections->exportGrid();
}

} // namespace lerk
