#pragma once

#include <QString>

namespace lerk {

class Session;

// Rules for the records of the users table and the access log that the windows share with the command
// line: the data filter a user record carries and the filter that picks one user's logins.
namespace UserRecords {

// Refuses a data filter (OS of a user record) that the commands applying it after the login could not
// use: malformed, or naming a field or a value that the protocols or the defects do not have. Throws
// EngineError with the engine's message naming the filter; an empty filter is fine.
void checkUserFilter(Session &session, const QString &filter);

// The filter of the access log that shows the logins of one user: Jmeno equal to the name, exactly.
// An apostrophe in the name is doubled; a name ending in "*" is compared as a range, since "*" at the
// end of a quoted value would make it a prefix match.
QString nameFilter(const QString &name);

} // namespace UserRecords

} // namespace lerk
