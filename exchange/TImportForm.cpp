/*
 * Window that imports a centre's protocols and defects; ImportWindow supplies the layout, the
 * captions and the run, and this class only supplies the call to ExchangeOps::importCentre.
 */
#include "TImportForm.h"

namespace lerk {

TImportForm *ImportForm = nullptr;

TImportForm::TImportForm(TDataModule1 &dataModule, Ui &ui, QWidget *parent)
    : ImportWindow(dataModule, ui,
                   {QStringLiteral("TImportForm"), QStringLiteral("Import závad z podřízené úlohy - OS"),
                    4910, QStringLiteral("Importovat z:"), QStringLiteral("Import")},
                   QStringLiteral("Import závada za OS"), QStringLiteral("Import závad za OS"), parent)
{}

TImportForm::~TImportForm() = default;

bool TImportForm::runImport(ExchangeOps &ops, QString &dir, const ExchangeOps::Gauge &gauge)
{
    return ops.importCentre(dir, gauge);
}

} // namespace lerk
