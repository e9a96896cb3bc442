// "lerk-tool report": report 10 over ZavadyQuery with the filter and the title written to a PDF, read back
// with pdftotext; reports 5, 6, 8 and 9 prepared for the district or protocol asked for, the schedule's
// year, unplanned weeks and wording; and the mistakes the command refuses (lerk-tool prints the message of
// the EngineError and exits with status 1).
#include "ReportCommand.h"
#include "ReportFixture.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace lerk;
using namespace lerk::test;

// Runs the report command in-process against the fixture's session, writes PDFs into a temporary
// directory and reads them back as text. It also checks the PARAM titles and Tyden rows the
// command leaves behind.
class TestReportCommand : public QObject, public ReportFixture
{
    Q_OBJECT

private:
    // The directory lives as long as the test object, so all slots share it. refusals checks that
    // no file was left in it.
    QTemporaryDir m_out;

    // Collects what the command prints and returns its status. An EngineError thrown by the
    // command is not caught here; refusals catches it.
    int run(const QStringList &args, QString *printed = nullptr)
    {
        QString text;
        QTextStream out(&text);
        const int status = tool::runReportCommand(*session, args, out);
        // QTextStream buffers, so it is flushed before the captured text is read.
        out.flush();
        if (printed)
            *printed = text;
        return status;
    }

private slots:
    void init()
    {
        setUpReports(true, 80);
        // A fixed today makes the schedule's default year 2024, and makes every week of 2023 lie
        // in the past.
        pinToday(QDate(2024, 11, 14));
    }

    void cleanup() { tearDownReports(); }

    void pdfOfReport10HoldsTitlesAndFilteredRows()
    {
        if (!havePdfToText())
            QSKIP("pdftotext is not installed");
        // The district with the most open defects, so the filter selects a non-empty set.
        const QString okruh =
            value(QStringLiteral("SELECT OKRUH FROM Zavady WHERE ODSTRANENO = 0 GROUP BY OKRUH "
                                 "ORDER BY count(*) DESC LIMIT 1"))
                .toString();
        QVERIFY(!okruh.isEmpty());
        // The filter uses the command's own syntax (False), while the SQL count below uses 0 for
        // the same condition.
        const QString filter = QStringLiteral("Odstraneno=False AND Okruh='%1'").arg(okruh);
        const QString title = QStringLiteral("T1 - Seznam neodstraněných závad na okruhu: %1").arg(okruh);
        const QString pdf = m_out.filePath(QStringLiteral("t1.pdf"));
        QString printed;
        QCOMPARE(run({QStringLiteral("10"), QStringLiteral("--pdf"), pdf, QStringLiteral("--filter"), filter,
                      QStringLiteral("--title"), title},
                     &printed),
                 0);
        // The printed message names the written file in the platform's separators.
        QVERIFY2(printed.contains(QDir::toNativeSeparators(pdf)), qPrintable(printed));

        const QString text = pdfText(pdf);
        QVERIFY(text.contains(title));
        QVERIFY(text.contains(filter)); // the second title line carries the condition
        const int expected =
            count(QStringLiteral("Zavady"), QStringLiteral("ODSTRANENO = 0 AND OKRUH = ?"), {okruh});
        QVERIFY(expected > 0);
        QVERIFY2(text.contains(QStringLiteral("Celkem závad: %1").arg(expected)),
                 qPrintable(text.right(500)));
        QVERIFY(text.contains(QStringLiteral("Okruh %1").arg(okruh)));
        // Every "Okruh" followed by four digits in the text is the chosen district: no other
        // district's group got in.
        QCOMPARE(text.count(QRegularExpression(QStringLiteral("\\bOkruh \\d{4}\\b"))),
                 text.count(QStringLiteral("Okruh %1").arg(okruh)));

        // Every defect of the filter is there by its kilometre, and the removed ones of the district are not.
        QSqlQuery rows =
            db().exec(QStringLiteral("SELECT KM, ODSTRANENO FROM Zavady WHERE OKRUH = ?"), {okruh});
        int removedAbsent = 0, removed = 0;
        while (rows.next()) {
            // A kilometre is printed with three decimals and a decimal comma: 12.5 becomes
            // "12,500".
            const QString km =
                QString::number(rows.value(0).toDouble(), 'f', 3).replace(QLatin1Char('.'), QLatin1Char(','));
            if (rows.value(1).toInt() == 0) {
                QVERIFY2(text.contains(km), qPrintable(km));
            } else {
                ++removed;
                if (!text.contains(km))
                    ++removedAbsent;
            }
        }
        // Kilometres are random to the metre, so a removed defect may share one with a listed defect only
        // rarely.
        QVERIFY(removedAbsent >= removed - 1);

        // The titles stay in PARAM for the next print, as the callers leave them.
        QSqlQuery param = localDb().exec(QStringLiteral("SELECT Tisk, Nazev FROM PARAM"));
        QVERIFY(param.next());
        QCOMPARE(param.value(0).toString(), title);
        QCOMPARE(param.value(1).toString(), filter);
    }

