// The recount of every protocol's PZ and PN: which defects belong to which protocol, and what it does
// on a file whose tables are not the program's.
#include "DataFixture.h"
#include "ProtocolCounts.h"
#include "Table.h"

#include <QtTest>

using namespace lerk;
using namespace lerk::test;

class TestProtocolCounts : public QObject
{
    Q_OBJECT

private slots:
    void init() { f.setUp(false); }
    void cleanup() { f.tearDown(); }

    void onlyPnStale();
    void keyFieldsAreComparedOneByOne();
    void emptyKeyFieldMatchesEmptyText();
    void tableWithoutAColumnIsRefused_data();
    void tableWithoutAColumnIsRefused();

private:
    // Returns one "CISLO|OS|PZ|PN" line per protocol, sorted by CISLO and then OS.
    QStringList counts()
    {
        return rowsOf(QStringLiteral("SELECT CISLO, OS, PZ, PN FROM Protokol ORDER BY CISLO, OS"));
    }
    QStringList rowsOf(const QString &sql)
    {
        QSqlQuery q = f.db().exec(sql);
        QStringList out;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.value(i).isNull() ? QStringLiteral("∅") : q.value(i).toString());
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    DataFixture f;
};

void TestProtocolCounts::onlyPnStale()
{
    const QDate d(2008, 5, 3);
    f.insertProtocol(QStringLiteral("1"), QStringLiteral("01"), d, QStringLiteral("0105"), 3, 3);
    // Protocol 2 has one removed defect and already stores 1 and 0. Only protocol 1 is left to
    // change.
    f.insertProtocol(QStringLiteral("2"), QStringLiteral("01"), d, QStringLiteral("0105"), 1, 0);
    // The recount counts PN only for a false mark. Neither a true mark nor a missing one (the
    // QVariant()) adds to it.
    f.insertDefects(QStringLiteral("1"), QStringLiteral("01"), d, QStringLiteral("0105"),
                    {false, true, QVariant()});
    f.insertDefects(QStringLiteral("2"), QStringLiteral("01"), d, QStringLiteral("0105"), {true});
    // Protocol 1 has the right PZ; of its three defects one is removed and one has no mark, so PN is 1.
    QCOMPARE(recountAllProtocols(f.db()), 1);
    QCOMPARE(counts(), (QStringList{QStringLiteral("1|01|3|1"), QStringLiteral("2|01|1|0")}));
    // A second run finds nothing to change.
    QCOMPARE(recountAllProtocols(f.db()), 0);
}

void TestProtocolCounts::keyFieldsAreComparedOneByOne()
{
    // Joined with the unit separator, "1␟" + "2" and "1" + "␟2" would be one key.
    const QString sep(QChar(0x1f));
    const QDate d(2008, 5, 3);
    // Worked example: "1␟" + "2" and "1" + "␟2" both join to "1␟2". Only a field-by-field
    // comparison tells the two protocols apart.
    f.insertProtocol(QStringLiteral("1") + sep, QStringLiteral("2"), d, QStringLiteral("0105"), 0, 0);
    f.insertProtocol(QStringLiteral("1"), sep + QStringLiteral("2"), d, QStringLiteral("0105"), 0, 0);
    // Both defects belong only to the protocol whose CISLO is two characters long.
    f.insertDefects(QStringLiteral("1") + sep, QStringLiteral("2"), d, QStringLiteral("0105"),
                    {false, false});
    QCOMPARE(recountAllProtocols(f.db()), 1);
    // Rows are sorted by the length of CISLO. The first line is the protocol "1"/"␟2", with no
    // defects. The second is "1␟"/"2", with both defects counted in PZ and PN.
    QCOMPARE(rowsOf(QStringLiteral("SELECT length(CISLO), length(OS), PZ, PN FROM Protokol ORDER BY 1")),
             (QStringList{QStringLiteral("1|2|0|0"), QStringLiteral("2|1|2|2")}));
}

void TestProtocolCounts::emptyKeyFieldMatchesEmptyText()
{
    const QDate d(2008, 5, 3);
    // OKRUH is left out of this insert, while the defect's OKRUH is an empty string. The recount
    // must still pair them and give 1 and 1.
    f.insert(QStringLiteral("Protokol"),
             {QStringLiteral("CISLO"), QStringLiteral("OS"), QStringLiteral("DATUM")},
             {{"1", "01", d}}); // OKRUH empty
    f.insertDefects(QStringLiteral("1"), QStringLiteral("01"), d, QString(""), {false});
    QCOMPARE(recountAllProtocols(f.db()), 1);
    QCOMPARE(counts(), QStringList{QStringLiteral("1|01|1|1")});
}

