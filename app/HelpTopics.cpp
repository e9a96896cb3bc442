/*
 * Maps help contexts to HTML files in a help directory and opens them outside the program. pageFor
 * falls back from the context's own file to the contents, then to an empty name. openInBrowser
 * reports a failed start with the page path in native separators.
 */
#include "HelpTopics.h"

#include "ResourceDirs.h"
#include "Ui.h"

#include <QDir>
#include <QFileInfo>

namespace lerk::HelpTopics {

QString defaultDirectory()
{
    return ResourceDirs::directory(ResourceDirs::Kind::Help);
}

QString topicFile(const QString &dir, int context)
{
    // Context 12 names "12.html"; context 0 names "index.html".
    const QString name =
        context == Contents ? QStringLiteral("index.html") : QStringLiteral("%1.html").arg(context);
    return QDir(dir).filePath(name);
}

QString pageFor(const QString &dir, int context)
{
    const QString own = topicFile(dir, context);
    if (QFileInfo(own).isFile())
        return own;
    const QString contents = topicFile(dir, Contents);
    return QFileInfo(contents).isFile() ? contents : QString();
}

bool openInBrowser(Ui &ui, const QString &page)
{
    if (!ui.openFile(page)) {
        ui.information(QStringLiteral("Nápovědu \"%1\" nelze otevřít.").arg(QDir::toNativeSeparators(page)));
        return false;
    }
    return true;
}

} // namespace lerk::HelpTopics
