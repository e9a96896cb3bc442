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
    const QString name =
        context == Contents ? QStringLiteral("index.html") : QStringLiteral("%1.html").arg(context);
    return QDir(dir).filePath(name);
}

bool open(Ui &ui, const QString &dir, int context)
{
    QString file = topicFile(dir, context);
    if (!QFileInfo(file).isFile()) {
        // A context without its own page still finds the contents.
        const QString contents = topicFile(dir, Contents);
        if (context == Contents || !QFileInfo(contents).isFile()) {
            ui.information(
                QStringLiteral("Nápověda \"%1\" nebyla nalezena.").arg(QDir::toNativeSeparators(file)));
            return false;
        }
        file = contents;
    }
    if (!ui.openFile(file)) {
        ui.information(QStringLiteral("Nápovědu \"%1\" nelze otevřít.").arg(QDir::toNativeSeparators(file)));
        return false;
    }
    return true;
}

} // namespace lerk::HelpTopics