void TestProtocolCounts::tableWithoutAColumnIsRefused_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    // Each row takes away one column that the recount reads: the removal mark, a key field, or a
    // count it writes.
    QTest::newRow("defects without the removal mark") << "Zavady"
                                                      << "ODSTRANENO";
    QTest::newRow("defects without the protocol number") << "Zavady"
                                                         << "CISLO";
    QTest::newRow("protocols without PN") << "Protokol"
                                          << "PN";
}

void TestProtocolCounts::tableWithoutAColumnIsRefused()
{
    QFETCH(QString, table);
    QFETCH(QString, column);

    const QDate d(2008, 5, 3);
    // The table as an older or damaged file has it: the program's definition less one column.
    TableDef def = schema::table(table);
    // Indexes that use the column are removed along with it, so the reduced definition names no
    // field that is gone.
    def.indexes.removeIf([&](const IndexDef &i) { return i.fields.contains(column); });
    def.fields.removeIf([&](const FieldDef &fd) { return fd.name == column; });
    // The table is replaced by one built from the reduced definition.
    f.db().dropTable(table);
    f.db().createTable(def);
    QStringList protocolFields{QStringLiteral("CISLO"), QStringLiteral("OS"), QStringLiteral("DATUM"),
                               QStringLiteral("OKRUH"), QStringLiteral("PZ"), QStringLiteral("PN")};
    QStringList defectFields{QStringLiteral("CISLO"), QStringLiteral("OS"), QStringLiteral("DATUM"),
                             QStringLiteral("OKRUH"), QStringLiteral("ODSTRANENO")};
    (table == QLatin1String("Zavady") ? defectFields : protocolFields).removeAll(column);
    // Picks the values of the named fields out of a full row given in full-field order. For
    // example, without PN, the protocol row keeps "1", "01", the date, "0105" and 2.
    auto row = [&](const QStringList &fields, const QVariantList &all, const QStringList &allFields) {
        QVariantList out;
        for (const QString &fd : fields)
            out << all.at(allFields.indexOf(fd));
        return out;
    };
    const QStringList allProtocol{QStringLiteral("CISLO"), QStringLiteral("OS"), QStringLiteral("DATUM"),
                                  QStringLiteral("OKRUH"), QStringLiteral("PZ"), QStringLiteral("PN")};
    const QStringList allDefect{QStringLiteral("CISLO"), QStringLiteral("OS"), QStringLiteral("DATUM"),
                                QStringLiteral("OKRUH"), QStringLiteral("ODSTRANENO")};
    f.insert(QStringLiteral("Protokol"), protocolFields,
             {row(protocolFields, {"1", "01", d, "0105", 2, 1}, allProtocol)});
    f.insert(QStringLiteral("Zavady"), defectFields,
             {row(defectFields, {"1", "01", d, "0105", false}, allDefect),
              row(defectFields, {"1", "01", d, "0105", true}, allDefect)});
    // This snapshot shows whether a refused recount changed any protocol.
    const QStringList before = rowsOf(QStringLiteral("SELECT * FROM Protokol"));

    for (const bool expected : {true, false}) {
        // Refused by the engine's check of the expected definitions, and by the recount's own when the
        // engine was not told what to expect.
        f.db().setExpectedTables(expected ? schema::sharedTables() : QList<TableDef>{});
        try {
            recountAllProtocols(f.db());
            QFAIL("the recount ran on a table without a column it reads");
        } catch (const EngineError &e) {
            QCOMPARE(e.code(), ErrorCode::SchemaMismatch);
            // The message must name the table in double quotes, and must name the column.
            QVERIFY2(e.message().contains(QLatin1Char('"') + table + QLatin1Char('"')),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains(column), qPrintable(e.message()));
        }
        // Each refusal leaves the protocols exactly as they were.
        QCOMPARE(rowsOf(QStringLiteral("SELECT * FROM Protokol")), before);
    }

    // A cursor on the table is refused the same way.
    f.db().setExpectedTables(schema::sharedTables());
    // Opening a cursor on the reduced table fails with SchemaMismatch and leaves the cursor
    // inactive.
    Table t(*f.session, DataAlias, table);
    QCOMPARE(DataFixture::errorCode([&] { t.open(); }), ErrorCode::SchemaMismatch);
    QVERIFY(!t.isActive());
}

QTEST_GUILESS_MAIN(TestProtocolCounts)
#include "tst_protocolcounts.moc"
