// Writes the program's own icon as PNG files of the menu's usual sizes into an icon theme tree
// (DIR/hicolor/NxN/apps/lerk.png), so that the desktop shows the same picture as the program's windows.
// Usage: lerk-iconrender DIR SIZE...
#include "AppIcon.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QSaveFile>
#include <QTextStream>

namespace {

bool writeIcon(const QString &root, int size, QTextStream &err)
{
    const QString dir = QStringLiteral("%1/hicolor/%2x%2/apps").arg(root).arg(size);
    const QString path = dir + QStringLiteral("/lerk.png");
    if (!QDir().mkpath(dir)) {
        err << QStringLiteral("Adresář \"%1\" nelze vytvořit.\n").arg(dir);
        return false;
    }
    // A build that stops half way must not leave a cut picture that looks finished.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !lerk::AppIcon::programPixmap(size).save(&file, "PNG") ||
        !file.commit()) {
        err << QStringLiteral("Ikonu \"%1\" nelze zapsat: %2\n").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 2) {
        err << "Použití: lerk-iconrender ADRESÁŘ VELIKOST...\n";
        return 2;
    }
    for (const QString &text : args.mid(1)) {
        bool ok = false;
        const int size = text.toInt(&ok);
        if (!ok || size < 8 || size > 1024) {
            err << QStringLiteral("\"%1\" není velikost ikony v bodech (8 až 1024).\n").arg(text);
            return 2;
        }
        if (!writeIcon(args.first(), size, err))
            return 1;
    }
    return 0;
}
