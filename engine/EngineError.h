#pragma once

#include <QString>
#include <exception>

namespace lerk {

// Error codes of the table engine. The first two are the codes the integrity rules test; the others
// are our own, grouped only so that callers can tell a class of failure apart.
namespace ErrorCode {
constexpr int KeyViolation = 9729;       // a record with the same identifying fields exists
constexpr int DetailRecordsExist = 9734; // the master record has detail records
constexpr int RecordDeleted = 8708;      // the row vanished since it was read
constexpr int RecordChanged = 10259;     // another connection changed the row since it was read
constexpr int ReadOnly = 10763;          // the table is marked read-only
constexpr int ValueTooLong = 10001;      // a text longer than its field, refused by a statement
constexpr int InvalidValue = 10002;      // a value that is not a valid date, number, ...
constexpr int FilterSyntax = 10003;      // a malformed filter expression
constexpr int SqlSyntax = 10004;         // a malformed or unsupported local SQL statement
constexpr int UnknownTable = 10005;
constexpr int UnknownField = 10006;
constexpr int NoDirectory = 10007; // an alias or file path whose directory does not exist
constexpr int UnknownAlias = 10008;
constexpr int NotOpen = 10009;        // an operation that needs an open dataset
constexpr int WrongState = 10010;     // e.g. a field assigned while the dataset is in browse state
constexpr int Io = 10011;             // a file that cannot be read or written
constexpr int Busy = 10012;           // the database stayed locked by another workstation
constexpr int Aborted = 10013;        // a handler that has already told the user cancelled silently
constexpr int NoDatabase = 10014;     // an alias directory without the program's database file
constexpr int Damaged = 10015;        // a file that is not a database, or a damaged one
constexpr int SchemaMismatch = 10016; // a stored table whose columns are not the ones the program uses
constexpr int BadConfig = 10017;      // an alias configuration that cannot be read or understood
constexpr int Limit = 10018;          // a statement or value beyond what the storage accepts
constexpr int NoMasterRecord = 10019; // a detail record for a master record that is not stored
constexpr int OutsideFilter = 10020;  // a record that would leave a filter bounding what may be stored
constexpr int General = 10099;
} // namespace ErrorCode

// An engine failure: a code and a Czech message meant for the user. Aborted errors are silent: a
// handler has already spoken and the caller only unwinds.
class EngineError : public std::exception
{
public:
    EngineError(int code, QString message);

    static EngineError aborted();

    int code() const { return m_code; }
    const QString &message() const { return m_message; }
    bool isSilent() const { return m_code == ErrorCode::Aborted; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    int m_code;
    QString m_message;
    QByteArray m_utf8;
};

// The start of a long text (a statement, a filter) for a message: at most maxChars characters, cut with
// "…". A message that repeats a statement of a megabyte helps nobody and buries the reason.
QString excerpt(const QString &text, int maxChars = 300);

} // namespace lerk
