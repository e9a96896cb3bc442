// Laying reports out: page breaks with repeated headings, group breaks, stretching rows, details under
// their master row, the page count, and laying out again on other paper.
#include "ReportFixture.h"

#include <QPainter>
#include <QtTest>
#include <climits>

using namespace lerk;
using namespace lerk::test;

namespace {

// A4 portrait, 10 mm margins, every band 10 mm: 25 bands fit between header and footer.
const char *const GroupedList = R"(<report>
  <page size="A4" left="10" top="10" right="10" bottom="10"/>
  <pageHeader height="10"><text x="0" y="0" w="100" h="10">HLAVA [PAGE]</text></pageHeader>
  <pageFooter height="10"><text x="0" y="0" w="150" h="10">PATA [PAGE] / [PAGES]: [COUNT()] na stránce</text></pageFooter>
  <data dataset="ZavadyQ">
    <header height="10" repeat="true"><text x="0" y="0" w="100" h="10">SLOUPCE</text></header>
    <group condition="ZavadyQ.OKRUH" repeatHeader="true">
      <groupHeader height="10"><text x="0" y="0" w="100" h="10">OKRUH [ZavadyQ.OKRUH]</text></groupHeader>
      <groupFooter height="10"><text x="0" y="0" w="100" h="10">SOUČET [ZavadyQ.OKRUH]: [COUNT()]</text></groupFooter>
    </group>
    <masterData height="10"><field x="0" y="0" w="50" h="10" expr="ZavadyQ.USEK"/></masterData>
    <footer height="10"><text x="0" y="0" w="100" h="10">CELKEM [COUNT()]</text></footer>
    <empty height="10"><text x="0" y="0" w="100" h="10">ŽÁDNÉ ZÁVADY</text></empty>
  </data>
</report>)";

// One laid-out item copied out of ReportPages::Item. Its rectangle is in millimetres on the page,
// as the bounds checks against 277 (A4 portrait) and 200 (A4 landscape) assume.
struct PageItem
{
    QString text;
    QRectF rect;
    // Set on an item printed again on a later page, such as the column headings (SLOUPCE) on every
    // page after the first.
    bool repeated = false;
    // Separates the page bands (Page), the headings and footers (Header) and the master rows
    // (Data). The tests count rows by Data and skip page bands by Page.
    ItemStyle::Origin origin = ItemStyle::Origin::Data;
};

// Copies one page's items and orders them from top to bottom. The tests then find the page header
// first, the page footer last and the column headings second, and index the rest by position.
QList<PageItem> itemsOf(ReportDocument &doc, int page)
{
    QList<PageItem> out;
    for (const ReportPages::Item &it : doc.pageItems(page))
        out.append(PageItem{it.text, it.rect, it.repeated, it.style->origin});
    // The sort is stable, so items with the same top keep the order pageItems gave them. That is
    // the template order within a band, so cells of one row stay in column order.
    std::stable_sort(out.begin(), out.end(),
                     [](const PageItem &a, const PageItem &b) { return a.rect.top() < b.rect.top(); });
    return out;
}

} // namespace

// Each slot gets a fresh fixture from init, fills the defect table, builds a ReportDocument from a
// template, lays it out, and checks the items or the painted image of its pages.
class TestLayout : public QObject, public ReportFixture
{
    Q_OBJECT

private:
    // Defects in the query's order: district by district, section by section.
    void insertDistricts(const QList<QPair<QString, int>> &districts)
    {
        // Defects are inserted in the order the report query lists them. The rows expected later
        // can then be rebuilt by the same two loops.
        QList<Defect> defects;
        for (const auto &[okruh, count] : districts)
            for (int i = 1; i <= count; ++i) {
                Defect d;
                d.okruh = okruh;
                // poradi restarts at 1 in each district, so it equals the number in the section
                // name.
                d.poradi = i;
                // The printed section name is the district and a two-digit number: ("0101", 7)
                // gives "0101-07". From 100 on the number simply has three digits: "0101-120".
                d.usek = QStringLiteral("%1-%2").arg(okruh).arg(i, 2, 10, QLatin1Char('0'));
                defects << d;
            }
        insertDefects(defects);
    }

private slots:
    // Every slot starts from a new fixture and tears it down afterwards, so no defects or
    // documents carry over from one test to the next.
    void init() { setUpReports(); }
    void cleanup() { tearDownReports(); }

