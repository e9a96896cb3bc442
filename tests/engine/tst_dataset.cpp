// Cursor semantics, events and errors of tables as the windows use them.
#include "DataSetFixture.h"
#include "DataSetSummary.h"
#include "Database.h"
#include "Query.h"
#include "Session.h"
#include "Table.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace lerk;

using namespace lerk::test;

namespace {

// Protocols with their defects linked by the protocol key, both open.
struct LinkedProtocols
{
    // Sets both orders before opening, opens the master before the detail is linked to it, and
    // opens the detail last. The detail is ordered by the four link fields and then IN. Callers
    // choose the master's order: either the full four-field key or CISLO alone.
    LinkedProtocols(Fixture &f, const QString &masterOrder)
        : master(*f.session, QStringLiteral("DevaReru"), QStringLiteral("Protokol")),
          detail(*f.session, QStringLiteral("DevaReru"), QStringLiteral("Zavady"))
    {
        master.setIndexFieldNames(masterOrder);
        detail.setIndexFieldNames(QStringLiteral("CISLO;OS;DATUM;OKRUH;IN"));
        master.open();
        detail.setMasterSource(&master, QStringLiteral("CISLO;OS;DATUM;OKRUH"));
        detail.open();
    }
    // Its current record decides which defects the detail shows.
    Table master;
    // Shows only the defects whose CISLO, OS, DATUM and OKRUH equal those of the master's current
    // record.
    Table detail;
};

} // namespace

// Each private slot is one QtTest case, and each case builds its own Fixture with the rows it
// needs.
class TestDataSet : public QObject
{
    Q_OBJECT

private slots:
    void navigationAndStates();
    void orderByFieldListAndIndex();
    void bookmarksAndLocate();
    void insertTakesItsPlaceInTheOrder();
    void textIsCutToFieldSize();
    void fieldChangeEventOrder();
    // QtTest runs postErrorAnswers once for each row this data slot adds, and the other _data
    // slots pair with their cases the same way.
    void postErrorAnswers_data();
    void postErrorAnswers();
    void deleteErrorCascadeIsAllOrNothing();
    void masterLinkIsARange();
    void masterKeyChangeCarriesDetails();
    void refusedDetailPostReachesTheMastersCaller();
    void newDetailNeedsAStoredMaster_data();
    void newDetailNeedsAStoredMaster();
    void failedDetailReadIsReportedNotThrown();
    void staleRowIsRefused();
    void readOnlyTableRefusesEdits();
    void filterSwitchAndMalformedFilter();
    void boundingFilterRefusesRecordsOutside_data();
    void boundingFilterRefusesRecordsOutside();
    void lookupAndCalculatedFields();
    void emptyTableAndRefreshSeeOthersWrites();
    void viewNarrowsAndReordersWithoutTouchingTheFilter();
};

// Walks three protocols, CISLO 1 to 3, in full key order. The cursor stops at both ends instead of
// leaving the set, edit followed by cancel restores the stored value, and an assignment in Browse
// is refused.
void TestDataSet::navigationAndStates()
{
    Fixture f;
    for (int i = 1; i <= 3; ++i)
        f.addProtokol(QString::number(i), QStringLiteral("01"), May3, QStringLiteral("0105"));
    // The table here, and a field below, are named in lower case, and both still resolve.
    Table t(*f.session, QStringLiteral("DevaReru"), QStringLiteral("protokol"));
    t.setIndexFieldNames(QStringLiteral("CISLO;OS;DATUM;OKRUH"));
    QCOMPARE(t.state(), DataSetState::Inactive);
    t.open();
    QCOMPARE(t.state(), DataSetState::Browse);
    QCOMPARE(t.recordCount(), 3);
    // Right after open the cursor is on the first record, and bof is already true without any
    // prior.
    QVERIFY(t.bof());
    QCOMPARE(t.fieldByName(QStringLiteral("cislo")).asString(), QStringLiteral("1"));
    t.next();
    t.next();
    QCOMPARE(t.recNo(), 3);
    QVERIFY(!t.eof());
    // A next on the last record sets eof but does not move, so recNo stays 3.
    t.next();
    QVERIFY(t.eof());
    QCOMPARE(t.recNo(), 3);
    t.first();
    // A prior on the first record likewise only sets bof.
    t.prior();
    QVERIFY(t.bof());

    t.edit();
    QCOMPARE(t.state(), DataSetState::Edit);
    t.fieldByName(QStringLiteral("JMENO")).setValue(QStringLiteral("Novák"));
    // cancel discards the unposted assignment, so the field reads as the fixture stored it, which
    // is null.
    t.cancel();
    QCOMPARE(t.state(), DataSetState::Browse);
    QVERIFY(t.fieldByName(QStringLiteral("JMENO")).isNull());

    // Moving while editing posts the record.
    t.edit();
    t.fieldByName(QStringLiteral("JMENO")).setValue(QStringLiteral("Dvořák"));
    // The pending edit is posted before the cursor moves to the second record; first then reads
    // the stored value back.
    t.next();
    QCOMPARE(t.state(), DataSetState::Browse);
    t.first();
    QCOMPARE(t.fieldByName(QStringLiteral("JMENO")).asString(), QStringLiteral("Dvořák"));

    // Assigning in browse state is refused with a Czech message.
    try {
        // setValue in Browse throws instead of starting an edit implicitly.
        t.fieldByName(QStringLiteral("JMENO")).setValue(QStringLiteral("x"));
        QFAIL("assignment in browse state accepted");
    } catch (const EngineError &e) {
        QCOMPARE(e.code(), ErrorCode::WrongState);
    }
    t.close();
    QCOMPARE(t.state(), DataSetState::Inactive);
}

