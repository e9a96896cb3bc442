// The exchange between installations without windows: a centre and a single protocol travel from one
// generated data directory to another through a transfer directory; refusals change nothing; an import
// that fails half way leaves the receiving tables as they were.

#include "ExchangeFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace lerk;
using namespace lerk::test;

namespace {

const QString Centre = QStringLiteral("02");

QString protocolKeyWhere()
{
    return QStringLiteral("CISLO = ? AND OS = ? AND DATUM = ? AND OKRUH = ?");
}

} // namespace

class tst_ExchangeOps : public QObject
{
    Q_OBJECT

    Installation sender;
    Installation receiver;
    std::unique_ptr<QTemporaryDir> transfer;
    QList<int> gauge;

    ExchangeOps::Gauge recordGauge()
    {
        gauge.clear();
        return [this](int step) { gauge << step; };
    }

    void setUpBoth()
    {
        sender.generate(60, 1);
        receiver.generate(60, 2);
        transfer = std::make_unique<QTemporaryDir>();
        QVERIFY(transfer->isValid());
    }

    // A protocol of the centre that only the receiving side has, with two defects.
    void enterOnReceiver(const QString &cislo)
    {
        receiver.insertProtocol(cislo, Centre, QDate(2025, 1, 7), QStringLiteral("R1"), 2, 2);
        receiver.insertDefects(cislo, Centre, QDate(2025, 1, 7), QStringLiteral("R1"), {false, false});
    }

    QString transferPath(const QString &name) const { return QDir(transfer->path()).filePath(name); }

private slots:
    void cleanup()
    {
        sender.tearDown();
        receiver.tearDown();
        transfer.reset();
    }

    void centreTravelsWhole()
    {
        setUpBoth();
        QVERIFY(sender.centres().contains(Centre));
        QVERIFY(receiver.centres().size() > 1);
        enterOnReceiver(QStringLiteral("99999"));
        QStringList others = receiver.centres();
        others.removeAll(Centre);
        QHash<QString, QPair<QStringList, QStringList>> before;
        for (const QString &os : others)
            before.insert(os, {receiver.protocols(os), receiver.defects(os)});
        const int maxIn = receiver.value(QStringLiteral("SELECT max(\"IN\") FROM Zavady")).toInt();

        QString dir = transfer->path();
        ExchangeOps out(*sender.dm);
        QVERIFY(out.exportCentre(dir, Centre, recordGauge()));
        QCOMPARE(gauge, (QList<int>{1, 2, 3, 4, 5, 6, 1}));
        const int protocols = sender.count(QStringLiteral("Protokol"), QStringLiteral("OS = ?"), {Centre});
        const int defects = sender.count(QStringLiteral("Zavady"), QStringLiteral("OS = ?"), {Centre});
        QVERIFY(protocols > 0 && defects > protocols);
        QCOMPARE(sender.ui.texts(QStringLiteral("information")),
                 QStringList{QStringLiteral("Export dat do nadřízené úlohy byl proveden ! \n\nOS - 02\n"
                                            "Počet protokolů - %1\nPočet závad     - %2")
                                 .arg(protocols)
                                 .arg(defects)});
        QCOMPARE(sender.ui.beeps, 1);
        QCOMPARE(sender.ui.busyDepth, 0);
        QVERIFY(QFile::exists(transferPath(QStringLiteral("ProtokolE.DB"))));
        QVERIFY(QFile::exists(transferPath(QStringLiteral("ZavadyE.DB"))));
        // The exchange tables keep the rows of the last export; the register itself is untouched.
        QCOMPARE(sender.count(QStringLiteral("ProtokolE")), protocols);
        QCOMPARE(sender.count(QStringLiteral("ZavadyE")), defects);

        ExchangeOps in(*receiver.dm);
        for (int run = 1; run <= 2; ++run) {
            receiver.ui.clear();
            QVERIFY(in.importCentre(dir, recordGauge()));
            QCOMPARE(gauge, (QList<int>{1, 2, 3, 4, 6, 1}));
            QCOMPARE(receiver.ui.texts(QStringLiteral("information")),
                     QStringList{QStringLiteral("Import dat z podřízené úlohy byl proveden ! \n\nOS - 02\n"
                                                "Počet protokolů - %1\nPočet závad     - %2")
                                     .arg(protocols)
                                     .arg(defects)});
            // Same rows on both sides, but the kilometre, which the exchange does not carry.
            QCOMPARE(receiver.protocols(Centre), sender.protocols(Centre));
            QCOMPARE(receiver.defects(Centre), sender.defects(Centre));
            QCOMPARE(receiver.count(QStringLiteral("Zavady"), QStringLiteral("OS = ? AND KM IS NOT NULL"),
                                    {Centre}),
                     0);
            QCOMPARE(receiver.count(QStringLiteral("Protokol"), QStringLiteral("CISLO = '99999'")), 0);
            QCOMPARE(receiver.count(QStringLiteral("Zavady"), QStringLiteral("CISLO = '99999'")), 0);
            for (const QString &os : others) {
                QCOMPARE(receiver.protocols(os), before.value(os).first);
                QCOMPARE(receiver.defects(os), before.value(os).second);
            }
            // New IN values, never one used before.
            QCOMPARE(receiver.count(QStringLiteral("Zavady"), QStringLiteral("OS = ? AND \"IN\" <= ?"),
                                    {Centre, maxIn}),
                     0);
        }
    }