    // Three districts of 17, 1 and 40 defects make 58 rows. With their headings and footers they
    // overflow two pages of 25 bands.
    void pageBreaksRepeatHeadingsAndGroups()
    {
        const QList<QPair<QString, int>> districts = {
            {QStringLiteral("0101"), 17}, {QStringLiteral("0102"), 1}, {QStringLiteral("0103"), 40}};
        insertDistricts(districts);
        std::unique_ptr<ReportDocument> doc = documentFrom(QString::fromUtf8(GroupedList));
        doc->layoutAll();
        // layoutAll must leave nothing pending; [PAGES] in the footer depends on it.
        QVERIFY(doc->isComplete());
        const int pages = doc->pageCount();
        QVERIFY(pages >= 3);

        QStringList rows;
        QStringList footers;
        for (int p = 0; p < pages; ++p) {
            const QList<PageItem> items = itemsOf(*doc, p);
            QVERIFY(items.size() >= 3);
            // The page header is the topmost item, and its [PAGE] counts from 1.
            QCOMPARE(items.first().text, QStringLiteral("HLAVA %1").arg(p + 1));
            // The column headings open every page, marked as repeated after the first.
            QCOMPARE(items.at(1).text, QStringLiteral("SLOUPCE"));
            QCOMPARE(items.at(1).repeated, p > 0);
            int rowsOnPage = 0;
            QString lastBody;
            for (const PageItem &it : items) {
                // Page header and footer are left out: only body items are checked against the
                // footer's top and collected as rows.
                if (it.origin == ItemStyle::Origin::Page)
                    continue;
                // Nothing but the page footer below the body: 297 - 10 margin - 10 footer.
                QVERIFY2(it.rect.bottom() <= 277.01, qPrintable(it.text));
                lastBody = it.text;
                if (it.origin == ItemStyle::Origin::Data) {
                    rows << it.text;
                    ++rowsOnPage;
                }
                if (it.text.startsWith(QStringLiteral("SOUČET")))
                    footers << it.text;
            }
            // A group heading never stays alone at the bottom of a page.
            QVERIFY2(!lastBody.startsWith(QLatin1String("OKRUH")) || p == pages - 1, qPrintable(lastBody));
            // The page footer counts the rows of its own page.
            QCOMPARE(items.last().text,
                     QStringLiteral("PATA %1 / %2: %3 na stránce").arg(p + 1).arg(pages).arg(rowsOnPage));
            // A group that goes on from the previous page repeats its heading under the column headings.
            if (p > 0 && items.at(2).origin == ItemStyle::Origin::Header) {
                QVERIFY(items.at(2).text.startsWith(QLatin1String("OKRUH")));
            }
            // A master row directly under the column headings on a continuation page means the
            // group heading was not repeated.
            if (p > 0 && items.at(2).origin == ItemStyle::Origin::Data) {
                QFAIL("a continuation page starts with a row without its group heading");
            }
        }

        QStringList expected;
        for (const auto &[okruh, count] : districts)
            for (int i = 1; i <= count; ++i)
                expected << QStringLiteral("%1-%2").arg(okruh).arg(i, 2, 10, QLatin1Char('0'));
        // All rows across all pages, compared in order: none lost, doubled or moved.
        QCOMPARE(rows, expected);
        // Each group footer's COUNT() covers only its own group, and each footer appears once.
        QCOMPARE(footers, (QStringList{QStringLiteral("SOUČET 0101: 17"), QStringLiteral("SOUČET 0102: 1"),
                                       QStringLiteral("SOUČET 0103: 40")}));
        const QStringList last = pageTexts(*doc, pages - 1);
        // The report footer counts every row: 17 + 1 + 40 = 58.
        QVERIFY(last.contains(QStringLiteral("CELKEM 58")));

        // The second page goes on with district 0101 and repeats its heading.
        const QList<PageItem> second = itemsOf(*doc, 1);
        // By the band count, page 1 holds SLOUPCE, heading 0101, 17 rows and footer (20 bands),
        // then 0102's heading, row and footer (23). That leaves room only for 0103's heading and
        // one row, so page 2's first body band is the 0103 heading.
        QCOMPARE(second.at(2).text, QStringLiteral("OKRUH 0103"));
        // The heading there is either a repeat, or was moved down from page 1 together with its
        // first row 0103-01.
        QVERIFY(second.at(2).repeated || second.at(3).text == QLatin1String("0103-01"));
    }

