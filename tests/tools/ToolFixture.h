#pragma once

// The scratch configuration the end-to-end tests of lerk-tool run the built program on.

#include "ToolRun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace lerk::test {

// A scratch root with config/aliases.ini naming data/ and dataLO/ relatively, so that the tool, started
// from another directory, must read them against the configuration directory.
class ToolFixture
{
public:
    ToolFixture()
    {
        QDir root(m_root.path());
        for (const char *dir : {"config/data", "config/dataLO", "elsewhere"})
            root.mkpath(QString::fromLatin1(dir));
        write(configFile(), "[DevaReru]\nPATH=data\nDRIVER=SQLITE\n\n[LerkLO]\nPATH=dataLO\nDRIVER=SQLITE\n");
    }

    QString path(const QString &relative) const { return QDir(m_root.path()).filePath(relative); }
    QString configFile() const { return path(QStringLiteral("config/aliases.ini")); }
    QString dataFile() const { return path(QStringLiteral("config/data/lerk-data.sqlite")); }

    static void write(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), bytes.size());
    }

    Run run(const QStringList &args, int timeoutMs = 60000, const QByteArray &input = {},
            const std::function<void()> &inChild = {}) const
    {
        return lerk::test::runProgram(
            QStringLiteral(LERK_TOOL),
            QStringList{QStringLiteral("--config"), path(QStringLiteral("config"))} + args,
            path(QStringLiteral("elsewhere")), input, timeoutMs, inChild);
    }

    // Every file under the root with a digest of its content: "nothing changed, nothing created".
    QStringList snapshot() const
    {
        QStringList out;
        QDirIterator it(m_root.path(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QFile f(file);
            QByteArray digest;
            if (QFileInfo(file).isFile() && f.open(QIODevice::ReadOnly))
                digest = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex();
            out << file + QLatin1Char(' ') + QString::fromLatin1(digest);
        }
        out.sort();
        return out;
    }

private:
    QTemporaryDir m_root;
};

} // namespace lerk::test
