/*
 * Dialog for the district report. A lookup combo over OkruhTable is bound to PARAM.OkruhP, and
 * BitBtn2Click prints that district's defect list through printDefectList, filtered by the
 * district and the main window's UserFilter. The constructor opens both tables and sets the lookup
 * inside guarded. Picking an item calls chosen(), and commitChooser commits the combo's pending
 * value.
 */
#include "TTiskPForm.h"

#include "DefectListPrint.h"
#include "LookupCombo.h"
#include "ReportFilters.h"
#include "TDataModule1.h"
#include "THlavniForm.h"
#include "Ui.h"

namespace lerk {

TTiskPForm::TTiskPForm(THlavniForm &main)
    : ReportChoiceDialog(main, QStringLiteral("TTiskPForm"),
                         QStringLiteral("Tisk neodstraněných závad na okruhu"), QStringLiteral("Okruh:"))
{
    cxDBLookupComboBox1 = new LookupCombo(this);
    cxDBLookupComboBox1->setObjectName(QStringLiteral("cxDBLookupComboBox1"));
    cxDBLookupComboBox1->setToolTip(QStringLiteral("Výběr okruhu"));
    // Lookup errors raised by the combo are shown through the dialog's Ui.
    cxDBLookupComboBox1->onError = [this](const QString &message) { m_ui.error(message); };
    setChooser(cxDBLookupComboBox1);
    guarded([this] {
        if (!m_dm.OkruhTable.isActive())
            m_dm.OkruhTable.open();
        if (!m_dm.ParamTable.isActive())
            m_dm.ParamTable.open();
        LookupList list;
        list.source = &m_dm.OkruhTable;
        list.keyField = QStringLiteral("OKRUH");
        list.listFields = {QStringLiteral("OKRUH"), QStringLiteral("OS"), QStringLiteral("OS_Popis"),
                           QStringLiteral("Cestmistr"), QStringLiteral("Delka")};
        list.rows = 10;
        list.dropDownWidth = 550;
        cxDBLookupComboBox1->setLookup(list);
        // Because of this binding, the district stored in PARAM is the one BitBtn2Click reads back
        // through paramText.
        cxDBLookupComboBox1->setDataField(&m_dm.ParamTable, QStringLiteral("OkruhP"));
        return true;
    });
    connect(cxDBLookupComboBox1, &QComboBox::activated, this, [this] { chosen(); });
}

TTiskPForm::~TTiskPForm() = default;

void TTiskPForm::commitChooser()
{
    cxDBLookupComboBox1->commit();
}

bool TTiskPForm::BitBtn2Click()
{
    const QString district = paramText(QStringLiteral("OkruhP"));
    // An empty OkruhP stops the print with a warning, puts focus on the combo and returns false.
    if (district.isEmpty()) {
        m_ui.warning(QStringLiteral("Vyberte okruh, jehož závady se mají vytisknout."));
        cxDBLookupComboBox1->setFocus();
        return false;
    }
    printDefectList(m_dm, m_main.tiskFastForm(), ReportFilters::districtFilter(district, m_main.UserFilter),
                    ReportFilters::districtTitle(district), QString());
    return true;
}

} // namespace lerk