    // Turning repeatHeader into newPage makes each of the three districts start its own page. The
    // third text on each page is then that district's heading.
    void groupStartsANewPageWhenAsked()
    {
        insertDistricts(
            {{QStringLiteral("0101"), 3}, {QStringLiteral("0102"), 2}, {QStringLiteral("0103"), 1}});
        QString xml = QString::fromUtf8(GroupedList);
        // The replace also removes repeatHeader from the group, so only the new-page rule applies.
        xml.replace(QStringLiteral("repeatHeader=\"true\""), QStringLiteral("newPage=\"true\""));
        std::unique_ptr<ReportDocument> doc = documentFrom(xml);
        doc->layoutAll();
        QCOMPARE(doc->pageCount(), 3);
        for (int p = 0; p < 3; ++p)
            QCOMPARE(pageTexts(*doc, p).at(2), QStringLiteral("OKRUH 010%1").arg(p + 1));
    }

    // With no defects inserted, the empty band stands in for the rows. The header and footer of
    // the data band still print, and both COUNT()s give 0.
    void emptyListPrintsItsEmptyBand()
    {
        std::unique_ptr<ReportDocument> doc = documentFrom(QString::fromUtf8(GroupedList));
        doc->layoutAll();
        QCOMPARE(doc->pageCount(), 1);
        QCOMPARE(pageTexts(*doc, 0), (QStringList{QStringLiteral("HLAVA 1"), QStringLiteral("SLOUPCE"),
                                                  QStringLiteral("ŽÁDNÉ ZÁVADY"), QStringLiteral("CELKEM 0"),
                                                  QStringLiteral("PATA 1 / 1: 0 na stránce")}));
    }

