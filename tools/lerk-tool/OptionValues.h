#pragma once

#include <QString>

namespace lerk {
class Session;
}

namespace lerk::tool {

// The one rule for values given on the command line that end up in a field of the register: a value
// longer than its field is refused with a Czech message before anything runs, because the field would
// keep only its beginning and the command would quietly work on something else ("01019" as district
// "0101"). option names the option or argument for the message; the size comes from the field's own
// definition in the alias's database. Throws EngineError(InvalidValue).
void requireFits(Session &session, const QString &option, const QString &value, const QString &alias,
                 const QString &table, const QString &field);

} // namespace lerk::tool
