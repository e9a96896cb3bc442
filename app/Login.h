#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

namespace lerk {

class DataSet;
class Session;
class Table;
struct Formats;

// The login and logout records of the access log: what the login window and the main window's exit
// write, kept apart from the windows so that tests and the command line can run them.
namespace Login {

inline const QString ProgrammerName = QStringLiteral("Programátor");
constexpr int ProgrammerLevel = 3;
constexpr int KeyLength = 30; // Klic of PARAM and of the access log

enum class Match { None, User, Service };

// What the typed password admits: the service password first, then Heslo of the user record hesla
// stands on, both compared exactly. An empty user table admits only the service password, so that an
// empty password cannot log in as nobody.
Match checkPassword(const Session &session, DataSet &hesla, const QString &typed);

// The log key: the date in the short date format, the time in the long time format and the user's
// name, run together and cut to KeyLength characters.
QString key(const QDateTime &at, const QString &userName, const Formats &formats);

// The key itself when it is free, otherwise the key cut shorter and ended with "~2", "~3", ... so that
// it still fits KeyLength; taken tells whether a candidate is in use.
QString uniqueKey(const QString &key, const std::function<bool(const QString &)> &taken);

struct Record
{
    QString key;        // written to PARAM and to the log record
    QDateTime at;       // DatumP/CasP of the log record, P_DatumP/P_CasP of PARAM
    QString name;       // Jmeno of the log record and P_jmeno
    int level = 0;      // Kod of the log record and P_kod; 0 when the user record has none
    QString levelCode;  // P_kod as text, as the level gates read it; empty when the user has none
    QString userFilter; // OS of the user record, empty for none
};

// Writes an accepted login: PARAM's record (appended when PARAM is empty) gets the name, level, time and
// key, and a new record of the access log (uzivatel, open) the same. Two logins that would meet in the
// log's unique keys (the same user in the same second on two workstations) both complete: the later one
// takes the next free second and a key made unique. Throws EngineError when a table refuses the write.
Record recordLogin(DataSet &hesla, Table &param, Table &uzivatel, Match match);

// Writes the logout time (Datum, CasU) on the log record with the key, found through the index "KlicX".
// Returns false, touching nothing, when the key is empty or the log no longer holds that record.
// uzivatel is opened for the search and closed afterwards.
bool recordLogout(Table &uzivatel, const QString &key);

} // namespace Login

} // namespace lerk
