#pragma once

namespace lerk {

class Database;

// Sets the stored designation Silnice of every section of "Silnice" to what the calculated Silnicee gives
// for its class and road number (RoadDesignation: "I/", "II/", "III/" for the classes 1 to 3, "?/" for any
// other, followed by the road number; empty without a road number; cut to the field's 10 characters), in
// one statement and one transaction. Only rows whose stored value differs are written, and their row
// versions move on, so a cursor holding an old copy notices. Returns the number of sections changed.
int storeRoadDesignations(Database &db);

} // namespace lerk
