// RunReport: which template each number loads (from beside the program, whatever the working directory),
// the numbers outside the catalogue, missing and faulty templates, and what a run leaves behind.
#include "ReportFixture.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace lerk;
using namespace lerk::test;

class TestRunReport : public QObject, public ReportFixture
{
    Q_OBJECT

private:
    // Saved in init and restored in cleanup, because eachNumberLoadsItsTemplateBesideTheProgram
    // moves the working directory into a QTemporaryDir that is removed when that test ends.
    QString m_savedCwd;

    static void writeFile(const QString &path, const QByteArray &content)
    {
        // Parent directories are made first, since paths such as frf/OS.frf lie one level down in
        // a fresh temporary directory.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // A failed open records a test failure and returns from writeFile only, not from the test
        // that called it.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

private slots:
    void init()
    {
        m_savedCwd = QDir::currentPath();
        setUpReports(true, 12);
    }

    void cleanup()
    {
        QDir::setCurrent(m_savedCwd);
        tearDownReports();
    }

    void eachNumberLoadsItsTemplateBesideTheProgram_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("dataSet");
        // The columns are the report number, the template path relative to the program, and the
        // objectName of frDBDataSet1 after the run. Numbers 3 and 6 share SilniceTable, 5 and 7
        // share ProtokolTable, and 8 to 10 share ZavadyQuery.
        QTest::newRow("1 centres") << 1 << "frf/OS.frf"
                                   << "OSTable";
        QTest::newRow("2 districts") << 2 << "frf/OKRUH.frf"
                                     << "OkruhTable";
        QTest::newRow("3 sections") << 3 << "frf/Silnice.frf"
                                    << "SilniceTable";
        QTest::newRow("4 defect types") << 4 << "frf/CZavad.frf"
                                        << "CDruhTable";
        QTest::newRow("5 schedule") << 5 << "frf/HARMONOGRAM.frf"
                                    << "ProtokolTable";
        QTest::newRow("6 district sections") << 6 << "frf/SilniceU.frf"
                                             << "SilniceTable";
        QTest::newRow("7 protocol list") << 7 << "frf/Protokol-P.frf"
                                         << "ProtokolTable";
        QTest::newRow("8 protocol portrait") << 8 << "frf/Protokol-A4Q.frf"
                                             << "ZavadyQuery";
        QTest::newRow("9 protocol landscape") << 9 << "frf/Protokol-A3Q.frf"
                                              << "ZavadyQuery";
        QTest::newRow("10 defect list") << 10 << "frf/Zavada-1Q.frf"
                                        << "ZavadyQuery";
    }

    void eachNumberLoadsItsTemplateBesideTheProgram()
    {
        QFETCH(int, number);
        QFETCH(QString, file);
        QFETCH(QString, dataSet);
        // A working directory with a decoy template of the same name must not be read.
        QTemporaryDir elsewhere;
        writeFile(elsewhere.filePath(file), "<report><nonsense/></report>");
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        // The tables are put in the state the report's caller would leave them in before RunReport
        // is called.
        prepareLikeCaller(number);

        catalogue->RunReport(number);

        QCOMPARE(ui.calls.size(), 0);
        // The single previewed path is absolute and lies under applicationDirPath, which shows the
        // decoy in the working directory was not read.
        QCOMPARE(previewer.templates,
                 QStringList{QDir(QCoreApplication::applicationDirPath()).filePath(file)});
        // value(0) is 0 when no page count was recorded, which also fails the check.
        QVERIFY(previewer.pageCounts.value(0) >= 1);
        QVERIFY(catalogue->frDBDataSet1());
        QCOMPARE(catalogue->frDBDataSet1()->objectName(), dataSet);
    }