    void emptyCentreWritesEmptyFiles()
    {
        setUpBoth();
        QString dir = transfer->path();
        ExchangeOps out(*sender.dm);
        QVERIFY(out.exportCentre(dir, QStringLiteral("77")));
        QCOMPARE(out.protocolCount(), 0);
        QCOMPARE(out.defectCount(), 0);
        QVERIFY(
            sender.ui.texts().last().endsWith(QStringLiteral("Počet protokolů - 0\nPočet závad     - 0")));
        QVERIFY(QFile::exists(transferPath(QStringLiteral("ProtokolE.DB"))));
        QVERIFY(QFile::exists(transferPath(QStringLiteral("ZavadyE.DB"))));

        // Importing it is refused: no protocol means no centre, and nothing may be deleted.
        const QByteArray protokol = receiver.digest(QStringLiteral("Protokol"));
        const QByteArray zavady = receiver.digest(QStringLiteral("Zavady"));
        ExchangeOps in(*receiver.dm);
        QVERIFY(!in.importCentre(dir));
        QCOMPARE(receiver.ui.texts(),
                 QStringList{QStringLiteral("Import nebyl proveden - soubor %1 neobsahuje žádný protokol !")
                                 .arg(transferPath(QStringLiteral("ProtokolE.DB")))});
        QVERIFY(!in.importProtocol(dir));
        QCOMPARE(receiver.digest(QStringLiteral("Protokol")), protokol);
        QCOMPARE(receiver.digest(QStringLiteral("Zavady")), zavady);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("run");
        QTest::addColumn<QString>("subdir");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("message");
        const QStringList both{QStringLiteral("ProtokolE.DB"), QStringLiteral("ZavadyE.DB")};
        QTest::newRow("export centre, no directory")
            << "exportCentre"
            << "nic" << QStringList() << "Export nebyl proveden -  adresář%1/nic neexistuje !";
        QTest::newRow("export centre, empty text")
            << "exportCentre"
            << "" << QStringList() << "Export nebyl proveden -  adresář neexistuje !";
        QTest::newRow("export centre, no centre")
            << "exportCentreNoOs"
            << "." << QStringList() << "Export nebyl proveden - není vybráno středisko (OS) !";
        QTest::newRow("export protocol, no directory")
            << "exportProtocol"
            << "nic" << QStringList() << "Export nebyl proveden -  adresář%1/nic neexistuje !";
        QTest::newRow("export protocol, none chosen")
            << "exportProtocolNone"
            << "." << QStringList() << "Export nebyl proveden - není vybrán žádný protokol !";
        QTest::newRow("export protocol, not there") << "exportProtocolMissing"
                                                    << "." << QStringList()
                                                    << "Export nebyl proveden - protokol nebyl nalezen: "
                                                       "Protokol - 1 OS - 02 Datum - 1.1.1990 Okruh - X !";
        QTest::newRow("import centre, no directory")
            << "importCentre"
            << "nic" << both << "Import nebyl proveden -  adresář %1/nic neexistuje !";
        QTest::newRow("import protocol, no directory")
            << "importProtocol"
            << "nic" << both << "Import nebyl proveden -  adresář%1/nic neexistuje !";
        QTest::newRow("import centre, no protocol file")
            << "importCentre"
            << "." << QStringList{QStringLiteral("ZavadyE.DB")}
            << "Import nebyl proveden -  %1/ProtokolE.DB neexistuje !";
        QTest::newRow("import protocol, no defect file")
            << "importProtocol"
            << "." << QStringList{QStringLiteral("ProtokolE.DB")}
            << "Import nebyl proveden -  %1/ZAVADYE.DB neexistuje !";
    }