// Three rows whose OS and CISLO disagree in order: (OS 01, CISLO 2), (02, 1) and (01, 3). A
// field-list order and the named index Klic put them in different sequences.
void TestDataSet::orderByFieldListAndIndex()
{
    Fixture f;
    f.addProtokol(QStringLiteral("2"), QStringLiteral("01"), May3, QStringLiteral("0105"));
    f.addProtokol(QStringLiteral("1"), QStringLiteral("02"), May3, QStringLiteral("0105"));
    f.addProtokol(QStringLiteral("3"), QStringLiteral("01"), May3.addDays(1), QStringLiteral("0105"));
    Table t(*f.session, QStringLiteral("DevaReru"), QStringLiteral("Protokol"));
    t.setIndexFieldNames(QStringLiteral("OS;CISLO"));
    t.open();
    QStringList seen;
    for (t.first(); !t.eof(); t.next())
        seen << t.fieldByName(QStringLiteral("OS")).asString() +
                    t.fieldByName(QStringLiteral("CISLO")).asString();
    // Each entry is OS followed by CISLO, so 012 is OS 01 with CISLO 2.
    QCOMPARE(seen, (QStringList{QStringLiteral("012"), QStringLiteral("013"), QStringLiteral("021")}));
    // Switching to the named index reorders the open set: first lands on CISLO 1, which sorted
    // last under OS;CISLO.
    t.setIndexName(QStringLiteral("Klic"));
    t.first();
    QCOMPARE(t.fieldByName(QStringLiteral("CISLO")).asString(), QStringLiteral("1"));
    // findKey moves to the match on success; CISLO 3 is the protocol with OS 01.
    QVERIFY(t.findKey({QStringLiteral("3")}));
    QCOMPARE(t.fieldByName(QStringLiteral("OS")).asString(), QStringLiteral("01"));
    // A missing key returns false instead of throwing.
    QVERIFY(!t.findKey({QStringLiteral("9")}));
}

// Five protocols with CISLO 1 to 5 in CISLO order, used for bookmarks, for locate and for a
// bookmark checked after a delete.
void TestDataSet::bookmarksAndLocate()
{
    Fixture f;
    for (int i = 1; i <= 5; ++i)
        f.addProtokol(QString::number(i), QStringLiteral("01"), May3, QStringLiteral("0105"));
    Table t(*f.session, QStringLiteral("DevaReru"), QStringLiteral("Protokol"));
    t.setIndexFieldNames(QStringLiteral("CISLO"));
    t.open();
    // From the first record, moveBy(3) lands on the fourth record, CISLO 4.
    t.moveBy(3);
    const auto mark = t.bookmark();
    t.first();
    t.gotoBookmark(mark);
    QCOMPARE(t.fieldByName(QStringLiteral("CISLO")).asString(), QStringLiteral("4"));
    // locate takes a semicolon list of fields and one value per field, here CISLO 2 and OS 01, and
    // leaves the cursor on the match.
    QVERIFY(t.locate(QStringLiteral("CISLO;OS"), {QStringLiteral("2"), QStringLiteral("01")}));
    QCOMPARE(t.recNo(), 2);
    // No match returns false instead of throwing.
    QVERIFY(!t.locate(QStringLiteral("CISLO"), {QStringLiteral("x")}));
    t.deleteRecord();
    // After the delete, the bookmark value 2 must be invalid; the value 999 is asked about instead
    // when the now-current record's own bookmark is 2.
    QVERIFY(
        !t.bookmarkValid(t.bookmark().toLongLong() == 2 ? QVariant(qlonglong(999)) : QVariant(qlonglong(2))));
}

// CISLO holds text and the order is by CISLO, so 20 falls between 10 and 30, even though the
// cursor was on the last record when insert began.
void TestDataSet::insertTakesItsPlaceInTheOrder()
{
    Fixture f;
    for (const char *c : {"10", "30", "50"})
        f.addProtokol(QString::fromLatin1(c), QStringLiteral("01"), May3, QStringLiteral("0105"));
    Table t(*f.session, QStringLiteral("DevaReru"), QStringLiteral("Protokol"));
    t.setIndexFieldNames(QStringLiteral("CISLO"));
    t.open();
    t.last();
    t.insert();
    QCOMPARE(t.state(), DataSetState::Insert);
    t.fieldByName(QStringLiteral("CISLO")).setValue(QStringLiteral("20"));
    t.fieldByName(QStringLiteral("OS")).setValue(QStringLiteral("01"));
    // setAsString parses day.month.year, and the result compares equal to May3.
    t.fieldByName(QStringLiteral("DATUM")).setAsString(QStringLiteral("3.5.2008"));
    t.post();
    QCOMPARE(t.recordCount(), 4);
    // The order is now 10, 20, 30, 50, so the posted record sits at position 2 and the cursor
    // follows it.
    QCOMPARE(t.recNo(), 2);
    QCOMPARE(t.fieldByName(QStringLiteral("DATUM")).asDate(), May3);
    // Editing the order field moves the record.
    t.edit();
    // Changing 20 to 60 gives the order 10, 30, 50, 60, so after the post the cursor follows the
    // record to position 4.
    t.fieldByName(QStringLiteral("CISLO")).setValue(QStringLiteral("60"));
    t.post();
    QCOMPARE(t.recNo(), 4);
    QStringList seen;
    for (t.first(); !t.eof(); t.next())
        seen << t.fieldByName(QStringLiteral("CISLO")).asString();
    QCOMPARE(seen, (QStringList{QStringLiteral("10"), QStringLiteral("30"), QStringLiteral("50"),
                                QStringLiteral("60")}));
}

// Assignments on an appended record are cut to the field's size. A date that does not exist is
// refused with the field named, and the record still posts.
void TestDataSet::textIsCutToFieldSize()
{
    Fixture f;
    Table t(*f.session, QStringLiteral("DevaReru"), QStringLiteral("Protokol"));
    // No order is set, and the table starts empty.
    t.open();
    t.append();
    t.fieldByName(QStringLiteral("CISLO")).setValue(QStringLiteral("1234567"));
    // Seven characters go in and five are kept, because CISLO is five characters wide.
    QCOMPARE(t.fieldByName(QStringLiteral("CISLO")).asString(), QStringLiteral("12345"));
    t.fieldByName(QStringLiteral("OS")).setValue(QStringLiteral("Č'Ř; DROP TABLE Protokol"));
    // OS keeps two characters, with Č counting as one. The quote and the semicolon are kept as
    // plain text, and the table still exists after the post.
    QCOMPARE(t.fieldByName(QStringLiteral("OS")).asString(), QStringLiteral("Č'"));
    try {
        // The 31st of February does not exist, so setAsString throws InvalidValue with a message
        // that names DATUM.
        t.fieldByName(QStringLiteral("DATUM")).setAsString(QStringLiteral("31.2.2008"));
        QFAIL("invalid date accepted");
    } catch (const EngineError &e) {
        QCOMPARE(e.code(), ErrorCode::InvalidValue);
        QVERIFY(e.message().contains(QStringLiteral("DATUM")));
    }
    // The refused date assignment does not block the post: the record is stored and the count is
    // 1.
    t.post();
    QVERIFY(f.db().hasTable(QStringLiteral("Protokol")));
    QCOMPARE(t.recordCount(), 1);
}

