#pragma once

#include <QByteArray>
#include <QStringView>

class QSqlDatabase;
struct sqlite3;

namespace lerk {

// Czech order of texts, our own, independent of ICU and of the system locale. Levels, each deciding
// only when the ones before are equal:
//   1. letters: blanks and punctuation, then digits (by value), then the alphabet
//      a b c č d e f g h ch i j k l m n o p q r ř s š t u v w x y z ž, then letters of other scripts;
//      á=a, ď=d, é=ě=e, í=i, ň=n, ó=o, ť=t, ú=ů=u, ý=y here, and "ch" in any letter case is one letter;
//   2. accents, the unaccented letter first;
//   3. letter case, lower case first;
//   4. the characters themselves, so that only identical texts are equal (as SQLite's GROUP BY and
//      DISTINCT need of a collation).
namespace CzechCollation {

// <0, 0 or >0. Fast when the texts differ in their letters (the usual case while sorting).
int compare(QStringView a, QStringView b);

// A key whose bytewise order (memcmp, shorter first on a common prefix) is the order of compare():
// a sort of many rows computes each key once and then compares bytes only.
QByteArray sortKey(QStringView text);
// The same key appended to out, for callers that keep many keys in one buffer.
void appendSortKey(QByteArray &out, QStringView text);

// The first level of sortKey() alone. A text starts with what a person typed, ignoring accents and
// letter case, when its primary key starts with the primary key of the typed text; in a column
// sorted by compare() these texts follow each other.
QByteArray primaryKey(QStringView text);

// The name SQL uses for the collation ("CZECH").
inline constexpr const char *SqlName = "CZECH";

// Registers the collation with a connection, so that "ORDER BY x COLLATE CZECH" sorts as compare().
// False when the connection is not an open SQLite connection.
bool registerWith(sqlite3 *handle);
bool registerWith(QSqlDatabase &db);

} // namespace CzechCollation

} // namespace lerk