    // The long text wraps in its 30 mm "grow" cell and makes row one taller than 10 mm. The "band"
    // cells take the row's grown height, and the next row starts at its bottom.
    void stretchedRowsGrowAndKeepTheGrid()
    {
        Defect a;
        a.poradi = 1;
        a.zavada = QStringLiteral("Rozsáhlé síťové trhliny v obou jízdních pruzích s odlomenými okraji");
        Defect b;
        b.poradi = 2;
        b.zavada = QStringLiteral("Výtluk");
        insertDefects({a, b});
        std::unique_ptr<ReportDocument> doc = documentFrom(QStringLiteral(R"(<report>
          <data dataset="ZavadyQ">
            <masterData height="5">
              <field x="0" y="0" w="20" h="5" frame="all" stretch="band" expr="ZavadyQ.PORADI"/>
              <field x="20" y="0" w="30" h="5" frame="all" stretch="grow" expr="ZavadyQ.ZAVADA"/>
              <line x="50" y="0" w="0" h="5" stretch="band"/>
            </masterData>
          </data>
        </report>)"));
        doc->layoutAll();
        const QList<ReportPages::Item> items = doc->pageItems(0);
        // Three objects a row, two rows. The indices below rely on template order within each row.
        QCOMPARE(items.size(), 6);
        const QRectF number1 = items[0].rect, text1 = items[1].rect, line1 = items[2].rect;
        const QRectF number2 = items[3].rect, text2 = items[4].rect;
        QVERIFY2(text1.height() > 10, qPrintable(QString::number(text1.height())));
        // The number cell stretches with the band to the text cell's grown bottom.
        QCOMPARE(number1.bottom(), text1.bottom());
        QCOMPARE(line1.height(), text1.height());
        QCOMPARE(number2.top(), text1.bottom());
        // The short text fits one line and keeps the template's 5 mm.
        QCOMPARE(text2.height(), 5.0);
    }

    // Each master row is a week of Tyden. Its details are the protocols whose Tyden matches,
    // narrowed by the filter to the district of the current Okruh record. The protocol of district
    // 0999 in week 6 is dropped, so week 6 prints its empty band.
    void detailRowsFollowTheirMasterByKey()
    {
        insert(QStringLiteral("Okruh"), {QStringLiteral("OS"), QStringLiteral("OKRUH")},
               {{QStringLiteral("01"), QStringLiteral("0101")}});
        // The schedule is the workstation's own.
        localDb().exec(QStringLiteral("INSERT INTO Tyden (Okruh, Tyden) VALUES (?, 2), (?, 6), (?, 10)"),
                       {QStringLiteral("0101"), QStringLiteral("0101"), QStringLiteral("0101")});
        // Protocols of weeks 2 (two of them) and 10, one of another district in week 6.
        insertProtocol(QStringLiteral("1"), QStringLiteral("01"), QDate(2024, 1, 8), QStringLiteral("0101"));
        insertProtocol(QStringLiteral("2"), QStringLiteral("01"), QDate(2024, 1, 9), QStringLiteral("0101"));
        insertProtocol(QStringLiteral("3"), QStringLiteral("01"), QDate(2024, 3, 5), QStringLiteral("0101"));
        insertProtocol(QStringLiteral("4"), QStringLiteral("01"), QDate(2024, 2, 5), QStringLiteral("0999"));
        // The tables are refreshed or opened after the inserts and before the document is built.
        // OkruhTable is put on its first record, the 0101 district the filter compares against.
        dm->OkruhTable.refresh();
        dm->OkruhTable.first();
        dm->TydenTable.open();
        dm->ProtokolTable.refresh();
        auto doc = std::make_unique<ReportDocument>(
            ReportTemplate::parse(QByteArrayLiteral(R"(<report>
              <data dataset="Tyden">
                <masterData height="5"><text x="0" y="0" w="30" h="5">TÝDEN [Tyden.Tyden]</text></masterData>
                <detail dataset="Protokol" key="Protokol.Tyden" masterKey="Tyden.Tyden" filter="Protokol.OKRUH = Okruh.OKRUH">
                  <detailData height="5"><text x="10" y="0" w="30" h="5">[LINE]. protokol [Protokol.CISLO]</text></detailData>
                  <footer height="5"><text x="10" y="0" w="30" h="5">v týdnu [COUNT()]</text></footer>
                  <empty height="5"><text x="10" y="0" w="30" h="5">bez prohlídky</text></empty>
                </detail>
                <footer height="5"><text x="0" y="0" w="80" h="5">[COUNT()] týdnů, [COUNT(Protokol)] protokolů</text></footer>
              </data>
            </report>)"),
                                  QStringLiteral("harmonogram.frf")),
            catalogue->reportSources(QStringLiteral("Protokol"), &dm->ProtokolTable));
        doc->layoutAll();
        // [LINE] restarts at 1 under each week, and the detail footer's COUNT() counts that week's
        // protocols only. The report footer gives 3 weeks and 3 protocols, without the
        // filtered-out one.
        QCOMPARE(pageTexts(*doc, 0),
                 (QStringList{QStringLiteral("TÝDEN 2"), QStringLiteral("1. protokol 1"),
                              QStringLiteral("2. protokol 2"), QStringLiteral("v týdnu 2"),
                              QStringLiteral("TÝDEN 6"), QStringLiteral("bez prohlídky"),
                              QStringLiteral("TÝDEN 10"), QStringLiteral("1. protokol 3"),
                              QStringLiteral("v týdnu 1"), QStringLiteral("3 týdnů, 3 protokolů")}));
    }

    // With 120 rows, layoutPages(1) lays out only the first page. The total page count is still
    // unknown there and prints as an ellipsis.
    void firstPageBeforeTheRest()
    {
        insertDistricts({{QStringLiteral("0101"), 120}});
        std::unique_ptr<ReportDocument> doc = documentFrom(QString::fromUtf8(GroupedList));
        doc->layoutPages(1);
        QCOMPARE(doc->pageCount(), 1);
        QVERIFY(!doc->isComplete());
        // The number of pages is not known yet.
        QVERIFY(pageTexts(*doc, 0).last().startsWith(QStringLiteral("PATA 1 / …")));
        // Finishing the layout rewrites the first page's footer with the real page count.
        doc->layoutAll();
        QVERIFY(doc->isComplete());
        const int pages = doc->pageCount();
        // 120 rows at no more than 23 rows a page (25 bands minus column headings and group
        // heading) need at least 6 pages, so 5 is a safe floor.
        QVERIFY(pages >= 5);
        QVERIFY(pageTexts(*doc, 0).last().startsWith(QStringLiteral("PATA 1 / %1:").arg(pages)));
    }

    void otherPaperLaysOutAgain()
    {
        insertDistricts({{QStringLiteral("0101"), 60}});
        std::unique_ptr<ReportDocument> doc = documentFrom(QString::fromUtf8(GroupedList));
        doc->layoutAll();
        const int portrait = doc->pageCount();
        // The page setup is copied, changed and set back; the next layoutAll lays the same data
        // out on landscape paper.
        PageSetup landscape = doc->pageSetup();
        landscape.orientation = QPageLayout::Landscape;
        doc->setPageSetup(landscape);
        doc->layoutAll();
        // Landscape leaves 210 − 20 − 20 = 170 mm of body instead of 257, so 60 rows need more
        // pages.
        QVERIFY2(doc->pageCount() > portrait,
                 qPrintable(QStringLiteral("%1 %2").arg(portrait).arg(doc->pageCount())));
        // toSize truncates to whole millimetres: width 297, height 210.
        QCOMPARE(doc->pageSizeMm().toSize(), QSize(297, 210));
        for (int p = 0; p < doc->pageCount(); ++p)
            for (const ReportPages::Item &it : doc->pageItems(p))
                QVERIFY(it.rect.bottom() <= 200.01);
        QVERIFY(pageTexts(*doc, doc->pageCount() - 1).contains(QStringLiteral("CELKEM 60")));
    }

    // Around every size that fills a page exactly, a heading or a footer would land at the foot of a page
    // or alone at the top of the next: headings go on with their first row, footers with the last rows.
    void nothingStandsAloneAtAPageBreak_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        // One district fills a page exactly at 21 rows: SLOUPCE, heading, 21 rows, footer and
        // CELKEM make 25 bands. Sizes 19 to 26 step across that point, with and without a second
        // small district after it.
        for (int first = 19; first <= 26; ++first) {
            QTest::addRow("one district of %d", first) << first << 0;
            QTest::addRow("%d then 3", first) << first << 3;
        }
        // 46 and 47 rows reach the second page's fill: 23 rows on each page under SLOUPCE and the
        // heading. The second district then follows right at the break.
        QTest::addRow("46 then 1") << 46 << 1;
        QTest::addRow("47 then 2") << 47 << 2;
    }

