/*
 * Window that imports protocols with their defects; ImportWindow supplies the layout, the captions
 * and the run, and this class only supplies the call to ExchangeOps::importProtocol.
 */
#include "TImportT1Form.h"

namespace lerk {

TImportT1Form *ImportT1Form = nullptr;

TImportT1Form::TImportT1Form(TDataModule1 &dataModule, Ui &ui, QWidget *parent)
    : ImportWindow(dataModule, ui,
                   {QStringLiteral("TImportT1Form"),
                    QStringLiteral("Import závad z podřízené úlohy - Protokol"), 5110,
                    QStringLiteral("Importovat z:"), QStringLiteral("Import")},
                   QStringLiteral("Import protokolu"), QStringLiteral("Import závad za Protokol"), parent)
{}

TImportT1Form::~TImportT1Form() = default;

bool TImportT1Form::runImport(ExchangeOps &ops, QString &dir, const ExchangeOps::Gauge &gauge)
{
    return ops.importProtocol(dir, gauge);
}

} // namespace lerk
