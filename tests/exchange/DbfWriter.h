#pragma once

// dBase files for the tests, written by python3-dbf through make_dbf.py: a writer that shares no code
// with our reader.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

namespace lerk::test {

struct DbfFile
{
    QString path;
    QString kind = QStringLiteral("db3"); // db3, db4, fp
    QString layout;                       // e.g. "OS C(2); STREDISKO C(20)"
    QJsonArray rows;                      // values; a date as {"date": "YYYY-MM-DD"}
    QString codePage = QStringLiteral("cp852");
    int driver = -1; // language-driver byte written afterwards; -1: the code page's own
    QList<int> deleted;
};

inline QJsonObject dateValue(const char *iso)
{
    return QJsonObject{{QStringLiteral("date"), QString::fromLatin1(iso)}};
}

// A list of one row (a braced list of one array would copy the row itself).
inline QJsonArray oneRow(const QJsonArray &row)
{
    QJsonArray rows;
    rows.append(row);
    return rows;
}

// Writes the file; false (with the writer's output as a failure message) when it could not.
inline bool writeDbf(const DbfFile &file)
{
    QStringList args{QStringLiteral(MAKE_DBF),
                     file.path,
                     file.kind,
                     file.layout,
                     QString::fromUtf8(QJsonDocument(file.rows).toJson(QJsonDocument::Compact)),
                     QStringLiteral("--codepage"),
                     file.codePage};
    if (file.driver >= 0)
        args << QStringLiteral("--driver") << QString::number(file.driver);
    if (!file.deleted.isEmpty()) {
        QStringList rows;
        for (int r : file.deleted)
            rows << QString::number(r);
        args << QStringLiteral("--deleted") << rows.join(QLatin1Char(','));
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/usr/bin/python3"), args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("make_dbf.py failed (is python3-dbf installed?): %s", p.readAll().constData());
        return false;
    }
    return true;
}

} // namespace lerk::test