    void otherReportsWriteTheirPdf()
    {
        // Given without a suffix, the path gets ".pdf" appended. The printed line starts with the
        // report number, its name and the page count.
        const QString pdf = m_out.filePath(QStringLiteral("okruhy"));
        QString printed;
        QCOMPARE(run({QStringLiteral("2"), QStringLiteral("--pdf"), pdf}, &printed), 0);
        QVERIFY(QFileInfo::exists(pdf + QStringLiteral(".pdf")));
        QVERIFY2(printed.startsWith(QStringLiteral("Sestava 2 (Číselník okruhů): 1 stran")),
                 qPrintable(printed));
    }

    QStringList paramTitles()
    {
        QSqlQuery q = localDb().exec(QStringLiteral("SELECT Tisk, Nazev FROM PARAM"));
        // An empty list means PARAM has no row.
        return q.next() ? QStringList{q.value(0).toString(), q.value(1).toString()} : QStringList{};
    }

    // The district that comes last in the catalogue, so that taking the first one would show.
    QString lastDistrict() { return value(QStringLiteral("SELECT max(OKRUH) FROM Okruh")).toString(); }

    QString reportText(const QStringList &args, QString *printed = nullptr)
    {
        const QString pdf = m_out.filePath(QStringLiteral("sestava.pdf"));
        // An earlier file is removed first, so a failed run cannot read a stale PDF. A non-zero
        // status gives an empty text.
        QFile::remove(pdf);
        if (run(QStringList(args) << QStringLiteral("--pdf") << pdf, printed) != 0)
            return {};
        return pdfText(pdf);
    }

