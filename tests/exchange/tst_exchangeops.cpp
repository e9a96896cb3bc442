// The exchange between installations without windows: a centre and a single protocol travel from one
// generated data directory to another through a transfer directory; refusals change nothing; an import
// that fails half way leaves the receiving tables as they were.

#include "ExchangeFixture.h"
#include "SqliteBackend.h"

#include <QFile>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTest>

using namespace lerk;
using namespace lerk::test;

namespace {

// The centre that travels. centreTravelsWhole checks that the sender's generated data contain it.
const QString Centre = QStringLiteral("02");

// The four key columns of a protocol, bound as values in this order. DATUM is passed as ISO text.
QString protocolKeyWhere()
{
    return QStringLiteral("CISLO = ? AND OS = ? AND DATUM = ? AND OKRUH = ?");
}

// Everything a directory holds, hidden files included, name by name with the bytes.
QMap<QString, QByteArray> filesOf(const QString &dir)
{
    // Directories and other entries that cannot be read map to a fixed marker, so an entry that is
    // not a file is still compared. Hidden files count too.
    QMap<QString, QByteArray> out;
    for (const QString &name : QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QFile file(QDir(dir).filePath(name));
        out.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<not a file>"));
    }
    return out;
}

// Runs statements on a standalone SQLite file of the tests' own; false after a failure, with a warning.
bool runOnFile(const QString &path, const QStringList &statements)
{
    // A fixed connection name of the tests' own, apart from the installations' connections.
    const QString name = QStringLiteral("tst-transfer-edit");
    bool ok = true;
    {
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        file.setDatabaseName(path);
        ok = file.open();
        for (const QString &sql : statements) {
            QSqlQuery q(file);
            // After the first failure ok stays false and the remaining statements are skipped. If
            // the file fails to open, none of them runs.
            if (ok && !q.exec(sql)) {
                qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
                ok = false;
            }
        }
        file.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Rewrites a transfer file as a table of the fields given, the rows copied from the columns of the
// same names; the table in the file named tableName.
bool rewriteWithFields(const QString &path, const QString &tableName, const QList<FieldDef> &fields)
{
    // The file is renamed aside, then recreated holding the table built from fields. The old rows
    // are copied over by the names of those fields, so a left-out field simply has no column.
    TableDef def;
    def.name = tableName;
    def.fields = fields;
    const QString old = path + QStringLiteral(".old");
    // A failed rename returns false before anything is written, so the file stays as it was.
    if (!QFile::rename(path, old))
        return false;
    QStringList columns;
    for (const FieldDef &f : fields)
        columns << quoteIdentifier(f.name);
    // The source table is named after the file's base name, for example ZavadyE.DB gives
    // old.ZavadyE, whatever tableName says.
    QStringList statements = SqliteBackend().createTableStatements(def);
    statements << QStringLiteral("ATTACH DATABASE '%1' AS old").arg(old)
               << QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM old.%3")
                      .arg(quoteIdentifier(tableName), columns.join(QStringLiteral(", ")),
                           QFileInfo(path).completeBaseName())
               << QStringLiteral("DETACH DATABASE old");
    // The .old copy is removed only when every statement succeeded.
    return runOnFile(path, statements) && QFile::remove(old);
}

} // namespace

// Two generated installations exchanging through one temporary transfer directory. cleanup() tears
// both down and deletes the directory after each test.
class tst_ExchangeOps : public QObject
{
    Q_OBJECT

    Installation sender;
    Installation receiver;
    std::unique_ptr<QTemporaryDir> transfer;
    // Progress steps of the last run that was given recordGauge().
    QList<int> gauge;

    // Clears the earlier steps and returns a gauge that appends to gauge, so each check sees one
    // run only.
    ExchangeOps::Gauge recordGauge()
    {
        gauge.clear();
        return [this](int step) { gauge << step; };
    }

    // Centre 77 is added to the sender's list without any protocol, for the empty export and the
    // refusals that use it.
    void setUpBoth()
    {
        sender.generate(60, 1);
        receiver.generate(60, 2);
        transfer = std::make_unique<QTemporaryDir>();
        QVERIFY(transfer->isValid());
        // A centre of the list without any protocol.
        sender.insert(QStringLiteral("Os"), {QStringLiteral("OS"), QStringLiteral("STREDISKO")},
                      {{QStringLiteral("77"), QStringLiteral("Nové")}});
    }

    // A centre of the receiver other than the one that travels.
    QString otherCentre()
    {
        // Returns the first of the receiver's centres unless that one is 02; then it returns the
        // second. For example, {"02","05"} gives "05" and {"01","02"} gives "01". At least two
        // centres are needed when 02 comes first.
        const QStringList theirs = receiver.centres();
        return theirs.at(theirs.indexOf(Centre) == 0 ? 1 : 0);
    }

    // A protocol of the centre that only the receiving side has, with two defects.
    void enterOnReceiver(const QString &cislo)
    {
        // A protocol only the receiver has in centre 02, in district R1, with two defects not
        // removed. An import of the whole centre must delete it.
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
        // Entered before the snapshots, so the checks below prove that the import deletes it.
        enterOnReceiver(QStringLiteral("99999"));
        QStringList others = receiver.centres();
        others.removeAll(Centre);
        // Protocols and defects of every other centre of the receiver; the import must leave them
        // unchanged.
        QHash<QString, QPair<QStringList, QStringList>> before;
        for (const QString &os : others)
            before.insert(os, {receiver.protocols(os), receiver.defects(os)});
        // The highest IN before any import. Every imported defect must get a larger one.
        const int maxIn = receiver.value(QStringLiteral("SELECT max(\"IN\") FROM Zavady")).toInt();

        QString dir = transfer->path();
        ExchangeOps out(*sender.dm);
        QVERIFY(out.exportCentre(dir, Centre, recordGauge()));
        // The export reports six steps and then 1.
        QCOMPARE(gauge, (QList<int>{1, 2, 3, 4, 5, 6, 1}));
        const int protocols = sender.count(QStringLiteral("Protokol"), QStringLiteral("OS = ?"), {Centre});
        const int defects = sender.count(QStringLiteral("Zavady"), QStringLiteral("OS = ?"), {Centre});
        // The generated data must give the centre at least one protocol and more defects than
        // protocols, or the counts prove little.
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
        // Two imports of the same files must give the same register each time, since the second
        // replaces what the first brought.
        for (int run = 1; run <= 2; ++run) {
            receiver.ui.clear();
            QVERIFY(in.importCentre(dir, recordGauge()));
            // The import reports steps 1 to 4 and 6 but not 5, then 1 again.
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
            // The receiver-only protocol 99999 and its defects are gone: the centre is replaced
            // whole.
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

    // Centre 77 has no protocols, yet the export succeeds and both transfer files are written.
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
        // importProtocol is refused too. Its message is not compared because the texts were
        // checked before it ran.
        QVERIFY(!in.importProtocol(dir));
        QCOMPARE(receiver.digest(QStringLiteral("Protokol")), protokol);
        QCOMPARE(receiver.digest(QStringLiteral("Zavady")), zavady);
    }

    void refusals_data()
    {
        // run picks the operation; subdir gives the directory text ("" empty, "." the transfer
        // directory itself, otherwise a subdirectory that does not exist); files lists the
        // transfer files kept; message is the one text expected.
        QTest::addColumn<QString>("run");
        QTest::addColumn<QString>("subdir");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("message");
        const QStringList both{QStringLiteral("ProtokolE.DB"), QStringLiteral("ZavadyE.DB")};
        // %1 is filled with the transfer path. The spacing around "adresář" differs between
        // operations and is compared exactly.
        QTest::newRow("export centre, no directory")
            << "exportCentre"
            << "nic" << QStringList() << "Export nebyl proveden -  adresář%1/nic neexistuje !";
        QTest::newRow("export centre, empty text")
            << "exportCentre"
            << "" << QStringList() << "Export nebyl proveden -  adresář neexistuje !";
        QTest::newRow("export centre, no centre")
            << "exportCentreNoOs"
            << "." << QStringList() << "Export nebyl proveden - není vybráno středisko (OS) !";
        // Both files are kept, so refusing an unknown centre must leave them untouched.
        QTest::newRow("export centre, no such centre")
            << "exportCentreUnknown"
            << "." << both << "Export nebyl proveden - středisko (OS) 99 neexistuje !";
        QTest::newRow("export protocol, no directory")
            << "exportProtocol"
            << "nic" << QStringList() << "Export nebyl proveden -  adresář%1/nic neexistuje !";
        QTest::newRow("export protocol, none chosen")
            << "exportProtocolNone"
            << "." << QStringList() << "Export nebyl proveden - není vybrán žádný protokol !";
        // The key's date appears as d.M.yyyy, so 1990-01-01 reads "1.1.1990".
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
        // The message spells the missing file in capitals, ZAVADYE.DB.
        QTest::newRow("import protocol, no defect file")
            << "importProtocol"
            << "." << QStringList{QStringLiteral("ProtokolE.DB")}
            << "Import nebyl proveden -  %1/ZAVADYE.DB neexistuje !";
    }

    // Each refusal is one message, and nothing of either side or of the transfer directory changes.
    void refusals()
    {
        // Each row runs exactly one operation; the recorded messages, both sides' tables and the
        // transfer directory are compared before and after.
        QFETCH(QString, run);
        QFETCH(QString, subdir);
        QFETCH(QStringList, files);
        QFETCH(QString, message);
        setUpBoth();
        // Transfer files of a real export, then only the ones the row asks for are kept.
        QString exportDir = transfer->path();
        // A real export of centre 02, so the kept files are valid. Its result is not checked.
        ExchangeOps(*sender.dm).exportCentre(exportDir, Centre);
        for (const QString &name : {QStringLiteral("ProtokolE.DB"), QStringLiteral("ZavadyE.DB")})
            if (!files.contains(name))
                QVERIFY(QFile::remove(transferPath(name)));
        // Clears the export's own message so that only the refusal's text is compared.
        sender.ui.clear();
        // Digests of the four tables on both sides, interleaved sender then receiver per table.
        const QStringList tables{QStringLiteral("Protokol"), QStringLiteral("Zavady"),
                                 QStringLiteral("ProtokolE"), QStringLiteral("ZavadyE")};
        QList<QByteArray> before;
        for (const QString &t : tables)
            before << sender.digest(t) << receiver.digest(t);
        const QMap<QString, QByteArray> filesBefore = filesOf(transfer->path());

        // An empty subdir gives a null QString, "." gives the transfer path itself, and any other
        // value gives a subdirectory path beneath it.
        QString dir =
            subdir.isEmpty() ? QString() : transfer->path() + (subdir == "." ? QString() : "/" + subdir);
        bool done = true;
        ExchangeOps out(*sender.dm);
        ExchangeOps in(*receiver.dm);
        // exportProtocol and exportProtocolMissing pass the same key. They differ only in the
        // directory, so the first fails on the directory before the key is looked up.
        if (run == "exportCentre")
            done = out.exportCentre(dir, Centre);
        else if (run == "exportCentreUnknown")
            done = out.exportCentre(dir, QStringLiteral("99"));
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
        // Only messages with %1 get the transfer path.
        const QString expected = message.contains("%1") ? message.arg(transfer->path()) : message;
        // Exactly one message in total, from whichever side ran the operation.
        QCOMPARE(sender.ui.texts() + receiver.ui.texts(), QStringList{expected});
        QCOMPARE(sender.ui.busyDepth + receiver.ui.busyDepth, 0);
        QList<QByteArray> after;
        for (const QString &t : tables)
            after << sender.digest(t) << receiver.digest(t);
        QCOMPARE(after, before);
        QCOMPARE(filesOf(transfer->path()), filesBefore);
    }

    void hostileTransferFiles_data()
    {
        // file is the transfer file the refusal must name; says is a fragment that must appear in
        // its text.
        QTest::addColumn<QString>("run");
        QTest::addColumn<QString>("make");
        QTest::addColumn<QString>("file"); // the file the refusal names
        QTest::addColumn<QString>("says");
        const QString p = QStringLiteral("ProtokolE.DB");
        const QString z = QStringLiteral("ZavadyE.DB");
        QTest::newRow("defect of another centre")
            << "importCentre"
            << "defect of another centre" << z << "není středisko importu \"02\"";
        QTest::newRow("protocol of another centre")
            << "importCentre"
            << "protocol of another centre" << p << "není středisko importu \"02\"";
        QTest::newRow("defect without its protocol")
            << "importCentre"
            << "orphan defect" << z << "který soubor ProtokolE.DB neobsahuje";
        QTest::newRow("one protocol: defect without its protocol")
            << "importProtocol"
            << "orphan defect" << z << "který soubor ProtokolE.DB neobsahuje";
        QTest::newRow("NUL in a key") << "importCentre"
                                      << "NUL in a key" << p << "pole CISLO obsahuje znak NUL";
        QTest::newRow("one protocol: NUL in a key") << "importProtocol"
                                                    << "NUL in a key" << p << "pole CISLO obsahuje znak NUL";
        QTest::newRow("defects without OS") << "importCentre"
                                            << "defects without OS" << z << "chybí pole OS";
        QTest::newRow("defects without ZAVADA") << "importCentre"
                                                << "defects without ZAVADA" << z << "chybí pole ZAVADA";
        QTest::newRow("defect field of another type")
            << "importCentre"
            << "defect field of another type" << z << "pole PORADI je typu";
        QTest::newRow("table named otherwise")
            << "importCentre"
            << "table named otherwise" << z << "obsahuje tabulku Zavady místo tabulky ZavadyE";
        QTest::newRow("defects a copy of protocols")
            << "importCentre"
            << "defects a copy of protocols" << z << "obsahuje tabulku ProtokolE místo tabulky ZavadyE";
        QTest::newRow("files swapped")
            << "importCentre"
            << "files swapped" << p << "obsahuje tabulku ZavadyE místo tabulky ProtokolE";
        QTest::newRow("one protocol: files swapped")
            << "importProtocol"
            << "files swapped" << p << "obsahuje tabulku ZavadyE místo tabulky ProtokolE";
    }

    // Transfer files that would put rows where this import does not replace any, or that are not the
    // exchange tables at all: refused before anything is deleted, the rows named; the register and the
    // transfer directory stay as they were.
    void hostileTransferFiles()
    {
        QFETCH(QString, run);
        QFETCH(QString, make);
        QFETCH(QString, file);
        QFETCH(QString, says);
        setUpBoth();
        QString dir = transfer->path();
        QVERIFY(ExchangeOps(*sender.dm).exportCentre(dir, Centre));
        const QString protocols = transferPath(QStringLiteral("ProtokolE.DB"));
        const QString defects = transferPath(QStringLiteral("ZavadyE.DB"));
        const QStringList key{QStringLiteral("CISLO"), QStringLiteral("OS"), QStringLiteral("DATUM"),
                              QStringLiteral("OKRUH")};
        const QDate day(2024, 2, 1);
        // The sender's ZavadyE fields minus the names given, compared without regard to case.
        auto defectFields = [&](const QStringList &without) {
            QList<FieldDef> fields;
            for (const FieldDef &f : sender.db().tableDef(QStringLiteral("ZavadyE")).fields)
                if (!without.contains(f.name, Qt::CaseInsensitive))
                    fields << f;
            return fields;
        };
        // The first four cases add rows to the sender's exchange tables, which are copied into the
        // files below. The other cases change the files directly.
        if (make == "defect of another centre") {
            sender.insert("ZavadyE", key, {{"1", otherCentre(), day, "X1"}});
        } else if (make == "protocol of another centre") {
            sender.insert("ProtokolE", key, {{"1", otherCentre(), day, "X1"}});
            sender.insert("ZavadyE", key, {{"1", otherCentre(), day, "X1"}});
        } else if (make == "orphan defect") {
            // A defect whose key CISLO ZZZZZ matches no protocol of ProtokolE.
            sender.insert("ZavadyE", key, {{"ZZZZZ", Centre, day, "X1"}});
        } else if (make == "NUL in a key") {
            // CISLO contains a NUL character between A and B, in both the protocol and its defect.
            const QString cislo = QStringLiteral("A") + QChar(u'\0') + QStringLiteral("B");
            sender.insert("ProtokolE", key, {{cislo, Centre, day, "X1"}});
            sender.insert("ZavadyE", key, {{cislo, Centre, day, "X1"}});
        } else if (make == "defects without OS") {
            QVERIFY(rewriteWithFields(defects, "ZavadyE", defectFields({"OS"})));
        } else if (make == "defects without ZAVADA") {
            QVERIFY(rewriteWithFields(defects, "ZavadyE", defectFields({"ZAVADA"})));
        } else if (make == "defect field of another type") {
            // PORADI is redefined as text of size 10, keeping all other fields.
            QList<FieldDef> fields = defectFields({});
            for (FieldDef &f : fields)
                if (f.name.compare(QLatin1String("PORADI"), Qt::CaseInsensitive) == 0) {
                    f.type = FieldType::Text;
                    f.size = 10;
                }
            QVERIFY(rewriteWithFields(defects, "ZavadyE", fields));
        } else if (make == "table named otherwise") {
            // The file keeps its rows but its table is named Zavady instead of ZavadyE.
            QVERIFY(runOnFile(defects, {QStringLiteral("ALTER TABLE ZavadyE RENAME TO Zavady")}));
        } else if (make == "defects a copy of protocols") {
            QVERIFY(QFile::remove(defects));
            QVERIFY(QFile::copy(protocols, defects));
        } else if (make == "files swapped") {
            // The two files are swapped through a third name, so each holds the other's table.
            QVERIFY(QFile::rename(protocols, protocols + ".x"));
            QVERIFY(QFile::rename(defects, protocols));
            QVERIFY(QFile::rename(protocols + ".x", defects));
        }
        // Matches exactly the four cases that changed the exchange tables, so only they rewrite
        // both files from those tables.
        if (make.contains(QLatin1String("centre")) || make.contains(QLatin1String("orphan")) ||
            make.contains(QLatin1String("NUL"))) {
            QVERIFY(copyTableToFile(sender.db(), QStringLiteral("ProtokolE"), protocols) > 0);
            QVERIFY(copyTableToFile(sender.db(), QStringLiteral("ZavadyE"), defects) > 0);
        }

        const QByteArray protokol = receiver.digest(QStringLiteral("Protokol"));
        const QByteArray zavady = receiver.digest(QStringLiteral("Zavady"));
        const QMap<QString, QByteArray> filesBefore = filesOf(transfer->path());
        ExchangeOps in(*receiver.dm);
        // These refusals return false rather than throwing.
        QVERIFY(!(run == "importCentre" ? in.importCentre(dir) : in.importProtocol(dir)));
        const QStringList texts = receiver.ui.texts();
        QCOMPARE(texts.size(), 1);
        // The single message must start with the named file's full path.
        QVERIFY2(texts.first().startsWith(
                     QStringLiteral("Import nebyl proveden - soubor %1 ").arg(transferPath(file))),
                 qPrintable(texts.first()));
        QVERIFY2(texts.first().contains(says), qPrintable(texts.first()));
        QCOMPARE(receiver.ui.busyDepth, 0);
        QCOMPARE(receiver.digest(QStringLiteral("Protokol")), protokol);
        QCOMPARE(receiver.digest(QStringLiteral("Zavady")), zavady);
        QCOMPARE(filesOf(transfer->path()), filesBefore);
    }

    // The transfer files are opened by a URI: characters that mean something there stay part of the path.
    void directoryNameWithUriCharacters()
    {
        setUpBoth();
        // A name with #, ?, & and %20 as well as Czech letters. All must be read as plain
        // characters of the path.
        QString dir = transferPath(QStringLiteral("přenos #1 ?a=b&c %20"));
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(ExchangeOps(*sender.dm).exportCentre(dir, Centre));
        QVERIFY(ExchangeOps(*receiver.dm).importCentre(dir));
        QCOMPARE(receiver.defects(Centre), sender.defects(Centre));
    }

    // A transfer file another program left in write-ahead-log mode is read without a trace: no -wal or
    // -shm file appears beside it. One whose log still holds rows is refused, as its rows are not in
    // the file itself.
    void transferFilesInWalModeStayAsTheyAre()
    {
        // Switching both files to WAL mode and closing the connection leaves no -wal or -shm file,
        // which the size of 2 below confirms.
        setUpBoth();
        QString dir = transfer->path();
        QVERIFY(ExchangeOps(*sender.dm).exportCentre(dir, Centre));
        for (const QString &name : {QStringLiteral("ProtokolE.DB"), QStringLiteral("ZavadyE.DB")})
            QVERIFY(runOnFile(transferPath(name), {QStringLiteral("PRAGMA journal_mode = WAL")}));
        const QMap<QString, QByteArray> filesBefore = filesOf(transfer->path());
        QCOMPARE(filesBefore.size(), 2);
        ExchangeOps in(*receiver.dm);
        // Both the centre and the protocol import must read the WAL-mode files and leave the
        // directory byte for byte as it was.
        QVERIFY(in.importCentre(dir));
        QCOMPARE(receiver.defects(Centre), sender.defects(Centre));
        QVERIFY(in.importProtocol(dir));
        QCOMPARE(filesOf(transfer->path()), filesBefore);

        // A log with rows beside the defects: refused, named, nothing changed.
        QFile wal(transferPath(QStringLiteral("ZavadyE.DB-wal")));
        QVERIFY(wal.open(QIODevice::WriteOnly));
        QVERIFY(wal.write(QByteArray(64, 'w')) == 64);
        wal.close();
        const QMap<QString, QByteArray> withLog = filesOf(transfer->path());
        const QByteArray zavady = receiver.digest(QStringLiteral("Zavady"));
        QString message;
        // If nothing is thrown, message stays empty and the check on it fails.
        try {
            in.importCentre(dir);
        } catch (const EngineError &e) {
            message = e.message();
        }
        QVERIFY2(message.contains(QStringLiteral("ZavadyE.DB-wal")), qPrintable(message));
        QCOMPARE(receiver.digest(QStringLiteral("Zavady")), zavady);
        // Even the -wal file must be left as written.
        QCOMPARE(filesOf(transfer->path()), withLog);
    }

    // A trailing separator is dropped and reported, and the files land in the directory itself; file
    // names are found whatever their letter case, and an export replaces a file of another case.
    void directoryTextAndFileNames()
    {
        setUpBoth();
        // dir is passed by reference. The export strips the trailing separator in the caller's
        // string and reports the new text once through onDirectoryChanged.
        QString dir = transfer->path() + QStringLiteral("/");
        QStringList told;
        ExchangeOps out(*sender.dm);
        out.onDirectoryChanged = [&told](const QString &d) { told << d; };
        QVERIFY(out.exportCentre(dir, Centre));
        QCOMPARE(dir, transfer->path());
        QCOMPARE(told, QStringList{transfer->path()});

        // The files are renamed to other letter cases; the import must still find them.
        QVERIFY(QFile::rename(transferPath("ProtokolE.DB"), transferPath("protokole.db")));
        QVERIFY(QFile::rename(transferPath("ZavadyE.DB"), transferPath("ZAVADYE.DB")));
        ExchangeOps in(*receiver.dm);
        // A trailing backslash is stripped in the same way as a slash.
        QString back = transfer->path() + QStringLiteral("\\");
        QVERIFY(in.importCentre(back));
        QCOMPARE(back, transfer->path());
        QCOMPARE(receiver.defects(Centre), sender.defects(Centre));

        // A second export writes into the files as they are named now.
        QVERIFY(out.exportCentre(dir, QStringLiteral("77")));
        QStringList files = QDir(transfer->path()).entryList(QDir::Files);
        files.sort();
        QCOMPARE(files, (QStringList{QStringLiteral("ZAVADYE.DB"), QStringLiteral("protokole.db")}));
        // Refused because the files now hold the empty export of 77, not the earlier export of 02.
        QVERIFY(!in.importCentre(back)); // the empty export was read, not the old one
    }

    // The defect file cannot be put in place: the export fails, and the protocol file of the directory
    // stays the one of the last export, so the pair never mixes two exports.
    void exportFailingHalfWayKeepsThePair()
    {
        setUpBoth();
        QString dir = transfer->path();
        ExchangeOps out(*sender.dm);
        // An empty export of 77 first, so the directory holds a known ProtokolE.DB.
        QVERIFY(out.exportCentre(dir, QStringLiteral("77")));
        QVERIFY(QFile::remove(transferPath("ZavadyE.DB")));
        // A directory named ZavadyE.DB is put where the defect file must go, so it cannot be
        // written.
        QVERIFY(QDir(transfer->path()).mkdir(QStringLiteral("ZavadyE.DB")));
        QFile before(transferPath("ProtokolE.DB"));
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray old = before.readAll();
        before.close();
        // Stays 0 if nothing is thrown, which fails the check below.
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
        // The protocol file holds the bytes of the export of 77, not those of the failed one.
        QCOMPARE(after.readAll(), old);
        // No scratch folder is left behind, and the exchange tables are as the last export left them.
        QCOMPARE(
            QDir(transfer->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
            2);
        // ProtokolE has no rows, as the export of 77 left it; the failed export's rows are not
        // there.
        QCOMPARE(sender.count(QStringLiteral("ProtokolE")), 0);
    }

    // A protocol twice in the transfer file: the import stops with the key violation after the deletions,
    // and they are undone with everything else.
    void failureHalfWayChangesNothing()
    {
        setUpBoth();
        QString dir = transfer->path();
        QVERIFY(ExchangeOps(*sender.dm).exportCentre(dir, Centre));
        // DATUM comes back as ISO text and is turned into a QDate again, so the duplicate has the
        // same key as the first row.
        QSqlQuery q =
            sender.db().exec(QStringLiteral("SELECT CISLO, OS, DATUM, OKRUH FROM ProtokolE LIMIT 1"));
        QVERIFY(q.next());
        sender.insert(
            QStringLiteral("ProtokolE"),
            {QStringLiteral("CISLO"), QStringLiteral("OS"), QStringLiteral("DATUM"), QStringLiteral("OKRUH")},
            {{q.value(0), q.value(1), QDate::fromString(q.value(2).toString(), Qt::ISODate), q.value(3)}});
        // More than one row means the duplicate reached the file.
        QVERIFY(copyTableToFile(sender.db(), QStringLiteral("ProtokolE"), transferPath("ProtokolE.DB")) > 1);

        const QByteArray protokol = receiver.digest(QStringLiteral("Protokol"));
        const QByteArray zavady = receiver.digest(QStringLiteral("Zavady"));
        // The table is opened and its count read before the import, so it can be compared once the
        // import has failed.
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
        // The import stops during step 3, and no later step is reported.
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
        // A second connection to the receiver's database file holds an open write. The import must
        // end with Busy and leave Zavady unchanged.
        setUpBoth();
        QString dir = transfer->path();
        QVERIFY(ExchangeOps(*sender.dm).exportCentre(dir, Centre));
        const QByteArray zavady = receiver.digest(QStringLiteral("Zavady"));
        Database other(receiver.db().directory(), Session::databaseFileName(DataAlias));
        other.begin();
        // The open transaction with a delete keeps a write lock on the file until the rollback
        // below, which undoes that delete.
        other.exec(QStringLiteral("DELETE FROM Tyden"));
        int code = 0;
        QString message;
        try {
            ExchangeOps(*receiver.dm).importCentre(dir);
        } catch (const EngineError &e) {
            code = e.code();
            message = e.message();
        }
        // Rolled back before the checks, so the receiver's data are as they were whatever the
        // import did.
        other.rollback();
        QCOMPARE(code, ErrorCode::Busy);
        QVERIFY(!message.isEmpty());
        QCOMPARE(receiver.digest(QStringLiteral("Zavady")), zavady);
        QCOMPARE(receiver.db().transactionDepth(), 0);
    }

    void oneProtocol()
    {
        // A1 in district K1 on day is the protocol that travels. Its twins in K2 and on the next
        // day share CISLO and OS, and both sides hold them with one defect each.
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
        // The key of A1 as bound values, DATUM in ISO form, in the order of protocolKeyWhere.
        const QVariantList keyA{"A1", Centre, day.toString(Qt::ISODate), "K1"};

        QString dir = transfer->path();
        ExchangeOps out(*sender.dm);
        QVERIFY(out.exportProtocol(dir, ProtocolKey{"A1", Centre, day, "K1"}, recordGauge()));
        QCOMPARE(gauge, (QList<int>{1, 2, 3, 4, 5, 6, 1}));
        // The export message names the key with the date as d.M.yyyy and counts one protocol with
        // two defects.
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
        // IN and KM are left out: the receiver assigns its own IN, and KM does not travel.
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
        // The number of protocols is unchanged because A1 was replaced, not added.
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
        // The centre is "'*" and its neighbour "'1". If the key were read as a pattern, the
        // neighbour's rows would be taken along.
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
        // Two protocols and three defects: A'* with two and A'B with one. The neighbour's A'1 is
        // not among them.
        QCOMPARE(out.protocolCount(), 2);
        QCOMPARE(out.defectCount(), 3);
        QCOMPARE(rowsOf(sender.db(), "ProtokolE", "OS <> ?", {centre}), QStringList());

        QVERIFY(out.exportProtocol(dir, ProtocolKey{"A'*", centre, day, "K1"}));
        // The export of one protocol writes only A'* and its two defects.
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
        // A'B still has its single defect: only A'* was replaced.
        QCOMPARE(receiver.count("Zavady", protocolKeyWhere(), {"A'B", centre, iso, "K1"}), 1);

        // The whole centre replaces A'* and A'B and leaves its neighbour alone.
        QVERIFY(out.exportCentre(dir, centre));
        QVERIFY(in.importCentre(dir));
        QCOMPARE(receiver.protocols(centre), sender.protocols(centre));
        QCOMPARE(receiver.defects(centre), sender.defects(centre));
        // The neighbour's removed defect is still there after the whole centre was replaced.
        QCOMPARE(receiver.count("Zavady", "OS = ? AND ODSTRANENO = 1", {neighbour}), 1);
    }

    // Transfer files of a whole centre given to the import of one protocol: each of their protocols is
    // replaced whole, so no old defect of any of them stays behind.
    void oneProtocolImportOfSeveral()
    {
        // Files of a whole centre are imported first, then given to importProtocol, which replaces
        // every protocol the files contain.
        setUpBoth();
        QString dir = transfer->path();
        QVERIFY(ExchangeOps(*sender.dm).exportCentre(dir, Centre));
        ExchangeOps in(*receiver.dm);
        QVERIFY(in.importCentre(dir));
        // Each protocol gets an extra old defect on the receiving side.
        QSqlQuery q = receiver.db().exec(
            QStringLiteral("SELECT CISLO, OS, DATUM, OKRUH FROM Protokol WHERE OS = ?"), {Centre});
        int extra = 0;
        // Each protocol of the centre gets one more defect flagged removed. There must be at least
        // two such protocols for the test to mean anything.
        while (q.next()) {
            receiver.insertDefects(q.value(0).toString(), Centre,
                                   QDate::fromString(q.value(2).toString(), Qt::ISODate),
                                   q.value(3).toString(), {true});
            ++extra;
        }
        QVERIFY(extra > 1);
        // Protocol 99999 is not in the files, so importProtocol must keep it with its two defects.
        enterOnReceiver(QStringLiteral("99999"));
        QVERIFY(in.importProtocol(dir));
        // The receiver has the sender's defects plus exactly the two of 99999; every extra defect
        // added above is gone.
        QCOMPARE(receiver.defects(Centre).size(), sender.defects(Centre).size() + 2);
        QStringList expected = sender.defects(Centre);
        QStringList got = receiver.defects(Centre);
        got.removeIf([](const QString &row) { return row.startsWith(QLatin1String("99999|")); });
        QCOMPARE(got, expected);
    }

    void rememberedDirectories()
    {
        // No data are generated, as only the PARAM table is used.
        sender.setUp(true);
        Table &param = sender.dm->ParamTable;
        // Before anything is stored, the text is empty.
        QCOMPARE(ExchangeOps::paramText(param, QStringLiteral("Export")), QString());
        ExchangeOps::setParamText(param, QStringLiteral("Export"), QStringLiteral("/mnt/přenos"));
        ExchangeOps::setParamText(param, QStringLiteral("Import"), QStringLiteral("/mnt/příjem"));
        // Both values sit in the same single PARAM row, not in one row each.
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
