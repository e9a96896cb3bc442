// The program's command line speaks Czech: its help, its version and its refusals, parsed and printed by
// the built program.
#include "CommandLine.h"
#include "CzechText.h"
#include "ToolRun.h"

#include <QtTest>

using lerk::CommandLine;

// Registers Action with Qt's meta-type system, so that a QTest data column can hold it and QFETCH
// can read it back.
Q_DECLARE_METATYPE(lerk::CommandLine::Action)

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void programSpeaksCzech_data();
    void programSpeaksCzech();
};

void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<CommandLine::Action>("action");
    QTest::addColumn<QString>("screenshots");
    // No arguments at all means a normal run, with no screenshot directory; that expectation is an
    // empty QString.
    QTest::newRow("nothing") << QStringList() << CommandLine::Action::Run << QString();
    // The value after --screenshot is kept unchanged as the screenshot directory, and the action
    // stays Run.
    QTest::newRow("screenshots") << QStringList{"--screenshot", "/tmp/obrazky"} << CommandLine::Action::Run
                                 << QStringLiteral("/tmp/obrazky");
    QTest::newRow("help") << QStringList{"--help"} << CommandLine::Action::Help << QString();
    QTest::newRow("short help") << QStringList{"-h"} << CommandLine::Action::Help << QString();
    QTest::newRow("version") << QStringList{"--version"} << CommandLine::Action::Version << QString();
    QTest::newRow("unknown option") << QStringList{"--smaz"} << CommandLine::Action::Refuse << QString();
    // --screenshot as the last argument has no directory after it, so the whole line is refused
    // rather than run without screenshots.
    QTest::newRow("missing value") << QStringList{"--screenshot"} << CommandLine::Action::Refuse << QString();
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, args);
    QFETCH(CommandLine::Action, action);
    QFETCH(QString, screenshots);
    // parse takes a whole argument list, so "lerk" is put first as the program name; the version
    // text passed in is "1.0".
    const CommandLine line =
        CommandLine::parse(QStringList{QStringLiteral("lerk")} + args, QStringLiteral("1.0"));
    QCOMPARE(line.action, action);
    QCOMPARE(line.screenshotDir, screenshots);
    // Each message parse leaves, including an empty one for a plain run, must hold no English
    // words; on failure the message itself is printed.
    QVERIFY2(lerk::test::englishWordsIn(line.message).isEmpty(), qPrintable(line.message));
}

void TestCommandLine::programSpeaksCzech_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    QTest::newRow("help") << QStringList{"--help"} << 0 << QStringLiteral("Použití: lerk [volby]");
    // Only the "lerk " prefix is checked, so the built program may report any version after it.
    QTest::newRow("version") << QStringList{"--version"} << 0 << QStringLiteral("lerk ");
    QTest::newRow("unknown option") << QStringList{"--smaz"} << 1 << QStringLiteral("Neznámá volba: smaz");
    QTest::newRow("missing value") << QStringList{"--screenshot"} << 1
                                   << QStringLiteral("Volba --screenshot potřebuje adresář.");
}

void TestCommandLine::programSpeaksCzech()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    // The real built program, whose path comes from LERK_PROGRAM, runs with empty input and the
    // default 60 s limit; a timeout or crash gives -1 and fails the compare.
    const lerk::test::Run r = lerk::test::runProgram(QStringLiteral(LERK_PROGRAM), args);
    QCOMPARE(r.exitCode, exitCode);
    // Help and refusals may go to either stream, so standard output and standard error are
    // searched together.
    const QString said = r.out + r.err;
    QVERIFY2(said.contains(says), qPrintable(said));
    QVERIFY2(lerk::test::englishWordsIn(said).isEmpty(), qPrintable(said));
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
