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
// Opens the page in the browser; a missing page or a failed start is told through ui. Returns success.
bool open(Ui &ui, const QString &dir, int context);

} // namespace HelpTopics

} // namespace lerk