// Checks the order in which the validate, calculate and change handlers run for one assignment,
// including an assignment made from inside a change handler.
void TestDataSet::fieldChangeEventOrder()
{
    Fixture f;
    Table t(*f.session, QStringLiteral("DevaReru"), QStringLiteral("Zavady"));
    QStringList log;
    // The calculated field Rok is added before open and is filled only by onCalcFields, with
    // DATUM's year or null.
    t.addCalculatedField(QStringLiteral("Rok"), FieldType::Integer);
    t.onCalcFields = [&](DataSet &ds) {
        const QDate d = ds.fieldByName(QStringLiteral("DATUM")).asDate();
        ds.fieldByName(QStringLiteral("Rok")).setValue(d.isValid() ? QVariant(d.year()) : QVariant());
        log << QStringLiteral("calc");
    };
    // onValidate gets the value by reference and may replace it; a null becomes 1 January 2001.
    t.fieldByName(QStringLiteral("DATUM")).onValidate = [&](Field &, QVariant &v) {
        log << QStringLiteral("validate");
        if (v.isNull())
            v = QDate(2001, 1, 1);
    };
    t.fieldByName(QStringLiteral("DATUM")).onChange = [&](Field &fd) {
        // The change handler already sees the recomputed derived field.
        log << QStringLiteral("change:%1").arg(fd.dataSet().fieldByName(QStringLiteral("Rok")).asInteger());
        if (fd.dataSet().fieldByName(QStringLiteral("ZAVADA")).isNull())
            fd.dataSet().fieldByName(QStringLiteral("ZAVADA")).setValue(QStringLiteral("auto"));
    };
    t.fieldByName(QStringLiteral("ZAVADA")).onChange = [&](Field &) { log << QStringLiteral("zavada"); };
    t.open();
    t.append();
    // The log is cleared after append so that only the events caused by the DATUM assignment are
    // compared.
    log.clear();
    t.fieldByName(QStringLiteral("DATUM")).setValue(QDate(2008, 5, 3));
    // Assigning 3 May 2008 runs validate, then calc, then change, and the change handler sees Rok
    // 2008. That handler assigns ZAVADA, which has no validator, so calc and ZAVADA's change run
    // before DATUM's handler returns.
    QCOMPARE(log,
             (QStringList{QStringLiteral("validate"), QStringLiteral("calc"), QStringLiteral("change:2008"),
                          QStringLiteral("calc"), QStringLiteral("zavada")}));
    log.clear();
    // clear also goes through the validator, so the null becomes 1 January 2001, and that date is
    // stored.
    t.fieldByName(QStringLiteral("DATUM")).clear();
    QCOMPARE(t.fieldByName(QStringLiteral("DATUM")).asDate(), QDate(2001, 1, 1));
    QCOMPARE(log.first(), QStringLiteral("validate"));
}

// Fail ends in KeyViolation with one stored row. Abort ends in Aborted with one row. Retry, after
// the key is corrected, throws nothing and stores a second row. Codes are passed as int, so 0 can
// mean no error.
void TestDataSet::postErrorAnswers_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("expectedCode");
    QTest::addColumn<int>("rows");
    QTest::newRow("fail") << int(DataAction::Fail) << ErrorCode::KeyViolation << 1;
    QTest::newRow("abort") << int(DataAction::Abort) << ErrorCode::Aborted << 1;
    QTest::newRow("retry") << int(DataAction::Retry) << 0 << 2;
}

void TestDataSet::postErrorAnswers()
{
    QFETCH(int, answer);
    QFETCH(int, expectedCode);
    QFETCH(int, rows);
    Fixture f;
    f.addProtokol(QStringLiteral("1"), QStringLiteral("01"), May3, QStringLiteral("0105"));
    Table t(*f.session, QStringLiteral("DevaReru"), QStringLiteral("Protokol"));
    int calls = 0;
    // The handler sees the key violation, and its return value decides what post does next.
    t.onPostError = [&](DataSet &ds, const EngineError &e) {
        ++calls;
        // QCOMPARE returns from the enclosing function when it fails, so it is wrapped in a void
        // lambda that is called at once; the handler itself must return a DataAction.
        [&] { QCOMPARE(e.code(), ErrorCode::KeyViolation); }();
        // For Retry the handler changes CISLO to 2, so the second attempt no longer collides and
        // the handler is not called again.
        if (DataAction(answer) == DataAction::Retry)
            ds.fieldByName(QStringLiteral("CISLO")).setValue(QStringLiteral("2")); // corrected, then retried
        return DataAction(answer);
    };
    t.open();
    t.append();
    t.fieldByName(QStringLiteral("CISLO")).setValue(QStringLiteral("1"));
    t.fieldByName(QStringLiteral("OS")).setValue(QStringLiteral("01"));
    t.fieldByName(QStringLiteral("DATUM")).setValue(May3);
    t.fieldByName(QStringLiteral("OKRUH")).setValue(QStringLiteral("0105"));
    int code = 0;
    try {
        // The four key fields repeat protocol 1 exactly, so the first attempt violates the key.
        t.post();
    } catch (const EngineError &e) {
        code = e.code();
    }
    // The handler runs once in every row: Fail and Abort end the post, and the corrected retry
    // succeeds without another error.
    QCOMPARE(calls, 1);
    QCOMPARE(code, expectedCode);
    if (expectedCode != 0) {
        // The refused record stays in insert state with what was typed.
        QCOMPARE(t.state(), DataSetState::Insert);
        QCOMPARE(t.fieldByName(QStringLiteral("OKRUH")).asString(), QStringLiteral("0105"));
        t.cancel();
    }
    // refresh rereads the table, so the count reflects what was stored rather than the cursor's
    // pending row.
    t.refresh();
    QCOMPARE(t.recordCount(), rows);
}

