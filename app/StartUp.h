#pragma once

#include <QString>

namespace lerk {

class Session;
class Ui;

// What the splash window does before the main window exists: the two aliases, created beside the
// program (or under ~/.local/share/lerk when that is not writable) when missing.
namespace StartUp {

inline const QString RestartText = QStringLiteral("Pro správnou funkci programu je nutno ho spustit znovu !");

// Ensures both aliases and saves the configuration when one was added. When an alias cannot be made
// (no directory, the configuration not writable), tells why, then RestartText, and returns false; the
// configuration in memory is then the one on disk, so the main window finds the alias missing.
bool ensureAliases(Session &session, Ui &ui, const QString &programDir);

bool aliasesExist(const Session &session);

} // namespace StartUp

} // namespace lerk