    // Each refusal is one message, and nothing of either side or of the transfer directory changes.
    void refusals()
    {
        QFETCH(QString, run);
        QFETCH(QString, subdir);
        QFETCH(QStringList, files);
        QFETCH(QString, message);
        setUpBoth();
        // Transfer files of a real export, then only the ones the row asks for are kept.
        QString exportDir = transfer->path();
        ExchangeOps(*sender.dm).exportCentre(exportDir, Centre);
        for (const QString &name : {QStringLiteral("ProtokolE.DB"), QStringLiteral("ZavadyE.DB")})
            if (!files.contains(name))
                QVERIFY(QFile::remove(transferPath(name)));
        sender.ui.clear();
        const QStringList tables{QStringLiteral("Protokol"), QStringLiteral("Zavady"),
                                 QStringLiteral("ProtokolE"), QStringLiteral("ZavadyE")};
        QList<QByteArray> before;
        for (const QString &t : tables)
            before << sender.digest(t) << receiver.digest(t);
        const QStringList filesBefore = QDir(transfer->path()).entryList(QDir::Files);

        QString dir =
            subdir.isEmpty() ? QString() : transfer->path() + (subdir == "." ? QString() : "/" + subdir);
        bool done = true;
        ExchangeOps out(*sender.dm);
        ExchangeOps in(*receiver.dm);
        if (run == "exportCentre")
            done = out.exportCentre(dir, Centre);
        else if (run == "exportCentreNoOs")
            done = out.exportCentre(dir, QStringLiteral("  "));
        else if (run == "exportProtocol")
            done = out.exportProtocol(dir, ProtocolKey{"1", "02", QDate(1990, 1, 1), "X"});
        else if (run == "exportProtocolNone")
            done = out.exportProtocol(dir, std::nullopt);
        else if (run == "exportProtocolMissing")
            done = out.exportProtocol(dir, ProtocolKey{"1", "02", QDate(1990, 1, 1), "X"});
        else if (run == "importCentre")
            done = in.importCentre(dir);
        else
            done = in.importProtocol(dir);
        QVERIFY(!done);
        const QString expected = message.contains("%1") ? message.arg(transfer->path()) : message;
        QCOMPARE(sender.ui.texts() + receiver.ui.texts(), QStringList{expected});
        QCOMPARE(sender.ui.busyDepth + receiver.ui.busyDepth, 0);
        QList<QByteArray> after;
        for (const QString &t : tables)
            after << sender.digest(t) << receiver.digest(t);
        QCOMPARE(after, before);
        QCOMPARE(QDir(transfer->path()).entryList(QDir::Files), filesBefore);
    }