    void numbersOutsideTheCatalogue_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QStringList>("messages");
        // Numbers outside the catalogue, 0 and negatives included, raise one information message;
        // the spaces around the text belong to it.
        QTest::newRow("0") << 0 << QStringList{QStringLiteral(" Žádný tisk ")};
        QTest::newRow("11") << 11 << QStringList{QStringLiteral(" Žádný tisk ")};
        QTest::newRow("-1") << -1 << QStringList{QStringLiteral(" Žádný tisk ")};
        QTest::newRow("254") << 254 << QStringList{QStringLiteral(" Žádný tisk ")};
        // 255 alone is passed over silently, with no message and no template.
        QTest::newRow("255 does nothing") << 255 << QStringList();
    }

    void numbersOutsideTheCatalogue()
    {
        QFETCH(int, number);
        QFETCH(QStringList, messages);
        catalogue->RunReport(number);
        QCOMPARE(ui.texts(QStringLiteral("information")), messages);
        // The call count equals the number of expected messages, so no error or other dialog came
        // with the information.
        QCOMPARE(ui.calls.size(), messages.size());
        QVERIFY(previewer.templates.isEmpty());
    }

    void missingTemplateIsNamed()
    {
        QTemporaryDir program;
        // The frf subdirectory is never created in the empty temporary directory, so the template
        // is missing.
        catalogue->setTemplateDir(program.filePath(QStringLiteral("frf")));
        catalogue->RunReport(10);
        const QStringList errors = ui.texts(QStringLiteral("error"));
        QCOMPARE(errors.size(), 1);
        // The path in the message uses native separators, backslashes on Windows.
        QVERIFY2(errors.first().contains(
                     QDir::toNativeSeparators(program.filePath(QStringLiteral("frf/Zavada-1Q.frf")))),
                 qPrintable(errors.first()));
        QVERIFY(errors.first().startsWith(QStringLiteral("Šablona sestavy nebyla nalezena")));
        QVERIFY(previewer.templates.isEmpty());
    }

    void faultyTemplateNamesFileAndLine_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("broken XML") << QByteArray("<report>\n<pageHeader height=\"5\">\n<text x=\"0\" "
                                                  "y=\"0\" w=\"1\" h=\"1\">a</pageHeader>\n</report>\n")
                                    << 3 << "chybný zápis XML";
        QTest::newRow("unknown field")
            << QByteArray("<report>\n<data dataset=\"ZavadyQ\">\n<masterData height=\"5\">\n\n"
                          "<field x=\"0\" y=\"0\" w=\"10\" h=\"5\" expr=\"ZavadyQ.NENI\"/>\n"
                          "</masterData>\n</data>\n</report>\n")
            << 5 << "datová sada ZavadyQ nemá pole \"NENI\"";
        QTest::newRow("unknown dataset")
            << QByteArray(
                   "<report>\n<summary height=\"5\">\n<text x=\"0\" y=\"0\" w=\"10\" h=\"5\">[Nic.X]</text>\n"
                   "</summary>\n</report>\n")
            << 3 << "neznámá datová sada \"Nic\"";
        QTest::newRow("missing height") << QByteArray("<report>\n\n<summary>\n</summary>\n</report>\n") << 3
                                        << "potřebuje atribut \"height\"";
    }

    void faultyTemplateNamesFileAndLine()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, line);
        QFETCH(QString, fragment);
        QTemporaryDir program;
        writeFile(program.filePath(QStringLiteral("frf/Zavada-1Q.frf")), content);
        catalogue->setTemplateDir(program.filePath(QStringLiteral("frf")));
        catalogue->RunReport(10);
        const QStringList errors = ui.texts(QStringLiteral("error"));
        QCOMPARE(errors.size(), 1);
        // The message starts with the file and line, then a colon. The parser's detail after it is
        // checked separately against fragment.
        const QString expectedStart =
            QStringLiteral("Chyba v šabloně sestavy %1 na řádku %2: ")
                .arg(QDir::toNativeSeparators(program.filePath(QStringLiteral("frf/Zavada-1Q.frf"))))
                .arg(line);
        QVERIFY2(errors.first().startsWith(expectedStart), qPrintable(errors.first()));
        QVERIFY2(errors.first().contains(fragment), qPrintable(errors.first()));
        QVERIFY(previewer.templates.isEmpty());
    }

    void secondReport10RunShowsItsOwnTitle()
    {
        QStringList titles;
        // Each time a report shows, the texts of its first page are kept, joined with |.
        previewer.onShow = [&](ReportDocument &doc) { titles << pageTexts(doc, 0).join(QLatin1Char('|')); };
        filterDefects(QStringLiteral("Odstraneno=False"));
        setTitles(QStringLiteral("T1 - Seznam neodstraněných závad na okruhu: 0101"), QString());
        catalogue->RunReport(10);
        setTitles(QStringLiteral("S3 - Seznam závad"), QStringLiteral("Filtr: Druh = 005"));
        catalogue->RunReport(10);
        // Each run reads the titles anew: the second report shows the S3 title and its filter line
        // and none of the first run's title.
        QCOMPARE(titles.size(), 2);
        QVERIFY(titles[0].contains(QStringLiteral("T1 - Seznam neodstraněných závad na okruhu: 0101")));
        QVERIFY(!titles[0].contains(QStringLiteral("S3 - Seznam závad")));
        QVERIFY(titles[1].contains(QStringLiteral("S3 - Seznam závad")));
        QVERIFY(titles[1].contains(QStringLiteral("Filtr: Druh = 005")));
        QVERIFY(!titles[1].contains(QStringLiteral("T1 - Seznam")));
    }

    void catalogueStaysOnItsRecord()
    {
        Table &os = dm->OSTable;
        // After first() and two next() calls the table is on its third record, and recNo() reports
        // 3 below.
        os.first();
        os.next();
        os.next();
        const QString current = os.fieldByName(QStringLiteral("OS")).asString();
        // Report 1 walks OSTable, yet the cursor must be back on the same record afterwards.
        catalogue->RunReport(1);
        QCOMPARE(previewer.templates.size(), 1);
        QCOMPARE(os.fieldByName(QStringLiteral("OS")).asString(), current);
        QCOMPARE(os.recNo(), 3);
    }

    void closedQueryIsOpenedForTheReport()
    {
        // RunReport opens a closed data set itself and leaves it open, unlike printDefectList,
        // which closes ZavadyQuery after its print.
        dm->ZavadyQuery.close();
        catalogue->RunReport(10);
        QCOMPARE(ui.calls.size(), 0);
        QVERIFY(dm->ZavadyQuery.isActive());
        QCOMPARE(previewer.templates.size(), 1);
    }
};

QTEST_MAIN(TestRunReport)
#include "tst_runreport.moc"
