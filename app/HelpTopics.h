#pragma once

#include <QString>

namespace lerk {

class Ui;

// The help: one HTML page per help context in the help directory (ResourceDirs), "index.html" the
// contents.
namespace HelpTopics {

constexpr int Contents = 0;

QString defaultDirectory();
// The page of a context; the contents for 0.
QString topicFile(const QString &dir, int context);
// The page to show for a context: its own, else the contents (a context without a page of its own
// still finds them); empty when neither is there.
QString pageFor(const QString &dir, int context);
// Opens a page in the desktop's browser; a failed start is told through ui. Returns success.
bool openInBrowser(Ui &ui, const QString &page);

} // namespace HelpTopics

} // namespace lerk