// Protocol 1 has three defects and protocol 2 has one, four in all; under the CISLO order the
// cursor starts on protocol 1.
void TestDataSet::deleteErrorCascadeIsAllOrNothing()
{
    Fixture f;
    f.addProtokol(QStringLiteral("1"), QStringLiteral("01"), May3, QStringLiteral("0105"));
    f.addProtokol(QStringLiteral("2"), QStringLiteral("01"), May3, QStringLiteral("0105"));
    for (int i = 0; i < 3; ++i)
        f.addZavada(QStringLiteral("1"), QStringLiteral("01"), May3, QStringLiteral("0105"));
    f.addZavada(QStringLiteral("2"), QStringLiteral("01"), May3, QStringLiteral("0105"));
    Table t(*f.session, QStringLiteral("DevaReru"), QStringLiteral("Protokol"));
    t.setIndexFieldNames(QStringLiteral("CISLO"));
    t.open();
    // Counts defects directly in the database, bypassing any open table.
    auto zavadyCount = [&] {
        QSqlQuery q = f.db().exec(QStringLiteral("SELECT count(*) FROM Zavady"));
        q.next();
        return q.value(0).toInt();
    };

    // No handler: the engine's 9734 reaches the caller and nothing changes.
    try {
        t.deleteRecord();
        QFAIL("master with details deleted");
    } catch (const EngineError &e) {
        QCOMPARE(e.code(), ErrorCode::DetailRecordsExist);
    }
    // A handler that deletes the details and then gives up: its deletions are rolled back.
    t.onDeleteError = [&](DataSet &ds, const EngineError &) {
        f.db().exec(QStringLiteral("DELETE FROM Zavady WHERE CISLO = ?"),
                    {ds.fieldByName(QStringLiteral("CISLO")).value()});
        return DataAction::Abort;
    };
    // Abort makes deleteRecord throw; afterwards the counts still read four defects and two
    // protocols.
    QVERIFY_THROWS_EXCEPTION(EngineError, t.deleteRecord());
    QCOMPARE(zavadyCount(), 4);
    QCOMPARE(t.recordCount(), 2);
    // Retry after deleting the details deletes the master too, and no other protocol's defect.
    t.onDeleteError = [&](DataSet &ds, const EngineError &e) {
        [&] { QCOMPARE(e.code(), ErrorCode::DetailRecordsExist); }();
        f.db().exec(QStringLiteral("DELETE FROM Zavady WHERE CISLO = ?"),
                    {ds.fieldByName(QStringLiteral("CISLO")).value()});
        return DataAction::Retry;
    };
    // The handler removes protocol 1's three defects and answers Retry, so the second attempt
    // finds no details and succeeds. One protocol and protocol 2's single defect remain.
    t.deleteRecord();
    QCOMPARE(t.recordCount(), 1);
    QCOMPARE(zavadyCount(), 1);
    // No transaction is left open after either the abort path or the retry path.
    QCOMPARE(f.db().transactionDepth(), 0);
}

// Protocols 1 and 2 have three defects and one defect. The detail's row count follows the master's
// cursor, and removing the link shows every defect.
void TestDataSet::masterLinkIsARange()
{
    Fixture f;
    f.addProtokol(QStringLiteral("1"), QStringLiteral("01"), May3, QStringLiteral("0105"));
    f.addProtokol(QStringLiteral("2"), QStringLiteral("01"), May3, QStringLiteral("0105"));
    for (int i = 0; i < 3; ++i)
        f.addZavada(QStringLiteral("1"), QStringLiteral("01"), May3, QStringLiteral("0105"));
    f.addZavada(QStringLiteral("2"), QStringLiteral("01"), May3, QStringLiteral("0105"));
    LinkedProtocols linked(f, QStringLiteral("CISLO;OS;DATUM;OKRUH"));
    Table &master = linked.master;
    Table &detail = linked.detail;
    // The master starts on protocol 1, so the detail shows its three defects.
    QCOMPARE(detail.recordCount(), 3);
    master.next();
    QCOMPARE(detail.recordCount(), 1);
    // A new detail takes the master's values.
    detail.append();
    QCOMPARE(detail.fieldByName(QStringLiteral("CISLO")).asString(), QStringLiteral("2"));
    QCOMPARE(detail.fieldByName(QStringLiteral("DATUM")).asDate(), May3);
    detail.fieldByName(QStringLiteral("DRUH")).setValue(QStringLiteral("07"));
    // The post stores the defect under protocol 2 and fills IN, although IN was never assigned
    // here.
    detail.post();
    QCOMPARE(detail.recordCount(), 2);
    QVERIFY(!detail.fieldByName(QStringLiteral("IN")).isNull());
    master.first();
    // Back on protocol 1, the detail again shows three rows.
    QCOMPARE(detail.recordCount(), 3);
    // Without a master source the detail shows all five: three, one, and the one just posted.
    detail.setMasterSource(nullptr, {});
    QCOMPARE(detail.recordCount(), 5);
}

// Protocol 1 has two defects. Changing the master's CISLO to 7 and posting also moves both defects
// to CISLO 7.
void TestDataSet::masterKeyChangeCarriesDetails()
{
    Fixture f;
    f.addProtokol(QStringLiteral("1"), QStringLiteral("01"), May3, QStringLiteral("0105"));
    f.addZavada(QStringLiteral("1"), QStringLiteral("01"), May3, QStringLiteral("0105"));
    f.addZavada(QStringLiteral("1"), QStringLiteral("01"), May3, QStringLiteral("0105"));
    Table master(*f.session, QStringLiteral("DevaReru"), QStringLiteral("Protokol"));
    master.open();
    master.edit();
    master.fieldByName(QStringLiteral("CISLO")).setValue(QStringLiteral("7"));
    master.post();
    QSqlQuery q = f.db().exec(QStringLiteral("SELECT count(*) FROM Zavady WHERE CISLO = '7'"));
    q.next();
    QCOMPARE(q.value(0).toInt(), 2);
}