    void districtReportsShowTheDistrictAskedFor()
    {
        if (!havePdfToText())
            QSKIP("pdftotext is not installed");
        const QString okruh = lastDistrict();
        // The catalogue needs at least two districts; otherwise the last district would also be
        // the first.
        QVERIFY(okruh != value(QStringLiteral("SELECT min(OKRUH) FROM Okruh")).toString());
        const int sections = count(QStringLiteral("Silnice"), QStringLiteral("OKRUH = ?"), {okruh});
        QVERIFY(sections > 0);

        const QString six = reportText({QStringLiteral("6"), QStringLiteral("--district"), okruh});
        QVERIFY2(six.contains(QStringLiteral("Úseky silnic okruhu %1").arg(okruh)),
                 qPrintable(six.left(300)));
        QVERIFY2(six.contains(QStringLiteral("%1").arg(sections)), qPrintable(six));
        // Only the district's own sections: every designation printed belongs to it.
        QSqlQuery others =
            db().exec(QStringLiteral("SELECT DISTINCT POPIS FROM Silnice WHERE OKRUH <> ? AND POPIS "
                                     "NOT IN (SELECT POPIS FROM Silnice WHERE OKRUH = ?)"),
                      {okruh, okruh});
        while (others.next())
            QVERIFY2(!six.contains(others.value(0).toString()), qPrintable(others.value(0).toString()));

        // The district is given in lower case, and the heading must still show it as the catalogue
        // spells it.
        const QString five = reportText({QStringLiteral("5"), QStringLiteral("--district"), okruh.toLower()});
        QVERIFY2(five.contains(QStringLiteral("Harmonogram prohlídek okruhu %1").arg(okruh)),
                 qPrintable(five.left(300)));
        QVERIFY(five.contains(QStringLiteral("Úseky okruhu %1").arg(okruh)));
        QVERIFY(five.contains(QStringLiteral("na rok 2024")));
        // The schedule is computed afresh for the district alone, as the districts window does.
        // The schedule is the workstation's own.
        auto weeks = [this](const QString &where, const QVariantList &binds) {
            QSqlQuery q = localDb().exec(QStringLiteral("SELECT count(*) FROM Tyden WHERE ") + where, binds);
            return q.next() ? q.value(0).toInt() : -1;
        };
        // After report 5, Tyden holds weeks of the asked district and of no other.
        QCOMPARE(weeks(QStringLiteral("Okruh <> ?"), {okruh}), 0);
        QVERIFY(weeks(QStringLiteral("Okruh = ?"), {okruh}) > 0);
    }

