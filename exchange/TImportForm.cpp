#include "TImportForm.h"

#include "DirectoryEdit.h"
#include "ExchangeOps.h"

#include <QPushButton>

namespace lerk {

TImportForm *ImportForm = nullptr;

TImportForm::TImportForm(TDataModule1 &dataModule, Ui &ui, QWidget *parent)
    : ExchangeWindow(dataModule, ui,
                     {QStringLiteral("TImportForm"), QStringLiteral("Import závad z podřízené úlohy - OS"),
                      4910, QStringLiteral("Importovat z:"), QStringLiteral("Import")},
                     parent)
{
    const ImportControls c =
        buildImportBody(QStringLiteral("Import závada za OS"), QStringLiteral("Import závad za OS"));
    Label2 = c.heading;
    BitBtn1 = c.run;
    Label3 = c.protocols;
    Label4 = c.defects;
    BitBtn2 = c.close;
    connect(BitBtn1, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn1Click(); }); });
}

TImportForm::~TImportForm() = default;

bool TImportForm::BitBtn1Click()
{
    ExchangeOps ops(m_dm);
    ops.onDirectoryChanged = [this](const QString &dir) { DirectoryEdit1->setText(dir); };
    QString dir = DirectoryEdit1->text();
    return ops.importCentre(dir, [this](int step) { setGauge(step); });
}

} // namespace lerk