void TestDataSet::refusedDetailPostReachesTheMastersCaller()
{
    Fixture f;
    f.addProtokol(QStringLiteral("1"), QStringLiteral("01"), May3, QStringLiteral("0105"));
    f.addProtokol(QStringLiteral("2"), QStringLiteral("01"), May3, QStringLiteral("0105"));
    f.addZavada(QStringLiteral("1"), QStringLiteral("01"), May3, QStringLiteral("0105"));
    // The master is ordered by CISLO alone, and the detail starts on protocol 1's only defect.
    LinkedProtocols linked(f, QStringLiteral("CISLO"));
    Table &master = linked.master;
    Table &detail = linked.detail;
    detail.edit();
    detail.fieldByName(QStringLiteral("DRUH")).setValue(QStringLiteral("05"));
    // Another workstation changes the same defect meanwhile: the pending post will be refused.
    Session other(f.dir.filePath(QStringLiteral("config")));
    // The UPDATE changes DRUH and increases the row version column on every defect, so the
    // detail's copy in memory no longer matches the stored row.
    other.database(QStringLiteral("DevaReru"))
        .exec(QStringLiteral("UPDATE Zavady SET DRUH = '07', %1 = %1 + 1").arg(RowVersionColumn));
    bool sawError = false;
    // The connection records whether the refusal was also emitted as a signal.
    connect(&detail, &DataSet::errorOccurred, this, [&] { sawError = true; });
    // Moving the master first posts the detail's pending edit. That post is refused, and the
    // exception comes out of master.next().
    QVERIFY_THROWS_EXCEPTION(EngineError, master.next());
    // The master did not move, the detail keeps its edit, and no signal carried the refusal.
    QCOMPARE(master.recNo(), 1);
    QCOMPARE(detail.state(), DataSetState::Edit);
    QCOMPARE(detail.fieldByName(QStringLiteral("DRUH")).asString(), QStringLiteral("05"));
    QVERIFY(!sawError);
    // The same holds when the master's link field changes under the pending edit.
    master.edit();
    // Assigning the link field also fails on the detail's pending post, and the assignment does
    // not take effect, as the unchanged CISLO below shows.
    QVERIFY_THROWS_EXCEPTION(EngineError,
                             master.fieldByName(QStringLiteral("CISLO")).setValue(QStringLiteral("9")));
    QCOMPARE(master.fieldByName(QStringLiteral("CISLO")).asString(), QStringLiteral("1"));
    // With the detail's edit cancelled nothing is pending, so the master moves freely to protocol
    // 2, which has no defects.
    detail.cancel();
    master.cancel();
    master.next();
    QCOMPARE(master.recNo(), 2);
    QCOMPARE(detail.recordCount(), 0);
}

// A new master, a master whose key changed, and an empty master each refuse a new detail. A master
// edited outside its key and a stored master both accept one.
void TestDataSet::newDetailNeedsAStoredMaster_data()
{
    QTest::addColumn<QString>("master");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("new master record") << "new" << false;
    QTest::newRow("master key changed, not posted") << "key changed" << false;
    QTest::newRow("no master record") << "empty" << false;
    QTest::newRow("master edited outside its key") << "name changed" << true;
    QTest::newRow("stored master") << "stored" << true;
}

// A detail record goes in only under a master record that is stored with the values it takes: one
// stored under a master that is then cancelled would stay behind as an orphan.
void TestDataSet::newDetailNeedsAStoredMaster()
{
    QFETCH(QString, master);
    QFETCH(bool, allowed);
    Fixture f;
    // The empty row leaves Protokol without records, so the master has no current record.
    if (master != QLatin1String("empty"))
        f.addProtokol(QStringLiteral("1"), QStringLiteral("01"), May3, QStringLiteral("0105"));
    LinkedProtocols linked(f, QStringLiteral("CISLO;OS;DATUM;OKRUH"));
    Table &m = linked.master;
    Table &d = linked.detail;
    if (master == QLatin1String("new")) {
        // The new master record is never posted, so its key exists only in memory.
        m.append();
        m.fieldByName(QStringLiteral("CISLO")).setValue(QStringLiteral("2"));
        m.fieldByName(QStringLiteral("OS")).setValue(QStringLiteral("01"));
        m.fieldByName(QStringLiteral("DATUM")).setValue(May3);
    } else if (master == QLatin1String("key changed")) {
        m.edit();
        m.fieldByName(QStringLiteral("CISLO")).setValue(QStringLiteral("2"));
    } else if (master == QLatin1String("name changed")) {
        m.edit();
        m.fieldByName(QStringLiteral("JMENO")).setValue(QStringLiteral("Novák"));
    }
    if (!allowed) {
        try {
            // append on the detail throws NoMasterRecord, with a message naming Protokol, and no
            // detail record is started.
            d.append();
            QFAIL("a detail started under a master that is not stored");
        } catch (const EngineError &e) {
            QCOMPARE(e.code(), ErrorCode::NoMasterRecord);
            QVERIFY2(e.message().contains(QStringLiteral("Protokol")), qPrintable(e.message()));
        }
        QCOMPARE(d.state(), DataSetState::Browse);
        // The master's pending record is untouched, and dropping it leaves nothing behind.
        QVERIFY(m.isEditing() || master == QLatin1String("empty"));
        // Cancelling drops the master's pending record, and the count then shows that no defect
        // was stored under it.
        m.cancel();
        QSqlQuery q = f.db().exec(QStringLiteral("SELECT count(*) FROM Zavady"));
        q.next();
        QCOMPARE(q.value(0).toInt(), 0);
        return;
    }
    // The master's key values are stored, so the detail takes CISLO 1 and OS 01 and posts, even
    // while the master may still hold a pending JMENO edit.
    d.append();
    d.fieldByName(QStringLiteral("DRUH")).setValue(QStringLiteral("07"));
    d.post();
    m.post();
    // Exactly one defect is stored under protocol 1 with OS 01.
    QSqlQuery q = f.db().exec(QStringLiteral("SELECT count(*) FROM Zavady WHERE CISLO = '1' AND OS = '01'"));
    q.next();
    QCOMPARE(q.value(0).toInt(), 1);
}