    void nothingStandsAloneAtAPageBreak()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        // A second count of 0 means a single district.
        QList<QPair<QString, int>> districts = {{QStringLiteral("0101"), first}};
        if (second > 0)
            districts.append({QStringLiteral("0102"), second});
        insertDistricts(districts);
        std::unique_ptr<ReportDocument> doc = documentFrom(QString::fromUtf8(GroupedList));
        doc->layoutAll();
        QStringList rows;
        for (int p = 0; p < doc->pageCount(); ++p) {
            const QList<PageItem> items = itemsOf(*doc, p);
            // The page number, counting from 1, prefixes each failure message, followed by the
            // page's texts.
            const QString where = QStringLiteral("strana %1: ").arg(p + 1);
            QStringList rowsHere;
            for (const PageItem &it : items)
                if (it.origin == ItemStyle::Origin::Data)
                    rowsHere << it.text;
            rows << rowsHere;
            // Every heading on the page has a row of its own under it.
            for (int i = 0; i < items.size(); ++i) {
                const PageItem &it = items[i];
                // Column headings need at least one row on the same page.
                if (it.text == QLatin1String("SLOUPCE"))
                    QVERIFY2(!rowsHere.isEmpty(),
                             qPrintable(where + pageTexts(*doc, p).join(QLatin1Char('|'))));
                if (it.text.startsWith(QLatin1String("OKRUH "))) {
                    // "OKRUH " is six characters; the rest is the district code, which each of its
                    // rows' section names starts with.
                    const QString okruh = it.text.mid(6);
                    bool rowFollows = false;
                    for (int j = i + 1; j < items.size(); ++j)
                        if (items[j].origin == ItemStyle::Origin::Data && items[j].text.startsWith(okruh))
                            rowFollows = true;
                    QVERIFY2(rowFollows, qPrintable(where + pageTexts(*doc, p).join(QLatin1Char('|'))));
                }
                // A footer shares its page with rows it counts.
                if (it.text.startsWith(QLatin1String("SOUČET "))) {
                    // "SOUČET " is seven characters, followed by the four-character district code.
                    const QString okruh = it.text.mid(7, 4);
                    QVERIFY2(std::any_of(rowsHere.begin(), rowsHere.end(),
                                         [&](const QString &r) { return r.startsWith(okruh); }),
                             qPrintable(where + pageTexts(*doc, p).join(QLatin1Char('|'))));
                }
                if (it.text.startsWith(QLatin1String("CELKEM ")))
                    QVERIFY2(!rowsHere.isEmpty(),
                             qPrintable(where + pageTexts(*doc, p).join(QLatin1Char('|'))));
                if (it.origin != ItemStyle::Origin::Page)
                    QVERIFY2(it.rect.bottom() <= 277.01, qPrintable(where + it.text));
            }
        }
        // No row lost or doubled on the way.
        QCOMPARE(rows.size(), first + second);
        QCOMPARE(rows.removeDuplicates(), 0);
        QVERIFY(
            pageTexts(*doc, doc->pageCount() - 1).contains(QStringLiteral("CELKEM %1").arg(first + second)));
    }

    // A title long enough to wrap pushes the line under it, and the rows, down.
    void wrappedTitleMovesWhatIsUnderIt()
    {
        insertDistricts({{QStringLiteral("0101"), 2}});
        setTitles(
            QStringLiteral("T5 - Seznam neodstraněných závad na silnicích I. třídy: dlouhý název, který se "
                           "na jeden řádek nevejde a zalomí se"),
            QStringLiteral("AND (Druh='01')"));
        std::unique_ptr<ReportDocument> doc = documentFrom(QStringLiteral(R"(<report>
          <reportTitle height="16">
            <text x="0" y="1" w="80" h="7" size="13" stretch="grow">[PARAM.Tisk]</text>
            <text x="0" y="8.5" w="80" h="5">[PARAM.Nazev]</text>
            <text x="90" y="8.5" w="40" h="5">VEDLE</text>
          </reportTitle>
          <data dataset="ZavadyQ">
            <masterData height="5"><field x="0" y="0" w="50" h="5" expr="ZavadyQ.USEK"/></masterData>
          </data>
        </report>)"));
        doc->layoutAll();
        // A rectangle stays null when its text is not found, and the checks below then fail.
        QRectF title, nazev, beside, row;
        for (const ReportPages::Item &it : doc->pageItems(0)) {
            if (it.text.startsWith(QLatin1String("T5")))
                title = it.rect;
            else if (it.text.startsWith(QLatin1String("AND")))
                nazev = it.rect;
            else if (it.text == QLatin1String("VEDLE"))
                beside = it.rect;
            else if (it.text == QLatin1String("0101-01"))
                row = it.rect;
        }
        QVERIFY2(title.height() > 10, qPrintable(QString::number(title.height())));
        QVERIFY2(nazev.top() >= title.bottom() - 0.01,
                 qPrintable(QStringLiteral("%1 < %2").arg(nazev.top()).arg(title.bottom())));
        // In the template the title ends at 1 + 7 = 8 mm and the subtitle starts at 8.5 mm. The
        // 0.5 mm gap must survive the title's growth.
        QCOMPARE(nazev.top() - title.bottom(), 8.5 - 8.0); // the gap of the template stays
        QVERIFY(row.top() >= nazev.bottom() - 0.01);
        // What lies beside the title keeps its place.
        QCOMPARE(beside.top(), 10.0 + 8.5);
    }

    // The page is painted in batches (texts by font and line, frames merged into long rules); every text
    // and every frame side must still land where its item is, and nothing anywhere else.
    void paintedPageShowsEachItemInItsPlace()
    {
        Defect longOne;
        longOne.poradi = 2;
        longOne.zavada = QStringLiteral("Velmi dlouhý popis závady, který se do buňky nevejde a zalomí se");
        Defect shortOne;
        shortOne.zavada = QStringLiteral("Výtluk");
        insertDefects({shortOne, longOne});
        std::unique_ptr<ReportDocument> doc = documentFrom(QStringLiteral(R"(<report>
          <page size="A4" left="10" top="10" right="10" bottom="10"/>
          <data dataset="ZavadyQ">
            <header height="8">
              <text x="0" y="0" w="30" h="8" frame="all" align="center" valign="center" fill="#e0e0e0">Číslo</text>
              <text x="30" y="0" w="60" h="8" frame="all" align="center" valign="center" fill="#e0e0e0">Místo</text>
            </header>
            <masterData height="6">
              <field x="0" y="0" w="30" h="6" frame="all" align="right" stretch="band" expr="ZavadyQ.PORADI"/>
              <field x="30" y="0" w="60" h="6" frame="left right bottom" stretch="grow" expr="ZavadyQ.ZAVADA"/>
              <checkbox x="90" y="0" w="10" h="6" expr="ZavadyQ.ODSTRANENO"/>
              <line x="100" y="3" w="20" h="0" lineWidth="0.3"/>
              <text x="130" y="0" w="20" h="6" frame="all" stretch="band">KONEC</text>
            </masterData>
          </data>
        </report>)"));
        doc->layoutAll();
        // At 8 pixels a millimetre, the A4 image is 1680 × 2376 pixels and one millimetre is 8
        // pixels in every check below.
        constexpr double Px = 8; // pixels a millimetre
        QImage image(QSize(210 * Px, 297 * Px), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.scale(Px, Px);
            doc->paintPage(painter, 0);
        }
        // Looks at the 3 × 3 pixels around a point given in millimetres. A rule drawn a pixel off
        // by rounding still counts as dark.
        auto dark = [&](double xMm, double yMm) {
            const int x = qRound(xMm * Px), y = qRound(yMm * Px);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (image.rect().contains(x + dx, y + dy) && qGray(image.pixel(x + dx, y + dy)) < 140)
                        return true;
            return false;
        };
        QList<QRectF> allowed;
        int texts = 0;
        for (const ReportPages::Item &it : doc->pageItems(0)) {
            const QRectF r = it.rect;
            // Each item's rectangle, widened by 0.5 mm (4 pixels) on every side for line width and
            // anti-aliasing, is where ink may appear.
            allowed << r.adjusted(-0.5, -0.5, 0.5, 0.5);
            const ObjectLook &look = it.style->look;
            // Only framed text items are checked side by side; each side is sampled at its middle,
            // the top and bottom ones 1 mm right of the centre.
            if (it.style->kind == ItemStyle::Kind::Text && look.frame != 0) {
                const QString what = it.text + QStringLiteral(" @%1,%2").arg(r.left()).arg(r.top());
                if (look.frame & ObjectLook::Left)
                    QVERIFY2(dark(r.left(), r.center().y()), qPrintable(what));
                if (look.frame & ObjectLook::Right)
                    QVERIFY2(dark(r.right(), r.center().y()), qPrintable(what));
                if (look.frame & ObjectLook::Top)
                    QVERIFY2(dark(r.center().x() + 1, r.top()), qPrintable(what));
                if (look.frame & ObjectLook::Bottom)
                    QVERIFY2(dark(r.center().x() + 1, r.bottom()), qPrintable(what));
            }
            // Checkboxes, lines and empty texts have no glyphs to find, so only text with content
            // is counted and searched for ink.
            if (it.style->kind != ItemStyle::Kind::Text || it.text.isEmpty())
                continue;
            ++texts;
            // Ink inside the box, on the side the text is aligned to.
            const QRect box =
                QRectF(r.left() * Px + 2, r.top() * Px + 2, r.width() * Px - 4, r.height() * Px - 4).toRect();
            // The leftmost and rightmost dark columns inside the box. Right stays −1 when the box
            // holds no ink.
            int left = INT_MAX, right = -1;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    if (qGray(image.pixel(x, y)) < 100) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            QVERIFY2(right >= 0, qPrintable(it.text));
            // Right-aligned ink must end within 2 mm of the box's right edge. Centred ink must
            // have margins that differ by less than 1 mm. Any other ink must start within 2 mm of
            // the left edge.
            if (look.align & Qt::AlignRight)
                QVERIFY2(box.right() - right < 2 * Px, qPrintable(it.text));
            else if (look.align & Qt::AlignHCenter)
                QVERIFY2(qAbs((left - box.left()) - (box.right() - right)) < Px, qPrintable(it.text));
            else
                QVERIFY2(left - box.left() < 2 * Px, qPrintable(it.text));
        }
        // Two header cells and three text cells in each of the two rows (number, description,
        // KONEC) make 8.
        QCOMPARE(texts, 8);
        // No ink outside the items.
        int stray = 0;
        // Every second pixel in both directions is sampled. The threshold of 200 also catches
        // light grey, such as a fill.
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                if (qGray(image.pixel(x, y)) < 200 &&
                    std::none_of(allowed.begin(), allowed.end(),
                                 [&](const QRectF &a) { return a.contains(QPointF(x / Px, y / Px)); }))
                    ++stray;
        QCOMPARE(stray, 0);
    }

    void displayListStaysSmall()
    {
        insertDistricts({{QStringLiteral("0101"), 500}});
        std::unique_ptr<ReportDocument> doc = documentFrom(QString::fromUtf8(GroupedList));
        doc->layoutAll();
        qsizetype items = 0;
        // The item count is summed over all pages of the 500-row layout and used as the scale of
        // the memory bound below.
        for (int p = 0; p < doc->pageCount(); ++p)
            items += doc->pageItems(p).size();
        // Sixteen bytes an item and two a character of text, with a little room for the page records.
        QVERIFY2(doc->layoutBytes() < items * 16 + items * 2 * 30 + doc->pageCount() * 128,
                 qPrintable(QString::number(doc->layoutBytes())));
    }
};

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
