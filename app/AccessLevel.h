#pragma once

#include <QString>

namespace lerk {

class Session;
class TDataModule1;
class Ui;

// The access levels of a login, as every gate reads them: the level the login wrote to P_kod, held by
// the data module for the run, taken as text and compared in text order, so that an empty value counts
// as the lowest level.
namespace AccessLevel {

// The level of this run's login, as text; empty before a login.
QString codeText(const TDataModule1 &dm);
// Called once the login is accepted, with P_kod as the login wrote it (empty for a user without a level).
// The data module keeps it for the run; PARAM, which lies in the workstation's own directory within reach
// of its user, is never read again for it.
void setLoginLevel(TDataModule1 &dm, const QString &code);

bool isViewOnly(const QString &code);      // level 1: less than "2" (empty included)
bool isAdministrator(const QString &code); // level 3: exactly "3"
bool mayRecount(const QString &code);      // greater than "1"

inline const QString NoRightsText = QStringLiteral("Nemáte oprávnění !");
inline const QString PasswordCaption = QStringLiteral("Zadejte heslo");
inline const QString PasswordPrompt = QStringLiteral("Heslo");

// The level-3 gate of a command: passes on "3"; otherwise shows the refusal and returns false.
bool passAdministratorGate(const TDataModule1 &dm, Ui &ui, const QString &refusal);

// The service-password gate: an input box with a plainly visible text; passes only on the service
// password typed exactly, otherwise shows "Nemáte oprávnění !" (also when the box is cancelled).
bool passServicePasswordGate(const Session &session, Ui &ui);

} // namespace AccessLevel

} // namespace lerk
