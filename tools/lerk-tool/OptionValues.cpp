/*
 * Turns a too-long command-line value into an EngineError naming the option, the value, the field
 * and the field's size. A field without a definition or with a size of zero or less sets no limit.
 */
#include "OptionValues.h"

#include "Database.h"
#include "EngineError.h"
#include "Session.h"

namespace lerk::tool {

namespace {

// Czech plural of "character": 1 gives "1 znak", 2 to 4 give "znaky", and 0 or 5 and more give
// "znaků".
QString characters(int n)
{
    if (n == 1)
        return QStringLiteral("1 znak");
    if (n >= 2 && n <= 4)
        return QStringLiteral("%1 znaky").arg(n);
    return QStringLiteral("%1 znaků").arg(n);
}

} // namespace

void requireFits(Session &session, const QString &option, const QString &value, const QString &alias,
                 const QString &table, const QString &field)
{
    const FieldDef *def = session.database(alias).tableDef(table).field(field);
    // A value exactly as long as the field fits; only a longer one throws.
    if (!def || def->size <= 0 || value.size() <= def->size)
        return;
    throw EngineError(ErrorCode::InvalidValue,
                      QStringLiteral("%1: hodnota \"%2\" je delší než pole %3 (nejvýše %4); nic nebylo "
                                     "provedeno.")
                          .arg(option, value, def->name, characters(def->size)));
}

} // namespace lerk::tool