    void protocolReportsShowTheProtocolAskedFor_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("portrait") << 8;
        QTest::newRow("landscape") << 9;
    }

    void protocolReportsShowTheProtocolAskedFor()
    {
        QFETCH(int, number);
        if (!havePdfToText())
            QSKIP("pdftotext is not installed");
        // The protocol with the most defects that is not the first in the table's order.
        QSqlQuery q =
            db().exec(QStringLiteral("SELECT CISLO, OS, DATUM, OKRUH, PZ FROM Protokol WHERE PZ > 0 "
                                     "ORDER BY PZ DESC, CISLO DESC"));
        QVERIFY(q.next());
        const QString cislo = q.value(0).toString(), os = q.value(1).toString(),
                      okruh = q.value(3).toString();
        const QDate datum = QDate::fromString(q.value(2).toString(), Qt::ISODate);
        const int pz = q.value(4).toInt();
        // The protocol key is CISLO;OS;DATUM;OKRUH with the date as d.M.yyyy. The refusal of an
        // ISO date shows that format is required.
        const QString key =
            QStringLiteral("%1;%2;%3;%4").arg(cislo, os, datum.toString(QStringLiteral("d.M.yyyy")), okruh);
        const QString text = reportText({QString::number(number), QStringLiteral("--protocol"), key});
        // Any whitespace may lie between the words, as pdftotext spaces them. The trailing \b
        // keeps protocol 12 from matching 123.
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("SILNIC\\s+č\\. %1\\b").arg(cislo))),
                 qPrintable(text.left(400)));
        QVERIFY(text.contains(datum.toString(QStringLiteral("d.M.yyyy"))));
        QVERIFY2(text.contains(QStringLiteral("Počet závad: %1,").arg(pz)), qPrintable(text.right(600)));
    }

    // The districts window's schedule for a chosen year: weeks 2, 6, 10, ...; a protocol of week 3 was not
    // planned and is listed as such, one of week 6 under its week.
    void scheduleListsProtocolsOfUnplannedWeeks()
    {
        if (!havePdfToText())
            QSKIP("pdftotext is not installed");
        const QString okruh = lastDistrict();
        // POCTYDEN 2 and PRICTI 4 give weeks 2, 6, 10 … 50, which is 2 + 4 × 12, so 13 weeks.
        db().exec(QStringLiteral("UPDATE Okruh SET POCTYDEN = 2, PRICTI = 4 WHERE OKRUH = ?"), {okruh});
        const QString os = value(QStringLiteral("SELECT OS FROM Okruh WHERE OKRUH = ?"), {okruh}).toString();
        insertProtocol(QStringLiteral("901"), os, QDate(2023, 1, 16), okruh, 3, 1); // week 3
        insertProtocol(QStringLiteral("902"), os, QDate(2023, 2, 6), okruh, 4, 0);  // week 6
        insertProtocol(QStringLiteral("903"), os, QDate(2022, 1, 17), okruh, 5, 0); // another year
        const QString text = reportText({QStringLiteral("5"), QStringLiteral("--district"), okruh,
                                         QStringLiteral("--year"), QStringLiteral("2023")});
        QVERIFY2(text.contains(QStringLiteral("na rok 2023")), qPrintable(text.left(300)));
        QVERIFY(text.contains(QStringLiteral("Prohlídky mimo plánované týdny")));
        const QStringList lines = text.split(QLatin1Char('\n'));
        // Returns the first line containing the text, with whitespace collapsed, or an empty
        // string.
        auto lineWith = [&](const QString &what) {
            for (const QString &l : lines)
                if (l.contains(what))
                    return l.simplified();
            return QString();
        };
        // The week-3 protocol prints its week, "mimo plán" and its number on the line of its date.
        QVERIFY2(lineWith(QStringLiteral("16.1.2023")).contains(QStringLiteral("3 mimo plán 901")),
                 qPrintable(text));
        QVERIFY(lineWith(QStringLiteral("6.2.2023")).contains(QStringLiteral("902")));
        QVERIFY(!lineWith(QStringLiteral("6.2.2023")).contains(QStringLiteral("mimo plán")));
        // The 2022 protocol falls outside the asked year and must not be listed.
        QVERIFY(!text.contains(QStringLiteral("17.1.2022")));
        QVERIFY2(text.contains(QStringLiteral("Protokolů mimo plán: 1, zjištěných závad: 3")),
                 qPrintable(text));
        // Planned weeks of 2023 in the past: 13 of them, from 2, 6, ... to 50.
        QVERIFY(text.contains(QStringLiteral("Plánovaných prohlídek: 13")));
        // Either of two spellings of week 2's span is accepted.
        QVERIFY(text.contains(QStringLiteral("9.1. - 15.1.2023")) ||
                text.contains(QStringLiteral("7.1. - 13.1.2023")));
    }

    void scheduleSaysTheIntervalInCzech_data()
    {
        QTest::addColumn<double>("weeks");
        QTest::addColumn<QString>("words");
        // One week takes one word form, other whole numbers another, and a fraction a third,
        // printed with a decimal comma.
        QTest::newRow("1") << 1.0 << "po 1 týdnu";
        QTest::newRow("2") << 2.0 << "po 2 týdnech";
        QTest::newRow("5") << 5.0 << "po 5 týdnech";
        QTest::newRow("21") << 21.0 << "po 21 týdnech";
        QTest::newRow("1,5") << 1.5 << "po 1,5 týdne";
    }

    void scheduleSaysTheIntervalInCzech()
    {
        QFETCH(double, weeks);
        QFETCH(QString, words);
        if (!havePdfToText())
            QSKIP("pdftotext is not installed");
        const QString okruh = lastDistrict();
        // POCTYDEN 3 makes the interval wording start "od 3. týdne".
        db().exec(QStringLiteral("UPDATE Okruh SET POCTYDEN = 3, PRICTI = ? WHERE OKRUH = ?"),
                  {weeks, okruh});
        const QString text = reportText({QStringLiteral("5"), QStringLiteral("--district"), okruh});
        QVERIFY2(text.contains(QStringLiteral("od 3. týdne ") + words), qPrintable(text.left(600)));
    }

    void report10WithoutTitlePrintsNoEarlierTitle()
    {
        if (!havePdfToText())
            QSKIP("pdftotext is not installed");
        // Titles from an earlier print must not leak into a report run without --title. Afterwards
        // PARAM holds an empty title and the filter as subtitle.
        setTitles(QStringLiteral("STARÝ NADPIS"), QStringLiteral("STARÁ PODMÍNKA"));
        const QString text = reportText(
            {QStringLiteral("10"), QStringLiteral("--filter"), QStringLiteral("Odstraneno=False")});
        QVERIFY(!text.isEmpty());
        QVERIFY(!text.contains(QStringLiteral("STARÝ NADPIS")));
        QVERIFY(!text.contains(QStringLiteral("STARÁ PODMÍNKA")));
        QCOMPARE(paramTitles(), (QStringList{QString(), QStringLiteral("Odstraneno=False")}));
    }

    // A filter that stands in for the subtitle is only a heading: a long one is cut at a word, and said.
    void longFilterAsSubtitleIsCutAtAWord()
    {
        QString filter = QStringLiteral("Odstraneno=False");
        // Each added clause carries the current length, so the clauses differ. The loop stops at
        // the first length of at least 160 characters.
        while (filter.size() < 160)
            filter += QStringLiteral(" AND Okruh<>'X%1'").arg(filter.size());
        QString printed;
        QCOMPARE(run({QStringLiteral("10"), QStringLiteral("--pdf"), m_out.filePath(QStringLiteral("t.pdf")),
                      QStringLiteral("--filter"), filter},
                     &printed),
                 0);
        const QString stored = paramTitles().value(1);
        // The stored subtitle fits Nazev's 150 characters, as the 151-character refusal below
        // implies. It is a prefix of the filter that ends just before a space, so the cut falls
        // between words.
        QVERIFY(stored.size() <= 150);
        QVERIFY2(filter.startsWith(stored + QLatin1Char(' ')), qPrintable(stored));
        // The printed message says the subtitle was shortened and quotes what was kept.
        QVERIFY2(printed.contains(QStringLiteral("zkrácen")) && printed.contains(stored),
                 qPrintable(printed));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // Each row gives arguments with placeholders and a part of the expected message. An empty
        // part matches any message.
        QTest::newRow("not in the catalogue") << QStringList{"11", "--pdf", "x.pdf"} << " Žádný tisk ";
        QTest::newRow("no file") << QStringList{"10"} << "Chybí volba --pdf";
        QTest::newRow("not a number")
            << QStringList{"deset", "--pdf", "x.pdf"} << "\"deset\" není číslo sestavy.";
        QTest::newRow("bad filter") << QStringList{"10", "--pdf", "x.pdf", "--filter", "Okruh='01"} << "";
        QTest::newRow("option without value")
            << QStringList{"10", "--pdf"} << "Volba --pdf vyžaduje hodnotu.";
        // DIR stands for a directory inside the temporary directory, where sub.pdf is created as a
        // directory.
        QTest::newRow("a directory") << QStringList{"10", "--pdf", "DIR"} << "je to adresář";
        QTest::newRow("a directory with a slash") << QStringList{"10", "--pdf", "DIR/"} << "je to adresář";
        QTest::newRow("a directory named .pdf") << QStringList{"10", "--pdf", "DIR/sub.pdf"} << "adresář";
        QTest::newRow("no name before the suffix")
            << QStringList{"10", "--pdf", "DIR/.pdf"} << "chybí název souboru";
        // /dev/full is a device file, not a regular file.
        QTest::newRow("a device") << QStringList{"10", "--pdf", "/dev/full"} << "není to obyčejný soubor";
        QTest::newRow("no such directory") << QStringList{"10", "--pdf", "DIR/není/x.pdf"} << "neexistuje";
        QTest::newRow("schedule without a district")
            << QStringList{"5", "--pdf", "x.pdf"} << "--district OKRUH";
        QTest::newRow("unknown district") << QStringList{"6", "--pdf", "x.pdf", "--district", "9999"}
                                          << "Okruh \"9999\" v číselníku okruhů není.";
        QTest::newRow("district for another report")
            << QStringList{"10", "--pdf", "x.pdf", "--district", "0101"} << "jen pro sestavy 5 a 6";
        QTest::newRow("protocol print without a protocol")
            << QStringList{"8", "--pdf", "x.pdf"} << "--protocol";
        QTest::newRow("unknown protocol")
            << QStringList{"9", "--pdf", "x.pdf", "--protocol", "77777;01;1.1.2020;0101"} << "neexistuje";
        QTest::newRow("protocol with an ISO date")
            << QStringList{"8", "--pdf", "x.pdf", "--protocol", "1;01;2020-01-01"} << "ČÍSLO;OS;DATUM;OKRUH";
        QTest::newRow("year out of range")
            << QStringList{"5", "--pdf", "x.pdf", "--district", "0101", "--year", "20"} << "není platný";
        // A value longer than its field would be cut by the field into another district or protocol.
        QTest::newRow("district longer than its field")
            << QStringList{"5", "--pdf", "x.pdf", "--district", "01019"}
            << "delší než pole OKRUH (nejvýše 4 znaky)";
        QTest::newRow("protocol centre longer than its field")
            << QStringList{"8", "--pdf", "x.pdf", "--protocol", "1;011;1.1.2020;0101"} << "delší než pole OS";
        QTest::newRow("protocol number longer than its field")
            << QStringList{"9", "--pdf", "x.pdf", "--protocol", "123456;01;1.1.2020;0101"}
            << "delší než pole CISLO (nejvýše 5 znaků)";
        QTest::newRow("title longer than its field")
            << QStringList{"10", "--pdf", "x.pdf", "--title", QString(101, QLatin1Char('T'))}
            << "--title: hodnota";
        QTest::newRow("subtitle longer than its field")
            << QStringList{"10", "--pdf", "x.pdf", "--subtitle", QString(151, QLatin1Char('S'))}
            << "delší než pole Nazev";
        QTest::newRow("filter without a value")
            << QStringList{"10", "--pdf", "x.pdf", "--filter", "Okruh="} << "";
    }

    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        // Creates dir, and dir/sub.pdf as a directory, for the rows that name them.
        QDir(m_out.path()).mkpath(QStringLiteral("dir/sub.pdf"));
        // x.pdf becomes a path in the temporary directory, and DIR is replaced everywhere in the
        // arguments.
        for (QString &a : args) {
            if (a == QLatin1String("x.pdf"))
                a = m_out.filePath(a);
            a.replace(QStringLiteral("DIR"), m_out.filePath(QStringLiteral("dir")));
        }
        // Known titles are stored before the run, so the check below can show that a refusal
        // leaves PARAM untouched.
        setTitles(QStringLiteral("NADPIS"), QStringLiteral("PODMÍNKA"));
        const QStringList tyden = [&] {
            QStringList rows;
            QSqlQuery q = localDb().exec(QStringLiteral("SELECT Okruh, Tyden FROM Tyden ORDER BY 1, 2"));
            while (q.next())
                rows << q.value(0).toString() + q.value(1).toString();
            return rows;
        }();
        // A refusal must come out as an EngineError; a normal return, whatever its status, fails
        // the row.
        try {
            run(args);
            QFAIL("the command did not fail");
        } catch (const EngineError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            // Czech, not the English of Qt or the system.
            for (const char *english : {"not", "file", "writable", "Premature", "document", "Error"})
                QVERIFY2(!e.message().contains(
                             QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(english)))),
                         qPrintable(e.message()));
        }
        // A refused run leaves no PDF, no file in dir, and the earlier titles in PARAM.
        QVERIFY(!QFileInfo::exists(m_out.filePath(QStringLiteral("x.pdf"))));
        QVERIFY(QDir(m_out.filePath(QStringLiteral("dir"))).entryList(QDir::Files).isEmpty());
        QCOMPARE(paramTitles(), (QStringList{QStringLiteral("NADPIS"), QStringLiteral("PODMÍNKA")}));
    }
};

QTEST_MAIN(TestReportCommand)
#include "tst_reportcommand.moc"
