/*
 * Keeps the login level in the data module and answers each level question by comparing text, not
 * numbers. "10" sorts before "2", and an empty code is view-only and may not recount. Both gates
 * show their refusal through ui and return false.
 */
#include "AccessLevel.h"

#include "ServicePassword.h"
#include "TDataModule1.h"
#include "Ui.h"

namespace lerk::AccessLevel {

QString codeText(const TDataModule1 &dm)
{
    return dm.loginLevel();
}

void setLoginLevel(TDataModule1 &dm, const QString &code)
{
    dm.setLoginLevel(code);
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

bool passAdministratorGate(const TDataModule1 &dm, Ui &ui, const QString &refusal)
{
    if (isAdministrator(codeText(dm)))
        return true;
    ui.information(refusal);
    return false;
}

bool passServicePasswordGate(const Session &session, Ui &ui)
{
    const auto typed = ui.inputBox(PasswordCaption, PasswordPrompt, QString());
    // A cancelled box gives no value and falls to the same refusal as a wrong password.
    if (typed && ServicePassword::matches(session, *typed))
        return true;
    ui.information(NoRightsText);
    return false;
}

} // namespace lerk::AccessLevel