    // A trailing separator is dropped and reported, and the files land in the directory itself; file
    // names are found whatever their letter case, and an export replaces a file of another case.
    void directoryTextAndFileNames()
    {
        setUpBoth();
        QString dir = transfer->path() + QStringLiteral("/");
        QStringList told;
        ExchangeOps out(*sender.dm);
        out.onDirectoryChanged = [&told](const QString &d) { told << d; };
        QVERIFY(out.exportCentre(dir, Centre));
        QCOMPARE(dir, transfer->path());
        QCOMPARE(told, QStringList{transfer->path()});

        QVERIFY(QFile::rename(transferPath("ProtokolE.DB"), transferPath("protokole.db")));
        QVERIFY(QFile::rename(transferPath("ZavadyE.DB"), transferPath("ZAVADYE.DB")));
        ExchangeOps in(*receiver.dm);
        QString back = transfer->path() + QStringLiteral("\\");
        QVERIFY(in.importCentre(back));
        QCOMPARE(back, transfer->path());
        QCOMPARE(receiver.defects(Centre), sender.defects(Centre));

        // A second export writes into the files as they are named now.
        QVERIFY(out.exportCentre(dir, QStringLiteral("77")));
        QStringList files = QDir(transfer->path()).entryList(QDir::Files);
        files.sort();
        QCOMPARE(files, (QStringList{QStringLiteral("ZAVADYE.DB"), QStringLiteral("protokole.db")}));
        QVERIFY(!in.importCentre(back)); // the empty export was read, not the old one
    }

