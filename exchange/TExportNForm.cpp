/*
 * Builds the window that exports one centre's protocols and defects. The centre is the OS field of
 * the parameter table's first record, and that field is bound to a lookup list of the OS table.
 * Each choice in the list posts the record, refreshes it and puts the centre into the run button's
 * caption. The export posts any pending edit first, reads OS and hands it to
 * ExchangeOps::exportCentre together with the directory. Closing posts, refreshes and flushes the
 * parameter table.
 */
#include "TExportNForm.h"

#include "DirectoryEdit.h"
#include "ExchangeOps.h"
#include "LookupCombo.h"
#include "TDataModule1.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lerk {

// Global pointer to the window, null until something assigns it.
TExportNForm *ExportNForm = nullptr;

TExportNForm::TExportNForm(TDataModule1 &dataModule, Ui &ui, QWidget *parent)
    : ExchangeWindow(dataModule, ui,
                     {QStringLiteral("TExportNForm"),
                      QStringLiteral("Export závad do nadřízené ulohy - DAD - OS"), 4810,
                      QStringLiteral("Exportovat do :"), QStringLiteral("Export")},
                     parent)
{
    Label2 = new QLabel(QStringLiteral("Výběr OS pro export:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    cxDBLookupComboBox1 = new LookupCombo(this);
    cxDBLookupComboBox1->setObjectName(QStringLiteral("cxDBLookupComboBox1"));
    cxDBLookupComboBox1->setMinimumWidth(280);
    // Errors from the lookup list are shown through the Ui's error report.
    cxDBLookupComboBox1->onError = [this](const QString &message) { m_ui.error(message); };
    Label2->setBuddy(cxDBLookupComboBox1);
    auto *choice = new QHBoxLayout;
    choice->addWidget(Label2);
    choice->addWidget(cxDBLookupComboBox1, 1);
    body()->addLayout(choice);

    // Starts without text; showCaption gives the button its caption together with the chosen
    // centre.
    BitBtn1 = runButton("BitBtn1", QString(), QStringLiteral("Export závad za OS"));
    body()->addSpacing(8);
    body()->addWidget(BitBtn1);
    Label3 = new QLabel(QStringLiteral("PROTOKOL - > PROTOKOLE"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label4 = new QLabel(QStringLiteral("ZAVADY -> ZAVADYE"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    body()->addWidget(Label3);
    body()->addWidget(Label4);
    body()->addStretch(1);
    BitBtn2 = closeButton("BitBtn2", this);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(BitBtn2);
    body()->addLayout(bottom);

    // A pick from the list arrives as activated, a typed code as editingFinished; both lead to the
    // same handler.
    connect(cxDBLookupComboBox1, &QComboBox::activated, this,
            [this] { guarded([this] { cxDBLookupComboBox1Click(); }); });
    // A code typed into the list counts as a choice once the list has taken it.
    connect(cxDBLookupComboBox1->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { guarded([this] { cxDBLookupComboBox1Click(); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn1Click(); }); });
    // Runs last because FormCreate binds the lookup list and sets the caption of BitBtn1, so both
    // must exist.
    guarded([this] { FormCreate(); });
}

TExportNForm::~TExportNForm() = default;

// Posts only when a record is being edited. It is called before every refresh and read, so the
// centre the list wrote is saved first and not lost.
void TExportNForm::postParam()
{
    if (m_dm.ParamTable.isEditing())
        m_dm.ParamTable.post();
}

void TExportNForm::showCaption()
{
    // The caption follows the parameter: with OS "12" it reads "&Export závad za OS 12".
    BitBtn1->setText(QStringLiteral("&Export závad za OS ") +
                     ExchangeOps::paramText(m_dm.ParamTable, QStringLiteral("OS")));
}

void TExportNForm::FormCreate()
{
    Table &param = m_dm.ParamTable;
    if (!param.isActive())
        param.open();
    postParam();
    param.refresh();
    // The list writes its choice into the parameter record: there must be one to write into.
    if (param.isEmpty()) {
        param.append();
        param.post();
    }
    // The list edits the current record, so the first record is made current.
    param.first();
    if (!m_dm.OSTable.isActive())
        m_dm.OSTable.open();
    LookupList list;
    list.source = &m_dm.OSTable;
    list.keyField = QStringLiteral("OS");
    list.listFields = {QStringLiteral("STREDISKO"), QStringLiteral("OS")};
    cxDBLookupComboBox1->setLookup(list);
    cxDBLookupComboBox1->setDataField(&param, QStringLiteral("OS"));
    showCaption();
}

void TExportNForm::cxDBLookupComboBox1Click()
{
    postParam();
    // Refreshes after posting, so the caption shows the stored value.
    m_dm.ParamTable.refresh();
    showCaption();
}

bool TExportNForm::BitBtn1Click()
{
    postParam();
    ExchangeOps ops(m_dm);
    // The export may settle on another directory; the callback writes that directory back into the
    // edit.
    ops.onDirectoryChanged = [this](const QString &dir) { DirectoryEdit1->setText(dir); };
    QString dir = DirectoryEdit1->text();
    // OS is read after postParam, so the export uses the latest choice made in the list.
    const QString centre = ExchangeOps::paramText(m_dm.ParamTable, QStringLiteral("OS"));
    return ops.exportCentre(dir, centre, [this](int step) { setGauge(step); });
}

void TExportNForm::FormClose()
{
    Table &param = m_dm.ParamTable;
    postParam();
    // flushBuffers is called only when the table is open.
    if (param.isActive()) {
        param.refresh();
        param.flushBuffers();
    }
}

} // namespace lerk