// Each of two protocols has one defect. When the detail's read fails during a master move, the
// failure is reported through errorOccurred, and the detail is left empty but open.
void TestDataSet::failedDetailReadIsReportedNotThrown()
{
    Fixture f;
    f.addProtokol(QStringLiteral("1"), QStringLiteral("01"), May3, QStringLiteral("0105"));
    f.addProtokol(QStringLiteral("2"), QStringLiteral("01"), May3, QStringLiteral("0105"));
    f.addZavada(QStringLiteral("1"), QStringLiteral("01"), May3, QStringLiteral("0105"));
    f.addZavada(QStringLiteral("2"), QStringLiteral("01"), May3, QStringLiteral("0105"));
    LinkedProtocols linked(f, QStringLiteral("CISLO"));
    Table &master = linked.master;
    Table &detail = linked.detail;
    QCOMPARE(detail.recordCount(), 1);
    QList<int> codes;
    // Collects the code of each reported error.
    connect(&detail, &DataSet::errorOccurred, this, [&](const EngineError &e) { codes << e.code(); });
    // Another workstation takes the detail table away; the next read of the detail fails.
    {
        // The second session is destroyed at the end of this block, before the master moves.
        Session other(f.dir.filePath(QStringLiteral("config")));
        other.database(QStringLiteral("DevaReru")).exec(QStringLiteral("DROP TABLE Zavady"));
    }
    // The master moves to protocol 2 even though reading its details fails; the failure arrives
    // once as a signal rather than as an exception.
    master.next();
    QCOMPARE(master.recNo(), 2);
    QCOMPARE(codes.size(), 1);
    QVERIFY(detail.isActive());
    QCOMPARE(detail.recordCount(), 0);
    // The detail stays active with no rows, and both ends report true.
    QVERIFY(detail.eof() && detail.bof());
    // A refresh asked for from inside a signal reports the same way.
    QVERIFY(!detail.tryRefresh());
    QCOMPARE(codes.size(), 2);
    // refresh, unlike tryRefresh, throws the same failure.
    QVERIFY_THROWS_EXCEPTION(EngineError, detail.refresh());
}

// Two sessions on one directory edit the same protocol. The session that read the row before the
// other's post is refused until it rereads.
void TestDataSet::staleRowIsRefused()
{
    Fixture f;
    f.addProtokol(QStringLiteral("1"), QStringLiteral("01"), May3, QStringLiteral("0105"));
    // A second session is a second workstation on the same directory.
    Session other(f.dir.filePath(QStringLiteral("config")));
    Table mine(*f.session, QStringLiteral("DevaReru"), QStringLiteral("Protokol"));
    Table theirs(other, QStringLiteral("DevaReru"), QStringLiteral("Protokol"));
    mine.open();
    theirs.open();
    theirs.edit();
    theirs.fieldByName(QStringLiteral("JMENO")).setValue(QStringLiteral("Jejich"));
    // Their post changes the row that mine already holds in memory.
    theirs.post();
    mine.edit();
    mine.fieldByName(QStringLiteral("JMENO")).setValue(QStringLiteral("Moje"));
    try {
        // Mine is refused with RecordChanged and with the Czech wording the check expects.
        mine.post();
        QFAIL("stale row overwritten");
    } catch (const EngineError &e) {
        QCOMPARE(e.code(), ErrorCode::RecordChanged);
        QVERIFY(e.message().contains(QStringLiteral("jiný uživatel")));
    }
    mine.cancel();
    // Cancel comes first, then refresh, which brings in their value. The next edit starts from the
    // current row, so its post is accepted.
    mine.refresh();
    QCOMPARE(mine.fieldByName(QStringLiteral("JMENO")).asString(), QStringLiteral("Jejich"));
    mine.edit();
    mine.fieldByName(QStringLiteral("JMENO")).setValue(QStringLiteral("Moje"));
    mine.post();
    // The accepted post becomes visible to the other session after its refresh.
    theirs.refresh();
    QCOMPARE(theirs.fieldByName(QStringLiteral("JMENO")).asString(), QStringLiteral("Moje"));
}

// Read-only can be set only while the table is closed. After that, edit, append, deleteRecord and
// emptyTable are all refused and the record stays.
void TestDataSet::readOnlyTableRefusesEdits()
{
    Fixture f;
    f.addProtokol(QStringLiteral("1"), QStringLiteral("01"), May3, QStringLiteral("0105"));
    Table t(*f.session, QStringLiteral("DevaReru"), QStringLiteral("Protokol"));
    t.open();
    QVERIFY_THROWS_EXCEPTION(EngineError, t.setReadOnly(true)); // only while closed
    t.close();
    t.setReadOnly(true);
    t.open();
    // Each lambda is wrapped in std::function so that the braced list has one element type the
    // range-for can deduce.
    for (auto action :
         {std::function<void()>([&] { t.edit(); }), std::function<void()>([&] { t.append(); }),
          std::function<void()>([&] { t.deleteRecord(); }), std::function<void()>([&] { t.emptyTable(); })}) {
        try {
            action();
            QFAIL("edit of a read-only table accepted");
        } catch (const EngineError &e) {
            QCOMPARE(e.code(), ErrorCode::ReadOnly);
            QVERIFY(e.message().contains(QStringLiteral("jen pro čtení")));
        }
    }
    // After four refused actions, the single protocol is still there.
    QCOMPARE(t.recordCount(), 1);
}

// setFilter stores the expression without applying it, and setFiltered turns it on. A malformed
// filter, or one naming an unknown field, throws and keeps the previous filter and rows.
void TestDataSet::filterSwitchAndMalformedFilter()
{
    Fixture f;
    f.addProtokol(QStringLiteral("1"), QStringLiteral("01"), May3, QStringLiteral("0105"));
    f.addProtokol(QStringLiteral("2"), QStringLiteral("02"), May3, QStringLiteral("0105"));
    Table t(*f.session, QStringLiteral("DevaReru"), QStringLiteral("Protokol"));
    t.setFilter(QStringLiteral("OS='01'"));
    t.open();
    QCOMPARE(t.recordCount(), 2); // switched off
    t.setFiltered(true);
    // With OS='01' applied, only protocol 1 remains.
    QCOMPARE(t.recordCount(), 1);
    try {
        // The closing quote is missing, so parsing fails with FilterSyntax and the message quotes
        // the text.
        t.setFilter(QStringLiteral("OS='01"));
        QFAIL("malformed filter accepted");
    } catch (const EngineError &e) {
        QCOMPARE(e.code(), ErrorCode::FilterSyntax);
        QVERIFY(e.message().contains(QStringLiteral("OS='01")));
    }
    QCOMPARE(t.filter(), QStringLiteral("OS='01'"));
    QCOMPARE(t.recordCount(), 1);
    // An unknown field leaves the previous filter in force.
    QVERIFY_THROWS_EXCEPTION(EngineError, t.setFilter(QStringLiteral("NIC='1'")));
    QCOMPARE(t.recordCount(), 1);
    // A record posted outside the filter leaves the set.
    t.edit();
    t.fieldByName(QStringLiteral("OS")).setValue(QStringLiteral("03"));
    // Without setFilterBoundsPosts, the post of OS 03 is accepted and the record drops out of the
    // filtered set, leaving 0 rows.
    t.post();
    QCOMPARE(t.recordCount(), 0);
}

