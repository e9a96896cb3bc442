/*
 * Shows the defect overview of one list mode as a CatalogueWindow over ZavadySource. The window
 * settings, including the caption for the mode, are passed to the base constructor. The
 * constructor then reroutes the print button to printOverview and defines the grid's columns, with
 * lookup lists drawn from the data module's code tables. printOverview stores a pending edit,
 * turns the grid's own filter into a FilterExpr, and hands it to ReportFilters together with the
 * list mode and the user filter to print the defect list.
 */
#include "TPZavadyForm.h"

#include "Clock.h"
#include "DataGrid.h"
#include "DefectListPrint.h"
#include "DialogSteps.h"
#include "EngineError.h"
#include "GridView.h"
#include "ReportFilters.h"
#include "Session.h"
#include "TDataModule1.h"
#include "Ui.h"

#include <QToolButton>

namespace lerk {

// openOverview sets this for the modal run and clears it however that run ends.
TPZavadyForm *PZavadyForm = nullptr;

namespace {

// Built by a free function because the settings are needed in the base class's initialiser, before
// the members exist.
CatalogueWindow::Settings windowSettings(const QString &listMode)
{
    CatalogueWindow::Settings s;
    s.objectName = QStringLiteral("TPZavadyForm");
    s.caption = TPZavadyForm::captionFor(listMode);
    s.helpContext = 4410;
    s.hint = QStringLiteral("Přehled závad");
    s.newItemInfo = QStringLiteral("Nová záznam - závada");
    s.reportNumber = 10;
    s.exportName = QStringLiteral("Závady");
    s.treeButtons = true;
    return s;
}

// By default a column has no set alignment and can be edited.
GridColumn column(const char *field, Qt::Alignment alignment = {}, bool readOnly = false)
{
    GridColumn c;
    c.field = QString::fromLatin1(field);
    c.alignment = alignment;
    c.readOnly = readOnly;
    return c;
}

// rows is the number of rows the drop-down shows and width its width; the lists also name their
// key field and the fields they show.
LookupList lookupList(DataSet *source, const char *key, const QStringList &fields, const QList<int> &widths,
                      int rows, int width)
{
    LookupList l;
    l.source = source;
    l.keyField = QString::fromLatin1(key);
    l.listFields = fields;
    l.listWidths = widths;
    l.rows = rows;
    l.dropDownWidth = width;
    return l;
}

} // namespace

TPZavadyForm::TPZavadyForm(TDataModule1 &dataModule, Ui &ui, TTiskFastForm *reports, QWidget *mainWindow,
                           const QString &listMode, const QString &userFilter)
    : CatalogueWindow(dataModule.ZavadySource, ui, reports, windowSettings(listMode), mainWindow),
      m_dm(dataModule), m_ui(ui), m_tisk(reports), m_listMode(listMode), m_userFilter(userFilter)
{
    // The print of an overview is the defect list, not the table's own report.
    SpeedButton1->setToolTip(QStringLiteral("Tisk závad"));
    // Whoever the button printed for before (the window or its toolbar panel), it prints this now.
    disconnect(SpeedButton1, &QToolButton::clicked, nullptr, nullptr);
    // The new handler runs printOverview under showingErrors, so a failure is shown to the person
    // instead of leaving the slot.
    connect(SpeedButton1, &QToolButton::clicked, this,
            [this] { showingErrors(m_ui, [this] { printOverview(); }); });
    cxGrid1->setGroupByBoxVisible(true);
    cxGrid1->setFooterVisible(true);
    cxGrid1->setEditButtonsOnFocusedRow(true);

    const Qt::Alignment centre = Qt::AlignCenter;
    // The four key columns are read-only. The count footer under CISLO shows how many rows the
    // grid has.
    GridColumn cislo = column("CISLO", centre, true);
    cislo.footer.kind = SummaryKind::Count;
    GridColumn os = column("OS", centre, true);
    os.editor = EditorKind::Lookup;
    os.lookup = lookupList(&dataModule.OSTable, "OS", {QStringLiteral("OS"), QStringLiteral("STREDISKO")}, {},
                           10, 210);
    GridColumn datum = column("DATUM", centre, true);
    datum.editor = EditorKind::Date;
    GridColumn okruh = column("OKRUH", centre, true);
    okruh.editor = EditorKind::Lookup;
    okruh.lookup = lookupList(
        &dataModule.OkruhTable, "OKRUH",
        {QStringLiteral("OKRUH"), QStringLiteral("OS"), QStringLiteral("CESTMISTR"), QStringLiteral("DELKA")},
        {}, 10, 400);
    GridColumn silnice = column("Silnicee", centre);
    silnice.caption = QStringLiteral("Silnice");
    GridColumn poradi = column("PORADI");
    poradi.editor = EditorKind::Lookup;
    // Of the lookups, PORADI's is the largest: 15 rows with a set width for each of its four
    // fields.
    poradi.lookup = lookupList(&dataModule.SilniceVTable, "PORADI",
                               {QStringLiteral("PORADI"), QStringLiteral("Silnice"), QStringLiteral("POPIS"),
                                QStringLiteral("OKRUH")},
                               {80, 80, 350, 60}, 15, 450);
    GridColumn km = column("KM", centre);
    GridColumn usek = column("USEK", Qt::AlignLeft | Qt::AlignVCenter);
    GridColumn druh = column("DRUH", centre);
    druh.editor = EditorKind::Lookup;
    druh.lookup = lookupList(&dataModule.CDruhTable, "DRUH",
                             {QStringLiteral("DRUH"), QStringLiteral("Popis")}, {60}, 10, 350);
    GridColumn zavada = column("ZAVADA");
    GridColumn odstraneno = column("ODSTRANENO");
    odstraneno.editor = EditorKind::CheckBox;
    GridColumn datumo = column("DATUMO", centre);
    datumo.caption = QStringLiteral("Odstraněno");
    datumo.editor = EditorKind::Date;
    GridColumn termino = column("TERMINO", centre);
    termino.caption = QStringLiteral("Termín Od.");
    termino.editor = EditorKind::Date;
    GridColumn cas = column("CAS", centre);
    GridColumn popis = column("POPIS");
    // POPIS and CisZavada are in the grid's column set but not shown.
    popis.visible = false;
    GridColumn cisZavada = column("CisZavada");
    cisZavada.visible = false;
    // Dnu, Mesic and Rok come last and are read-only.
    setColumns({cislo, os, datum, okruh, silnice, poradi, km, usek, druh, zavada, odstraneno, datumo, termino,
                cas, popis, cisZavada, column("Dnu", centre, true), column("Mesic", centre, true),
                column("Rok", centre, true)});
}

TPZavadyForm::~TPZavadyForm() = default;

QString TPZavadyForm::captionFor(const QString &listMode)
{
    // The modes "1", "2" and "3" are the ones registerOverviewWindows gives its items; any other
    // value gets the plain caption.
    if (listMode == QLatin1String("1"))
        return QStringLiteral("Přehled závad - odstraněných");
    if (listMode == QLatin1String("2"))
        return QStringLiteral("Přehled závad - neodstraněných");
    if (listMode == QLatin1String("3"))
        return QStringLiteral("Přehled závad - všech");
    return QStringLiteral("Přehled závad");
}

bool TPZavadyForm::printOverview()
{
    DataSet *ds = dataSet();
    // A pending edit is stored before printing: the editor is left first, then posted, and either
    // refusal stops the print and returns false.
    if (ds && ds->isEditing()) {
        GridView *view = cxGrid1->view();
        if (view->leaveEditor && !view->leaveEditor())
            return false;
        if (!cxGrid1->postEdits())
            return false;
    }
    FilterExpr gridFilter;
    const GridFilter &own = cxGrid1->filter();
    // Only an active, non-empty grid filter is converted; today's date is passed in, so conditions
    // relative to the date are resolved as of the day of printing.
    if (own.isActive() && !own.isEmpty()) {
        try {
            gridFilter = own.toFilter(m_dm.session().formats(), Clock::today());
        } catch (const EngineError &) {
            // The grid could not apply such a filter and shows every row; so does the print.
        }
    }
    // The readable filter line is filled only when a filter is actually used, so the print never
    // names a filter it did not apply.
    const QString readable = gridFilter.isEmpty() ? QString() : cxGrid1->filterText();
    printDefectList(m_dm, m_tisk, ReportFilters::overviewPrintFilter(m_listMode, gridFilter, m_userFilter),
                    ReportFilters::overviewTitle(m_listMode), ReportFilters::overviewFilterLine(readable));
    // True once the list has been sent to print; the button's handler ignores the result.
    return true;
}

} // namespace lerk
