// The ten templates of the catalogue over generated data, prepared the way their callers prepare them:
// each lays out without a message, carries its headings and page numbers, and stays on its paper.
#include "ReportEngine.h"
#include "ReportFixture.h"

#include <QFontMetricsF>
#include <QTemporaryDir>
#include <QtTest>

using namespace lerk;
using namespace lerk::test;

// initTestCase runs once for the class, so all tests share its data. cleanup undoes only the
// master links and messages that one test can leave behind.
class TestTemplates : public QObject, public ReportFixture
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        setUpReports(true, 120);
        // Today is fixed so that the date printed in the headers can be checked as 14.11.2024 in
        // eachTemplateRenders.
        pinToday(QDate(2024, 11, 14));
        // The generator has entered the organisation; the headers carry its name.
        db().exec(QStringLiteral("UPDATE Podnik SET Podnik = ?, ICO = ?"),
                  {QStringLiteral("KSÚS Středočeského kraje"), QStringLiteral("00066001")});
        // Refreshed after the SQL update so PodnikTable shows the new values instead of the row it
        // read before.
        dm->PodnikTable.refresh();
    }

    void cleanupTestCase() { tearDownReports(); }

    void cleanup()
    {
        // Master links set while preparing one report are removed here, so the next test starts
        // with SilniceTable and TydenTable unlinked.
        dm->SilniceTable.setMasterSource(nullptr, {});
        dm->TydenTable.setMasterSource(nullptr, {});
        ui.clear();
    }

    void eachTemplateRenders_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QStringList>("headings");
        // Each row lists texts that must appear somewhere on the report's pages; the counts in
        // them follow from the generated data.
        QTest::newRow("1") << 1 << QStringList{"Číselník středisek", "Středisko", "Počet středisek: 12"};
        QTest::newRow("2") << 2 << QStringList{"Číselník okruhů", "Cestmistr", "Počet okruhů: 12"};
        QTest::newRow("3") << 3
                           << QStringList{"Číselník silnic - úseků", "Popis úseku - silnice", "Okruh 0101"};
        QTest::newRow("4") << 4
                           << QStringList{"Číselník druhů závad", "Popis druhu závady",
                                          "Počet druhů závad: 30"};
        QTest::newRow("5") << 5
                           << QStringList{"Harmonogram prohlídek okruhu 0101", "na rok 2024",
                                          "Úseky okruhu 0101"};
        QTest::newRow("6") << 6
                           << QStringList{"Úseky silnic okruhu 0101", "Cestmistr:", "Počet úseků okruhu"};
        QTest::newRow("7") << 7
                           << QStringList{"Seznam protokolů o prohlídkách", "Prohlídku provedl",
                                          "Celkem protokolů: 120"};
        QTest::newRow("8") << 8
                           << QStringList{"PROTOKOL O PROHLÍDCE SILNIC",
                                          "Prohlídku provedl:", "Převzal (cestmistr):"};
        QTest::newRow("9") << 9
                           << QStringList{"PROTOKOL O PROHLÍDCE SILNIC č.", "Poznámka",
                                          "Převzal (cestmistr):"};
        QTest::newRow("10") << 10
                            << QStringList{"T6 - Seznam neodstraněných závad na silnicích II. třídy:",
                                           "Popis závady", "Celkem závad:"};
    }

    void eachTemplateRenders()
    {
        QFETCH(int, number);
        QFETCH(QStringList, headings);
        prepareLikeCaller(number);
        // prepareReport returns no document when it fails, and the messages it raised are printed
        // as the reason.
        std::unique_ptr<ReportDocument> doc = catalogue->prepareReport(number);
        QVERIFY2(doc, qPrintable(ui.texts().join(QLatin1Char('\n'))));
        // Pages exist only after layoutAll, so pageCount and pageItems are read after it.
        doc->layoutAll();
        QCOMPARE(ui.calls.size(), 0);
        const int pages = doc->pageCount();
        QVERIFY(pages >= 1);

        QString all;
        const QSizeF paper = doc->pageSizeMm();
        for (int p = 0; p < pages; ++p) {
            const QStringList texts = pageTexts(*doc, p);
            // Page numbers run from 1, so the second of three pages must carry Strana 2 / 3.
            QVERIFY2(texts.contains(QStringLiteral("Strana %1 / %2").arg(p + 1).arg(pages)),
                     qPrintable(texts.join('|')));
            all += texts.join(QLatin1Char('\n')) + QLatin1Char('\n');
            for (const ReportPages::Item &it : doc->pageItems(p)) {
                // Normalised so a rectangle with a negative width or height is still checked by
                // its real edges.
                const QRectF r = it.rect.normalized();
                // Sizes are in millimetres from pageSizeMm. Items must keep 5 mm from the right,
                // top and bottom edges, while on the left only staying on the paper is checked.
                QVERIFY2(r.left() >= 0 && r.right() <= paper.width() - 5 && r.top() >= 5 &&
                             r.bottom() <= paper.height() - 5,
                         qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                        .arg(it.text)
                                        .arg(r.left())
                                        .arg(r.top())
                                        .arg(r.width())
                                        .arg(r.height())));
            }
        }
        for (const QString &h : headings)
            QVERIFY2(all.contains(h), qPrintable(h));
        QVERIFY(all.contains(QStringLiteral("14.11.2024")));

        // The PDF check runs only where pdftotext is available, and it asks only that the first
        // heading survive the export as text.
        if (havePdfToText()) {
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("sestava.pdf"));
            ReportExport::write(*doc, ReportExport::Format::Pdf, path);
            const QString text = pdfText(path);
            QVERIFY2(text.contains(headings.first()), qPrintable(text.left(400)));
        }
    }

    void protocolPrintShowsOnlyItsDefects()
    {
        prepareLikeCaller(8);
        Table &p = dm->ProtokolTable;
        const QString cislo = p.fieldByName(QStringLiteral("CISLO")).asString();
        // The reference count is the number of defects matching the current protocol's CISLO, OS,
        // OKRUH and DATUM, with the date bound as ISO text.
        const int expected = count(QStringLiteral("Zavady"),
                                   QStringLiteral("CISLO = ? AND OS = ? AND OKRUH = ? AND DATUM = ?"),
                                   {cislo, p.fieldByName(QStringLiteral("OS")).asString(),
                                    p.fieldByName(QStringLiteral("OKRUH")).asString(),
                                    p.fieldByName(QStringLiteral("DATUM")).asDate().toString(Qt::ISODate)});
        // Requiring at least one defect means a report that shows none cannot pass with a count of
        // 0.
        QVERIFY(expected > 0);
        std::unique_ptr<ReportDocument> doc = catalogue->prepareReport(8);
        QVERIFY(doc);
        doc->layoutAll();
        QString all;
        for (int pg = 0; pg < doc->pageCount(); ++pg)
            all += pageTexts(*doc, pg).join(QLatin1Char('\n'));
        QVERIFY(all.contains(QStringLiteral("č. %1").arg(cislo)));
        // The comma after the count keeps a count of 1 from matching the start of 12.
        QVERIFY2(all.contains(QStringLiteral("Počet závad: %1,").arg(expected)), qPrintable(all.right(600)));
    }

    // The running number of a list ("Č.") shows whole up to the count its list can reach: the defect
    // list of a whole register (report 10) six digits, the defects of one protocol three.
    void runningNumbersFitTheirColumn_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("digits");
        QTest::newRow("10, defect list") << "Zavada-1Q.frf" << 6;
        QTest::newRow("8, protocol A4") << "Protokol-A4Q.frf" << 3;
        QTest::newRow("9, protocol A3") << "Protokol-A3Q.frf" << 3;
    }

    void runningNumbersFitTheirColumn()
    {
        QFETCH(QString, file);
        QFETCH(int, digits);
        const ReportTemplate t =
            ReportTemplate::load(QCoreApplication::applicationDirPath() + QStringLiteral("/frf/") + file);
        int columns = 0;
        // Every data band of the template is searched, and only objects whose text is exactly
        // [LINE] are measured.
        for (const DataDef &d : t.data) {
            for (const ReportObject &o : d.data.objects) {
                if (o.text != QLatin1String("[LINE]"))
                    continue;
                ++columns;
                const QFontMetricsF metrics(reportFont(o.look));
                double widest = 0;
                // Each digit is repeated digits times, 999 for three, and the widest of the ten
                // runs counts, since digits may differ in width.
                for (QChar digit = u'0'; digit <= u'9'; digit = QChar(digit.unicode() + 1))
                    widest = std::max(widest, metrics.horizontalAdvance(QString(digits, digit)) / 100.0);
                // The room is the object's width less its horizontal padding on both sides.
                const double room = o.w - 2 * o.look.padH;
                QVERIFY2(widest <= room, qPrintable(QStringLiteral("%1 mm of digits in %2 mm at line %3")
                                                        .arg(widest)
                                                        .arg(room)
                                                        .arg(o.line)));
            }
        }
        // At least one [LINE] object must be found, so a template without that column cannot pass
        // unchecked.
        QVERIFY(columns > 0);
    }

    // The schedule's weeks: each planned week with its days in the year; a first week beyond the last
    // week of the year has none, and the report says so instead of printing days of another year.
    void scheduleWeeksOutsideTheYear_data()
    {
        QTest::addColumn<int>("week");
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("remark");
        // Week 52 ends on 28.12., so week 53 starts on 29.12. and is cut to three days at the
        // year's end. Week 54 and later would fall in the next year, so they print mimo rok 2024
        // and a remark instead of days.
        QTest::newRow("52") << 52 << "22.12. - 28.12.2024"
                            << "plánovaná prohlídka";
        QTest::newRow("53, three days of a leap year") << 53 << "29.12. - 31.12.2024"
                                                       << "plánovaná prohlídka";
        QTest::newRow("54") << 54 << "mimo rok 2024"
                            << "rok 2024 nemá 54. týden; opravte Poč.týden okruhu";
        QTest::newRow("60") << 60 << "mimo rok 2024"
                            << "rok 2024 nemá 60. týden; opravte Poč.týden okruhu";
    }

    void scheduleWeeksOutsideTheYear()
    {
        QFETCH(int, week);
        QFETCH(QString, term);
        QFETCH(QString, remark);
        prepareLikeCaller(5);
        const QString okruh = dm->OkruhTable.fieldByName(QStringLiteral("OKRUH")).asString();
        // The weeks lie after today: no protocol falls in them, and each row shows its remark.
        Table &tyden = dm->TydenTable;
        // TydenTable is closed before its rows are replaced in localDb and reopened afterwards, so
        // it holds only the single row for this okruh.
        tyden.close();
        localDb().exec(QStringLiteral("DELETE FROM Tyden"));
        localDb().exec(QStringLiteral("INSERT INTO Tyden (Okruh, Tyden) VALUES (?, ?)"),
                       {okruh, double(week)});
        tyden.open();
        std::unique_ptr<ReportDocument> doc = catalogue->prepareReport(5);
        QVERIFY(doc);
        doc->layoutAll();
        QCOMPARE(ui.calls.size(), 0);
        const QStringList texts = pageTexts(*doc, 0);
        // The row is found by its week cell, written as "54." for week 54, and the next two texts
        // must be its term and its remark.
        const qsizetype at = texts.indexOf(QStringLiteral("%1.").arg(week));
        QVERIFY2(at >= 0, qPrintable(texts.join(QLatin1Char('|'))));
        QCOMPARE(texts.mid(at + 1, 2), (QStringList{term, remark}));
    }
};

QTEST_MAIN(TestTemplates)
#include "tst_templates.moc"