// The columns are: whether the filter bounds posts, an action with the OS value it assigns, and
// whether the post should be stored.
void TestDataSet::boundingFilterRefusesRecordsOutside_data()
{
    QTest::addColumn<bool>("bounds");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("stored");
    QTest::newRow("new record outside") << true << "insert 02" << false;
    QTest::newRow("record moved outside") << true << "edit 02" << false;
    QTest::newRow("new record inside") << true << "insert 01" << true;
    QTest::newRow("record kept inside") << true << "edit 01" << true;
    QTest::newRow("filter that only shows") << false << "edit 02" << true;
}

// A filter that bounds what may be stored refuses a record that would leave it, and stores nothing;
// the record keeps its state and values, and the cursor stays on it.
void TestDataSet::boundingFilterRefusesRecordsOutside()
{
    QFETCH(bool, bounds);
    QFETCH(QString, change);
    QFETCH(bool, stored);
    Fixture f;
    f.addProtokol(QStringLiteral("1"), QStringLiteral("01"), May3, QStringLiteral("0105"));
    f.addProtokol(QStringLiteral("2"), QStringLiteral("01"), May3, QStringLiteral("0105"));
    // Protocol 7, with OS 02, lies outside the filter; protocol 2 carries the only defect.
    f.addProtokol(QStringLiteral("7"), QStringLiteral("02"), May3, QStringLiteral("0205"));
    f.addZavada(QStringLiteral("2"), QStringLiteral("01"), May3, QStringLiteral("0105"));
    Table t(*f.session, QStringLiteral("DevaReru"), QStringLiteral("Protokol"));
    t.setIndexFieldNames(QStringLiteral("CISLO;OS;DATUM;OKRUH"));
    t.setFilter(QStringLiteral("OS='01'"));
    t.setFiltered(true);
    t.setFilterBoundsPosts(bounds);
    t.open();
    // The word after the action is the OS value to assign, so "edit 02" gives 02.
    const QString os = change.section(QLatin1Char(' '), 1);
    if (change.startsWith(QLatin1String("insert"))) {
        // The new protocol 5 gets every key field except OS, which is assigned below for both
        // actions.
        t.append();
        t.fieldByName(QStringLiteral("CISLO")).setValue(QStringLiteral("5"));
        t.fieldByName(QStringLiteral("DATUM")).setValue(May3);
        t.fieldByName(QStringLiteral("OKRUH")).setValue(QStringLiteral("0105"));
    } else {
        t.last(); // protocol 2, with a defect that a new key would carry along
        t.edit();
    }
    t.fieldByName(QStringLiteral("OS")).setValue(os);
    // Saved so that a refused post can be shown to keep Insert or Edit.
    const DataSetState before = t.state();
    auto count = [&f](const QString &where) {
        QSqlQuery q = f.db().exec(QStringLiteral("SELECT count(*) FROM ") + where);
        q.next();
        return q.value(0).toInt();
    };
    if (!stored) {
        try {
            t.post();
            QFAIL("a record outside the bounding filter was stored");
        } catch (const EngineError &e) {
            QCOMPARE(e.code(), ErrorCode::OutsideFilter);
            QVERIFY2(e.message().contains(QStringLiteral("OS='01'")), qPrintable(e.message()));
        }
        QCOMPARE(t.state(), before);
        QCOMPARE(t.fieldByName(QStringLiteral("OS")).asString(), os);
        // A refused post stores nothing. OS 02 still counts only protocol 7, and protocol 2's
        // defect still has OS 01, so no key change was carried to it.
        QCOMPARE(count(QStringLiteral("Protokol WHERE OS = '02'")), 1);
        QCOMPARE(count(QStringLiteral("Zavady WHERE OS = '01'")), 1);
        t.cancel();
        // After cancel, the filtered set is protocols 1 and 2 again.
        QCOMPARE(t.recordCount(), 2);
        return;
    }
    t.post();
    const int ofCentre = count(QStringLiteral("Protokol WHERE OS = '%1'").arg(os));
    const bool inserted = before == DataSetState::Insert;
    // Traced for the stored cases: insert 01 gives three OS 01 protocols (1, 2 and 5); edit 01
    // leaves two; edit 02 without bounds gives two OS 02 protocols (2 and 7).
    QCOMPARE(ofCentre, inserted ? 3 : 2);
    // The set shows only OS 01. That is one row, protocol 1, when protocol 2 moved to 02, and
    // otherwise the stored OS 01 count.
    QCOMPARE(t.recordCount(), os == QLatin1String("02") ? 1 : (inserted ? 3 : 2));
}

