// The entry window's steps without widgets: the print filter with values that carry quotes, the section
// filter, the recount of every protocol limited to what the protocol table shows, and the periodic save
// leaving a refused record in editing.

#include "Formats.h"
#include "ProtocolEntryOps.h"
#include "RecordingFixture.h"

using namespace lerk;
using namespace lerk::test;

class tst_EntryOps : public QObject
{
    Q_OBJECT

    RecordingFixture f;

private slots:
    void cleanup() { f.tearDownRegister(); }

    void printFilter_data()
    {
        QTest::addColumn<QString>("cislo");
        QTest::addColumn<QString>("filter");
        QTest::newRow("plain") << "12"
                               << "Cislo='12' AND OS='01' AND OKRUH='0105' AND Datum='3.5.2008'";
        QTest::newRow("quote in the number")
            << "1'2"
            << "Cislo='1''2' AND OS='01' AND OKRUH='0105' AND Datum='3.5.2008'";
        QTest::newRow("a number that tries to close the literal")
            << "x' OR OS<>'"
            << "Cislo='x'' OR OS<>''' AND OS='01' AND OKRUH='0105' AND Datum='3.5.2008'";
    }

    void printFilter()
    {
        QFETCH(QString, cislo);
        QFETCH(QString, filter);
        Formats formats;
        QCOMPARE(ProtocolEntryOps::printFilter(cislo, QStringLiteral("01"), QStringLiteral("0105"),
                                               QDate(2008, 5, 3), formats),
                 filter);
        QCOMPARE(ProtocolEntryOps::sectionFilter(QStringLiteral("01'5")), QStringLiteral("Okruh='01''5'"));
    }

    // A protocol whose number holds a quote prints its own defects and no other's.
    void printFilterSelectsTheProtocol()
    {
        f.setUpRegister();
        const QString odd = QStringLiteral("1'2");
        f.insertProtocol(odd, "01", RecordingFixture::day(3, 5), "0105", 1, 1);
        f.insertDefect(odd, "01", RecordingFixture::day(3, 5), "0105", 3, 9.0, false);
        Query &q = f.dm->ZavadyQuery;
        q.setFilter(ProtocolEntryOps::printFilter(odd, QStringLiteral("01"), QStringLiteral("0105"),
                                                  RecordingFixture::day(3, 5), f.session->formats()));
        q.setFiltered(true);
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.fieldByName(QStringLiteral("KM")).asFloat(), 9.0);
    }

    void recountLimitedToTheFilter()
    {
        f.setUpRegister();
        f.db().exec(QStringLiteral("UPDATE Protokol SET PZ = 9, PN = 9"));
        f.db().notifyChanged(QStringLiteral("Protokol"));
        Table &p = f.dm->ProtokolTable;
        p.open();
        p.setFilter(QStringLiteral("OS='02'"));
        p.setFiltered(true);
        QVERIFY(ProtocolEntryOps::recountAll(*f.dm, f.ui, true, [] { return true; }));
        QCOMPARE(f.ui.beeps, 3);
        QCOMPARE(f.count(QStringLiteral("Protokol"), QStringLiteral("PZ = 9 AND PN = 9")), 2);
        QCOMPARE(f.count(QStringLiteral("Protokol"), QStringLiteral("CISLO='20' AND PZ = 2 AND PN = 2")), 1);
        // Not allowed to recount: nothing changes, the walk still ends on the last protocol with beeps.
        p.setFiltered(false);
        f.ui.beeps = 0;
        QVERIFY(ProtocolEntryOps::recountAll(*f.dm, f.ui, false, [] { return true; }));
        QCOMPARE(f.ui.beeps, 3);
        QCOMPARE(p.recNo(), 3);
        QCOMPARE(f.count(QStringLiteral("Protokol"), QStringLiteral("PZ = 9 AND PN = 9")), 2);
    }

    // A refused post keeps its table in editing and unread; the other table is saved.
    void saveKeepsRefusedRecord()
    {
        f.setUpRegister();
        Table &p = f.dm->ProtokolTable;
        p.open();
        f.dm->ZavadyTable.open();
        p.last();
        p.edit();
        p.fieldByName(QStringLiteral("JMENO")).setValue(QStringLiteral("Rozepsáno"));
        f.insertProtocol("40", "02", RecordingFixture::day(1, 6), "0201", 0, 0);
        const bool saved = ProtocolEntryOps::saveTables(
            *f.dm, [] { return true; }, [] { return false; });
        QVERIFY(!saved);
        QCOMPARE(p.state(), DataSetState::Edit);
        QCOMPARE(p.fieldByName(QStringLiteral("JMENO")).asString(), QStringLiteral("Rozepsáno"));
        QVERIFY(ProtocolEntryOps::saveTables(
            *f.dm, [] { return true; },
            [&p] {
                p.post();
                return true;
            }));
        QCOMPARE(p.recordCount(), 4);
        QCOMPARE(f.value(QStringLiteral("SELECT JMENO FROM Protokol WHERE CISLO='20'")).toString(),
                 QStringLiteral("Rozepsáno"));
    }
};

QTEST_MAIN(tst_EntryOps)
#include "tst_entryops.moc"
