/*
 * Dialog for the road reports. A plain combo lists each road designation read from its own Silnice
 * table, after an empty first entry, and commitChooser writes the choice to PARAM.SilniceP.
 * BitBtn2Click reads the road back from PARAM. When the main window's ListMode asks for defect
 * types, it first runs TDruhVForm modally and stores that condition on the main window. It then
 * prints the list filtered by mode, road, type condition and user filter.
 */
#include "TTiskSForm.h"

#include "DataSetSummary.h"
#include "DefaultAliases.h"
#include "DefectListPrint.h"
#include "DropDownRows.h"
#include "ReportFilters.h"
#include "TDataModule1.h"
#include "TDruhVForm.h"
#include "THlavniForm.h"
#include "Ui.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <limits>

namespace lerk {

namespace {

const QString Road = QStringLiteral("SilniceP");

} // namespace

TTiskSForm::TTiskSForm(THlavniForm &main)
    : ReportChoiceDialog(main, QStringLiteral("TTiskSForm"),
                         QStringLiteral("Tisk neodstraněných závad na silnici"), QStringLiteral("Silnice:"))
{
    cxDBLookupComboBox1 = new QComboBox(this);
    cxDBLookupComboBox1->setObjectName(QStringLiteral("cxDBLookupComboBox1"));
    cxDBLookupComboBox1->setToolTip(QStringLiteral("Výběr okruhu"));
    DropDownRows::limit(*cxDBLookupComboBox1, 10);
    cxDBLookupComboBox1->view()->setMinimumWidth(100);
    cxDBLookupComboBox1->setMinimumWidth(140);
    setChooser(cxDBLookupComboBox1);

    Query1 = std::make_unique<Table>(m_dm.session(), DataAlias, QStringLiteral("Silnice"));
    Query1->setObjectName(QStringLiteral("Query1"));
    guarded([this] {
        Query1->open();
        // The empty first item gives the chooser a no-road entry.
        cxDBLookupComboBox1->addItem(QString());
        cxDBLookupComboBox1->addItems(roadDesignations(*Query1));
        // The last choice is offered again, also when no section carries it any more.
        const QString last = paramText(Road, false);
        // The match is exact and case-sensitive; an empty stored value matches the empty first
        // item, so nothing is appended.
        int at = cxDBLookupComboBox1->findText(last, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (at < 0) {
            cxDBLookupComboBox1->addItem(last);
            at = cxDBLookupComboBox1->count() - 1;
        }
        cxDBLookupComboBox1->setCurrentIndex(at);
        return true;
    });
    connect(cxDBLookupComboBox1, &QComboBox::activated, this, [this] {
        guarded([this] {
            // The choice is written to PARAM before chosen() runs.
            commitChooser();
            return true;
        });
        chosen();
    });
}

TTiskSForm::~TTiskSForm() = default;

QStringList TTiskSForm::roadDesignations(Table &sections)
{
    QStringList out;
    // No filter expression is passed, and the largest int is given as the limit.
    const QVariantList values = DataSetSummary::distinctValues(sections, QStringLiteral("Silnice"),
                                                               FilterExpr(), std::numeric_limits<int>::max());
    for (const QVariant &v : values)
        out << v.toString();
    return out;
}

void TTiskSForm::commitChooser()
{
    Table &param = m_dm.ParamTable;
    if (!param.isActive())
        param.open();
    const QString chosenRoad = cxDBLookupComboBox1->currentText();
    // On a non-empty PARAM, an unchanged road is not written again, so editParamRecord is not
    // called for nothing.
    if (!param.isEmpty() && param.fieldByName(Road).asString() == chosenRoad)
        return;
    editParamRecord(m_dm).fieldByName(Road).setAsString(chosenRoad);
}

bool TTiskSForm::BitBtn2Click()
{
    const QString road = paramText(Road);
    if (road.isEmpty()) {
        m_ui.warning(QStringLiteral("Vyberte silnici, jejíž závady se mají vytisknout."));
        cxDBLookupComboBox1->setFocus();
        return false;
    }
    const QString mode = m_main.ListMode;
    const bool types = ReportFilters::roadReportSelectsTypes(mode);
    if (types) {
        TDruhVForm selection(m_dm, m_ui, this);
        // The window cannot be left without confirming; a run that ends otherwise prints nothing.
        if (m_main.runModal(selection) != QDialog::Accepted)
            return false;
        // The condition is kept on the main window as well as used below.
        m_main.SelectionCondition = selection.selectionCondition();
    }
    // When types are not asked for, an empty condition is passed, whatever SelectionCondition
    // holds from an earlier run.
    const QString selectionCondition = types ? m_main.SelectionCondition : QString();
    printDefectList(m_dm, m_main.tiskFastForm(),
                    ReportFilters::roadFilter(mode, road, selectionCondition, m_main.UserFilter),
                    ReportFilters::roadTitle(mode, road), selectionCondition);
    return true;
}

} // namespace lerk