    // The defect file cannot be put in place: the export fails, and the protocol file of the directory
    // stays the one of the last export, so the pair never mixes two exports.
    void exportFailingHalfWayKeepsThePair()
    {
        setUpBoth();
        QString dir = transfer->path();
        ExchangeOps out(*sender.dm);
        QVERIFY(out.exportCentre(dir, QStringLiteral("77")));
        QVERIFY(QFile::remove(transferPath("ZavadyE.DB")));
        QVERIFY(QDir(transfer->path()).mkdir(QStringLiteral("ZavadyE.DB")));
        QFile before(transferPath("ProtokolE.DB"));
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray old = before.readAll();
        before.close();
        int code = 0;
        try {
            out.exportCentre(dir, Centre);
        } catch (const EngineError &e) {
            code = e.code();
            QVERIFY2(e.message().contains(transferPath("ZavadyE.DB")), qPrintable(e.message()));
        }
        QCOMPARE(code, ErrorCode::Io);
        QFile after(transferPath("ProtokolE.DB"));
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), old);
        // No scratch folder is left behind, and the exchange tables are as the last export left them.
        QCOMPARE(
            QDir(transfer->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
            2);
        QCOMPARE(sender.count(QStringLiteral("ProtokolE")), 0);
    }

    // The second centre in the transfer files collides with rows the receiver has: the import stops with
    // the key violation, and the deletions made before are undone with everything else.
    void failureHalfWayChangesNothing()
    {
        setUpBoth();
        const QStringList theirs = receiver.centres();
        const QString other = theirs.at(theirs.indexOf(Centre) == 0 ? 1 : 0);
        QString dir = transfer->path();
        QVERIFY(ExchangeOps(*sender.dm).exportCentre(dir, Centre));
        // One more protocol in the file: a copy of one the receiver holds for another centre.
        QSqlQuery q = receiver.db().exec(
            QStringLiteral("SELECT CISLO, OS, DATUM, OKRUH FROM Protokol WHERE OS = ? LIMIT 1"), {other});
        QVERIFY(q.next());
        sender.insert(
            QStringLiteral("ProtokolE"),
            {QStringLiteral("CISLO"), QStringLiteral("OS"), QStringLiteral("DATUM"), QStringLiteral("OKRUH")},
            {{q.value(0), q.value(1), QDate::fromString(q.value(2).toString(), Qt::ISODate), q.value(3)}});
        QVERIFY(copyTableToFile(sender.db(), QStringLiteral("ProtokolE"), transferPath("ProtokolE.DB")) > 1);

        const QByteArray protokol = receiver.digest(QStringLiteral("Protokol"));
        const QByteArray zavady = receiver.digest(QStringLiteral("Zavady"));
        receiver.dm->ProtokolTable.open();
        const int shown = receiver.dm->ProtokolTable.recordCount();
        ExchangeOps in(*receiver.dm);
        int code = 0;
        try {
            in.importCentre(dir, recordGauge());
        } catch (const EngineError &e) {
            code = e.code();
        }
        QCOMPARE(code, ErrorCode::KeyViolation);
        QCOMPARE(gauge, (QList<int>{1, 2, 3}));
        QCOMPARE(receiver.digest(QStringLiteral("Protokol")), protokol);
        QCOMPARE(receiver.digest(QStringLiteral("Zavady")), zavady);
        QCOMPARE(receiver.ui.texts(QStringLiteral("information")), QStringList());
        QCOMPARE(receiver.db().transactionDepth(), 0);
        // The table the windows read shows the rows that are there again.
        QCOMPARE(receiver.dm->ProtokolTable.recordCount(), shown);
    }

    // Another workstation is writing to the receiving data directory: the import waits for it, then
    // gives up with the engine's message and changes nothing.
    void importWhileAnotherWorkstationWrites()
    {
        setUpBoth();
        QString dir = transfer->path();
        QVERIFY(ExchangeOps(*sender.dm).exportCentre(dir, Centre));
        const QByteArray zavady = receiver.digest(QStringLiteral("Zavady"));
        Database other(receiver.db().directory(), Session::databaseFileName(DataAlias));
        other.begin();
        other.exec(QStringLiteral("DELETE FROM Tyden"));
        int code = 0;
        QString message;
        try {
            ExchangeOps(*receiver.dm).importCentre(dir);
        } catch (const EngineError &e) {
            code = e.code();
            message = e.message();
        }
        other.rollback();
        QCOMPARE(code, ErrorCode::Busy);
        QVERIFY(!message.isEmpty());
        QCOMPARE(receiver.digest(QStringLiteral("Zavady")), zavady);
        QCOMPARE(receiver.db().transactionDepth(), 0);
    }

    void oneProtocol()
    {
        setUpBoth();
        // On the sender: protocol A with two defects, B without any, and A's twin in another district
        // and A's twin on another day, which must travel neither way.
        const QDate day(2024, 6, 3);
        sender.insertProtocol("A1", Centre, day, "K1", 2, 1);
        sender.insertDefects("A1", Centre, day, "K1", {true, false});
        sender.insertProtocol("B1", Centre, day, "K1", 0, 0);
        for (Installation *side : {&sender, &receiver}) {
            side->insertProtocol("A1", Centre, day, "K2", 1, 1);
            side->insertDefects("A1", Centre, day, "K2", {false});
            side->insertProtocol("A1", Centre, day.addDays(1), "K1", 1, 1);
            side->insertDefects("A1", Centre, day.addDays(1), "K1", {false});
        }
        // On the receiver: an older A with five defects.
        receiver.insertProtocol("A1", Centre, day, "K1", 5, 5);
        receiver.insertDefects("A1", Centre, day, "K1", {false, false, false, false, false});
        const QStringList twins = receiver.protocols(Centre);
        const QVariantList keyA{"A1", Centre, day.toString(Qt::ISODate), "K1"};

        QString dir = transfer->path();
        ExchangeOps out(*sender.dm);
        QVERIFY(out.exportProtocol(dir, ProtocolKey{"A1", Centre, day, "K1"}, recordGauge()));
        QCOMPARE(gauge, (QList<int>{1, 2, 3, 4, 5, 6, 1}));
        QCOMPARE(
            sender.ui.texts().last(),
            QStringLiteral("Export dat do nadřízené úlohy byl proveden ! \n\nProtokol - A1 OS - 02 Datum - "
                           "3.6.2024 Okruh - K1\n\nPočet protokolů - 1\nPočet závad     - 2"));

        ExchangeOps in(*receiver.dm);
        QVERIFY(in.importProtocol(dir, recordGauge()));
        QCOMPARE(gauge, (QList<int>{1, 2, 3, 4, 6, 1}));
        QCOMPARE(
            receiver.ui.texts().last(),
            QStringLiteral("Import dat z podřízené úlohy byl proveden ! \n\nProtokol - A1 OS - 02 Datum - "
                           "3.6.2024 Okruh - K1\n\nPočet protokolů - 1\nPočet závad     - 2"));
        QCOMPARE(rowsOf(receiver.db(), "Zavady", protocolKeyWhere(), keyA, {"IN", "KM"}),
                 rowsOf(sender.db(), "Zavady", protocolKeyWhere(), keyA, {"IN", "KM"}));
        QCOMPARE(rowsOf(receiver.db(), "Protokol", protocolKeyWhere(), keyA),
                 rowsOf(sender.db(), "Protokol", protocolKeyWhere(), keyA));
        // The twins kept their defects; nothing else of the centre changed.
        QCOMPARE(
            receiver.count("Zavady", protocolKeyWhere(), {"A1", Centre, day.toString(Qt::ISODate), "K2"}), 1);
        QCOMPARE(receiver.count("Zavady", protocolKeyWhere(),
                                {"A1", Centre, day.addDays(1).toString(Qt::ISODate), "K1"}),
                 1);
        QCOMPARE(receiver.protocols(Centre).size(), twins.size());

        // A protocol without defects: 1 and 0, and it is added on the receiving side.
        QVERIFY(out.exportProtocol(dir, ProtocolKey{"B1", Centre, day, "K1"}));
        QVERIFY(sender.ui.texts().last().endsWith("Počet protokolů - 1\nPočet závad     - 0"));
        QVERIFY(in.importProtocol(dir));
        QCOMPARE(
            receiver.count("Protokol", protocolKeyWhere(), {"B1", Centre, day.toString(Qt::ISODate), "K1"}),
            1);
        QCOMPARE(receiver.protocols(Centre).size(), twins.size() + 1);
    }

    // Keys travel as values, never as text of a condition: an apostrophe is part of the key, and a
    // trailing * is a character of it rather than "anything that starts so".
    void keysWithApostropheAndStar()
    {
        setUpBoth();
        const QString centre = QStringLiteral("'*");
        const QString neighbour = QStringLiteral("'1");
        const QDate day(2024, 6, 3);
        const QString iso = day.toString(Qt::ISODate);
        sender.insertProtocol("A'*", centre, day, "K1", 2, 1);
        sender.insertDefects("A'*", centre, day, "K1", {true, false});
        sender.insertProtocol("A'B", centre, day, "K1", 1, 1);
        sender.insertDefects("A'B", centre, day, "K1", {false});
        sender.insertProtocol("A'1", neighbour, day, "K1", 1, 1);
        sender.insertDefects("A'1", neighbour, day, "K1", {false});

        QString dir = transfer->path();
        ExchangeOps out(*sender.dm);
        QVERIFY(out.exportCentre(dir, centre));
        QCOMPARE(out.protocolCount(), 2);
        QCOMPARE(out.defectCount(), 3);
        QCOMPARE(rowsOf(sender.db(), "ProtokolE", "OS <> ?", {centre}), QStringList());

        QVERIFY(out.exportProtocol(dir, ProtocolKey{"A'*", centre, day, "K1"}));
        QCOMPARE(out.protocolCount(), 1);
        QCOMPARE(out.defectCount(), 2);

        // The receiver has an older A'* with five defects and its neighbour A'B with one.
        receiver.insertProtocol("A'*", centre, day, "K1", 5, 5);
        receiver.insertDefects("A'*", centre, day, "K1", {false, false, false, false, false});
        receiver.insertProtocol("A'B", centre, day, "K1", 1, 1);
        receiver.insertDefects("A'B", centre, day, "K1", {true});
        receiver.insertProtocol("A'1", neighbour, day, "K1", 1, 1);
        receiver.insertDefects("A'1", neighbour, day, "K1", {true});
        ExchangeOps in(*receiver.dm);
        QVERIFY(in.importProtocol(dir));
        QCOMPARE(
            rowsOf(receiver.db(), "Zavady", protocolKeyWhere(), {"A'*", centre, iso, "K1"}, {"IN", "KM"}),
            rowsOf(sender.db(), "Zavady", protocolKeyWhere(), {"A'*", centre, iso, "K1"}, {"IN", "KM"}));
        QCOMPARE(receiver.count("Zavady", protocolKeyWhere(), {"A'B", centre, iso, "K1"}), 1);

        // The whole centre replaces A'* and A'B and leaves its neighbour alone.
        QVERIFY(out.exportCentre(dir, centre));
        QVERIFY(in.importCentre(dir));
        QCOMPARE(receiver.protocols(centre), sender.protocols(centre));
        QCOMPARE(receiver.defects(centre), sender.defects(centre));
        QCOMPARE(receiver.count("Zavady", "OS = ? AND ODSTRANENO = 1", {neighbour}), 1);
    }

    // Transfer files of a whole centre given to the import of one protocol: each of their protocols is
    // replaced whole, so no old defect of any of them stays behind.
    void oneProtocolImportOfSeveral()
    {
        setUpBoth();
        QString dir = transfer->path();
        QVERIFY(ExchangeOps(*sender.dm).exportCentre(dir, Centre));
        ExchangeOps in(*receiver.dm);
        QVERIFY(in.importCentre(dir));
        // Each protocol gets an extra old defect on the receiving side.
        QSqlQuery q = receiver.db().exec(
            QStringLiteral("SELECT CISLO, OS, DATUM, OKRUH FROM Protokol WHERE OS = ?"), {Centre});
        int extra = 0;
        while (q.next()) {
            receiver.insertDefects(q.value(0).toString(), Centre,
                                   QDate::fromString(q.value(2).toString(), Qt::ISODate),
                                   q.value(3).toString(), {true});
            ++extra;
        }
        QVERIFY(extra > 1);
        enterOnReceiver(QStringLiteral("99999"));
        QVERIFY(in.importProtocol(dir));
        QCOMPARE(receiver.defects(Centre).size(), sender.defects(Centre).size() + 2);
        QStringList expected = sender.defects(Centre);
        QStringList got = receiver.defects(Centre);
        got.removeIf([](const QString &row) { return row.startsWith(QLatin1String("99999|")); });
        QCOMPARE(got, expected);
    }

    void rememberedDirectories()
    {
        sender.setUp(true);
        Table &param = sender.dm->ParamTable;
        QCOMPARE(ExchangeOps::paramText(param, QStringLiteral("Export")), QString());
        ExchangeOps::setParamText(param, QStringLiteral("Export"), QStringLiteral("/mnt/přenos"));
        ExchangeOps::setParamText(param, QStringLiteral("Import"), QStringLiteral("/mnt/příjem"));
        QSqlQuery q =
            sender.localDb().exec(QStringLiteral("SELECT count(*), max(Export), max(Import) FROM PARAM"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toString(), QStringLiteral("/mnt/přenos"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("/mnt/příjem"));
    }
};

QTEST_GUILESS_MAIN(tst_ExchangeOps)
#include "tst_exchangeops.moc"
