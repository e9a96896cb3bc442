#include "TImportT1Form.h"

#include "DirectoryEdit.h"
#include "ExchangeOps.h"

#include <QPushButton>

namespace lerk {

TImportT1Form *ImportT1Form = nullptr;

TImportT1Form::TImportT1Form(TDataModule1 &dataModule, Ui &ui, QWidget *parent)
    : ExchangeWindow(dataModule, ui,
                     {QStringLiteral("TImportT1Form"),
                      QStringLiteral("Import závad z podřízené úlohy - Protokol"), 5110,
                      QStringLiteral("Importovat z:"), QStringLiteral("Import")},
                     parent)
{
    const ImportControls c =
        buildImportBody(QStringLiteral("Import protokolu"), QStringLiteral("Import závad za Protokol"));
    Label2 = c.heading;
    BitBtn1 = c.run;
    Label3 = c.protocols;
    Label4 = c.defects;
    BitBtn2 = c.close;
    connect(BitBtn1, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn1Click(); }); });
}

TImportT1Form::~TImportT1Form() = default;

bool TImportT1Form::BitBtn1Click()
{
    ExchangeOps ops(m_dm);
    ops.onDirectoryChanged = [this](const QString &dir) { DirectoryEdit1->setText(dir); };
    QString dir = DirectoryEdit1->text();
    return ops.importProtocol(dir, [this](int step) { setGauge(step); });
}

} // namespace lerk
