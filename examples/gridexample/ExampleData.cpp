/*
 * Makes sure the data alias points at a register that has the Zavady table, generating one only
 * when allowed. Every refusal and every EngineError is turned into a returned Czech message
 * instead of an exception.
 */
#include "ExampleData.h"

#include "DataGenerator.h"
#include "Database.h"
#include "DefaultAliases.h"
#include "EngineError.h"
#include "Session.h"

#include <algorithm>

using namespace lerk;

QString prepareExampleData(Session &session, int rows, bool generate)
{
    if (!session.aliases().exists(DataAlias))
        return QStringLiteral("Alias %1 neexistuje; spusťte nejprve „lerk-tool init“.").arg(DataAlias);
    const QString dir = session.aliases().path(DataAlias);
    try {
        Database &db = session.database(DataAlias, generate ? Database::OpenMode::CreateIfMissing
                                                            : Database::OpenMode::Existing);
        if (db.hasTable(QStringLiteral("Zavady")))
            return {};
        if (!generate)
            return QStringLiteral("V adresáři %1 není tabulka Zavady; vytvořte data příkazem "
                                  "„lerk-tool gen-data“.")
                .arg(dir);
        // The sample is the program's own generated register, so that it has the shape of any other.
        GeneratorOptions options;
        // Assumes about ten defects per protocol: rows 5000 gives 500 protocols, rows 5 gives 1,
        // and rows 0 or below still gives 1.
        options.protocols = std::max(1, (rows + 9) / 10);
        options.districts = 40;
        options.sections = 400;
        generateData(session, options);
    } catch (const EngineError &e) {
        // Any engine error while opening or generating becomes the returned message, so the caller
        // only has to check for an empty string.
        return e.message();
    }
    return {};
}
