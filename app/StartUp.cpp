#include "StartUp.h"

#include "DefaultAliases.h"
#include "EngineError.h"
#include "Session.h"
#include "Ui.h"

namespace lerk::StartUp {

bool ensureAliases(Session &session, Ui &ui, const QString &programDir)
{
    try {
        ensureDefaultAliases(session.aliases(), programDir);
    } catch (const EngineError &e) {
        ui.error(e.message());
        try {
            // An alias added in memory but never saved would not be there at the next start.
            session.aliases().load();
        } catch (const EngineError &) {
        }
    }
    if (aliasesExist(session))
        return true;
    ui.information(RestartText);
    return false;
}

bool aliasesExist(const Session &session)
{
    return session.aliases().exists(DataAlias) && session.aliases().exists(LocalAlias);
}

} // namespace lerk::StartUp
