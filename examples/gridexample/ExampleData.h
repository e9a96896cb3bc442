#pragma once

#include <QString>

namespace lerk {
class Session;
}

// Makes sure the session's data directory (alias DevaReru) holds defects to show. A register that has
// the defect table, as lerk-tool init and gen-data leave it, is used as it is and nothing is written to
// it; a directory without a register gets the program's generated sample of about the given number of
// defects, when generate allows it. Returns a Czech message saying what is missing, or an empty string.
QString prepareExampleData(lerk::Session &session, int rows, bool generate);
