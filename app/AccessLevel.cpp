#include "AccessLevel.h"

#include "ServicePassword.h"
#include "Table.h"
#include "Ui.h"

namespace lerk::AccessLevel {

QString codeText(DataSet &param)
{
    if (!param.isActive() || param.isEmpty())
        return {};
    return param.fieldByName(QStringLiteral("P_kod")).asString();
}

bool isViewOnly(const QString &code)
{
    return code < QLatin1String("2");
}

bool isAdministrator(const QString &code)
{
    return code == QLatin1String("3");
}

bool mayRecount(const QString &code)
{
    return code > QLatin1String("1");
}

bool passAdministratorGate(Table &param, Ui &ui, const QString &refusal)
{
    param.open();
    param.refresh();
    if (isAdministrator(codeText(param)))
        return true;
    ui.information(refusal);
    return false;
}

bool passServicePasswordGate(const Session &session, Ui &ui)
{
    const auto typed = ui.inputBox(PasswordCaption, PasswordPrompt, QString());
    if (typed && ServicePassword::matches(session, *typed))
        return true;
    ui.information(NoRightsText);
    return false;
}

} // namespace lerk::AccessLevel
