#pragma once

#include <QString>

namespace lerk {

class DataSet;
class Session;
class Table;
class Ui;

// The access levels of a login, as every gate reads them: P_kod of PARAM taken as text and compared in
// text order, so that an empty value counts as the lowest level.
namespace AccessLevel {

// P_kod of the record param stands on, as text; empty when the table is closed or empty.
QString codeText(DataSet &param);

bool isViewOnly(const QString &code);      // level 1: less than "2" (empty included)
bool isAdministrator(const QString &code); // level 3: exactly "3"
bool mayRecount(const QString &code);      // greater than "1"

inline const QString NoRightsText = QStringLiteral("Nemáte oprávnění !");
inline const QString PasswordCaption = QStringLiteral("Zadejte heslo");
inline const QString PasswordPrompt = QStringLiteral("Heslo");

// The level-3 gate of a command: opens and refreshes param, so that a login written meanwhile counts,
// and passes on "3"; otherwise shows the refusal and returns false.
bool passAdministratorGate(Table &param, Ui &ui, const QString &refusal);

// The service-password gate: an input box with a plainly visible text; passes only on the service
// password typed exactly, otherwise shows "Nemáte oprávnění !" (also when the box is cancelled).
bool passServicePasswordGate(const Session &session, Ui &ui);

} // namespace AccessLevel

} // namespace lerk
