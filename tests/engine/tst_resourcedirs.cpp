// Where the program finds its help pages, report templates and service tools: beside itself in a build
// tree, under share/ and libexec/ when installed.
#include "ResourceDirs.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace lerk;
using Kind = ResourceDirs::Kind;

class TestResourceDirs : public QObject
{
    Q_OBJECT

private slots:
    void directory_data();
    void directory();
};

void TestResourceDirs::directory_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QStringList>("present"); // folders that exist, relative to the root
    QTest::addColumn<QString>("expected");    // relative to the root

    QTest::newRow("help beside the program") << Kind::Help << QStringList{"usr/bin/help"} << "usr/bin/help";
    QTest::newRow("templates beside the program")
        << Kind::Templates << QStringList{"usr/bin/frf"} << "usr/bin/frf";
    QTest::newRow("service beside the program")
        << Kind::Service << QStringList{"usr/bin/SERVIS"} << "usr/bin/SERVIS";
    QTest::newRow("help installed") << Kind::Help << QStringList{"usr/share/lerk/help"}
                                    << "usr/share/lerk/help";
    QTest::newRow("templates installed")
        << Kind::Templates << QStringList{"usr/share/lerk/frf"} << "usr/share/lerk/frf";
    // An executable has no place under share/.
    QTest::newRow("service installed")
        << Kind::Service << QStringList{"usr/libexec/lerk/SERVIS"} << "usr/libexec/lerk/SERVIS";
    QTest::newRow("beside wins over installed")
        << Kind::Templates << QStringList{"usr/bin/frf", "usr/share/lerk/frf"} << "usr/bin/frf";
    QTest::newRow("another kind beside does not count")
        << Kind::Help << QStringList{"usr/bin/frf", "usr/share/lerk/help"} << "usr/share/lerk/help";
    QTest::newRow("neither: the installed place") << Kind::Templates << QStringList{} << "usr/share/lerk/frf";
}

void TestResourceDirs::directory()
{
    QFETCH(Kind, kind);
    QFETCH(QStringList, present);
    QFETCH(QString, expected);
    // A scratch root stands for "/": an unpacked package must find its own files, not the machine's.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("usr/bin")));
    for (const QString &dir : present)
        QVERIFY(QDir(root.path()).mkpath(dir));
    QCOMPARE(ResourceDirs::directory(kind, root.filePath(QStringLiteral("usr/bin"))),
             root.filePath(expected));
}

QTEST_GUILESS_MAIN(TestResourceDirs)
#include "tst_resourcedirs.moc"