// Creates a table Ciszav that maps DRUH to a description, and a defect with DRUH 01. The lookup
// field is then checked with caching on and with caching off.
void TestDataSet::lookupAndCalculatedFields()
{
    Fixture f;
    f.db().createTable(
        {QStringLiteral("Ciszav"),
         {{QStringLiteral("DRUH"), FieldType::Text, 3}, {QStringLiteral("Popis"), FieldType::Text, 50}},
         {{QStringLiteral("Druh"), {QStringLiteral("DRUH")}, true}}});
    f.db().exec(
        QStringLiteral("INSERT INTO Ciszav (DRUH, Popis) VALUES ('01', 'Výtluk'), ('02', 'Trhlina')"));
    f.addProtokol(QStringLiteral("1"), QStringLiteral("01"), May3, QStringLiteral("0105"));
    f.addZavada(QStringLiteral("1"), QStringLiteral("01"), May3, QStringLiteral("0105"), false,
                QStringLiteral("01"));
    for (bool cached : {true, false}) {
        Table t(*f.session, QStringLiteral("DevaReru"), QStringLiteral("Zavady"));
        // CisZavada takes Popis from the Ciszav row whose DRUH equals this record's DRUH; the
        // cached flag is what differs between the loop's two passes.
        t.addLookupField(QStringLiteral("CisZavada"), FieldType::Text, 50,
                         {{QStringLiteral("DRUH")},
                          QStringLiteral("Ciszav"),
                          {QStringLiteral("DRUH")},
                          QStringLiteral("Popis"),
                          cached,
                          {}});
        t.open();
        QCOMPARE(t.fieldByName(QStringLiteral("CisZavada")).asString(), QStringLiteral("Výtluk"));
        t.edit();
        t.fieldByName(QStringLiteral("DRUH")).setValue(QStringLiteral("02"));
        QCOMPARE(t.fieldByName(QStringLiteral("CisZavada")).asString(), QStringLiteral("Trhlina"));
        // A DRUH with no Ciszav row makes the lookup null rather than raising an error.
        t.fieldByName(QStringLiteral("DRUH")).setValue(QStringLiteral("99"));
        QVERIFY(t.fieldByName(QStringLiteral("CisZavada")).isNull());
        t.cancel();
        // A change of the lookup table through the engine shows at once.
        f.db().exec(QStringLiteral("UPDATE Ciszav SET Popis = 'Díra' WHERE DRUH = '01'"));
        f.db().notifyChanged(QStringLiteral("Ciszav"));
        t.refresh();
        QCOMPARE(t.fieldByName(QStringLiteral("CisZavada")).asString(), QStringLiteral("Díra"));
        // Restores the original description, so the uncached pass starts from the same data.
        f.db().exec(QStringLiteral("UPDATE Ciszav SET Popis = 'Výtluk' WHERE DRUH = '01'"));
    }
}

// An opened table keeps the rows it read until refresh, and emptyTable removes every row.
void TestDataSet::emptyTableAndRefreshSeeOthersWrites()
{
    Fixture f;
    Table t(*f.session, QStringLiteral("DevaReru"), QStringLiteral("Protokol"));
    t.open();
    QVERIFY(t.isEmpty());
    Session other(f.dir.filePath(QStringLiteral("config")));
    other.database(QStringLiteral("DevaReru"))
        .exec(QStringLiteral("INSERT INTO Protokol (CISLO, OS) VALUES ('5', '01')"));
    QCOMPARE(t.recordCount(), 0);
    t.refresh();
    QCOMPARE(t.recordCount(), 1);
    // emptyTable leaves no rows, and the cursor sits at both ends.
    t.emptyTable();
    QCOMPARE(t.recordCount(), 0);
    QVERIFY(t.eof() && t.bof());
}

// Protocols 1 to 4 have OKRUH 0105, 0107, 0106 and 0105, and OS 01, 01, 01 and 02; the filter
// keeps the first three.
void TestDataSet::viewNarrowsAndReordersWithoutTouchingTheFilter()
{
    Fixture f;
    f.addProtokol(QStringLiteral("1"), QStringLiteral("01"), May3, QStringLiteral("0105"));
    f.addProtokol(QStringLiteral("2"), QStringLiteral("01"), May3, QStringLiteral("0107"));
    f.addProtokol(QStringLiteral("3"), QStringLiteral("01"), May3, QStringLiteral("0106"));
    f.addProtokol(QStringLiteral("4"), QStringLiteral("02"), May3, QStringLiteral("0105"));
    Table t(*f.session, QStringLiteral("DevaReru"), QStringLiteral("Protokol"));
    t.setIndexFieldNames(QStringLiteral("CISLO"));
    t.setFilter(QStringLiteral("OS='01'"));
    t.setFiltered(true);
    t.open();
    // The view adds its own condition and sort. Of protocols 1, 2 and 3 it drops protocol 1. The
    // expected order, 2 before 3, puts OKRUH 0107 ahead of 0106, so a SortKey with true sorts in
    // descending order.
    t.setView(FilterExpr::parse(QStringLiteral("OKRUH<>'0105'")), {SortKey{QStringLiteral("okruh"), true}});
    QCOMPARE(t.filter(), QStringLiteral("OS='01'"));
    QStringList seen;
    for (t.first(); !t.eof(); t.next())
        seen << t.fieldByName(QStringLiteral("CISLO")).asString();
    QCOMPARE(seen, (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
    // DataSetSummary counts the two rows that the view leaves.
    QCOMPARE(DataSetSummary::totals(t, {QStringLiteral("CISLO")}).value(0).rows, 2);
    // A view naming an unknown field leaves the previous one.
    QVERIFY_THROWS_EXCEPTION(EngineError, t.setView(FilterExpr::parse(QStringLiteral("NIC=1")), {}));
    QCOMPARE(t.recordCount(), 2);
    // An empty view returns to the filter alone, which gives three rows.
    t.setView(FilterExpr(), {});
    QCOMPARE(t.recordCount(), 3);
    // Ties of the view's keys keep the table's own order.
    t.setFiltered(false);
    // With the filter off and OS descending, protocol 4 (OS 02) comes first, and protocols 1, 2
    // and 3, which share OS 01, keep the CISLO order.
    t.setView(FilterExpr(), {SortKey{QStringLiteral("OS"), true}});
    seen.clear();
    for (t.first(); !t.eof(); t.next())
        seen << t.fieldByName(QStringLiteral("CISLO")).asString();
    QCOMPARE(seen, (QStringList{QStringLiteral("4"), QStringLiteral("1"), QStringLiteral("2"),
                                QStringLiteral("3")}));
    // A record posted under a view takes its place in the view's order.
    t.first();
    t.edit();
    t.fieldByName(QStringLiteral("OS")).setValue(QStringLiteral("00"));
    // Protocol 4 gets OS 00, the lowest value, so in descending OS order it moves from first to
    // last, position 4.
    t.post();
    QCOMPARE(t.recNo(), 4);
}

// Builds a main function without a GUI application; the moc include compiles the meta-object of
// the Q_OBJECT class declared in this .cpp.
QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_dataset.moc"
