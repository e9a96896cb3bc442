/*
 * Carries out the directory change of the two aliases. apply checks the shared directory, closes
 * the given table and rewrites the shared alias through setDirectory. It then reopens the table
 * and handles the local alias. Each message and error is collected in an Outcome instead of being
 * shown. setDirectory reads the alias configuration afresh, replaces the alias's parameters and
 * saves it.
 */
#include "DataPaths.h"

#include "AliasConfig.h"
#include "DataSet.h"
#include "DefaultAliases.h"
#include "EngineError.h"

#include <QDir>
#include <QFileInfo>

namespace lerk::DataPaths {

QString sharedMissingText(const QString &dir)
{
    return QStringLiteral("  Adresář    \"") + dir + QStringLiteral("\"   neexistuje !");
}

QString localMissingText(const QString &dir)
{
    return QStringLiteral("Adresář    ") + dir + QStringLiteral("    neexistuje !");
}

QString directory(const AliasConfig &config, const QString &alias)
{
    return QDir::toNativeSeparators(config.path(alias));
}

bool isUsableDirectory(const QString &text)
{
    // Blanks at either end, or any control character including a line break, make the text
    // unusable whatever exists on disk.
    if (text.isEmpty() || text != text.trimmed())
        return false;
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return false;
    return QFileInfo(text).isDir();
}

void setDirectory(const QString &configDir, const QString &alias, const QString &dir)
{
    // A relative directory would be taken against the configuration's directory when read back, not
    // against the one it was checked in.
    const QString absolute = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    AliasConfig config(configDir);
    config.modify(alias, {QStringLiteral("PATH=") + absolute});
    config.save();
}

Outcome apply(const QString &configDir, DataSet &osTable, const QString &shared, const QString &local)
{
    Outcome out;
    if (!isUsableDirectory(shared)) {
        out.messages << Message{Message::Kind::Information, sharedMissingText(shared)};
        return out;
    }
    // The table is closed while the configuration is rewritten and reopened in its own try, so a
    // failed write still leaves it open.
    osTable.close();
    try {
        setDirectory(configDir, DataAlias, shared);
        out.sharedSet = true;
    } catch (const EngineError &e) {
        out.messages << Message{Message::Kind::Error, e.message()};
    }
    try {
        osTable.open();
    } catch (const EngineError &e) {
        out.messages << Message{Message::Kind::Error, e.message()};
    }
    // A failed shared alias stops here: neither the local alias nor the restart flag is touched.
    if (!out.sharedSet)
        return out;
    out.restart = true;
    if (isUsableDirectory(local)) {
        try {
            setDirectory(configDir, LocalAlias, local);
            out.localSet = true;
        } catch (const EngineError &e) {
            out.messages << Message{Message::Kind::Error, e.message()};
        }
    } else {
        out.messages << Message{Message::Kind::Information, localMissingText(local)};
    }
    return out;
}

} // namespace lerk::DataPaths
